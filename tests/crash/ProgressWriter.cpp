// The small driver of the crash-safety test: saves progress in a loop, as fast as it can, and
// says on stdout what it has saved, until it is killed.
//
//   paw_progress_writer <folder>
//
// The folder is the writable folder and holds the machine id ("machine-id"). On start it reads
// the progress there and goes on from its credits; the first start sets the values every
// later check expects. Lines: "ready <credits>", then "saved <credits>" after each write.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "CrashSafety.h"
#include "engine/base/Log.h"
#include "engine/store/FileUtils.h"
#include "persistence/ValueSystem.h"
#include "services/DeviceInfo.h"

namespace {

void say(const std::string& line) {
    const std::string text = line + "\n";
    // Straight to the pipe: a line is out before the next write begins.
    if (::write(1, text.data(), text.size()) < 0) ::_exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: paw_progress_writer <folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    eng::setLogSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    eng::FileUtils::instance().setWritableDir(folder);
    services::DeviceInfo::setMachineIdFiles({folder + "machine-id"});

    ValueSystem& store = *ValueSystem::GetInstance();
    store.read();
    if (!crash::holdsTheFixedValues(store)) crash::setTheFixedValues(store);
    int credits = store.getSecureData(ValueSystem::kCredits);
    say("ready " + std::to_string(credits));
    for (;;) {
        store.setSecureData(ValueSystem::kCredits, ++credits);
        say("saved " + std::to_string(credits));
    }
}
