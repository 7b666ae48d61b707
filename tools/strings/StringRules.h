// The keys the game asks for and what each text must be like to show well where it is used.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace strings {

enum class TextKind {
    plain,    // shown as it stands; holds no "%"
    number,   // used as a printf format with one integer: exactly one "%d"
    phrases,  // a cat's speech bubble: phrases joined by "_", one shown at a time
};

// How much room a label gives its text, in display columns (see displayColumns) per line and
// in lines. A phrase list is measured phrase by phrase; a number format with the widest value
// it is shown with.
struct TextRule {
    TextKind kind = TextKind::plain;
    int maxColumns = 0;
    int maxLines = 1;
};

// Every key the game looks up, in the order the files list them.
const std::vector<std::string>& requiredKeys();

// The rule for a key, or nothing for a key the game never asks for.
std::optional<TextRule> ruleFor(std::string_view key);

// Stands in for "%d" when a number format is measured: prices and prizes have four digits.
constexpr std::string_view kWidestNumber = "1000";

}  // namespace strings
