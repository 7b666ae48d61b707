#pragma once

// Every notification the game posts, by name. Observers register in their constructor and
// remove themselves in their destructor.
namespace notification {
// The app went to the background (no object); every game layer opens its pause dialog.
inline constexpr const char* kDidEnterBackground = "Notification_DidEnterBackground";
// The app came back (no object).
inline constexpr const char* kWillEnterForeground = "Notification_WillEnterForeground";
// Reward video availability or state changed (no object).
inline constexpr const char* kVideoChanged = "Notification_VideoChanged";
// A game or role was bought, or the two-player history cleared: a plain node named "game",
// "role" or "clear" whose tag is the game's macro or the role's store id.
inline constexpr const char* kGameOrRoleChanged = "Notification_GameOrRoleChanged";
// The server's date and time, as a text object "YYYY-MM-DD hh:mm:ss".
inline constexpr const char* kNetworkTime = "Notification_NetworkTime";
// The credits changed (no object).
inline constexpr const char* kCredit = "Notification_Credit";
}  // namespace notification
