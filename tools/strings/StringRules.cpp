#include "StringRules.h"

#include <charconv>

namespace strings {
namespace {

// Room per label, from the font size, the box and the window part each label sits in.
constexpr TextRule kButton{TextKind::plain, 14, 1};    // intro buttons, size 60
constexpr TextRule kTitle{TextKind::plain, 14, 1};     // dialog titles, size 64, wide spacing
constexpr TextRule kGameName{TextKind::plain, 18, 1};  // main-menu title, size 50
constexpr TextRule kMessage{TextKind::plain, 32, 3};   // dialog body, size 49 / 54
constexpr TextRule kMessageNumber{TextKind::number, 32, 3};
constexpr TextRule kSwitchLabel{TextKind::plain, 16, 1};  // settings rows, size 50
constexpr TextRule kTutorial{TextKind::plain, 46, 2};     // start screen, size 42, no box
constexpr TextRule kBubble{TextKind::phrases, 30, 1};     // speech bubble, size 22, 160 wide
constexpr TextRule kKeyHint{TextKind::plain, 14, 1};      // start screen key hint, size 38
constexpr TextRule kKeyCap{TextKind::plain, 8, 1};        // a key's name on its cap, size 32

struct KeyFamily {
    std::string_view prefix;
    std::vector<int> numbers;
    TextRule rule;
};

std::vector<int> numbersFrom(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

const std::vector<std::pair<std::string_view, TextRule>>& singleKeys() {
    static const std::vector<std::pair<std::string_view, TextRule>> keys = {
        {"Intro_Single", kButton},
        {"Intro_Multi", kButton},
        {"Intro_Credits", kButton},  // also the about window's title
        {"Intro_CreditsContent", {TextKind::plain, 32, 9}},
        {"Sys_Exit", {TextKind::plain, 40, 1}},              // toast across the window
        {"Sys_PadConnected", {TextKind::number, 40, 1}},     // toast: a player's controller
        {"Sys_PadDisconnected", {TextKind::number, 40, 1}},  // came or went
        {"Common_Unlock", {TextKind::plain, 10, 1}},         // on a game picture's lock
        {"Common_Coming", {TextKind::plain, 10, 1}},  // on the lock of a game still to come
        {"Game_Name_Question", kGameName},
        {"Title_AI", kTitle},
        {"Content_AIHelp", kMessage},
        {"Title_AICantChallenge", kTitle},  // also the title of every "not now" message
        {"Content_AICantChallenge", kMessage},
        {"Title_Settings", kTitle},
        {"Common_SFX", kSwitchLabel},
        {"Common_Music", kSwitchLabel},
        {"Common_Privacy", {TextKind::plain, 20, 1}},
        {"Title_UnlockGame", kTitle},
        {"Title_UnlockRole", kTitle},
        {"Common_CreGame", {TextKind::number, 28, 1}},
        {"Common_CreRole", {TextKind::number, 28, 1}},
        {"Common_CurrentCredits", {TextKind::plain, 16, 1}},  // the number stands beside it
        {"Title_NotEnoughCredits", kTitle},
        {"Content_NotEnoughCredits", kMessage},
        {"Title_FreeCredits", kTitle},
        {"Common_VideoUnavail", kMessage},
        {"Title_Coins", kTitle},
        {"Content_Coins", kMessageNumber},
        {"Title_Clear", kTitle},
        {"Content_Clear", kMessage},
        {"Title_Rate", kTitle},
        {"Cotent_Rate", kMessage},  // the game asks for this spelling
        {"Common_WheelIns", {TextKind::plain, 40, 2}},
        {"Common_WheelOpen", {TextKind::number, 40, 2}},
        {"Common_WheelUnavail", kMessage},
        {"Common_WheelNotNetwork", kMessage},
        {"Common_WinAI", {TextKind::plain, 24, 1}},  // end-screen cup banner, size 36
        // The start screen's key hints, size 38: what a player's buttons do, beside them...
        {"Keys_Tap", kKeyHint},
        {"Keys_TapLeft", kKeyHint},
        {"Keys_TapMiddle", kKeyHint},
        {"Keys_TapRight", kKeyHint},
        {"Keys_Hold", kKeyHint},
        {"Keys_Slide", kKeyHint},
        {"Keys_Push", kKeyHint},
        {"Keys_Pull", kKeyHint},
        {"Keys_Pick", kKeyHint},
        {"Keys_PickTap", kKeyHint},
        {"Keys_Change", kKeyHint},
        {"Keys_Launch", kKeyHint},
        {"Keys_Minus", kKeyHint},
        {"Keys_Plus", kKeyHint},
        {"Keys_Answer", kKeyHint},
        // ...and the names of the keys that are words, on a key cap
        {"Key_Enter", kKeyCap},
        {"Key_Space", kKeyCap},
        {"Key_RightShift", kKeyCap},
        {"Key_LeftShift", kKeyCap},
    };
    return keys;
}

const std::vector<KeyFamily>& keyFamilies() {
    // Game numbers are the game macro + 1; 14 is the carousel's random pick, which has a name
    // but no tutorial. Bubbles go by player index: 1 to 10, and 100 + computer level.
    static const std::vector<KeyFamily> families = {
        {"Game_Name_", numbersFrom(1, 14), kGameName},
        {"Game_Tuto_", numbersFrom(1, 13), kTutorial},
        {"RoleBubble_", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 101, 102}, kBubble},
    };
    return families;
}

std::optional<int> parseWholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.starts_with('0')) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

const std::vector<std::string>& requiredKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all;
        for (const auto& [key, rule] : singleKeys())
            all.emplace_back(key);
        for (const KeyFamily& family : keyFamilies()) {
            for (const int n : family.numbers) {
                all.push_back(std::string(family.prefix) + std::to_string(n));
            }
        }
        return all;
    }();
    return keys;
}

std::optional<TextRule> ruleFor(std::string_view key) {
    for (const auto& [name, rule] : singleKeys()) {
        if (name == key) return rule;
    }
    for (const KeyFamily& family : keyFamilies()) {
        if (!key.starts_with(family.prefix)) continue;
        const std::optional<int> n = parseWholeNumber(key.substr(family.prefix.size()));
        for (const int member : family.numbers) {
            if (n == member) return family.rule;
        }
    }
    return std::nullopt;
}

}  // namespace strings
