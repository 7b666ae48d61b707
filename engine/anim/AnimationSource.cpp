/*
 * Turns indented, line-based text into the node tree, key tracks and named ranges of an
 * AnimationData, or further into runtime-file bytes. The text is read once from top to bottom: a
 * line is cut into words, its indent picks the node it belongs to, and its first word picks the
 * handler that fills in the data. A fault is noted and reading goes on, so one pass can gather
 * several. Work that needs the finished tree waits until the last line has been read: required
 * resources, key order, the default duration and the final validation.
 */
#include "engine/anim/AnimationSource.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

#include "engine/anim/AnimationFile.h"

namespace eng {

namespace {

using Words = std::vector<std::string_view>;

// One source line with its comment cut off. The words are views into the text given to run(), so a
// Line must not outlive that text; names kept in the data are copied into strings.
struct Line {
    int number = 0;
    // Count of leading spaces; 0 marks a top-level statement.
    int indent = 0;
    Words words;
};

// Runs of spaces and tabs count as one gap, so no word is ever empty and a blank line gives an
// empty list.
Words splitWords(std::string_view text) {
    Words words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        // Trailing blanks leave start at the end of the text; without this test they would add an
        // empty word.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Bounds are inclusive, and out is left untouched on failure.
bool parseInt(std::string_view text, int64_t low, int64_t high, int64_t& out) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end has to match as well:
    // "12x" yields 12 with one character left over and is refused. An empty text, a leading '+' or
    // a number too large for int64_t fails too.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    if (value < low || value > high) return false;
    out = value;
    return true;
}

bool parseFloat(std::string_view text, float& out) {
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", which is why the value must be finite as well as
    // fully consumed.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// Keeps empty parts, so the number of parts is the number of commas plus one: "1,,2" gives "1", ""
// and "2", and an empty text gives one empty part. The number parsers then refuse the empty parts.
std::vector<std::string_view> splitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        parts.push_back(
            text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos) return parts;
        start = comma + 1;
    }
}

// The count has to match exactly and is checked before anything is written. A bad number later in
// the list returns false with the earlier ones already stored, so callers must not use out after a
// failure.
bool parseFloats(std::string_view text, size_t count, float* out) {
    auto parts = splitCommas(text);
    if (parts.size() != count) return false;
    for (size_t i = 0; i < count; ++i)
        if (!parseFloat(parts[i], out[i])) return false;
    return true;
}

// "r,g,b" with 0..255 each.
bool parseColor(std::string_view text, float* out) {
    // Whole numbers are parsed, then stored as floats because a key keeps its value in float
    // fields; 0..255 converts exactly both ways.
    auto parts = splitCommas(text);
    if (parts.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        int64_t v;
        if (!parseInt(parts[static_cast<size_t>(i)], 0, 255, v)) return false;
        out[i] = static_cast<float>(v);
    }
    return true;
}

// One value of a property that can be keyed, into the key's fields.
bool parseKeyValue(AnimProperty property, std::string_view text, AnimKey& key, std::string& why) {
    // Each case that can fail sets why before it tests the text, so why means something only when
    // false is returned. The key's frame and ease are not touched here; addKey fills those in
    // itself.
    float v[3] = {0, 0, 0};
    switch (property) {
        case AnimProperty::Position:
            why = "position wants x,y (no spaces)";
            if (!parseFloats(text, 2, v)) return false;
            break;
        case AnimProperty::Scale:
            why = "scale wants s or sx,sy";
            // One number scales both axes: "2" gives 2,2. With "2,3" the first attempt fails on
            // the count before writing anything, and the second reads both numbers.
            if (parseFloats(text, 1, v))
                v[1] = v[0];
            else if (!parseFloats(text, 2, v))
                return false;
            break;
        case AnimProperty::Rotation:
            why = "rotation wants degrees (clockwise)";
            if (!parseFloats(text, 1, v)) return false;
            break;
        case AnimProperty::Opacity: {
            why = "opacity wants 0..255";
            int64_t n;
            if (!parseInt(text, 0, 255, n)) return false;
            v[0] = static_cast<float>(n);
            break;
        }
        case AnimProperty::Color:
            why = "color wants r,g,b (0..255 each, no spaces)";
            if (!parseColor(text, v)) return false;
            break;
        case AnimProperty::Visible:
            why = "visible wants true or false";
            if (text != "true" && text != "false") return false;
            // Stored as 1 or 0 in x; staticKeyed turns it back into a bool by comparing with 0.
            v[0] = text == "true" ? 1.0f : 0.0f;
            break;
        case AnimProperty::Frame:
            // The name goes into text, and x, y and z become 0. Whether such a frame exists is not
            // checked here.
            key.text = std::string(text);
            break;
    }
    key.x = v[0];
    key.y = v[1];
    key.z = v[2];
    return true;
}

const char* kindWord(AnimNodeKind kind) {
    switch (kind) {
        case AnimNodeKind::Plain:
            return "node";
        case AnimNodeKind::Sprite:
            return "sprite";
        case AnimNodeKind::Nested:
            return "nested";
    }
    return "?";
}

// Compares against kindWord, so the words that are read and the words shown in messages come from
// one place. out is left alone when nothing matches.
bool kindFromWord(std::string_view word, AnimNodeKind& out) {
    for (AnimNodeKind kind : {AnimNodeKind::Plain, AnimNodeKind::Sprite, AnimNodeKind::Nested}) {
        if (word == kindWord(kind)) {
            out = kind;
            return true;
        }
    }
    return false;
}

// Holds the state of one parse. Create one per text and call run() once: the result is moved out
// of data_ at the end, and the error list is borrowed from the caller and must outlive the parser.
class SourceParser {
public:
    SourceParser(std::string sourceName, std::vector<std::string>& errors)
        : name_(std::move(sourceName)), errors_(errors) {}

    std::optional<AnimationData> run(const std::string& text) {
        int number = 0;
        size_t start = 0;
        // The "<=" lets a last line without a newline, and an empty text, through the same path.
        // For "a\nb" (size 3) start goes 0, 2, 4 and the loop ends; a text that ends in a newline
        // just gives one more blank line.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            ++number;
            readLine(std::string_view(text).substr(start, end - start), number);
            start = end + 1;
        }
        finish();
        // The caller's list decides the outcome, so it has to be empty before run() starts.
        if (!errors_.empty()) return std::nullopt;
        return std::move(data_);
    }

private:
    // A node that may still receive indented lines: the indent of its own line and its index in
    // data_.nodes.
    struct OpenNode {
        int indent;
        uint32_t node;
    };
    // Facts about a node that are needed while parsing but are not part of the result.
    struct NodeInfo {
        int line;
        std::set<std::string, std::less<>> given;  // static properties already set
    };

    // Records the fault and returns normally, so handlers leave with "return error(...)" and
    // reading continues on the next line. lineOf() reads the number back out of this layout, so
    // the two must change together.
    void error(int line, const std::string& what) {
        errors_.push_back(name_ + ":" + std::to_string(line) + ": " + what);
    }

    void readLine(std::string_view raw, int number) {
        size_t hash = raw.find('#');
        if (hash != std::string_view::npos) raw = raw.substr(0, hash);
        // Handles Windows line ends. Left in place, the '\r' would stick to the last word, and
        // "tag 3" would fail as a number. When the line has a comment, the '\r' has already gone
        // with it.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        Line line{number, 0, splitWords(raw)};
        if (line.words.empty()) return;
        if (raw.find('\0') != std::string_view::npos) {
            error(number, "a NUL byte in the line (names cannot hold one)");
            return;
        }
        std::string problem;
        // Keywords and numbers go through the name check too, so no handler sees a word that
        // checkName refuses. One bad word drops the whole line.
        for (std::string_view word : line.words) {
            if (!AnimationFile::checkName(word, problem)) {
                error(number, problem);
                return;
            }
        }
        // Cannot be npos, because the line has at least one word. A tab found here sits in the
        // indent, after zero or more spaces; tabs between words are fine.
        size_t indent = raw.find_first_not_of(' ');
        if (raw[indent] == '\t') {
            error(number, "indent with spaces, not tabs");
            return;
        }
        line.indent = static_cast<int>(indent);
        if (line.indent == 0)
            topLevel(line);
        else
            inNode(line);
    }

    // --- top level ------------------------------------------------------------------------
    void topLevel(const Line& line) {
        // An unindented line closes the nodes above it. After "node" and then "duration 10", an
        // indented "tag 3" has no owner and is an error.
        open_.clear();
        std::string_view word = line.words[0];
        AnimNodeKind kind;
        if (word == "actionTag")
            fileActionTag(line);
        else if (word == "duration")
            duration(line);
        else if (word == "animation")
            animation(line);
        else if (kindFromWord(word, kind))
            root(line, kind);
        else
            error(line.number, "unknown statement '" + std::string(word) +
                                   "' (expected actionTag, duration, animation or node)");
    }

    // The tag of the whole animation. The same word on an indented line goes through property()
    // and sets the tag of a nested node instead.
    void fileActionTag(const Line& line) {
        int64_t v;
        if (line.words.size() != 2 || !parseInt(line.words[1], INT32_MIN, INT32_MAX, v))
            return error(line.number, "actionTag wants one whole number");
        data_.actionTag = static_cast<int32_t>(v);
    }

    void duration(const Line& line) {
        int64_t v;
        if (line.words.size() != 2 || !parseInt(line.words[1], 0, AnimationFile::kMaxDuration, v))
            return error(line.number, "duration wants a frame count (0.." +
                                          std::to_string(AnimationFile::kMaxDuration) + ")");
        data_.duration = static_cast<uint32_t>(v);
        durationLine_ = line.number;
    }

    void animation(const Line& line) {
        int64_t start, end;
        if (line.words.size() != 4 ||
            !parseInt(line.words[2], 0, AnimationFile::kMaxDuration, start) ||
            !parseInt(line.words[3], 0, AnimationFile::kMaxDuration, end))
            return error(line.number,
                         "animation wants: animation <name> <start frame> <end frame>");
        // A range of a single frame, with start equal to end, is allowed.
        if (start > end) return error(line.number, "animation ends before it starts");
        std::string name(line.words[1]);
        if (data_.findAnimation(name))
            return error(line.number, "animation '" + name + "' is named twice");
        data_.animations.push_back(
            {name, static_cast<uint32_t>(start), static_cast<uint32_t>(end)});
    }

    void root(const Line& line, AnimNodeKind kind) {
        if (kind != AnimNodeKind::Plain) return error(line.number, "the root must be a 'node'");
        // Other nodes need an open owner, so the first node added is always the root and info_[0]
        // holds its line.
        if (!data_.nodes.empty())
            return error(line.number, "a second root node (the first is on line " +
                                          std::to_string(info_[0].line) + ")");
        addNode(line, kind, -1);
    }

    // --- inside a node --------------------------------------------------------------------
    void inNode(const Line& line) {
        // Drops nodes indented as deep as this line or deeper; the one left on top is the owner.
        // With a node at 0 and a sprite at 2, a line at 4 belongs to the sprite, while a line at 2
        // closes the sprite and belongs to the node. Property and key lines are never pushed, so
        // they cannot own anything.
        while (!open_.empty() && open_.back().indent >= line.indent)
            open_.pop_back();
        if (open_.empty()) return error(line.number, "indented line outside any node");
        uint32_t owner = open_.back().node;
        std::string_view word = line.words[0];
        AnimNodeKind kind;
        if (kindFromWord(word, kind))
            addNode(line, kind, static_cast<int32_t>(owner));
        else if (word == "at")
            keyLine(owner, line);
        else
            property(owner, line);
    }

    // Appends the node and opens it for the lines below. A parent is always stored before its
    // children, so parent indexes are smaller than the child's own; -1 marks the root.
    void addNode(const Line& line, AnimNodeKind kind, int32_t parent) {
        if (line.words.size() > 2)
            return error(line.number,
                         "a node line is '<kind> [name]'; put properties on the "
                         "lines below it, indented");
        if (parent >= 0 && data_.nodes[static_cast<size_t>(parent)].kind == AnimNodeKind::Nested)
            return error(line.number, "a nested file cannot have children of its own here");
        if (data_.nodes.size() >= AnimationFile::kMaxNodes)
            return error(line.number, "too many nodes");
        AnimNode node;
        node.kind = kind;
        node.parent = parent;
        if (line.words.size() == 2) node.name = std::string(line.words[1]);
        // Sprites start out centred; an anchor line below the node replaces this.
        if (kind == AnimNodeKind::Sprite) node.anchor = {0.5f, 0.5f};
        data_.nodes.push_back(std::move(node));
        // Must stay in step with data_.nodes: both are looked up with the same index.
        info_.push_back({line.number, {}});
        open_.push_back({line.indent, static_cast<uint32_t>(data_.nodes.size() - 1)});
    }

    void property(uint32_t index, const Line& line) {
        AnimNode& node = data_.nodes[index];
        std::string_view word = line.words[0];
        // The word is recorded before its value is looked at, so a second line for it is refused
        // even when the first had a bad value.
        if (!info_[index].given.insert(std::string(word)).second)
            return error(line.number, "'" + std::string(word) + "' is set twice for this node");
        if (!allowedOn(word, node.kind, line.number)) return;
        AnimProperty keyed;
        // Properties that can also be keyed share their value parsing with key lines. They leave
        // here, so the checks below see the other words only.
        if (animPropertyFromName(word, keyed)) return staticKeyed(node, keyed, line);
        if (line.words.size() < 2) return error(line.number, std::string(word) + " wants a value");
        if (word == "tag") return intProperty(line, node.tag);
        if (word == "z") return intProperty(line, node.zOrder);
        if (word == "actionTag") return intProperty(line, node.actionTag);
        // autoplay is exempt because of its optional "loop"; it counts its own words. The test
        // above has already made sure that words[1] exists.
        if (line.words.size() != 2 && word != "autoplay")
            return error(line.number, std::string(word) + " wants one value");
        std::string_view value = line.words[1];
        float v[2];
        if (word == "anchor") {
            if (!parseFloats(value, 2, v)) return error(line.number, "anchor wants ax,ay");
            node.anchor = {v[0], v[1]};
        } else if (word == "size") {
            if (!parseFloats(value, 2, v) || v[0] < 0 || v[1] < 0)
                return error(line.number, "size wants width,height (not negative)");
            node.size = {v[0], v[1]};
        } else if (word == "file") {
            node.resource = std::string(value);
        } else if (word == "flip") {
            flip(node, value, line.number);
        } else if (word == "blend") {
            if (value != "normal" && value != "additive")
                return error(line.number, "blend wants normal or additive");
            if (value == "additive") node.flags |= kAnimAdditive;
        } else if (word == "cascade") {
            cascade(node, value, line.number);
        } else if (word == "autoplay") {
            autoplay(node, line);
        }
    }

    // Reports the fault itself, so the caller just returns on false. Words tied to certain kinds
    // are looked up first; a word in neither table is unknown.
    bool allowedOn(std::string_view word, AnimNodeKind kind, int number) {
        static const std::map<std::string_view, std::vector<AnimNodeKind>> kOnly{
            {"frame", {AnimNodeKind::Sprite}},
            {"flip", {AnimNodeKind::Sprite}},
            {"blend", {AnimNodeKind::Sprite}},
            {"file", {AnimNodeKind::Nested}},
            {"actionTag", {AnimNodeKind::Nested}},
            {"autoplay", {AnimNodeKind::Nested}},
            {"size", {AnimNodeKind::Plain, AnimNodeKind::Nested}},
        };
        static const std::set<std::string_view> kAnywhere{
            "tag",     "position", "scale",   "rotation", "anchor",
            "opacity", "color",    "visible", "z",        "cascade",
        };
        auto only = kOnly.find(word);
        if (only == kOnly.end()) {
            if (kAnywhere.count(word)) return true;
            error(number, "unknown property '" + std::string(word) + "'");
            return false;
        }
        if (std::find(only->second.begin(), only->second.end(), kind) != only->second.end())
            return true;
        error(number, std::string(word) + " does not apply to a '" + kindWord(kind) + "'");
        return false;
    }

    // Parses into a temporary key and copies the value into the node's own fields. The uint8_t
    // casts below lose nothing, because parseKeyValue has already limited opacity and color to
    // 0..255.
    void staticKeyed(AnimNode& node, AnimProperty property, const Line& line) {
        if (line.words.size() != 2)
            return error(line.number, std::string(line.words[0]) + " wants one value");
        AnimKey value;
        std::string why;
        if (!parseKeyValue(property, line.words[1], value, why)) return error(line.number, why);
        switch (property) {
            case AnimProperty::Position:
                node.position = {value.x, value.y};
                break;
            case AnimProperty::Scale:
                node.scale = {value.x, value.y};
                break;
            case AnimProperty::Rotation:
                node.rotation = value.x;
                break;
            case AnimProperty::Opacity:
                node.opacity = static_cast<uint8_t>(value.x);
                break;
            case AnimProperty::Color:
                node.color = {static_cast<uint8_t>(value.x), static_cast<uint8_t>(value.y),
                              static_cast<uint8_t>(value.z)};
                break;
            case AnimProperty::Visible:
                node.visible = value.x != 0;
                break;
            case AnimProperty::Frame:
                // Shares the resource field with the "file" of nested nodes; the node's kind tells
                // which of the two it holds.
                node.resource = value.text;
                break;
        }
    }

    void intProperty(const Line& line, int32_t& out) {
        int64_t v;
        if (line.words.size() != 2 || !parseInt(line.words[1], INT32_MIN, INT32_MAX, v))
            return error(line.number, std::string(line.words[0]) + " wants one whole number");
        out = static_cast<int32_t>(v);
    }

    void flip(AnimNode& node, std::string_view value, int number) {
        if (value == "x")
            node.flags |= kAnimFlipX;
        else if (value == "y")
            node.flags |= kAnimFlipY;
        else if (value == "xy")
            node.flags |= kAnimFlipX | kAnimFlipY;
        else
            error(number, "flip wants x, y or xy");
    }

    void cascade(AnimNode& node, std::string_view value, int number) {
        if (value == "opacity")
            node.flags |= kAnimCascadeOpacity;
        else if (value == "color")
            node.flags |= kAnimCascadeColor;
        else if (value == "both")
            node.flags |= kAnimCascadeOpacity | kAnimCascadeColor;
        else
            error(number, "cascade wants opacity, color or both");
    }

    // autoplay all [loop] | autoplay <animation> [loop]
    void autoplay(AnimNode& node, const Line& line) {
        size_t n = line.words.size();
        // A third word must be "loop". The flag is set at the end, after the line has passed its
        // checks.
        bool loop = n == 3 && line.words[2] == "loop";
        if (n > 3 || (n == 3 && !loop))
            return error(line.number, "autoplay wants: autoplay all|<animation> [loop]");
        // "all" is taken as the keyword, so it never selects an animation by that name. Other
        // names are stored without looking into the nested file.
        if (line.words[1] == "all") {
            node.autoplay = AnimAutoplay::All;
        } else {
            node.autoplay = AnimAutoplay::Named;
            node.autoplayName = std::string(line.words[1]);
        }
        if (loop) node.flags |= kAnimAutoplayLoop;
    }

    // at <frame> <property> <value> [<property> <value>]... [ease <name>]
    void keyLine(uint32_t index, const Line& line) {
        int64_t frame;
        if (line.words.size() < 4 ||
            !parseInt(line.words[1], 0, AnimationFile::kMaxDuration, frame))
            return error(line.number, "a key is: at <frame> <property> <value> ... [ease <name>]");
        // end is one past the last pair. For "at 10 opacity 0 ease X" with a known ease X it
        // starts at 6 and drops to 4, leaving one pair at words 2 and 3.
        size_t end = line.words.size();
        AnimEase ease = AnimEase::Linear;
        if (end >= 2 && line.words[end - 2] == "ease") {
            if (!animEaseFromName(line.words[end - 1], ease))
                return error(line.number, "unknown ease '" + std::string(line.words[end - 1]) +
                                              "' (see FORMAT.md for the list)");
            end -= 2;
        }
        // Checked again after the ease is cut off: "at 10 ease X" has four words but no pair left,
        // and "at 5 position 1,2 scale" has a property without a value.
        if (end < 4 || (end - 2) % 2 != 0)
            return error(line.number, "a key lists <property> <value> pairs after the frame");
        // The pairs on a line share its frame and ease but go to separate tracks. A bad pair is
        // reported and the others are still read.
        for (size_t i = 2; i < end; i += 2)
            addKey(index, line, static_cast<uint32_t>(frame), line.words[i], line.words[i + 1],
                   ease);
    }

    void addKey(uint32_t index, const Line& line, uint32_t frame, std::string_view name,
                std::string_view value, AnimEase ease) {
        AnimProperty property;
        if (!animPropertyFromName(name, property))
            return error(line.number, "'" + std::string(name) + "' cannot be keyed");
        if (property == AnimProperty::Frame && data_.nodes[index].kind != AnimNodeKind::Sprite)
            return error(line.number, "frame keys belong on a sprite");
        AnimKey key;
        key.frame = frame;
        key.ease = ease;
        std::string why;
        if (!parseKeyValue(property, value, key, why)) return error(line.number, why);
        // One key per node, property and frame. A refused emplace leaves the first entry in place,
        // so the message can name the line of the earlier key, which may be this same line.
        auto [at, fresh] =
            keyLines_.emplace(std::tuple{index, static_cast<int>(property), frame}, line.number);
        if (!fresh)
            return error(line.number, std::string(name) + " is keyed twice at frame " +
                                          std::to_string(frame) + " (also line " +
                                          std::to_string(at->second) + ")");
        // Reached only after the checks have passed, so a track is never created without a key;
        // finish() relies on this when it calls keys.back().
        trackFor(index, property).keys.push_back(std::move(key));
    }

    // Returns the track for this node and property, creating it on first use. The reference points
    // into data_.tracks and may dangle once another track is added, so use it at once.
    AnimTrack& trackFor(uint32_t node, AnimProperty property) {
        // The current size is the index a new track would get. If the pair is already known,
        // emplace ignores it and at->second is the existing index.
        auto [at, fresh] =
            trackIndex_.emplace(std::pair{node, static_cast<int>(property)}, data_.tracks.size());
        if (fresh) data_.tracks.push_back({node, property, {}});
        return data_.tracks[at->second];
    }

    // --- after the last line ----------------------------------------------------------------
    void finish() {
        if (data_.nodes.empty()) {
            error(1, "no root node (a file starts its tree with 'node')");
            return;
        }
        // A resource may be set on any line under its node, so its absence can be judged only now;
        // the message points at the node's own line.
        for (size_t i = 0; i < data_.nodes.size(); ++i) {
            const AnimNode& node = data_.nodes[i];
            if (node.kind == AnimNodeKind::Sprite && node.resource.empty())
                error(info_[i].line, "a sprite needs 'frame <name>'");
            if (node.kind == AnimNodeKind::Nested && node.resource.empty())
                error(info_[i].line, "a nested node needs 'file <name>'");
        }
        uint32_t last = 0;
        for (AnimTrack& track : data_.tracks) {
            // Key lines may come in any frame order in the source. Sorting makes back() the latest
            // key, which the duration below depends on.
            std::stable_sort(track.keys.begin(), track.keys.end(),
                             [](const AnimKey& a, const AnimKey& b) { return a.frame < b.frame; });
            last = std::max(last, track.keys.back().frame);
        }
        for (const AnimRange& range : data_.animations)
            last = std::max(last, range.end);
        // Without a duration line the latest key or range end is used: keys up to 30 and a range
        // ending at 45 give 45. A given 60 is kept, while a given 40 is an error at its own line.
        if (durationLine_ == 0)
            data_.duration = last;
        else if (data_.duration < last)
            error(durationLine_, "duration " + std::to_string(data_.duration) +
                                     " ends before the last key or animation (frame " +
                                     std::to_string(last) + ")");
        // The checks above add messages for earlier lines after the reading is done, so the list
        // is put back in line order. Messages for the same line keep the order in which they were
        // found.
        std::stable_sort(
            errors_.begin(), errors_.end(),
            [this](const std::string& a, const std::string& b) { return lineOf(a) < lineOf(b); });
        std::string problem;
        // Comes last because it needs the sorted keys and the final duration, and it is skipped
        // when faults are already known.
        if (errors_.empty() && !AnimationFile::validate(data_, problem))
            error(1, "internal check failed: " + problem);
    }

    // Skips the source name and the colon after it; atoi then stops at the next colon. For the
    // name "a.anim", "a.anim:12: x" gives 12. Going by the length of the name means colons inside
    // it do no harm.
    int lineOf(const std::string& message) const {
        return std::atoi(message.c_str() + name_.size() + 1);
    }

    std::string name_;
    std::vector<std::string>& errors_;
    AnimationData data_;
    // Parallel to data_.nodes, one entry per node.
    std::vector<NodeInfo> info_;
    // Open nodes from the outermost to the innermost, with strictly growing indents.
    std::vector<OpenNode> open_;
    // Node and property to an index in data_.tracks.
    std::map<std::pair<uint32_t, int>, size_t> trackIndex_;
    // Node, property and frame to the line that set the key.
    std::map<std::tuple<uint32_t, int, uint32_t>, int> keyLines_;
    // 0 means no duration was given, since lines count from 1.
    int durationLine_ = 0;
};

}  // namespace

std::optional<AnimationData> AnimationSource::parse(const std::string& text,
                                                    const std::string& sourceName,
                                                    std::vector<std::string>& errors) {
    // Leftovers from an earlier call would make run() fail even on good text.
    errors.clear();
    return SourceParser(sourceName, errors).run(text);
}

std::string AnimationSource::compile(const std::string& text, const std::string& sourceName,
                                     std::vector<std::string>& errors) {
    std::optional<AnimationData> data = parse(text, sourceName, errors);
    if (!data) return {};
    // The game's own reader has the last word: what it would refuse is not written.
    std::string bytes = AnimationFile::write(*data);
    std::string problem;
    if (!AnimationFile::read(bytes, problem)) {
        errors.push_back(sourceName + ":1: the game would refuse the compiled file: " + problem);
        return {};
    }
    return bytes;
}

}  // namespace eng
