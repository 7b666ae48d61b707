#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace eng::crypto {
class Aes128Ecb;
}

// The player's lasting progress: credits, unlocked games and roles, the chosen roles, the lucky
// wheel's counter and last prize time, and the AI challenges won.
//
// Everything lives in "advanceencrypt.data" in the writable folder: a 10240-byte image,
// AES-128 (ECB) encrypted and bound to this device's id. A file from another device, or one
// that does not decrypt to this device's id, is dropped (moved aside, not destroyed) and the
// first-run defaults are granted; a file of this device that was cut short is moved aside too,
// and of what it holds only the values whose check copies survived are kept.
// Each change is written at once, as a whole new file that replaces the old one, so a crash
// or a full disk mid-write leaves the previous progress intact; only a folder that takes no new
// files has the file written in place (see FileUtils::writeFileAtomic).
//
// Every value is kept twice, as itself and as a check copy; a read that finds them disagreeing
// takes the value back from the check copy, undoing a value changed behind the store's back.
// When what the check copy gives cannot be (negative credits, an unlock flag that is neither
// value) and the value itself can, the check copy is the damaged one: the value stays, the
// check copy is rebuilt from it and the repair is logged.
class ValueSystem {
public:
    static constexpr const char* kFileName = "advanceencrypt.data";
    // A file that is dropped (damaged, from another device, unreadable) is first moved aside
    // under this suffix, so that what it held is never destroyed by the store.
    static constexpr const char* kDroppedSuffix = ".dropped";
    static constexpr int kFileSize = 10240;
    static constexpr int kSlotCount = 256;
    static constexpr int kProgressSize = 1024;
    static constexpr int kUnlocked = 4001;
    static constexpr int kFirstCredits = 300;

    // Ids.
    static constexpr int kCredits = 0;
    static constexpr int kFirstRole = 256;
    static constexpr int kRoleOfPlayer1 = 266;
    static constexpr int kRoleOfPlayer2 = 267;
    static constexpr int kWheelPrizes = 268;
    static constexpr int kRolesPerPlayer = 5;

    static ValueSystem* GetInstance();

    // Loads the file; grants the first-run defaults when there is no progress yet.
    void read();
    // Writes the whole image; a failed write changes nothing on disk and the next one retries.
    void write();

    int getSecureData(int id);
    // Stores and writes; the credits (id 0) also post "Notification_Credit".
    void setSecureData(int id, int value);
    bool isUnlock(int id);
    void unlock(int id);
    std::string getSecureDataText(int id);
    // All three blocks to zero; rollOverTime stays.
    void clearData();
    // The two slots of a value id; false (and both -1) for an id the store does not know.
    static bool getOriginAndVerifyData(int id, int& originSlot, int& verifySlot);

    // Whether a value id can hold the value at all: credits and the wheel counter are not
    // negative, unlock flags are 0 or 4001, a chosen role is 0 to 4. The repair from a check
    // copy only goes where the value can be.
    static bool canHold(int id, int32_t value);

    // The check copy and its inverse.
    static int32_t toCheckCopy(int32_t value);
    static int32_t fromCheckCopy(int32_t check);

    // Byte 0: the first-run defaults were granted. Byte 1 + 16 * level + game: that AI
    // challenge was won. Callers that change it call write().
    std::array<uint8_t, kProgressSize> progressData{};
    // The lucky wheel's last prize, "YYYY-MM-DD hh:mm:ss"; empty before the first one. Callers
    // that change it call write().
    std::string rollOverTime;
    std::array<int32_t, kSlotCount> originData{};
    std::array<int32_t, kSlotCount> verifyData{};

    ValueSystem(const ValueSystem&) = delete;
    ValueSystem& operator=(const ValueSystem&) = delete;

private:
    ValueSystem();
    ~ValueSystem();

    std::string filePath() const;
    std::string buildImage(const std::string& deviceId) const;
    // Stores both copies without writing.
    void storeValue(int id, int value);
    void grantFirstRunDefaults();
    // After a file of this device that was cut short: values whose check copies are missing
    // (or cut in the middle) are dropped.
    void keepWhatSurvives(int blocksStart, int imageLength);
    void setAside(const std::string& path) const;

    std::unique_ptr<eng::crypto::Aes128Ecb> cipher_;
};
