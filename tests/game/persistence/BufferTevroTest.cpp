/*
 * Checks the byte format a buffer writes and what it does with short, damaged or absent input. A
 * table pairs each write with the exact bytes it must give, and reads those bytes back from a
 * second buffer, so a mistake shared by writer and reader cannot hide. Further tests feed
 * hand-made bytes in through bufferOf and watch both the value read and the cursor. The file tests
 * save from one buffer and load into another in the writable folder, raw and as base64.
 */
#include "persistence/BufferTevro.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/store/FileUtils.h"
#include "support/Harness.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the whole content wherever the read cursor stands, so a comparison does not depend on
// earlier reads. An empty buffer has a null data pointer and comes out as an empty list.
Bytes bytesOf(const BufferTevro& buffer) {
    const uint8_t* data = buffer.GetDataPtr();
    return data ? Bytes(data, data + buffer.GetDataLen()) : Bytes{};
}

// Goes through SetData and not the writers, so that bytes no writer would give, such as a false
// length, can be read too.
BufferTevro bufferOf(const Bytes& bytes) {
    BufferTevro buffer;
    buffer.SetData(bytes.data(), static_cast<int>(bytes.size()));
    return buffer;
}

struct EncodingCase {
    const char* what;
    std::function<void(BufferTevro&)> write;
    Bytes expected;
    // Reads the value back from `expected` and says whether it is the one written.
    std::function<bool(BufferTevro&)> readsBack;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// Numbers lie low byte first: 258 is 0x0102 and becomes 02 01. A text has a two-byte length before
// it and a vector a four-byte count.
const std::vector<EncodingCase>& encodingCases() {
    static const std::vector<EncodingCase> cases = {
        {"byte -1",
         [](BufferTevro& b) { b.WriteByte(-1); },
         {0xFF},
         [](BufferTevro& b) { return b.ReadByte() == -1; }},
        {"boolean true",
         [](BufferTevro& b) { b.WriteBoolean(true); },
         {0x01},
         [](BufferTevro& b) { return b.ReadBoolean(); }},
        {"boolean false",
         [](BufferTevro& b) { b.WriteBoolean(false); },
         {0x00},
         [](BufferTevro& b) { return !b.ReadBoolean(); }},
        {"short 258",
         [](BufferTevro& b) { b.WriteShort(258); },
         {0x02, 0x01},
         [](BufferTevro& b) { return b.ReadShort() == 258; }},
        {"short 255 (low byte not sign-extended)",
         [](BufferTevro& b) { b.WriteShort(255); },
         {0xFF, 0x00},
         [](BufferTevro& b) { return b.ReadShort() == 255; }},
        {"short -2",
         [](BufferTevro& b) { b.WriteShort(-2); },
         {0xFE, 0xFF},
         [](BufferTevro& b) { return b.ReadShort() == -2; }},
        {"int -2",
         [](BufferTevro& b) { b.WriteInt(-2); },
         {0xFE, 0xFF, 0xFF, 0xFF},
         [](BufferTevro& b) { return b.ReadInt() == -2; }},
        {"int 0x12345680",
         [](BufferTevro& b) { b.WriteInt(0x12345680); },
         {0x80, 0x56, 0x34, 0x12},
         [](BufferTevro& b) { return b.ReadInt() == 0x12345680; }},
        {"empty text",
         [](BufferTevro& b) { b.WriteString(""); },
         {0x00, 0x00},
         [](BufferTevro& b) { return b.ReadString().empty(); }},
        {"three-byte text",
         [](BufferTevro& b) { b.WriteString("abc"); },
         {0x03, 0x00, 'a', 'b', 'c'},
         [](BufferTevro& b) { return b.ReadString() == "abc"; }},
        {"raw data",
         [](BufferTevro& b) { b.WriteData("\x01\x00\x02", 3); },
         {0x01, 0x00, 0x02},
         [](BufferTevro& b) {
             // Filled with nines because one expected byte is 0: in a zeroed array that byte would
             // look right even if nothing had been copied.
             uint8_t out[3] = {9, 9, 9};
             b.ReadData(out, 3);
             return out[0] == 1 && out[1] == 0 && out[2] == 2;
         }},
        {"int vector",
         [](BufferTevro& b) {
             b.WriteIntVector({1, -1});
         },
         {0x02, 0, 0, 0, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         [](BufferTevro& b) {
             return b.ReadIntVector() == std::vector<int32_t>{1, -1};
         }},
        {"short vector",
         [](BufferTevro& b) { b.WriteShortVector({258}); },
         {0x01, 0, 0, 0, 0x02, 0x01},
         [](BufferTevro& b) { return b.ReadShortVector() == std::vector<int16_t>{258}; }},
        {"text vector",
         [](BufferTevro& b) {
             // The empty text still takes its two length bytes, so the whole is 4 + 3 + 2 = 9
             // bytes.
             b.WriteStringVector({"a", ""});
         },
         {0x02, 0, 0, 0, 0x01, 0x00, 'a', 0x00, 0x00},
         [](BufferTevro& b) {
             return b.ReadStringVector() == std::vector<std::string>{"a", ""};
         }},
        {"boolean vector",
         [](BufferTevro& b) {
             b.WriteBoolVector({true, false});
         },
         {0x02, 0, 0, 0, 0x01, 0x00},
         [](BufferTevro& b) {
             return b.ReadBoolVector() == std::vector<bool>{true, false};
         }},
        {"empty vector",
         [](BufferTevro& b) { b.WriteIntVector({}); },
         {0, 0, 0, 0},
         [](BufferTevro& b) { return b.ReadIntVector().empty(); }},
    };
    return cases;
}

TEST(BufferTevro, EveryTypeHasItsLittleEndianEncodingAndReadsBack) {
    for (const EncodingCase& c : encodingCases()) {
        SCOPED_TRACE(c.what);
        BufferTevro written;
        c.write(written);
        EXPECT_EQ(bytesOf(written), c.expected);

        BufferTevro parsed = bufferOf(c.expected);
        EXPECT_TRUE(c.readsBack(parsed));
        // Catches a reader that gives the right value but takes too few or too many bytes, which
        // would put the next field off. After the three-byte text the cursor must stand at 5.
        EXPECT_EQ(parsed.GetReadPos(), static_cast<int>(c.expected.size()));
    }
}

// A read takes what bytes there are, counts the rest as zero and leaves the cursor at the end, so
// a cut buffer gives defined values.
TEST(BufferTevro, ReadsPastTheEndGiveZerosAndKeepTheCursor) {
    BufferTevro empty;
    EXPECT_EQ(empty.GetDataPtr(), nullptr);
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.ReadInt(), 0);
    EXPECT_EQ(empty.ReadString(), "");
    EXPECT_TRUE(empty.ReadIntVector().empty());
    EXPECT_EQ(empty.GetReadPos(), 0);

    BufferTevro oneByte = bufferOf({0x41});
    EXPECT_EQ(oneByte.ReadShort(), 65);  // the missing high byte reads as 0
    EXPECT_EQ(oneByte.GetReadPos(), 1);

    // A length of FF FF is -1 taken as signed: the empty text, cursor behind the length.
    BufferTevro negativeLength = bufferOf({0xFF, 0xFF, 'x'});
    EXPECT_EQ(negativeLength.ReadString(), "");
    EXPECT_EQ(negativeLength.GetReadPos(), 2);

    // A text cut short reads its bytes and then zeros.
    BufferTevro cutText = bufferOf({0x04, 0x00, 'a', 'b'});
    // The explicit 4 keeps the two zeros in the expected text; from the literal alone the string
    // would end after "ab".
    EXPECT_EQ(cutText.ReadString(), std::string("ab\0\0", 4));

    BufferTevro cleared = bufferOf({0x07, 0x08});
    // Moves the cursor to 1 first; without this the check that Clear puts it back to 0 would prove
    // nothing.
    EXPECT_EQ(cleared.ReadByte(), 7);
    cleared.Clear();
    EXPECT_TRUE(cleared.Empty());
    EXPECT_EQ(cleared.GetReadPos(), 0);
    EXPECT_EQ(cleared.ReadByte(), 0);
}

// After one read the cursor stands at 1, so the next read gives 8, the second of the new bytes.
// Whoever reuses a buffer and wants to read from the start has to call Clear before SetData.
TEST(BufferTevro, SetDataReplacesTheBytesButNotTheCursor) {
    BufferTevro buffer = bufferOf({1, 2, 3});
    buffer.ReadByte();
    const Bytes replacement = {9, 8, 7, 6};
    buffer.SetData(replacement.data(), 4);
    EXPECT_EQ(bytesOf(buffer), replacement);
    EXPECT_EQ(buffer.ReadByte(), 8);
}

TEST(BufferTevro, DamagedVectorCountDoesNotRunAway) {
    // A count of 2^31 - 1 with three bytes behind it: at most one element per byte left.
    BufferTevro buffer = bufferOf({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
    EXPECT_LE(buffer.ReadIntVector().size(), 3u);
    // Assigning a whole buffer brings its cursor at 0 along, unlike SetData, so the count is read
    // afresh.
    buffer = bufferOf({0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
    EXPECT_LE(buffer.ReadStringVector().size(), 3u);
    buffer = bufferOf({0xFF, 0xFF, 0xFF, 0x7F, 1});
    EXPECT_EQ(buffer.ReadBoolVector(), std::vector<bool>{true});
}

// The two-byte length is read as signed, so 40000 would come back as -25536 and the letters behind
// it would be taken for the next fields. The writer cuts the text to kMaxTextLength and stores
// that length, so the int is found right after it.
TEST(BufferTevro, OverlongTextIsCutSoWhatFollowsStillReads) {
    BufferTevro buffer;
    buffer.WriteString(std::string(40000, 'x'));
    buffer.WriteInt(1234);
    EXPECT_EQ(buffer.ReadString(), std::string(BufferTevro::kMaxTextLength, 'x'));
    EXPECT_EQ(buffer.ReadInt(), 1234);
}

class BufferTevroFiles : public test::EngineTest {};

TEST_F(BufferTevroFiles, Base64FileHoldsTheStandardText) {
    struct Case {
        std::string plain, text;
    };
    // RFC 4648's examples: every amount of "=" fill.
    const Case cases[] = {{"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        BufferTevro buffer;
        buffer.WriteData(c.plain.data(), static_cast<int>(c.plain.size()));
        buffer.SaveFile("b64.txt", true);
        // Compares the file itself and not just a round trip, so a stray line break would show.
        // The fill depends on the last group of three bytes: "fooba" leaves two over and ends in
        // one "=", "foob" leaves one and ends in two.
        EXPECT_EQ(eng::FileUtils::readFile(writableDir() + "b64.txt"), c.text);

        BufferTevro loaded;
        loaded.ReadFile("b64.txt", true);
        EXPECT_EQ(bytesOf(loaded), bytesOf(buffer));
    }
}

TEST_F(BufferTevroFiles, SaveThenReadGivesTheSameBytes) {
    // 769 bytes are one more than a multiple of three, so the base64 form needs fill. As 7 and 256
    // share no factor, i * 7 runs through all 256 byte values before it repeats.
    Bytes all(256 * 3 + 1);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(i * 7);
    for (bool base64 : {false, true}) {
        SCOPED_TRACE(base64 ? "base64" : "raw");
        test::LogCapture log;
        BufferTevro saved = bufferOf(all);
        saved.SaveFile("round.bin", base64);
        EXPECT_TRUE(log.contains("SaveFilePath " + writableDir() + "round.bin"));

        BufferTevro loaded;
        loaded.ReadFile("round.bin", base64);
        EXPECT_EQ(bytesOf(loaded), all);
    }
}

// The same buffer goes through each fruitless read in turn. Its old bytes stay, so the content
// alone does not tell a caller that a read brought nothing.
TEST_F(BufferTevroFiles, MissingOrEmptyFileLeavesTheBufferAlone) {
    const Bytes kept = {1, 2, 3};
    BufferTevro buffer = bufferOf(kept);
    buffer.ReadFile("none-such.bin", false);
    EXPECT_EQ(bytesOf(buffer), kept);

    BufferTevro().SaveFile("empty.bin", false);  // an empty buffer saves an empty file
    EXPECT_EQ(eng::FileUtils::readFile(writableDir() + "empty.bin"), "");
    for (bool base64 : {false, true}) {
        buffer.ReadFile("empty.bin", base64);
        EXPECT_EQ(bytesOf(buffer), kept);
    }

    // Text that decodes to nothing leaves the buffer alone too.
    eng::FileUtils::writeFileAtomic(writableDir() + "junk.txt", "!!!!");
    buffer.ReadFile("junk.txt", true);
    EXPECT_EQ(bytesOf(buffer), kept);
}

}  // namespace
