/*
 * Supplies the game's device identifier and its local clock text. The identifier is a hash over
 * the first machine id file that holds text; failing that, it is a random id read back from the
 * writable folder, or made and stored there. The path list is shared static state, read afresh on
 * each request, so a change through setMachineIdFiles counts from the next call.
 */
#include "services/DeviceInfo.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <random>

#include "core/AppInfo.h"
#include "engine/base/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/store/FileUtils.h"

namespace services {

namespace {
constexpr size_t kRandomIdBytes = 32;

// Built on first use and returned by reference, so setMachineIdFiles can replace the list in
// place.
std::vector<std::string>& machineIdFiles() {
    static std::vector<std::string> files = DeviceInfo::defaultMachineIdFiles();
    return files;
}

std::string withoutBlanks(const std::string& text) {
    std::string kept;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) kept += c;
    }
    return kept;
}

// A file holding nothing but blanks counts as missing and the next path is tried; an empty result
// means no path gave an id.
std::string readMachineId() {
    for (const std::string& path : machineIdFiles()) {
        const std::optional<std::string> contents = eng::FileUtils::readFile(path);
        if (!contents) continue;
        std::string id = withoutBlanks(*contents);
        if (!id.empty()) return id;
    }
    return "";
}

// Guards against a cut or edited file: 32 bytes in hex must be exactly 64 digits.
bool isKeptId(const std::string& text) {
    if (text.size() != kRandomIdBytes * 2) return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::string makeRandomId() {
    uint8_t bytes[kRandomIdBytes];
    std::ifstream source("/dev/urandom", std::ios::binary);
    // A short read is refused as a whole, and the fallback then overwrites every byte.
    if (!source.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        std::random_device device;
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(device());
    }
    return eng::crypto::toHex(bytes, sizeof bytes);
}

std::string keptRandomId() {
    const std::string path = eng::FileUtils::instance().writableDir() + DeviceInfo::kKeptIdFile;
    const std::optional<std::string> kept = eng::FileUtils::readFile(path);
    if (kept && isKeptId(withoutBlanks(*kept))) return withoutBlanks(*kept);
    const std::string id = makeRandomId();
    if (!eng::FileUtils::writeFileAtomic(path, id)) {
        eng::log("device id cannot be kept in %s; progress will not survive a restart",
                 path.c_str());
    }
    return id;
}
}  // namespace

std::string DeviceInfo::getDeviceId() {
    const std::string machineId = readMachineId();
    if (machineId.empty()) return keptRandomId();
    // Mixing in the game's id keeps the result from matching a plain hash of the same machine id.
    return eng::crypto::sha256Hex(std::string(app::kGameId) + ":" + machineId);
}

std::string DeviceInfo::getCurTime() {
    const std::time_t now = std::time(nullptr);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions below.
    std::tm local{};
    if (!localtime_r(&now, &local)) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::vector<std::string> DeviceInfo::defaultMachineIdFiles() {
    return {"/etc/machine-id", "/var/lib/dbus/machine-id"};
}

void DeviceInfo::setMachineIdFiles(std::vector<std::string> paths) {
    machineIdFiles() = std::move(paths);
}

}  // namespace services
