// Reading a strings file the way the game does, plus the byte-level facts the checks need.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace strings {

// The game reads with a 1024-byte line buffer, so one read holds at most this many bytes.
constexpr std::size_t kReadChunkBytes = 1023;

// One entry the game's loader stores, with the file line it came from (1-based).
struct StoredEntry {
    std::string key;
    std::string text;
    int line = 0;
};

// Replays the game's loader over the whole file content: reads in chunks up to a line feed or
// kReadChunkBytes, trims spaces, splits at the first "=", trims again, drops line feeds from
// the text, turns "<br>" into a line feed and keeps entries whose key and text are both
// non-empty. Entries come back in file order; a later duplicate is kept as a separate item.
std::vector<StoredEntry> loadLikeGame(std::string_view content);

// The table the game ends up with: a later line with the same key replaces an earlier one.
std::map<std::string, std::string> tableOf(const std::vector<StoredEntry>& entries);

// Byte offset of the first byte that breaks UTF-8 (overlong forms, surrogates and values past
// U+10FFFF included), or npos when the whole text is valid.
std::size_t firstInvalidUtf8(std::string_view text);

// Code points of valid UTF-8 text.
std::vector<char32_t> decodeUtf8(std::string_view text);

// Rough width on screen: one column for a Latin letter, two for a CJK character or full-width
// sign, which is about one em in the game's fonts.
int displayColumns(std::string_view text);

bool isCjk(char32_t codePoint);

// Physical lines of the file without their line feeds; a last line without a line feed is
// included.
std::vector<std::string_view> splitLines(std::string_view content);

std::vector<std::string> splitAll(std::string_view text, std::string_view separator);

}  // namespace strings
