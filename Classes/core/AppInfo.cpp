#include "core/AppInfo.h"

namespace app {
const char* versionText() {
    return "0.1";
}
}  // namespace app
