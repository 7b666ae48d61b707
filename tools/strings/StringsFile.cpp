/*
 * Turns the content of a strings file into stored entries and supplies the text tools to judge
 * them: UTF-8 validation and decoding, column widths and splitting. loadLikeGame takes one chunk
 * at a time from nextChunk and cleans each on its own; tableOf then settles duplicates. Nothing
 * here keeps state between calls. Results made of string_view point into the caller's text, which
 * must outlive them.
 */
#include "StringsFile.h"

#include <algorithm>

namespace strings {
namespace {

// Strips the space character and nothing else. A line feed, tab or carriage return stops the trim,
// so spaces in front of a line feed are kept.
std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The loader deletes every line feed in the text, not only those at its ends.
std::string removeLineFeeds(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (c != '\n') result += c;
    }
    return result;
}

// Searches on after each match, so text already put in is not scanned again. The searched piece
// must not be empty, or start would stop moving.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos;
         at = text.find(from, start)) {
        result.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    return result.append(text.substr(start));
}

// One read of the line buffer: up to and including a line feed, or kReadChunkBytes bytes.
std::string_view nextChunk(std::string_view content, std::size_t from) {
    std::size_t end = from;
    while (end < content.size() && end - from < kReadChunkBytes) {
        // The line feed is taken in before the loop stops, so it is part of the chunk;
        // loadLikeGame counts lines by it.
        if (content[end++] == '\n') break;
    }
    return content.substr(from, end - from);
}

// Bytes in the sequence a lead byte starts; 0 for a byte that cannot lead one.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

}  // namespace

std::vector<StoredEntry> loadLikeGame(std::string_view content) {
    std::vector<StoredEntry> entries;
    int line = 1;
    for (std::size_t at = 0; at < content.size();) {
        const std::string_view chunk = nextChunk(content, at);
        at += chunk.size();
        // The count moves on when a chunk ends in a line feed, so all pieces of an overlong line
        // carry that line's number.
        const int chunkLine = line;
        if (chunk.back() == '\n') ++line;

        const std::string_view trimmed = trimSpaces(chunk);
        const std::size_t equals = trimmed.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string key(trimSpaces(trimmed.substr(0, equals)));
        // Line feeds are removed before <br> is replaced; the other order would delete the breaks
        // just made.
        std::string text = removeLineFeeds(trimSpaces(trimmed.substr(equals + 1)));
        text = replaceAll(text, "<br>", "\n");
        if (!key.empty() && !text.empty()) entries.push_back({key, text, chunkLine});
    }
    return entries;
}

std::map<std::string, std::string> tableOf(const std::vector<StoredEntry>& entries) {
    std::map<std::string, std::string> table;
    for (const StoredEntry& entry : entries)
        table[entry.key] = entry.text;
    return table;
}

std::size_t firstInvalidUtf8(std::string_view text) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byteAt(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = sequenceLength(lead);
        // Refuses a sequence cut off by the end of the text before the loop below could read past
        // it.
        if (length == 0 || i + length > text.size()) return i;
        // Keeps the value bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three
        // and 0x07 for four.
        char32_t value = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((byteAt(i + k) & 0xC0) != 0x80) return i;
            value = (value << 6) | (byteAt(i + k) & 0x3F);
        }
        // The lowest value that needs this many bytes; a smaller one is an overlong form. C0 AF
        // gives 0x2F, below 0x80, and is refused.
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
        if (value < smallest || value > 0x10FFFF || surrogate) return i;
        i += length;
    }
    return std::string_view::npos;
}

std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> codePoints;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A byte that cannot lead a sequence becomes a code point of its own, so i moves on even
        // in damaged text.
        const std::size_t length = std::max<std::size_t>(1, sequenceLength(lead));
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        codePoints.push_back(value);
        i += length;
    }
    return codePoints;
}

bool isCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x2FFFF);
}

// "Hi" followed by an ellipsis is 1 + 1 + 2 = 4 columns, although isCjk does not count the
// ellipsis as Chinese.
int displayColumns(std::string_view text) {
    int columns = 0;
    for (const char32_t c : decodeUtf8(text)) {
        // CJK fonts draw the ellipsis and the em dash one em wide.
        const bool wide = isCjk(c) || c == 0x2026 || c == 0x2014;
        columns += wide ? 2 : 1;
    }
    return columns;
}

// A final line feed adds no empty line after it, and empty content gives no lines.
std::vector<std::string_view> splitLines(std::string_view content) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Unlike splitLines, keeps an empty last piece: "a_" split at "_" gives "a" and "", and an empty
// text gives one empty piece. The separator must not be empty, or the loop would not end.
std::vector<std::string> splitAll(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) break;
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

}  // namespace strings
