/*
 * Turns AnimationData into the binary runtime form and back. write() gathers the texts into a
 * table, writes a body that refers to them by index, and then puts a header with length and
 * checksum in front. read() goes the other way: headerProblem() accepts the bytes, FileDecoder
 * walks the tables in the order they were written, and validate() applies the rules the layout
 * can't express. Reader and Writer must stay in step, so a change of layout has to be made on both
 * sides and in the record sizes below.
 */
#include "engine/anim/AnimationFile.h"

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_map>
#include <utility>

namespace eng {

namespace {

// Eight single bytes, four signed integers, three string indices and nine floats: 72 bytes. It
// must match writeNode() and readNodes(), because Reader::count() bounds the node count by it and
// too large a value would refuse good files.
constexpr size_t kNodeRecordSize = 8 + 4 * 4 + 3 * 4 + 9 * 4;
constexpr size_t kRangeRecordSize = 3 * 4;
constexpr size_t kTrackHeaderSize = 4 + 1 + 4;
// The smallest key is a frame, an ease and one byte of value, as for Opacity and Visible; a
// Position key takes 13 bytes. count() needs no more than this lower bound.
constexpr size_t kMinKeySize = 4 + 1 + 1;
constexpr size_t kMinStringSize = 2;

bool refuse(std::string& error, std::string why) {
    error = std::move(why);
    return false;
}

// Clamps before the cast, so nothing wraps: 300 gives 255, -4 gives 0, and 127.5 rounds up to 128.
// A NaN becomes 0, because fmax returns its other argument.
uint8_t toByte(float value) {
    return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(value, 0.0f), 255.0f)));
}

// --- writing ------------------------------------------------------------------------------------

class Writer {
public:
    void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    // Shifting the bytes out gives little-endian order whatever the host's own order is: 0x0102 is
    // stored as 02 01.
    void u16(uint16_t v) {
        for (int i = 0; i < 2; ++i)
            u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    void bytes(const std::string& s) { out_ += s; }
    std::string& data() { return out_; }

private:
    std::string out_;
};

// Every text once, in order of first use, so the same data always gives the same bytes.
class StringTable {
public:
    // A new text gets the current size as its index, which is the place it is then appended at.
    // emplace leaves a known text alone and returns its old index: "a", "b", "a" give 0, 1, 0.
    uint32_t indexOf(const std::string& text) {
        auto [it, added] = index_.emplace(text, static_cast<uint32_t>(texts_.size()));
        if (added) texts_.push_back(text);
        return it->second;
    }
    const std::vector<std::string>& texts() const { return texts_; }

private:
    std::unordered_map<std::string, uint32_t> index_;
    std::vector<std::string> texts_;
};

// Has to visit each text that writeNode(), writeKey() and the animation loop in write() look up
// later. The table goes into the file before the records do, so a text first seen while writing a
// record would get an index past the stored table. Key texts are stored for Frame tracks alone.
void collectStrings(const AnimationData& data, StringTable& table) {
    for (const AnimNode& node : data.nodes) {
        table.indexOf(node.name);
        table.indexOf(node.resource);
        table.indexOf(node.autoplayName);
    }
    for (const AnimRange& range : data.animations)
        table.indexOf(range.name);
    for (const AnimTrack& track : data.tracks)
        if (track.property == AnimProperty::Frame)
            for (const AnimKey& key : track.keys)
                table.indexOf(key.text);
}

void writeNode(Writer& w, const AnimNode& node, StringTable& strings) {
    w.u8(static_cast<uint8_t>(node.kind));
    w.u8(node.flags);
    w.u8(node.opacity);
    w.u8(node.color.r);
    w.u8(node.color.g);
    w.u8(node.color.b);
    w.u8(node.visible ? 1 : 0);
    w.u8(static_cast<uint8_t>(node.autoplay));
    w.i32(node.parent);
    w.i32(node.tag);
    w.i32(node.zOrder);
    w.i32(node.actionTag);
    w.u32(strings.indexOf(node.name));
    w.u32(strings.indexOf(node.resource));
    w.u32(strings.indexOf(node.autoplayName));
    for (float v : {node.position.x, node.position.y, node.scale.x, node.scale.y, node.rotation,
                    node.anchor.x, node.anchor.y, node.size.width, node.size.height})
        w.f32(v);
}

// The length of a key depends on its track's property, which write() stores ahead of the keys so
// that readKey() can tell. Opacity, Visible and Color are rounded to whole bytes here.
void writeKey(Writer& w, AnimProperty property, const AnimKey& key, StringTable& strings) {
    w.u32(key.frame);
    w.u8(static_cast<uint8_t>(key.ease));
    switch (property) {
        case AnimProperty::Position:
        case AnimProperty::Scale:
            w.f32(key.x);
            w.f32(key.y);
            break;
        case AnimProperty::Rotation:
            w.f32(key.x);
            break;
        case AnimProperty::Opacity:
        case AnimProperty::Visible:
            w.u8(toByte(key.x));
            break;
        case AnimProperty::Color:
            w.u8(toByte(key.x));
            w.u8(toByte(key.y));
            w.u8(toByte(key.z));
            break;
        case AnimProperty::Frame:
            w.u32(strings.indexOf(key.text));
            break;
    }
}

// --- reading
// --------------------------------------------------------------------------------------

// Reads little-endian values; every read is bounds-checked and a failed one sticks.
class Reader {
public:
    Reader(const uint8_t* bytes, size_t size) : p_(bytes), size_(size) {}

    bool ok() const { return ok_; }
    size_t remaining() const { return size_ - at_; }
    bool atEnd() const { return at_ == size_; }

    // Past the end, or after an earlier failure, the integer reads return 0 and don't move. A
    // caller may therefore read a whole record and test ok() once at its end.
    uint8_t u8() { return need(1) ? p_[at_++] : 0; }
    uint16_t u16() {
        if (!need(2)) return 0;
        uint16_t v = static_cast<uint16_t>(p_[at_] | (p_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | p_[at_ + static_cast<size_t>(i)];
        at_ += 4;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() {
        uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // Infinity and NaN count as damage and stick like a read past the end. The value is still
        // returned, so test ok() before using it.
        if (!std::isfinite(v)) ok_ = false;
        return v;
    }
    std::string text(size_t length) {
        if (!need(length)) return {};
        std::string s(reinterpret_cast<const char*>(p_ + at_), length);
        at_ += length;
        return s;
    }
    // A count of records of at least `minRecordSize` bytes each: more than the rest of the
    // file could hold is damage, caught before anything is allocated for it.
    uint32_t count(size_t minRecordSize, uint32_t limit) {
        uint32_t n = u32();
        // The product is taken in 64 bits, since a 32-bit one could wrap and pass. With 100 bytes
        // left, a count of two 72-byte nodes asks for 144 and fails. The 0 returned on failure
        // lets callers resize and loop without a test of their own.
        if (n > limit || n * static_cast<uint64_t>(minRecordSize) > remaining()) ok_ = false;
        return ok_ ? n : 0;
    }
    void fail() { ok_ = false; }

private:
    // Compares with what is left instead of adding n to at_, which could overflow for a huge n.
    // Once ok_ is false, nothing here sets it back.
    bool need(size_t n) {
        if (!ok_ || n > remaining()) ok_ = false;
        return ok_;
    }

    const uint8_t* p_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

// Reads the strings first, as the other tables refer to them by index. Each step gives its own
// reason on failure, and the && chain in decode() skips the rest. Most enum values are cast
// unchecked, so the data must pass validate() before it is used. The reader and the error text are
// held by reference and must outlive the decoder.
class FileDecoder {
public:
    FileDecoder(Reader& reader, std::string& error) : r_(reader), error_(error) {}

    bool decode(AnimationData& data) {
        data.actionTag = r_.i32();
        data.duration = r_.u32();
        return readStrings() && readNodes(data) && readRanges(data) && readTracks(data) && finish();
    }

private:
    bool fail(const std::string& why) {
        error_ = why;
        return false;
    }
    bool readStrings() {
        uint32_t n = r_.count(kMinStringSize, UINT32_MAX);
        strings_.reserve(n);
        for (uint32_t i = 0; i < n && r_.ok(); ++i) {
            std::string s = r_.text(r_.u16());
            if (s.find('\0') != std::string::npos) r_.fail();
            strings_.push_back(std::move(s));
        }
        return r_.ok() || fail("damaged string table");
    }
    // A bad index marks the reader as failed too, which is why the loops below can ignore the
    // result and test ok() once per record.
    bool string(uint32_t index, std::string& out) {
        if (index >= strings_.size()) {
            r_.fail();
            return false;
        }
        out = strings_[index];
        return true;
    }
    bool readNodes(AnimationData& data) {
        uint32_t n = r_.count(kNodeRecordSize, AnimationFile::kMaxNodes);
        data.nodes.resize(n);
        for (AnimNode& node : data.nodes) {
            node.kind = static_cast<AnimNodeKind>(r_.u8());
            node.flags = r_.u8();
            node.opacity = r_.u8();
            // Braces guarantee evaluation from left to right, so red, green and blue are read in
            // file order. Arguments in parentheses would have no fixed order.
            node.color = {r_.u8(), r_.u8(), r_.u8()};
            uint8_t visible = r_.u8();
            node.visible = visible != 0;
            node.autoplay = static_cast<AnimAutoplay>(r_.u8());
            node.parent = r_.i32();
            node.tag = r_.i32();
            node.zOrder = r_.i32();
            node.actionTag = r_.i32();
            string(r_.u32(), node.name);
            string(r_.u32(), node.resource);
            string(r_.u32(), node.autoplayName);
            float v[9];
            for (float& f : v)
                f = r_.f32();
            node.position = {v[0], v[1]};
            node.scale = {v[2], v[3]};
            node.rotation = v[4];
            node.anchor = {v[5], v[6]};
            node.size = {v[7], v[8]};
            // Tests the raw byte, because the bool has already lost the difference between 1 and
            // 2.
            if (visible > 1) r_.fail();
            if (!r_.ok()) break;
        }
        return r_.ok() || fail("damaged node table");
    }
    bool readRanges(AnimationData& data) {
        uint32_t n = r_.count(kRangeRecordSize, UINT32_MAX);
        data.animations.resize(n);
        for (AnimRange& range : data.animations) {
            string(r_.u32(), range.name);
            range.start = r_.u32();
            range.end = r_.u32();
            if (!r_.ok()) break;
        }
        return r_.ok() || fail("damaged animation table");
    }
    bool readTracks(AnimationData& data) {
        uint32_t n = r_.count(kTrackHeaderSize, UINT32_MAX);
        data.tracks.resize(n);
        for (AnimTrack& track : data.tracks) {
            track.node = r_.u32();
            uint8_t property = r_.u8();
            // This enum can't wait for validate(), since readKey() chooses the bytes of each key
            // by it. After fail() the count() below returns 0, so no key is read with an unknown
            // layout.
            if (property >= kAnimPropertyCount) r_.fail();
            track.property = static_cast<AnimProperty>(property);
            uint32_t keys = r_.count(kMinKeySize, UINT32_MAX);
            track.keys.resize(keys);
            for (AnimKey& key : track.keys) {
                readKey(track.property, key);
                if (!r_.ok()) break;
            }
            if (!r_.ok()) break;
        }
        return r_.ok() || fail("damaged track table");
    }
    // Mirrors writeKey(). Fields the property doesn't use keep their defaults, and the ease is
    // checked later in checkTracks().
    void readKey(AnimProperty property, AnimKey& key) {
        key.frame = r_.u32();
        key.ease = static_cast<AnimEase>(r_.u8());
        switch (property) {
            case AnimProperty::Position:
            case AnimProperty::Scale:
                key.x = r_.f32();
                key.y = r_.f32();
                break;
            case AnimProperty::Rotation:
                key.x = r_.f32();
                break;
            case AnimProperty::Opacity:
            case AnimProperty::Visible:
                key.x = r_.u8();
                break;
            case AnimProperty::Color:
                key.x = r_.u8();
                key.y = r_.u8();
                key.z = r_.u8();
                break;
            case AnimProperty::Frame:
                string(r_.u32(), key.text);
                break;
        }
    }
    bool finish() { return r_.atEnd() || fail("bytes after the last table"); }

    Reader& r_;
    std::string& error_;
    std::vector<std::string> strings_;
};

// The rules beyond the byte layout; what makes a decoded file safe to build.
std::string nodeProblem(const AnimationData& data, size_t i) {
    const AnimNode& node = data.nodes[i];
    if (static_cast<int>(node.kind) >= kAnimNodeKindCount) return "bad kind";
    // The root has no parent, and each other node names an earlier one: node 3 may have 0, 1 or 2.
    // This rules out cycles and lets the loader build the tree in a single pass.
    if (i == 0 ? node.parent != -1 : (node.parent < 0 || static_cast<size_t>(node.parent) >= i))
        return "bad parent";
    if (i == 0 && node.kind != AnimNodeKind::Plain) return "root must be plain";
    if ((node.flags & ~kAnimKnownFlags) != 0) return "unknown flags";
    if (static_cast<int>(node.autoplay) >= kAnimAutoplayCount) return "bad autoplay";
    bool needsResource = node.kind != AnimNodeKind::Plain;
    // Equal means wrong in both directions: a sprite or nested node without a resource, or a plain
    // node with one. The autoplay name below is tested the same way.
    if (needsResource == node.resource.empty()) return "bad resource";
    if (node.kind != AnimNodeKind::Nested && node.autoplay != AnimAutoplay::None)
        return "autoplay on a node that is not nested";
    if ((node.autoplay == AnimAutoplay::Named) == node.autoplayName.empty())
        return "bad autoplay name";
    // Reader::f32() refuses such values already, but validate() also takes data that never went
    // through a Reader.
    for (float v : {node.position.x, node.position.y, node.scale.x, node.scale.y, node.rotation,
                    node.anchor.x, node.anchor.y, node.size.width, node.size.height})
        if (!std::isfinite(v)) return "value not a number";
    if (node.size.width < 0 || node.size.height < 0) return "negative size";
    return {};
}

bool checkNodes(const AnimationData& data, std::string& error) {
    if (data.nodes.empty()) return refuse(error, "no root node");
    for (size_t i = 0; i < data.nodes.size(); ++i) {
        std::string problem = nodeProblem(data, i);
        if (problem.empty()) {
            const AnimNode& node = data.nodes[i];
            for (const std::string* name : {&node.name, &node.resource, &node.autoplayName})
                if (!AnimationFile::checkName(*name, problem)) break;
        }
        if (!problem.empty()) return refuse(error, "node " + std::to_string(i) + ": " + problem);
    }
    return true;
}

// Also adds up the keys, since kMaxKeys is a limit for the tracks together: two tracks of 150000
// keys each pass alone but are refused as a pair. A key's text is checked whatever the track's
// property is.
bool checkNames(const AnimationData& data, std::string& error) {
    for (const AnimRange& range : data.animations)
        if (!AnimationFile::checkName(range.name, error)) return false;
    size_t keys = 0;
    for (const AnimTrack& track : data.tracks) {
        keys += track.keys.size();
        for (const AnimKey& key : track.keys)
            if (!AnimationFile::checkName(key.text, error)) return false;
    }
    if (keys > AnimationFile::kMaxKeys) return refuse(error, "too many key frames");
    return true;
}

bool checkRanges(const AnimationData& data, std::string& error) {
    std::set<std::string> names;
    for (const AnimRange& range : data.animations) {
        if (range.name.empty() || !names.insert(range.name).second)
            return refuse(error, "animation name empty or repeated");
        // Both ends may touch: with a duration of 60, the ranges 0 to 60 and 60 to 60 pass, while
        // 50 to 61 is refused.
        if (range.start > range.end || range.end > data.duration)
            return refuse(error, "animation " + range.name + " outside the timeline");
    }
    return true;
}

bool checkTracks(const AnimationData& data, std::string& error) {
    std::set<std::pair<uint32_t, int>> seen;
    for (const AnimTrack& track : data.tracks) {
        // Must come before the Frame test below, which uses the index to look up the node.
        if (track.node >= data.nodes.size()) return refuse(error, "track of a missing node");
        if (static_cast<int>(track.property) >= kAnimPropertyCount)
            return refuse(error, "track of an unknown property");
        if (!seen.insert({track.node, static_cast<int>(track.property)}).second)
            return refuse(error, "two tracks for one property");
        if (track.property == AnimProperty::Frame &&
            data.nodes[track.node].kind != AnimNodeKind::Sprite)
            return refuse(error, "frame track on a node that is not a sprite");
        if (track.keys.empty()) return refuse(error, "track without keys");
        for (size_t k = 0; k < track.keys.size(); ++k) {
            const AnimKey& key = track.keys[k];
            // Frames must rise strictly, so 0, 10, 10 is refused at the third key. The first key
            // may stand later than frame 0.
            if (key.frame > data.duration || (k > 0 && key.frame <= track.keys[k - 1].frame))
                return refuse(error, "key frames out of order or past the end");
            if (static_cast<int>(key.ease) >= kAnimEaseCount) return refuse(error, "unknown ease");
            if (!std::isfinite(key.x) || !std::isfinite(key.y) || !std::isfinite(key.z))
                return refuse(error, "key value not a number");
            if (track.property == AnimProperty::Visible && key.x != 0 && key.x != 1)
                return refuse(error, "visible key neither 0 nor 1");
            if (track.property == AnimProperty::Frame && key.text.empty())
                return refuse(error, "frame key without a name");
        }
    }
    return true;
}

}  // namespace

// The size limits of the timeline and the node list come first, before any loop runs over the
// data.
bool AnimationFile::validate(const AnimationData& data, std::string& error) {
    if (data.duration > kMaxDuration) return refuse(error, "timeline too long");
    if (data.nodes.size() > kMaxNodes) return refuse(error, "too many nodes");
    return checkNodes(data, error) && checkNames(data, error) && checkRanges(data, error) &&
           checkTracks(data, error);
}

// Leaves `error` untouched on success. checkNodes() depends on this, as it takes an empty text to
// mean no problem.
bool AnimationFile::checkName(std::string_view name, std::string& error) {
    if (name.find('\0') != std::string_view::npos) return refuse(error, "a name holds a NUL byte");
    if (name.size() > kMaxNameLength)
        return refuse(error, "a name longer than " + std::to_string(kMaxNameLength) + " bytes");
    return true;
}

// Checks nothing itself, so the data must have passed validate(). The casts below would otherwise
// cut sizes short: a text of 65536 bytes would be stored with length 0.
std::string AnimationFile::write(const AnimationData& data) {
    StringTable strings;
    collectStrings(data, strings);

    Writer body;
    body.i32(data.actionTag);
    body.u32(data.duration);
    body.u32(static_cast<uint32_t>(strings.texts().size()));
    for (const std::string& text : strings.texts()) {
        body.u16(static_cast<uint16_t>(text.size()));
        body.bytes(text);
    }
    body.u32(static_cast<uint32_t>(data.nodes.size()));
    for (const AnimNode& node : data.nodes)
        writeNode(body, node, strings);
    body.u32(static_cast<uint32_t>(data.animations.size()));
    for (const AnimRange& range : data.animations) {
        body.u32(strings.indexOf(range.name));
        body.u32(range.start);
        body.u32(range.end);
    }
    body.u32(static_cast<uint32_t>(data.tracks.size()));
    for (const AnimTrack& track : data.tracks) {
        body.u32(track.node);
        body.u8(static_cast<uint8_t>(track.property));
        body.u32(static_cast<uint32_t>(track.keys.size()));
        for (const AnimKey& key : track.keys)
            writeKey(body, track.property, key, strings);
    }

    const std::string& payload = body.data();
    Writer file;
    file.u32(kMagic);
    file.u16(kVersion);
    file.u16(0);
    // This length includes the header, as headerProblem() compares it with the size of the whole
    // file. The checksum after it covers the body alone.
    file.u32(static_cast<uint32_t>(kHeaderSize + payload.size()));
    file.u32(checksum(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
    file.bytes(payload);
    return std::move(file.data());
}

std::optional<AnimationData> AnimationFile::read(const std::string& bytes, std::string& error) {
    // Has to come first: it proves that the bytes hold a whole header, and with fewer the
    // subtraction below would wrap around.
    error = headerProblem(bytes);
    if (!error.empty()) return std::nullopt;
    Reader body(reinterpret_cast<const uint8_t*>(bytes.data()) + kHeaderSize,
                bytes.size() - kHeaderSize);
    AnimationData data;
    FileDecoder decoder(body, error);
    if (!decoder.decode(data) || !validate(data, error)) return std::nullopt;
    return data;
}

// The order of the tests decides which reason is given: a file cut short after its header is
// reported by its length, not as a checksum mismatch. The ok() test must stay ahead of the line
// that subtracts kHeaderSize.
std::string AnimationFile::headerProblem(const std::string& bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    Reader header(p, bytes.size());
    uint32_t magic = header.u32();
    uint16_t version = header.u16();
    uint16_t reserved = header.u16();
    uint32_t length = header.u32();
    uint32_t sum = header.u32();
    if (!header.ok()) return "shorter than a header";
    if (magic != kMagic) return "not an animation file";
    if (version != kVersion || reserved != 0)
        return "unsupported version " + std::to_string(version);
    if (length != bytes.size())
        return "length " + std::to_string(bytes.size()) + " where the header says " +
               std::to_string(length);
    if (checksum(p + kHeaderSize, bytes.size() - kHeaderSize) != sum) return "checksum mismatch";
    return {};
}

uint32_t AnimationFile::checksum(const uint8_t* bytes, size_t length) {
    // Built once, on the first call. Each entry is what its index becomes after eight shift steps:
    // 128 moves down to 1 in seven, and the eighth turns it into 0xEDB88320.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Starting from all ones makes leading zero bytes change the result. The inversion at the end
    // gives 0 for empty input.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace eng
