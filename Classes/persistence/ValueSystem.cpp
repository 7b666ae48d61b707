#include "persistence/ValueSystem.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/BuildSettings.h"
#include "engine/base/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/store/FileUtils.h"
#include "persistence/BufferTevro.h"
#include "persistence/Utility.h"

namespace {
constexpr int kFirstUnlockedIds[] = {5, 10, 6, 2, 4, 7, 256, 257};

// The check copy multiplies by an odd constant and rotates the bits, both invertible in 32
// bits, and both keep 0 as 0 so that a block of zeros stays a block of zeros.
constexpr uint32_t kCheckFactor = 0x2F6B1D35u;
constexpr int kCheckRotation = 11;

constexpr uint32_t inverseOf(uint32_t odd) {
    uint32_t inverse = odd;  // right in the lowest 3 bits; each step doubles that
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - odd * inverse;
    return inverse;
}
constexpr uint32_t kCheckFactorInverse = inverseOf(kCheckFactor);
static_assert(kCheckFactor * kCheckFactorInverse == 1u);

constexpr uint32_t rotateLeft(uint32_t bits, int by) {
    return (bits << by) | (bits >> (32 - by));
}

// The date-time text, or nothing: a damaged file must not hand the wheel a screenful of noise.
bool looksLikeDateTime(const std::string& text) {
    static constexpr char kShape[] = "0000-00-00 00:00:00";
    if (text.size() != sizeof kShape - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
    }
    return true;
}

void readBlock(BufferTevro& buffer, std::array<int32_t, ValueSystem::kSlotCount>& block) {
    for (int32_t& slot : block)
        slot = buffer.ReadInt();
}

void writeBlock(BufferTevro& buffer, const std::array<int32_t, ValueSystem::kSlotCount>& block) {
    for (int32_t slot : block)
        buffer.WriteInt(slot);
}
}  // namespace

ValueSystem* ValueSystem::GetInstance() {
    static ValueSystem instance;
    return &instance;
}

ValueSystem::ValueSystem()
    : cipher_(std::make_unique<eng::crypto::Aes128Ecb>(
          std::string(build::kStoreKeyText, eng::crypto::kAesKeySize))) {}

ValueSystem::~ValueSystem() = default;

std::string ValueSystem::filePath() const {
    return eng::FileUtils::instance().writableDir() + kFileName;
}

int32_t ValueSystem::toCheckCopy(int32_t value) {
    return static_cast<int32_t>(
        rotateLeft(static_cast<uint32_t>(value) * kCheckFactor, kCheckRotation));
}

int32_t ValueSystem::fromCheckCopy(int32_t check) {
    const uint32_t unrotated = rotateLeft(static_cast<uint32_t>(check), 32 - kCheckRotation);
    return static_cast<int32_t>(unrotated * kCheckFactorInverse);
}

bool ValueSystem::getOriginAndVerifyData(int id, int& originSlot, int& verifySlot) {
    originSlot = -1;
    if (id == kCredits) originSlot = 1;
    if (id >= 2 && id <= 11) originSlot = id;
    if (id >= 12 && id <= 14) originSlot = id + 15;     // 27..29
    if (id >= 256 && id <= 267) originSlot = id - 244;  // roles 12..21, chosen roles 22, 23
    if (id == kWheelPrizes || id == 269) originSlot = id - 243;  // 25, 26
    verifySlot = originSlot;
    return originSlot >= 0;
}

bool ValueSystem::canHold(int id, int32_t value) {
    if (id == kCredits || id == kWheelPrizes) return value >= 0;
    if (id == kRoleOfPlayer1 || id == kRoleOfPlayer2) return value >= 0 && value < kRolesPerPlayer;
    if ((id >= 2 && id <= 14) || (id >= kFirstRole && id < kRoleOfPlayer1))
        return value == 0 || value == kUnlocked;
    return true;
}

int ValueSystem::getSecureData(int id) {
    int origin = 0;
    int verify = 0;
    if (!getOriginAndVerifyData(id, origin, verify)) return 0;
    int32_t& value = originData[static_cast<size_t>(origin)];
    int32_t& check = verifyData[static_cast<size_t>(verify)];
    if (value == 0 || toCheckCopy(value) == check) return value;
    const int32_t repaired = fromCheckCopy(check);
    if (!canHold(id, repaired) && canHold(id, value)) {
        // A damaged check copy, not a changed value: the check copy is what gets mended.
        eng::log(
            "ValueSystem: value %d disagrees with its check copy, which gives %d; that "
            "cannot be, so %d is kept",
            id, repaired, value);
        check = toCheckCopy(value);
    } else {
        value = repaired;
    }
    return value;
}

void ValueSystem::storeValue(int id, int value) {
    int origin = 0;
    int verify = 0;
    if (!getOriginAndVerifyData(id, origin, verify)) {
        eng::log("ValueSystem: no value has the id %d", id);
        return;
    }
    originData[static_cast<size_t>(origin)] = value;
    verifyData[static_cast<size_t>(verify)] = toCheckCopy(value);
}

void ValueSystem::setSecureData(int id, int value) {
    storeValue(id, value);
    write();
    if (id == kCredits) eng::NotificationCenter::getInstance().post("Notification_Credit");
}

bool ValueSystem::isUnlock(int id) {
    return getSecureData(id) == kUnlocked;
}

void ValueSystem::unlock(int id) {
    setSecureData(id, kUnlocked);
}

std::string ValueSystem::getSecureDataText(int id) {
    return std::to_string(getSecureData(id));
}

void ValueSystem::clearData() {
    originData.fill(0);
    verifyData.fill(0);
    progressData.fill(0);
}

std::string ValueSystem::buildImage(const std::string& deviceId) const {
    BufferTevro buffer;
    buffer.WriteString(deviceId);
    writeBlock(buffer, originData);
    writeBlock(buffer, verifyData);
    buffer.WriteData(progressData.data(), kProgressSize);
    buffer.WriteString(rollOverTime);
    std::string image(buffer.GetDataPtr(), buffer.GetDataPtr() + buffer.GetDataLen());
    const size_t blocks = eng::crypto::kAesBlockSize;
    image.resize(std::max<size_t>(kFileSize, (image.size() + blocks - 1) / blocks * blocks), '\0');
    return image;
}

void ValueSystem::write() {
    std::string image = buildImage(Utility::getDeviceId());
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    if (!cipher_->encrypt(bytes, image.size(), bytes)) {
        eng::log("ValueSystem: progress cannot be encrypted; not written");
        return;
    }
    // A failed write leaves the old file as it was; the next change tries again.
    eng::FileUtils::writeFileAtomic(filePath(), image);
}

void ValueSystem::grantFirstRunDefaults() {
    // All in memory first and then one write: a crash half way through the grants must not
    // leave a file that says "granted" while the first games are still locked.
    progressData[0] = 1;
    // The gift is for an empty purse: credits that survived a file cut short are the player's.
    if (getSecureData(kCredits) <= 0) storeValue(kCredits, kFirstCredits);
    for (int id : kFirstUnlockedIds)
        storeValue(id, kUnlocked);
}

void ValueSystem::keepWhatSurvives(int blocksStart, int imageLength) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const int verify = blocksStart + 4 * (kSlotCount + slot);
        if (verify + 4 > imageLength) {
            // Without its check copy a value cannot be told from one edited before the cut.
            originData[static_cast<size_t>(slot)] = 0;
            verifyData[static_cast<size_t>(slot)] = 0;
        }
    }
}

void ValueSystem::setAside(const std::string& path) const {
    const std::string aside = path + kDroppedSuffix;
    // The first file dropped is kept: after a start that could not tell this device, the next
    // start must not put the fresh first-run file in place of the player's real one.
    if (eng::FileUtils::fileExists(aside)) {
        eng::log("ValueSystem: %s is already kept; the file now dropped is not", aside.c_str());
        return;
    }
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        eng::log("ValueSystem: the dropped file is kept as %s", aside.c_str());
    } else {
        eng::log("ValueSystem: the dropped file cannot be kept as %s", aside.c_str());
    }
}

void ValueSystem::read() {
    const std::string path = filePath();
    std::optional<std::string> contents = eng::FileUtils::readFile(path);
    const bool unreadable = !contents && eng::FileUtils::fileExists(path);
    if (unreadable) eng::log("ValueSystem: %s cannot be read", path.c_str());
    std::string image = contents.value_or("");
    const size_t fileSize = image.size();
    image.resize(fileSize / eng::crypto::kAesBlockSize * eng::crypto::kAesBlockSize);
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    if (!cipher_->decrypt(bytes, image.size(), bytes)) image.clear();

    clearData();
    BufferTevro buffer;
    buffer.SetData(image.data(), static_cast<int>(image.size()));
    const std::string storedDeviceId = buffer.ReadString();
    const int blocksStart = buffer.GetReadPos();
    readBlock(buffer, originData);
    readBlock(buffer, verifyData);
    buffer.ReadData(progressData.data(), kProgressSize);
    const int rollOverAt = buffer.GetReadPos();
    rollOverTime = buffer.ReadString();
    // Where what the file holds ends; past it there is only padding.
    const size_t dataEnd = static_cast<size_t>(rollOverAt) + 2 + rollOverTime.size();
    if (!rollOverTime.empty() && !looksLikeDateTime(rollOverTime)) rollOverTime.clear();

    bool changed = false;
    if (unreadable || storedDeviceId != Utility::getDeviceId()) {
        if (unreadable || fileSize > 0) {
            eng::log(
                "ValueSystem: %s is not this device's progress (damaged or from another "
                "device); starting from the first-run state",
                path.c_str());
            setAside(path);
        }
        clearData();
        changed = true;
    } else if (fileSize > 0 && image.size() < dataEnd) {
        eng::log("ValueSystem: %s is cut short (%zu of %d bytes); keeping what it can verify",
                 path.c_str(), fileSize, kFileSize);
        setAside(path);
        keepWhatSurvives(blocksStart, static_cast<int>(image.size()));
        changed = true;
    }
    const bool firstRun = progressData[0] == 0;
    if (firstRun) {
        grantFirstRunDefaults();
        changed = true;
    }
    if (changed) write();
    if (firstRun) eng::NotificationCenter::getInstance().post("Notification_Credit");
}
