/*
 * Builds a Markdown table of parts from a part list and the view boxes of the SVG pictures beside
 * it, and cuts the same kind of table out of an existing document. partsTable takes each part's
 * box either from its own picture or, when it names no source, from the group of extras that its
 * key selects. Both functions give the table with its final line break and without the markers, so
 * the two texts can be compared directly.
 */
#include "PartsDoc.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "SkinSheet.h"
#include "Text.h"

namespace sheets {

namespace {

bool viewBoxOf(const std::string& path, SvgRoot& root, std::string& error) {
    auto text = readTextFile(path);
    if (!text) {
        error = "cannot read " + path;
        return false;
    }
    if (!splitSvgRoot(*text, root, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// The one box every extras/<kind>_*.svg has.
bool extraBox(const std::string& folder, const std::string& key, SvgRoot& box, std::string& error) {
    // The kind runs up to the first underscore; a key without one is used whole, so "hat" looks
    // for names starting with "hat_".
    const std::string kind = key.substr(0, key.find('_')) + "_";
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/extras")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kind, 0) == 0 && entry.path().extension() == ".svg") {
            paths.push_back(entry.path().string());
        }
    }
    // Directory order is unspecified; sorting fixes which picture is the reference and which one
    // an error names.
    std::sort(paths.begin(), paths.end());
    if (paths.empty()) {
        error = "no extras/" + kind + "*.svg";
        return false;
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        SvgRoot root;
        if (!viewBoxOf(paths[i], root, error)) return false;
        if (i == 0) {
            box = root;
        } else if (root.viewX != box.viewX || root.viewY != box.viewY ||
                   root.viewWidth != box.viewWidth || root.viewHeight != box.viewHeight) {
            error = paths[i] + " has another box than " + paths[0];
            return false;
        }
    }
    return true;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

// Adding 0 for a zero value matters because negating a pivot of 0 gives -0, which would print as
// "-0". Fractions are kept, up to six significant digits.
std::string whole(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value == 0 ? 0.0 : value);
    return text;
}

}  // namespace

bool partsTable(const std::string& partsPath, std::string& table, std::string& error) {
    auto text = readTextFile(partsPath);
    if (!text) {
        error = "cannot read " + partsPath;
        return false;
    }
    std::vector<PartSpec> parts;
    if (!parsePartList(*text, parts, error)) return false;
    std::string folder = std::filesystem::path(partsPath).parent_path().string();
    // Without this a bare file name would make the paths below start at the root, as in "/extras".
    if (folder.empty()) folder = ".";

    table =
        "| frame | size | box: left, top | joins at (pivot) | anchor | position |\n"
        "|---|---|---|---|---|---|\n";
    for (const PartSpec& part : parts) {
        SvgRoot box;
        const bool found = part.source.empty() ? extraBox(folder, part.extraKey, box, error)
                                               : viewBoxOf(folder + "/" + part.source, box, error);
        // The table then still holds the heading and the rows made so far, so callers must go by
        // the result.
        if (!found) return false;
        const double anchorX = (part.pivotX - box.viewX) / box.viewWidth;
        // The picture's y runs down and the anchor's runs up. With a box top of -80, a height of
        // 100 and a pivot at -20, the pivot is 0.6 down the box, so the anchor is 0.4.
        const double anchorY = 1 - (part.pivotY - box.viewY) / box.viewHeight;
        table += "| " + part.name + ".png | " + whole(box.viewWidth) + " x " +
                 whole(box.viewHeight) + " | " + whole(box.viewX) + ", " + whole(box.viewY) +
                 " | " + whole(part.pivotX) + ", " + whole(part.pivotY) + " | " + number(anchorX) +
                 ", " + number(anchorY) + " | " + whole(part.pivotX) + ", " + whole(-part.pivotY) +
                 " |\n";
    }
    return true;
}

bool tableInDocument(const std::string& document, std::string& table) {
    const size_t start = document.find(kPartsTableStart);
    const size_t end = document.find(kPartsTableEnd);
    if (start == std::string::npos || end == std::string::npos || end < start) return false;
    const size_t from = document.find('\n', start);
    // The start marker's line must end before the end marker, or there is no room for a table
    // between them.
    if (from == std::string::npos || from > end) return false;
    table = document.substr(from + 1, end - from - 1);
    return true;
}

}  // namespace sheets
