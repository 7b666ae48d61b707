#pragma once

// Names the game shows to the outside world: window title, folder names, ids.
namespace app {
inline constexpr const char* kGameName = "Pawtumble";
inline constexpr const char* kGameId = "pawtumble";  // writable folder, resource folder
const char* versionText();
}  // namespace app
