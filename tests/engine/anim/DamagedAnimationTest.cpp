/*
 * Damages a compiled animation in many ways and checks that the loader refuses it cleanly. The
 * fixture compiles kSmall into good_ and proves that it loads; the tests then cut, flip or
 * overwrite copies of those bytes, or edit the parsed data and write it out again. Since a
 * checksum guards the bytes, resealed recomputes it wherever the damage is meant to reach the
 * checks behind it. expectRefused holds the shared idea of a refusal: usable but empty results and
 * an entry in MissingAssets.
 */
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "AnimFixture.h"
#include "engine/anim/AnimationFile.h"
#include "engine/base/Log.h"

namespace {

// Small, but with something in every table: strings, nested and sprite nodes, animations,
// interpolated and stepped tracks.
const char* kSmall = R"(
actionTag 9
animation idle 0 20
animation win 20 40
node root
  sprite face
    tag 1
    frame face.png
    at 0 position 0,0 opacity 255
    at 20 position 10,5 opacity 0 ease backOut
    at 30 frame face_blink.png
  nested light
    tag 200
    file light.csb
    autoplay all loop
  node marker
    tag 520
    size 20,10
    at 40 visible false
)";

// memcpy because the table offsets need not be aligned for a uint32_t. Nothing is range checked:
// the caller must know that four bytes exist at this offset.
uint32_t readU32(const std::string& bytes, size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Overwrites four existing bytes and never grows the string, so the layout after them stays put.
void writeU32(std::string& bytes, size_t at, uint32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
}

// Fixes the length and checksum after an edit, so the damage reaches the table checks.
std::string resealed(std::string bytes) {
    // Too short to hold the length and checksum fields, so there is nothing to fix and the bytes
    // go back as they came.
    if (bytes.size() < eng::AnimationFile::kHeaderSize) return bytes;
    writeU32(bytes, 8, static_cast<uint32_t>(bytes.size()));
    // The checksum covers only what follows the header, so rewriting the header's own fields does
    // not disturb it.
    writeU32(bytes, 12,
             eng::AnimationFile::checksum(
                 reinterpret_cast<const uint8_t*>(bytes.data()) + eng::AnimationFile::kHeaderSize,
                 bytes.size() - eng::AnimationFile::kHeaderSize));
    return bytes;
}

// Byte offsets of the counts, found by walking the string table.
constexpr size_t kStringCountAt = 24;
// The node count follows directly after the last string. Each string is a two-byte length and then
// its bytes: with "a" and "bc" the walk goes from 28 to 31 to 35, and 35 is the answer. Call it on
// undamaged bytes only, because it trusts every length it reads.
size_t nodeCountAt(const std::string& bytes) {
    size_t at = kStringCountAt + 4;
    for (uint32_t i = 0, n = readU32(bytes, kStringCountAt); i < n; ++i) {
        uint16_t length;
        std::memcpy(&length, bytes.data() + at, 2);
        at += 2 + length;
    }
    return at;
}

}  // namespace

// Gives each test a fresh known-good file to damage, together with the frames and the nested file
// it refers to.
class DamagedAnimations : public AnimTest {
protected:
    void SetUp() override {
        AnimTest::SetUp();
        addFrame("face.png");
        addFrame("face_blink.png");
        writeFile("light.csb", "node light\n");
        good_ = compile(kSmall);
        // Without this a refusal could come from a bad starting file instead of the damage. A
        // fatal failure in SetUp also keeps the test body from running.
        ASSERT_TRUE(eng::AnimationLoader::loadFromBytes(good_, "good").loaded);
    }

    // A refused file: an empty node, an empty timeline, a report under its name.
    void expectRefused(const std::string& bytes, const std::string& name) {
        eng::LoadedAnimation anim = eng::AnimationLoader::loadFromBytes(bytes, name);
        EXPECT_FALSE(anim.loaded) << name;
        // Even a refused file yields a root and a timeline, so callers need no null checks. A
        // failure here leaves only this helper; the calling test goes on.
        ASSERT_NE(anim.root, nullptr);
        ASSERT_NE(anim.timeline, nullptr);
        EXPECT_EQ(anim.root->getChildrenCount(), 0u) << name;
        EXPECT_EQ(anim.timeline->getDuration(), 0) << name;
        EXPECT_FALSE(anim.timeline->hasAnimation("idle"));
        // Reports are looked up by name, so each call within a test needs a name of its own, or an
        // earlier report would satisfy the check.
        auto entries = eng::MissingAssets::entries();
        EXPECT_NE(std::find(entries.begin(), entries.end(), "animation " + name), entries.end())
            << name;
    }

    std::string good_;
};

TEST_F(DamagedAnimations, TruncatedAtEveryByteOffset) {
    test::LogCapture quiet;
    // Stops one short of the full size, since the uncut file is valid. The first round is an empty
    // string.
    for (size_t n = 0; n < good_.size(); ++n) {
        expectRefused(good_.substr(0, n), "cut" + std::to_string(n));
        // With length and checksum made to fit, the cut reaches the table reading.
        if (n >= eng::AnimationFile::kHeaderSize)
            expectRefused(resealed(good_.substr(0, n)), "sealed cut" + std::to_string(n));
    }
}

TEST_F(DamagedAnimations, FlippedBytes) {
    test::LogCapture quiet;
    // A fixed seed makes the same damage on each run, so a failure can be repeated.
    std::mt19937 random(5);
    for (size_t at = 0; at < good_.size(); ++at) {
        std::string bytes = good_;
        // The mask is 1 to 255, never 0, so the byte is sure to change; an unchanged file would
        // load and fail the test.
        bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
        expectRefused(bytes, "flip" + std::to_string(at));
    }
    // Resealed flips get past the checksum; whatever they decode to must load or be refused
    // without harm (the sanitizer run watches for the harm).
    int refused = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string bytes = good_;
        // One to three flips. Two may hit the same byte and cancel out, which is one reason why a
        // load is allowed to succeed here.
        for (int k = 0, flips = 1 + static_cast<int>(random() % 3); k < flips; ++k) {
            // Only bytes behind the header are hit, because resealing would repair damage to the
            // length or checksum.
            size_t at = eng::AnimationFile::kHeaderSize + random() % (bytes.size() - 16);
            bytes[at] = static_cast<char>(bytes[at] ^ (1 + random() % 255));
        }
        eng::LoadedAnimation anim =
            eng::AnimationLoader::loadFromBytes(resealed(bytes), "resealed");
        if (!anim.loaded) ++refused;
        // Refused results are shown and played as well, which exercises the empty root and
        // timeline.
        present(anim);
        anim.timeline->playAll(true);
        step();
        // Takes the whole shown animation out again, or 3000 of them would pile up and be stepped
        // together.
        anim.root->getParent()->removeFromParent();
    }
    // The count depends on the seed and on how many numbers the first loop drew, so editing kSmall
    // shifts it.
    EXPECT_GT(refused, 1000) << "most damage is caught by the table checks";
}

TEST_F(DamagedAnimations, HeaderFaultsAreNamedInTheLog) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* logged;
    };
    // Nothing is resealed here, so the header disagrees with the bytes: "extra" makes the file
    // longer than its stored length, and the changed byte 40 no longer fits the stored checksum.
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, "shorter than a header"},
        {"magic", [](std::string& b) { b[0] = 'X'; }, "not an animation file"},
        {"version", [](std::string& b) { b[4] = 2; }, "unsupported version 2"},
        {"length", [](std::string& b) { b += "extra"; }, "where the header says"},
        {"checksum", [](std::string& b) { b[40] ^= 1; }, "checksum mismatch"},
    };
    for (const Case& c : cases) {
        std::string bytes = good_;
        c.damage(bytes);
        // A new capture for each case, so a message from an earlier one cannot count.
        test::LogCapture log;
        expectRefused(bytes, c.name);
        EXPECT_TRUE(log.contains(std::string("animation ") + c.name + ": ")) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
    }
}

TEST_F(DamagedAnimations, AbsurdCountsAreRefusedBeforeAnythingIsAllocated) {
    test::LogCapture quiet;
    // Found in the intact file, before any count is overwritten, because the walk relies on the
    // string count.
    size_t nodes = nodeCountAt(good_);
    // The largest unsigned and signed 32-bit values, where size arithmetic could overflow, and
    // 5000, which would be cheap to allocate but must be refused too.
    for (uint32_t absurd : {0xFFFFFFFFu, 0x7FFFFFFFu, 5000u}) {
        // Two copies, so that each count is wrong on its own.
        std::string strings = good_, tree = good_;
        writeU32(strings, kStringCountAt, absurd);
        writeU32(tree, nodes, absurd);
        expectRefused(resealed(strings), "strings" + std::to_string(absurd));
        expectRefused(resealed(tree), "nodes" + std::to_string(absurd));
    }
}

// Damage that keeps the byte layout intact: the data is edited, written and loaded.
TEST_F(DamagedAnimations, BrokenRulesInsideAWellFormedFile) {
    std::vector<std::string> errors;
    // Dereferenced unchecked because SetUp has already compiled and loaded the same text.
    eng::AnimationData good = *eng::AnimationSource::parse(kSmall, "small.anim", errors);
    using Edit = std::function<void(eng::AnimationData&)>;
    // The indexes follow kSmall: nodes 0 to 3 are root, face, light and marker, and animation 1 is
    // "win". Its duration comes out as 40, so "range past end" ends at 41. Reordering kSmall
    // changes what these edits hit.
    const std::pair<const char*, Edit> edits[] = {
        {"parent after child", [](auto& d) { d.nodes[1].parent = 3; }},
        {"second root", [](auto& d) { d.nodes[2].parent = -1; }},
        {"sprite root", [](auto& d) { d.nodes[0].kind = eng::AnimNodeKind::Sprite; }},
        {"unknown kind", [](auto& d) { d.nodes[3].kind = static_cast<eng::AnimNodeKind>(9); }},
        {"sprite without frame", [](auto& d) { d.nodes[1].resource.clear(); }},
        {"unknown flags", [](auto& d) { d.nodes[1].flags = 0x80; }},
        {"not a number", [](auto& d) { d.nodes[1].position.x = std::nanf(""); }},
        {"range past end", [](auto& d) { d.animations[1].end = d.duration + 1; }},
        {"repeated name", [](auto& d) { d.animations[1].name = "idle"; }},
        {"track node", [](auto& d) { d.tracks[0].node = 99; }},
        {"keys out of order", [](auto& d) { d.tracks[0].keys[1].frame = 0; }},
        {"key past end", [](auto& d) { d.tracks[0].keys[1].frame = d.duration + 5; }},
        {"unknown ease",
         [](auto& d) { d.tracks[0].keys[1].ease = static_cast<eng::AnimEase>(99); }},
        {"frame on a plain node",
         [](auto& d) {
             for (auto& t : d.tracks)
                 if (t.property == eng::AnimProperty::Frame) t.node = 3;
         }},
        {"two tracks one property", [](auto& d) { d.tracks.push_back(d.tracks[0]); }},
        {"empty track", [](auto& d) { d.tracks[0].keys.clear(); }},
        {"autoplay on a sprite", [](auto& d) { d.nodes[1].autoplay = eng::AnimAutoplay::All; }},
    };
    test::LogCapture quiet;
    for (const auto& [name, edit] : edits) {
        // A fresh copy each time, so that one edit cannot hide behind another.
        eng::AnimationData data = good;
        edit(data);
        std::string why;
        EXPECT_FALSE(eng::AnimationFile::validate(data, why)) << name;
        // The same broken data must also be turned away as bytes, since a file need not come from
        // the compiler.
        expectRefused(eng::AnimationFile::write(data), name);
    }
}

TEST_F(DamagedAnimations, FilesOnDiskMissingOrDamaged) {
    test::LogCapture log;
    eng::LoadedAnimation absent = eng::AnimationLoader::load("absent.csb");
    EXPECT_FALSE(absent.loaded);
    EXPECT_TRUE(log.contains("missing: animation absent.csb"));

    // dir_.write stores the bytes as given, while writeFile takes source text.
    dir_.write("hurt.csb", good_.substr(0, good_.size() / 2));
    EXPECT_FALSE(eng::AnimationLoader::load("hurt.csb").loaded);
    EXPECT_TRUE(log.contains("missing: animation hurt.csb"));
    // Same name, now with whole bytes: the earlier failure must not be remembered.
    dir_.write("hurt.csb", good_);
    EXPECT_TRUE(eng::AnimationLoader::load("hurt.csb").loaded) << "a refused file is not kept";
}
