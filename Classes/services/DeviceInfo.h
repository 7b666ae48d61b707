#pragma once

#include <string>
#include <vector>

namespace services {

// What the desktop answers when the game asks about the device.
class DeviceInfo {
public:
    // The same at every start and on every call, and it gives nothing of the machine away: the
    // SHA-256 (hex) of the game's id and the machine id. A machine without an id gets a random
    // one, made once and kept in the writable folder ("device-id").
    static std::string getDeviceId();
    // The local date and time, "YYYY-MM-DD hh:mm:ss".
    static std::string getCurTime();

    // Where the machine id is looked for, first readable non-empty file wins. The default is
    // /etc/machine-id, then /var/lib/dbus/machine-id; tests point it elsewhere.
    static void setMachineIdFiles(std::vector<std::string> paths);
    static std::vector<std::string> defaultMachineIdFiles();
    static constexpr const char* kKeptIdFile = "device-id";
};

}  // namespace services
