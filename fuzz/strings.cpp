// The strings files ("strings_en", "strings"): one entry a line, key and text joined by "=".
#include "FuzzSupport.h"
#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/store/FileUtils.h"
#include "persistence/Utility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietLog();
    // Runs once per process. Pointing the resource root at the scratch folder and setting the
    // language to "en" directs loading to the strings_en file written below for each input.
    static const std::string folder = [] {
        eng::FileUtils& files = eng::FileUtils::instance();
        files.setWritableDir(fuzz::scratchFolder());
        files.setResourceRoot(fuzz::scratchFolder() + "resources/");
        files.setSearchPaths({""});
        Utility::setDeviceLanguage("en");
        return fuzz::scratchFolder() + "resources/";
    }();
    eng::FileUtils::makeDirs(folder);
    if (!eng::FileUtils::writeFileAtomic(folder + "strings_en", fuzz::asText(data, size))) return 0;
    Global* global = Global::GetInstance();
    global->loadStrings();
    // The lookups include an empty key and the separator itself; the texts are dropped, as there
    // is nothing to compare them with.
    for (const char* key : {"start", "credits", "", "=", "a"})
        (void)global->getString(key);
    eng::MissingAssets::reset();
    return 0;
}
