/*
 * Opens a shared library and looks up its functions, noting failures in complete_ so a caller can
 * check once after binding.
 */
#include "engine/base/SystemLibrary.h"

#include <dlfcn.h>

#include "engine/base/Log.h"

namespace eng {

SystemLibrary::SystemLibrary(const char* file, const char* area, const char* without)
    : file_(file), area_(area), without_(without) {
    // RTLD_NOW resolves the library's own symbols here, so an unmet dependency fails the open, not
    // a later call.
    handle_ = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        log("%s: cannot open %s (%s); %s", area_.c_str(), file_.c_str(), why ? why : "?",
            without_.c_str());
        return;
    }
    complete_ = true;
}

void* SystemLibrary::lookUp(const char* name) {
    if (!handle_) return nullptr;
    void* found = dlsym(handle_, name);
    if (!found) {
        log("%s: %s has no %s; %s", area_.c_str(), file_.c_str(), name, without_.c_str());
        // Stays false even if later lookups succeed.
        complete_ = false;
    }
    return found;
}

}  // namespace eng
