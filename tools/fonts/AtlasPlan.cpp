/*
 * Reads the key = value text of an atlas plan, checks it and works out the cell grid.
 * parseAtlasPlan walks the lines and hands each pair to a ValueReader, which stores the converted
 * value in the plan or adds a message; checkWhole then looks for missing keys and compares values
 * with one another. Problems are gathered in one shared list instead of ending the run at the
 * first, and a plan comes back when that list is empty. readAtlasPlan adds the file access and
 * puts the path before each message.
 */
#include "AtlasPlan.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace fonts {

// Zero, or more columns than there are cells, gives a single row. The result is at least 1 even
// for an empty character list, which getRows relies on for its divisor.
int AtlasPlan::getColumns() const {
    int cells = getCellCount() > 0 ? getCellCount() : 1;
    return columns > 0 && columns < cells ? columns : cells;
}

// Rounds up so that a partly filled last row counts: 12 cells in 5 columns give (12 + 4) / 5 = 3
// rows.
int AtlasPlan::getRows() const {
    int cells = getCellCount() > 0 ? getCellCount() : 1;
    return (cells + getColumns() - 1) / getColumns();
}

namespace {

// Carriage returns count as blanks, because the file is read in binary mode and Windows line ends
// would otherwise stay on the values.
std::string trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

// The word has to be used up to its end, so "12px" is refused instead of being read as 12.
// std::from_chars ignores the locale: the decimal sign is a point whatever the system setting.
std::optional<float> parseFloat(const std::string& word) {
    float value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::optional<int> parseInt(const std::string& word) {
    int value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// Seven characters leave alpha at 255, nine set it: "#ff8000" gives 255, 128, 0, 255, and
// "#ff800040" the same with alpha 64. Both hex digits of a pair must be read, so "#1g0000" is
// refused.
std::optional<Rgba> parseColor(const std::string& word) {
    if ((word.size() != 7 && word.size() != 9) || word[0] != '#') return std::nullopt;
    uint8_t channels[4] = {0, 0, 0, 255};
    for (size_t i = 0; i * 2 + 1 < word.size(); ++i) {
        unsigned value = 0;
        const char* first = word.data() + 1 + i * 2;
        auto [end, error] = std::from_chars(first, first + 2, value, 16);
        if (error != std::errc() || end != first + 2) return std::nullopt;
        channels[i] = static_cast<uint8_t>(value);
    }
    return Rgba{channels[0], channels[1], channels[2], channels[3]};
}

// Reads one key's value into the plan; false when the value does not fit the key.
class ValueReader {
public:
    // Keeps references, so the plan and the error list must outlive the reader.
    ValueReader(AtlasPlan& plan, std::vector<std::string>& errors) : plan_(plan), errors_(errors) {}

    // Text keys take the value whole, so a path may contain spaces; the keys for numbers and
    // colours take it split into words. A refused value leaves its field unchanged, and a repeated
    // key replaces the earlier value.
    void read(int line, const std::string& key, const std::string& value) {
        line_ = line;
        key_ = key;
        std::vector<std::string> w = words(value);
        if (key == "package") return text(value, plan_.package);
        if (key == "font") return text(value, plan_.fontPath);
        if (key == "face") return integer(w, plan_.faceIndex, 0);
        if (key == "size") return number(w, plan_.pixelSize, 1);
        if (key == "squeeze") return number(w, plan_.squeeze, 0.2f);
        if (key == "cell") return cell(w);
        if (key == "first") return first(value);
        if (key == "chars") return text(value, plan_.characters);
        if (key == "columns") return integer(w, plan_.columns, 0);
        if (key == "margin") return integer(w, plan_.margin, 0);
        if (key == "fill") return fill(w);
        if (key == "shade") return colorAnd(w, plan_.shadeColor, plan_.shadeDepth);
        if (key == "outline") return colorAnd(w, plan_.outlineColor, plan_.outlineWidth);
        if (key == "shadow") return shadow(w);
        fail("unknown key");
    }

    // The plan has no field for `first`; it is kept here for checkWhole to compare with the start
    // of `chars`.
    char getFirst() const { return first_; }
    bool hasFirst() const { return hasFirst_; }

private:
    void fail(const std::string& what) {
        errors_.push_back("line " + std::to_string(line_) + ": " + key_ + ": " + what);
    }
    void text(const std::string& value, std::string& into) {
        if (value.empty()) return fail("needs a value");
        into = value;
    }
    void number(const std::vector<std::string>& w, float& into, float least) {
        std::optional<float> value = w.size() == 1 ? parseFloat(w[0]) : std::nullopt;
        if (!value || *value < least) {
            // A stream prints the limit as 0.2, where std::to_string would give 0.200000.
            std::ostringstream message;
            message << "needs one number, at least " << least;
            return fail(message.str());
        }
        into = *value;
    }
    void integer(const std::vector<std::string>& w, int& into, int least) {
        std::optional<int> value = w.size() == 1 ? parseInt(w[0]) : std::nullopt;
        if (!value || *value < least)
            return fail("needs a whole number, at least " + std::to_string(least));
        into = *value;
    }
    // The x must stand apart: "99x128" is a single word and is refused.
    void cell(const std::vector<std::string>& w) {
        // "99 x 128"
        if (w.size() != 3 || w[1] != "x") return fail("needs \"width x height\"");
        // A side that does not parse becomes 0 and fails the same test as a zero or negative one.
        int wide = parseInt(w[0]).value_or(0), high = parseInt(w[2]).value_or(0);
        if (wide <= 0 || high <= 0) return fail("needs \"width x height\"");
        plan_.cellWidth = wide;
        plan_.cellHeight = high;
    }
    void first(const std::string& value) {
        if (value.size() != 1) return fail("needs one character");
        first_ = value[0];
        hasFirst_ = true;
    }
    void fill(const std::vector<std::string>& w) {
        // one colour, or the top and bottom of a gradient
        std::optional<Rgba> top = !w.empty() && w.size() <= 2 ? parseColor(w[0]) : std::nullopt;
        // A single colour serves as both ends, which makes the gradient flat. With three or more
        // words `top` is already empty, and so is its copy here.
        std::optional<Rgba> bottom = w.size() == 2 ? parseColor(w[1]) : top;
        if (!top || !bottom) return fail("needs one or two colours (#rrggbb)");
        plan_.fillTop = *top;
        plan_.fillBottom = *bottom;
    }
    // Both parts are checked before either is stored, so a bad width cannot leave a new colour
    // behind. A width of 0 is accepted and switches the layer off when painting.
    void colorAnd(const std::vector<std::string>& w, Rgba& color, float& amount) {
        std::optional<Rgba> c = w.size() == 2 ? parseColor(w[0]) : std::nullopt;
        std::optional<float> a = w.size() == 2 ? parseFloat(w[1]) : std::nullopt;
        if (!c || !a || *a < 0) return fail("needs a colour and a width in pixels");
        color = *c;
        amount = *a;
    }
    void shadow(const std::vector<std::string>& w) {
        // colour, offset x, offset y (down), blur radius
        std::optional<Rgba> c = w.size() == 4 ? parseColor(w[0]) : std::nullopt;
        std::optional<float> dx = w.size() == 4 ? parseFloat(w[1]) : std::nullopt;
        std::optional<float> dy = w.size() == 4 ? parseFloat(w[2]) : std::nullopt;
        // The offsets may be negative or fractional, but the radius is a whole number because the
        // blur counts pixels.
        std::optional<int> blur = w.size() == 4 ? parseInt(w[3]) : std::nullopt;
        if (!c || !dx || !dy || !blur || *blur < 0)
            return fail("needs a colour, x and y offsets and a blur radius");
        plan_.shadowColor = *c;
        plan_.shadowDx = *dx;
        plan_.shadowDy = *dy;
        plan_.shadowBlur = *blur;
    }

    AtlasPlan& plan_;
    std::vector<std::string>& errors_;
    int line_ = 0;
    std::string key_;
    char first_ = '\0';
    bool hasFirst_ = false;
};

void checkWhole(const AtlasPlan& plan, const ValueReader& reader,
                std::vector<std::string>& errors) {
    // Presence is judged by the value, with the default standing for absent. A refused value can
    // therefore show up twice, as with "cell = 0 x 5": once with its line number and once as a
    // missing key.
    const std::pair<const char*, bool> required[] = {
        {"package", !plan.package.empty()}, {"font", !plan.fontPath.empty()},
        {"size", plan.pixelSize > 0},       {"cell", plan.cellWidth > 0},
        {"first", reader.hasFirst()},       {"chars", !plan.characters.empty()},
    };
    for (const auto& [key, present] : required)
        if (!present) errors.push_back(std::string("missing key: ") + key);
    // Without both there is nothing to compare, and whichever is missing has just been reported.
    if (!reader.hasFirst() || plan.characters.empty()) return;
    if (plan.characters.front() != reader.getFirst())
        errors.push_back("chars must begin with the first character");
    // Compares character codes: "89:" passes because ':' follows '9', while a gap as in "+-" or a
    // repeat as in "00" is refused, with one message per break.
    for (size_t i = 1; i < plan.characters.size(); ++i)
        if (plan.characters[i] != plan.characters[i - 1] + 1)
            errors.push_back("chars must be consecutive codes: a label finds a cell by code");
}

}  // namespace

PlanResult parseAtlasPlan(const std::string& text) {
    PlanResult result;
    AtlasPlan plan;
    ValueReader reader(plan, result.errors);
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank and comment lines are skipped, so the number matches what an editor
        // shows.
        ++number;
        std::string content = trim(line);
        if (content.empty() || content[0] == '#') continue;
        // Splits at the first equals sign; later ones belong to the value.
        size_t equals = content.find('=');
        if (equals == std::string::npos) {
            result.errors.push_back("line " + std::to_string(number) + ": expected key = value");
            continue;
        }
        reader.read(number, trim(content.substr(0, equals)), trim(content.substr(equals + 1)));
    }
    checkWhole(plan, reader, result.errors);
    if (result.errors.empty()) result.plan = plan;
    return result;
}

PlanResult readAtlasPlan(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, {path + ": cannot be read"}};
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file needs no special case: it yields the missing-key message for each of the six
    // required keys.
    PlanResult result = parseAtlasPlan(text.str());
    for (std::string& error : result.errors)
        error = path + ": " + error;
    return result;
}

}  // namespace fonts
