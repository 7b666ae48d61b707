/*
 * Turns a list of parts and a palette into one combined SVG together with a layout that says where
 * each part lies in it. buildSkinSheet reads each part's SVG, puts the skin's CSS in, takes off
 * the root element, prefixes the ids and sets the content in rows from left to right. layoutText
 * and parseLayout are the two ends of one text format and must change together. parsePartList
 * supplies the parts, and their order decides their places.
 */
#include "SkinSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "Text.h"

namespace sheets {

namespace {

// Rows break at this width, but a single part wider than it still gets a row, so the picture can
// be wider.
constexpr int kSheetWidth = 2048;
// Empty pixels between neighbours, both across and down.
constexpr int kGap = 4;

// Replaces every `marker` + name + `end` with `marker` + prefix + name + `end`.
std::string prefixAfter(const std::string& text, const std::string& marker, char end,
                        const std::string& prefix) {
    std::string result;
    size_t from = 0;
    while (true) {
        const size_t at = text.find(marker, from);
        if (at == std::string::npos) break;
        const size_t nameStart = at + marker.size();
        const size_t nameEnd = text.find(end, nameStart);
        if (nameEnd == std::string::npos) break;
        // Copies up to the start of the name and adds the prefix; the name itself goes out with
        // the next piece. The search runs over the input, so added prefixes are never matched. A
        // marker with no end character leaves the rest unchanged.
        result += text.substr(from, nameStart - from) + prefix;
        from = nameStart;
    }
    return result + text.substr(from);
}

std::string attribute(const std::string& tag, const std::string& name) {
    // The leading space keeps the name from matching the tail of a longer attribute name. A
    // missing attribute and an empty one both give an empty string.
    const std::string marker = " " + name + "=\"";
    const size_t at = tag.find(marker);
    if (at == std::string::npos) return {};
    const size_t start = at + marker.size();
    const size_t end = tag.find('"', start);
    return end == std::string::npos ? std::string() : tag.substr(start, end - start);
}

std::string number(double value) {
    char text[32];
    // %g drops trailing zeros, so 12.0 is written as 12 and -0.5 stays -0.5, with six significant
    // digits at most.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

bool parsePartList(const std::string& text, std::vector<PartSpec>& parts, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        PartSpec part;
        std::string source;
        // Skips blank lines and lines whose first word starts with #.
        if (!(words >> part.name) || part.name[0] == '#') continue;
        if (!(words >> source)) source.clear();
        // The word extra shifts the line by one: "tail tail.svg 10 20" names a file, while "cloak
        // extra cloak_picture 10 20" names a palette value, and the pivot follows in both.
        if (source == "extra") {
            words >> part.extraKey;
        } else {
            part.source = source;
        }
        if (source.empty() || (source == "extra" && part.extraKey.empty()) ||
            !(words >> part.pivotX >> part.pivotY)) {
            error = "parts line " + std::to_string(number) + ": expected 'name source x y'";
            return false;
        }
        parts.push_back(part);
    }
    return true;
}

std::string layoutText(const SkinLayout& layout) {
    // Both lines start with #, which parseLayout skips.
    std::string text =
        "# Where each part lies in the skin's picture: frame x y width height,\n"
        "# then the figure-space corner of its box.\n";
    text += "size " + std::to_string(layout.width) + " " + std::to_string(layout.height) + "\n";
    for (const LaidOutPart& part : layout.parts) {
        // The order of these fields is the order in which parseLayout reads them back.
        text += part.name + " " + std::to_string(part.x) + " " + std::to_string(part.y) + " " +
                std::to_string(part.width) + " " + std::to_string(part.height) + " " +
                number(part.viewX) + " " + number(part.viewY) + "\n";
    }
    return text;
}

bool parseLayout(const std::string& text, SkinLayout& layout, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream words(line);
        LaidOutPart part;
        if (!(words >> part.name) || part.name[0] == '#') continue;
        // The word is reserved for the sheet's own size, so no part may have it as a name.
        if (part.name == "size") {
            if (!(words >> layout.width >> layout.height)) {
                error = "layout line " + std::to_string(number) + " is damaged";
                return false;
            }
            continue;
        }
        if (!(words >> part.x >> part.y >> part.width >> part.height >> part.viewX >> part.viewY) ||
            part.width <= 0 || part.height <= 0) {
            error = "layout line " + std::to_string(number) + " is damaged";
            return false;
        }
        // Parts are added to those already in the layout, so pass in a fresh one.
        layout.parts.push_back(part);
    }
    // Checked after the loop because the size line may stand anywhere in the text.
    if (layout.width <= 0 || layout.height <= 0) {
        error = "the layout has no size line";
        return false;
    }
    return true;
}

std::string prefixIds(const std::string& svg, const std::string& prefix) {
    // With the prefix "tail-", id="a" becomes id="tail-a", and href="#a" and url(#a) follow it, so
    // references still meet their targets. The palette style's id is changed as well, which is why
    // restyleSvg has to run before this.
    std::string result = prefixAfter(svg, " id=\"", '"', prefix);
    result = prefixAfter(result, "href=\"#", '"', prefix);
    return prefixAfter(result, "url(#", ')', prefix);
}

bool splitSvgRoot(const std::string& svg, SvgRoot& root, std::string& error) {
    const size_t open = svg.find("<svg");
    const size_t openEnd = open == std::string::npos ? open : svg.find('>', open);
    // Takes the last closing tag, so SVG elements nested in the picture stay whole inside the
    // content.
    const size_t close = svg.rfind("</svg>");
    if (openEnd == std::string::npos || close == std::string::npos || close < openEnd) {
        error = "not an SVG document";
        return false;
    }
    const std::string tag = svg.substr(open, openEnd - open);
    std::istringstream view(attribute(tag, "viewBox"));
    if (!(view >> root.viewX >> root.viewY >> root.viewWidth >> root.viewHeight) ||
        root.viewWidth <= 0 || root.viewHeight <= 0) {
        error = "the picture has no viewBox";
        return false;
    }
    // Sizes become pixel counts one to one, so 120.5 would lose its half when turned into an int.
    // The corner may be a fraction, as it is kept as a double.
    if (root.viewWidth != std::floor(root.viewWidth) ||
        root.viewHeight != std::floor(root.viewHeight)) {
        error = "the viewBox size is not whole units";
        return false;
    }
    root.content = svg.substr(openEnd + 1, close - openEnd - 1);
    return true;
}

bool buildSkinSheet(const std::vector<PartSpec>& parts, const Palette& palette,
                    const std::string& css, const std::string& partsFolder, std::string& svg,
                    SkinLayout& layout, std::string& error) {
    std::string body;
    int x = 0, y = 0, rowHeight = 0, width = 0;
    layout = {};
    for (const PartSpec& part : parts) {
        std::string source = part.source;
        if (source.empty()) {
            std::string picture;
            // An extra is left out without an error when the palette lacks its key or the value is
            // empty or "-". A key whose reference cannot be followed is still an error.
            if (!palette.has(part.extraKey)) continue;
            if (!palette.resolve(part.extraKey, picture, error)) return false;
            if (picture.empty() || picture == "-") continue;  // this skin has none
            source = "extras/" + picture + ".svg";
        }
        const std::string path = partsFolder + "/" + source;
        auto text = readTextFile(path);
        if (!text) {
            error = "cannot read " + path;
            return false;
        }
        std::string styled;
        SvgRoot root;
        if (!restyleSvg(*text, css, styled, error) || !splitSvgRoot(styled, root, error)) {
            error = path + ": " + error;
            return false;
        }
        const int w = static_cast<int>(root.viewWidth), h = static_cast<int>(root.viewHeight);
        // x already includes the gap after the previous part. At x = 1804 a part 300 wide would
        // reach 2104, past 2048, so it starts the next row, below the tallest part of this one.
        // The test of x > 0 keeps an overwide part from leaving an empty row.
        if (x > 0 && x + w > kSheetWidth) {
            x = 0;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        layout.parts.push_back({part.name, x, y, w, h, root.viewX, root.viewY});
        // The nested viewBox starts at the part's own corner and has the same size as the box, so
        // the part is drawn at scale 1 with that corner at x, y. Hidden overflow cuts off what
        // would reach into a neighbour.
        body += "<svg x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" viewBox=\"" +
                number(root.viewX) + " " + number(root.viewY) + " " + std::to_string(w) + " " +
                std::to_string(h) + "\" overflow=\"hidden\">" +
                prefixIds(root.content, part.name + "-") + "</svg>\n";
        // Measured before the gap is added, so the picture ends at the widest row's last part. Its
        // height likewise ends at the last row.
        width = std::max(width, x + w);
        x += w + kGap;
        rowHeight = std::max(rowHeight, h);
    }
    const int height = y + rowHeight;
    layout.width = width;
    layout.height = height;
    svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
          "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
          " " + std::to_string(height) + "\">\n" + body + "</svg>\n";
    return true;
}

}  // namespace sheets
