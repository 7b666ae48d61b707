#pragma once

#include <map>
#include <string>

namespace sheets {

// A skin's palette: named values read from one or more palette files, later files winning.
// A line is "name value..." ("# " starts a comment); a value "$other" takes other's value.
class Palette {
public:
    // Adds the lines of one file; false with `error` set on a malformed line.
    bool addText(const std::string& text, const std::string& sourceName, std::string& error);

    bool has(const std::string& name) const { return values_.count(name) > 0; }
    // The value with every "$name" reference followed; false on an unknown name or a loop.
    bool resolve(const std::string& name, std::string& value, std::string& error) const;

    // Replaces every "$name" in the text by its value, then adds the "show" and "hide"
    // lists as display rules for those classes (elements marked "opt" are hidden until a
    // skin shows their class).
    bool expandStyle(const std::string& styleTemplate, std::string& css, std::string& error) const;

private:
    bool resolveFrom(const std::string& name, int depth, std::string& value,
                     std::string& error) const;

    std::map<std::string, std::string> values_;
};

// Puts the css into the SVG's <style id="palette"> element in place of what it holds.
bool restyleSvg(const std::string& svg, const std::string& css, std::string& result,
                std::string& error);

}  // namespace sheets
