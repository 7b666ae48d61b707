/*
 * Reads palette text into a table of named values, expands those names in a CSS template, and puts
 * the CSS into an SVG. addText runs once for each source, and a later line for a name replaces the
 * earlier one. References are kept as written and followed only at lookup, so all sources should
 * be added before resolve or expandStyle is called. The finished CSS then goes to restyleSvg,
 * which does not depend on the table.
 */
#include "Skin.h"

#include <cctype>
#include <sstream>

namespace sheets {

namespace {

bool isNameChar(char c) {
    // isalnum is undefined for negative values, hence the cast. A hyphen is not a name character,
    // so "$base-x" refers to base.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string trimmed(const std::string& text) {
    // Stripping \r lets files with Windows line ends read the same as others.
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// '#' starts a comment at the start of a line or as a word of its own ("# ..."), so colour
// values like #f28c28 stay values.
std::string withoutComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '#') continue;
        const bool wordStart = i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t';
        const bool wordEnd = i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '\t';
        // In "base #f80  # orange" the first # begins a word but has f after it, so the scan goes
        // on and cuts at the second. "#note" is cut whole when nothing but blanks comes before it.
        if (wordStart && (wordEnd || line.find_first_not_of(" \t") == i)) return line.substr(0, i);
    }
    return line;
}

std::string displayRules(const std::string& classes, const char* display) {
    std::istringstream words(classes);
    std::string word, rules;
    while (words >> word)
        rules += "." + word + "{display:" + display + "}\n";
    return rules;
}

}  // namespace

bool Palette::addText(const std::string& text, const std::string& sourceName, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = trimmed(withoutComment(line));
        if (line.empty()) continue;
        size_t end = 0;
        while (end < line.size() && isNameChar(line[end]))
            ++end;
        // The name must be followed by a blank or the end of the line. A name alone is stored with
        // an empty value, and lines before a malformed one stay stored.
        if (end == 0 || (end < line.size() && line[end] != ' ' && line[end] != '\t')) {
            error = sourceName + ":" + std::to_string(number) + ": expected 'name value'";
            return false;
        }
        values_[line.substr(0, end)] = trimmed(line.substr(end));
    }
    return true;
}

bool Palette::resolve(const std::string& name, std::string& value, std::string& error) const {
    return resolveFrom(name, 0, value, error);
}

bool Palette::resolveFrom(const std::string& name, int depth, std::string& value,
                          std::string& error) const {
    // A loop is found by counting: up to 32 references are followed, and the next one fails. A
    // longer chain fails too, even without a loop.
    if (depth > 32) {
        error = "palette value " + name + " refers to itself";
        return false;
    }
    auto it = values_.find(name);
    if (it == values_.end()) {
        error = "no palette value " + name;
        return false;
    }
    const std::string& raw = it->second;
    // The whole value must be the reference, and a single "$" is taken literally.
    if (raw.size() > 1 && raw[0] == '$') return resolveFrom(raw.substr(1), depth + 1, value, error);
    value = raw;
    return true;
}

bool Palette::expandStyle(const std::string& styleTemplate, std::string& css,
                          std::string& error) const {
    css.clear();
    for (size_t i = 0; i < styleTemplate.size(); ++i) {
        if (styleTemplate[i] != '$') {
            css += styleTemplate[i];
            continue;
        }
        size_t end = i + 1;
        while (end < styleTemplate.size() && isNameChar(styleTemplate[end]))
            ++end;
        std::string value;
        if (end == i + 1 || !resolve(styleTemplate.substr(i + 1, end - i - 1), value, error)) {
            if (end == i + 1) error = "a lone '$' in the style";
            return false;
        }
        css += value;
        // Steps to the last character of the name, as the loop adds one. In ".fur{fill:$shade}"
        // the $ is at 10 and end is 16, so the scan resumes at the closing brace. Inserted values
        // are not scanned again.
        i = end - 1;
    }
    std::string list;
    if (has("show")) {
        if (!resolve("show", list, error)) return false;
        css += displayRules(list, "inline");
    }
    // Comes after show, so a class in both lists ends up hidden: of two equal CSS rules the later
    // wins.
    if (has("hide")) {
        if (!resolve("hide", list, error)) return false;
        css += displayRules(list, "none");
    }
    return true;
}

bool restyleSvg(const std::string& svg, const std::string& css, std::string& result,
                std::string& error) {
    const std::string opening = "<style id=\"palette\">";
    const size_t start = svg.find(opening);
    // Searching from the opening tag skips the end of any earlier style element. A missing opening
    // is passed on as npos, so one test covers both cases.
    const size_t close = start == std::string::npos ? start : svg.find("</style>", start);
    if (close == std::string::npos) {
        error = "no <style id=\"palette\"> ... </style> in the picture";
        return false;
    }
    const size_t contentStart = start + opening.size();
    // Character data, so the CSS may hold anything but the end marker.
    if (css.find("]]>") != std::string::npos) {
        error = "the style holds ']]>'";
        return false;
    }
    result = svg.substr(0, contentStart) + "<![CDATA[\n" + css + "]]>" + svg.substr(close);
    return true;
}

}  // namespace sheets
