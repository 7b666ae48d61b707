#include "persistence/ValueSystem.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "core/BuildSettings.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/store/FileUtils.h"
#include "persistence/Utility.h"
#include "services/DeviceInfo.h"
#include "support/Harness.h"
#include "support/ProcessSupport.h"

namespace {

constexpr int kImageSize = 10240;

// The file's cipher, straight from libcrypto and the build's key, so the tests do not lean on
// the store's own code path.
std::string runAes(const std::string& in, bool encrypting) {
    unsigned char key[16];
    std::memcpy(key, build::kStoreKeyText, sizeof key);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(context, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypting ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(context, 0);
    std::string out(in.size() + 16, '\0');
    int produced = 0;
    int tail = 0;
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    EVP_CipherUpdate(context, outBytes, &produced,
                     reinterpret_cast<const unsigned char*>(in.data()),
                     static_cast<int>(in.size()));
    EVP_CipherFinal_ex(context, outBytes + produced, &tail);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<size_t>(produced + tail));
    return out;
}

void appendLe(std::string& image, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        image += static_cast<char>((value >> (8 * i)) & 0xff);
}

// What the plain image must hold, byte for byte, built from the layout alone.
struct PlainImage {
    std::string deviceId;
    std::map<int, int32_t> originSlots;  // slot -> value; the check copies follow
    std::map<int, uint8_t> progressBytes;
    std::string rollOverTime;

    // `checkSlots`: slot -> check copy, in place of the value's own.
    std::string bytes(const std::map<int, int32_t>& checkSlots = {}) const {
        std::string image;
        appendLe(image, static_cast<uint32_t>(deviceId.size()), 2);
        image += deviceId;
        for (bool check : {false, true}) {
            for (int slot = 0; slot < 256; ++slot) {
                const auto found = originSlots.find(slot);
                const int32_t value = found == originSlots.end() ? 0 : found->second;
                const auto given = checkSlots.find(slot);
                const int32_t checkCopy =
                    given == checkSlots.end() ? ValueSystem::toCheckCopy(value) : given->second;
                appendLe(image, static_cast<uint32_t>(check ? checkCopy : value), 4);
            }
        }
        for (int i = 0; i < 1024; ++i) {
            const auto found = progressBytes.find(i);
            image += static_cast<char>(found == progressBytes.end() ? 0 : found->second);
        }
        appendLe(image, static_cast<uint32_t>(rollOverTime.size()), 2);
        image += rollOverTime;
        image.resize(kImageSize, '\0');
        return image;
    }
};

// Slots of the first-run state: credits, the six first games, the first two roles.
std::map<int, int32_t> firstRunSlots() {
    std::map<int, int32_t> slots{{1, 300}};
    for (int slot : {2, 4, 5, 6, 7, 10, 12, 13})
        slots[slot] = 4001;
    return slots;
}

constexpr int kMoleId = 14;
constexpr int kWonChallengeByte = 1 + 16 * 2 + 8;  // level 2, game 8
const char* const kWheelTime = "2024-05-06 07:08:09";

class ProgressStore : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        machine.write("machine-id", "feedc0de");
        services::DeviceInfo::setMachineIdFiles({machine.file("machine-id")});
        store = ValueSystem::GetInstance();
        store->clearData();
        store->rollOverTime.clear();
        eng::NotificationCenter::getInstance().addObserver(this, "Notification_Credit",
                                                           [this](eng::Ref*) { ++creditPosts; });
    }
    void TearDown() override {
        services::DeviceInfo::setMachineIdFiles(services::DeviceInfo::defaultMachineIdFiles());
        EngineTest::TearDown();
    }

    std::string path() const { return writableDir() + ValueSystem::kFileName; }
    std::string droppedPath() const { return path() + ValueSystem::kDroppedSuffix; }
    std::string fileBytes() const { return eng::FileUtils::readFile(path()).value_or(""); }
    std::string plainFile() const { return runAes(fileBytes(), false); }
    void replaceFile(const std::string& bytes) const {
        ASSERT_TRUE(eng::FileUtils::writeFileAtomic(path(), bytes));
    }

    // What a new run of the game sees: nothing in memory, then the file.
    void restart() {
        store->clearData();
        store->rollOverTime = "left over";
        store->read();
    }

    // A run that got somewhere: credits spent and earned, the mole bought, a cup, a prize.
    void playForAWhile() {
        store->read();
        store->setSecureData(0, 1234);
        store->unlock(kMoleId);
        store->progressData[kWonChallengeByte] = 1;
        store->rollOverTime = kWheelTime;
        store->write();
    }

    void expectFirstRunState() {
        EXPECT_EQ(store->getSecureData(0), 300);
        for (int id : {2, 4, 5, 6, 7, 10, 256, 257})
            EXPECT_TRUE(store->isUnlock(id)) << id;
        for (int id : {3, 8, 9, 11, 12, 13, 14})
            EXPECT_FALSE(store->isUnlock(id)) << id;
        for (int id = 258; id <= 265; ++id)
            EXPECT_FALSE(store->isUnlock(id)) << id;
        for (int id : {266, 267, 268, 269})
            EXPECT_EQ(store->getSecureData(id), 0) << id;
        EXPECT_EQ(store->progressData[0], 1);
        for (int i = 1; i < ValueSystem::kProgressSize; ++i)
            ASSERT_EQ(store->progressData[i], 0);
        EXPECT_EQ(fileBytes().size(), static_cast<size_t>(kImageSize));
    }

    test::TempDir machine;
    ValueSystem* store = nullptr;
    int creditPosts = 0;
};

TEST_F(ProgressStore, FirstStartGrantsTheDefaultsAndWritesTheLayout) {
    store->read();
    expectFirstRunState();
    EXPECT_EQ(store->getSecureDataText(0), "300");
    EXPECT_EQ(creditPosts, 1);

    PlainImage expected{Utility::getDeviceId(), firstRunSlots(), {{0, 1}}, ""};
    EXPECT_EQ(plainFile(), expected.bytes());

    store->progressData[kWonChallengeByte] = 1;
    store->rollOverTime = kWheelTime;
    store->setSecureData(266, 3);
    expected.progressBytes[kWonChallengeByte] = 1;
    expected.rollOverTime = kWheelTime;
    expected.originSlots[22] = 3;
    EXPECT_EQ(plainFile(), expected.bytes());
}

TEST_F(ProgressStore, RestartReadsTheSameValuesAndGrantsNothing) {
    playForAWhile();
    const std::string saved = fileBytes();
    creditPosts = 0;

    restart();
    EXPECT_EQ(store->getSecureData(0), 1234);
    EXPECT_TRUE(store->isUnlock(kMoleId));
    EXPECT_TRUE(store->isUnlock(5));
    EXPECT_EQ(store->progressData[0], 1);
    EXPECT_EQ(store->progressData[kWonChallengeByte], 1);
    EXPECT_EQ(store->rollOverTime, kWheelTime);
    EXPECT_EQ(creditPosts, 0);
    EXPECT_EQ(fileBytes(), saved);  // reading does not rewrite
}

TEST_F(ProgressStore, FileFromAnotherDeviceStartsOverAndIsKeptAside) {
    std::map<int, int32_t> rich{{1, 9999}, {3, 4001}, {29, 4001}};
    const PlainImage foreign{
        "another-device", rich, {{0, 1}, {kWonChallengeByte, 1}}, "2023-01-02 03:04:05"};
    const std::string foreignFile = runAes(foreign.bytes(), true);
    replaceFile(foreignFile);

    test::LogCapture log;
    store->read();
    expectFirstRunState();
    EXPECT_TRUE(log.contains("is not this device's progress"));
    // The wheel's time travels with the file; the progress does not.
    EXPECT_EQ(store->rollOverTime, "2023-01-02 03:04:05");
    const PlainImage claimed{
        Utility::getDeviceId(), firstRunSlots(), {{0, 1}}, "2023-01-02 03:04:05"};
    EXPECT_EQ(plainFile(), claimed.bytes());
    // Dropped, not destroyed.
    EXPECT_EQ(eng::FileUtils::readFile(droppedPath()), foreignFile);
}

TEST_F(ProgressStore, DamagedFileStartsOverWithoutItsNoise) {
    std::string noise(kImageSize, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 131 + 7) % 251);
    replaceFile(noise);
    store->read();
    expectFirstRunState();
    EXPECT_EQ(store->rollOverTime, "");
    EXPECT_EQ(eng::FileUtils::readFile(droppedPath()), noise);
}

// A start that could not tell this device (say, its id was briefly unreadable) drops the
// player's file; the start after it drops the first-run file it made. The player's is kept.
TEST_F(ProgressStore, FirstFileDroppedIsTheOneKept) {
    playForAWhile();
    const std::string players = fileBytes();
    machine.write("machine-id", "0ther");
    restart();
    EXPECT_EQ(store->getSecureData(0), 300);
    machine.write("machine-id", "feedc0de");
    restart();
    EXPECT_EQ(eng::FileUtils::readFile(droppedPath()), players);

    // Put back by hand, it is the player's progress again.
    replaceFile(players);
    restart();
    EXPECT_EQ(store->getSecureData(0), 1234);
    EXPECT_TRUE(store->isUnlock(kMoleId));
}

TEST_F(ProgressStore, EmptyFileIsAFirstStart) {
    replaceFile("");
    store->read();
    expectFirstRunState();
}

TEST_F(ProgressStore, TruncatedFileKeepsWhatItCanVerifyAndIsKeptAside) {
    playForAWhile();
    const std::string saved = fileBytes();
    struct Case {
        size_t length;
        int credits;
        bool moleUnlocked;
        bool cupKept;
        const char* wheelTime;
        bool keptAside;
    };
    // With a 64-character device id: values (slots 1 to 29 used) from byte 66, check copies
    // from 1090, progress flags from 2114, the wheel time at 3138..3158; the rest is padding.
    // A part block at the end is dropped before decrypting.
    const Case cases[] = {
        {4100, 1234, true, true, kWheelTime, false},  // only padding lost
        {3152, 1234, true, true, "", true},           // the wheel time cut in the middle
        {2000, 1234, true, false, "", true},   // flags lost: the gifts come again, credits stay
        {1104, 1234, false, false, "", true},  // check copies cut after slot 2: only 0..2 kept
        {1000, 300, false, false, "", true},   // no check copies at all: a first start
        {80, 300, false, false, "", true},     // values cut after slot 2: a first start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ::unlink(droppedPath().c_str());
        const std::string cut = saved.substr(0, c.length);
        replaceFile(cut);
        test::LogCapture log;
        restart();
        EXPECT_EQ(log.contains("is cut short"), c.keptAside);
        EXPECT_EQ(store->getSecureData(0), c.credits);
        EXPECT_EQ(store->isUnlock(kMoleId), c.moleUnlocked);
        EXPECT_EQ(store->isUnlock(5), true);
        EXPECT_EQ(store->isUnlock(3), false);
        EXPECT_EQ(store->progressData[kWonChallengeByte] == 1, c.cupKept);
        EXPECT_EQ(store->rollOverTime, c.wheelTime);
        EXPECT_EQ(eng::FileUtils::readFile(droppedPath()),
                  c.keptAside ? std::optional<std::string>(cut) : std::nullopt);
        // Whatever was kept is whole again on the next start.
        restart();
        EXPECT_EQ(store->getSecureData(0), c.credits);
        EXPECT_EQ(store->isUnlock(kMoleId), c.moleUnlocked);
        if (c.keptAside) {
            EXPECT_EQ(fileBytes().size(), static_cast<size_t>(kImageSize));
        }
    }

    // An edited value whose check copy was cut away is not taken: a file cut before its check
    // copies cannot carry more credits than it can prove.
    PlainImage edited{Utility::getDeviceId(), firstRunSlots(), {{0, 1}}, ""};
    edited.originSlots[1] = 999999;
    edited.originSlots[29] = 4001;
    replaceFile(runAes(edited.bytes(), true).substr(0, 1088));
    restart();
    EXPECT_EQ(store->getSecureData(0), 300);
    EXPECT_FALSE(store->isUnlock(kMoleId));

    // Cut inside the device id: not this device's file any more.
    replaceFile(saved.substr(0, 40));
    restart();
    expectFirstRunState();
}

TEST_F(ProgressStore, OriginChangedBehindTheStoresBackIsUndone) {
    store->read();
    const std::string saved = fileBytes();

    store->originData[1] = 5000;
    EXPECT_EQ(store->getSecureData(0), 300);
    store->originData[3] = 4001;  // butterfly, never bought
    EXPECT_FALSE(store->isUnlock(3));
    EXPECT_EQ(store->originData[3], 0);
    store->originData[1] = 0;  // zero is taken as it is
    EXPECT_EQ(store->getSecureData(0), 0);
    EXPECT_EQ(fileBytes(), saved);  // repairs are not written
}

// One bad byte in the file garbles a block of check copies. What a check copy gives back is
// taken only where the value could be it; otherwise the value is the one to trust.
TEST_F(ProgressStore, ACheckCopyThatGivesAnImpossibleValueIsMendedFromTheValue) {
    struct Case {
        const char* what;
        int id, slot;
        int32_t stored, checkGives, expected;
    };
    const Case cases[] = {
        {"credits from a garbled check copy", 0, 1, 1234, -911555361, 1234},
        {"credits changed in the file", 0, 1, 5000, 1234, 1234},
        {"impossible credits, good check copy", 0, 1, -5, 300, 300},
        {"a free game", 5, 5, 4001, 77, 4001},
        {"a bought game", 14, 29, 4001, -2, 4001},
        {"a game unlocked in the file", 3, 3, 4001, 0, 0},
        {"a role", 258, 14, 4001, 12345, 4001},
        {"a chosen role", 266, 22, 3, 9, 3},
        {"a chosen role changed in the file", 267, 23, 4, 2, 2},
        {"the wheel's counter", 268, 25, 2, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlainImage image{Utility::getDeviceId(), firstRunSlots(), {{0, 1}}, ""};
        image.originSlots[c.slot] = c.stored;
        replaceFile(runAes(image.bytes({{c.slot, ValueSystem::toCheckCopy(c.checkGives)}}), true));
        test::LogCapture log;
        restart();
        EXPECT_EQ(store->getSecureData(c.id), c.expected);
        const bool kept = c.expected == c.stored;
        EXPECT_EQ(log.contains("disagrees with its check copy"), kept);
        // The mended pair is what the next write saves; the next start needs no repair.
        store->write();
        test::LogCapture again;
        restart();
        EXPECT_EQ(store->getSecureData(c.id), c.expected);
        EXPECT_FALSE(again.contains("disagrees with its check copy"));
        EXPECT_EQ(store->getSecureData(0), c.id == 0 ? c.expected : 300);
    }
}

TEST_F(ProgressStore, WriteThatDiesHalfWayLosesNothingStoredBefore) {
    playForAWhile();
    const std::string saved = fileBytes();
    const std::string temp = path() + ".tmp";

    // Killed while writing: a partial new file beside the old one.
    ASSERT_TRUE(eng::FileUtils::writeFileAtomic(temp, saved.substr(0, 5000)));
    restart();
    EXPECT_EQ(store->getSecureData(0), 1234);
    EXPECT_TRUE(store->isUnlock(kMoleId));
    ::unlink(temp.c_str());

    // A write that cannot finish (here: its temporary file cannot be made) leaves the old file.
    ASSERT_EQ(::mkdir(temp.c_str(), 0755), 0);
    store->setSecureData(0, 777);
    store->unlock(3);
    EXPECT_EQ(fileBytes(), saved);
    EXPECT_EQ(store->getSecureData(0), 777);  // the run goes on from memory

    // The next write that works stores everything since.
    ::rmdir(temp.c_str());
    store->setSecureData(266, 2);
    restart();
    EXPECT_EQ(store->getSecureData(0), 777);
    EXPECT_TRUE(store->isUnlock(3));
    EXPECT_EQ(store->getSecureData(266), 2);
    EXPECT_TRUE(store->isUnlock(kMoleId));
}

// A read-only writable folder around a progress file the player may change: the cup won
// there is kept, written in place.
TEST_F(ProgressStore, ACupWonInAFolderThatRefusesNewFilesIsKept) {
    playForAWhile();
    const std::string folder = writableDir();
    ASSERT_EQ(::chmod(path().c_str(), 0666), 0);
    ASSERT_EQ(::chmod(machine.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const int result = test::runUnprivileged([this] {
        store->progressData[1] = 1;  // level 0, stick
        store->unlock(3);
        store->setSecureData(0, 2000);
        return 0;
    });
    ::chmod(folder.c_str(), 0755);
    ASSERT_EQ(result, 0);
    restart();
    EXPECT_EQ(store->progressData[1], 1);
    EXPECT_EQ(store->getSecureData(0), 2000);
    EXPECT_TRUE(store->isUnlock(3));
    EXPECT_EQ(store->progressData[kWonChallengeByte], 1) << "what was there before stays";
}

TEST_F(ProgressStore, OnlyCreditsPostTheCreditNotification) {
    store->read();
    creditPosts = 0;
    store->setSecureData(266, 1);
    store->unlock(3);
    store->setSecureData(268, 2);
    EXPECT_EQ(creditPosts, 0);
    store->setSecureData(0, 10);
    EXPECT_EQ(creditPosts, 1);
}

TEST_F(ProgressStore, OnlyTheTableIdsAndTheValue4001Count) {
    store->read();
    store->setSecureData(3, 1);
    EXPECT_FALSE(store->isUnlock(3));
    store->setSecureData(3, 4000);
    EXPECT_FALSE(store->isUnlock(3));

    const auto before = store->originData;
    store->setSecureData(1, 5);  // no value has id 1
    store->setSecureData(270, 5);
    EXPECT_EQ(store->originData, before);
    EXPECT_EQ(store->getSecureData(1), 0);

    int origin = 0;
    int verify = 0;
    EXPECT_FALSE(ValueSystem::getOriginAndVerifyData(-1, origin, verify));
    struct Slot {
        int id, slot;
    };
    for (Slot s : {Slot{0, 1}, Slot{2, 2}, Slot{11, 11}, Slot{12, 27}, Slot{14, 29}, Slot{256, 12},
                   Slot{265, 21}, Slot{266, 22}, Slot{267, 23}, Slot{268, 25}, Slot{269, 26}}) {
        ASSERT_TRUE(ValueSystem::getOriginAndVerifyData(s.id, origin, verify)) << s.id;
        EXPECT_EQ(origin, s.slot) << s.id;
        EXPECT_EQ(verify, s.slot) << s.id;
    }
}

TEST(ProgressStoreCheckCopy, IsInvertibleAndNotTheValueItself) {
    for (int32_t v : {0, 1, -1, 300, 4001, 123456789, INT_MIN, INT_MAX}) {
        EXPECT_EQ(ValueSystem::fromCheckCopy(ValueSystem::toCheckCopy(v)), v) << v;
        if (v != 0) {
            EXPECT_NE(ValueSystem::toCheckCopy(v), v) << v;
        }
    }
}

}  // namespace
