/*
 * Hands out the version string held in the build settings.
 */
#include "core/AppInfo.h"

#include "core/BuildSettings.h"

namespace app {
const char* versionText() {
    return build::kVersion;
}
}  // namespace app
