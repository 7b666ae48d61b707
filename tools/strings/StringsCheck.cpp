/*
 * Judges the two language files in layers and gathers what is wrong as message strings. checkFile
 * looks first at the raw bytes, then at the physical lines, then at the entries loadLikeGame would
 * store, so the last layer sees keys and texts as the game gets them. The layers do not stop for
 * each other's findings and add to one shared Problems list, so a single mistake can be reported
 * more than once. checkPair does this for both files and then compares their key sets.
 */
#include "StringsCheck.h"

#include <algorithm>
#include <map>
#include <set>

#include "StringRules.h"
#include "StringsFile.h"

namespace strings {
namespace {

// Well under the game's read buffer, so no line is ever cut in two.
constexpr std::size_t kMaxLineBytes = 999;

// Collects the messages for one file in the order they are added, with file name and line in
// front: add(3, "x") for the file "strings" gives "strings:3: x".
class Problems {
public:
    explicit Problems(std::string fileName) : fileName_(std::move(fileName)) {}

    void add(int line, const std::string& message) {
        list_.push_back(fileName_ + ":" + std::to_string(line) + ": " + message);
    }
    // Moves the list out, so call it last, once nothing more is to be added.
    std::vector<std::string> take() { return std::move(list_); }

private:
    std::string fileName_;
    std::vector<std::string> list_;
};

// Plain ASCII ranges: the result does not depend on the locale, and the bytes of a multi-byte
// character are refused.
bool isKeyCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The empty test comes first because front() needs a character. "Key_1" passes, "1_Key" fails on
// its first digit and "# 1" on the sign and the space.
bool isWellFormedKey(std::string_view key) {
    return !key.empty() && !(key.front() >= '0' && key.front() <= '9') &&
           std::all_of(key.begin(), key.end(), isKeyCharacter);
}

// Counts matches that do not overlap, since each search resumes after the previous match. The
// piece must not be empty, or the search would find the same spot for ever.
std::size_t countOf(std::string_view text, std::string_view piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string_view::npos;
         at = text.find(piece, at + piece.size())) {
        ++count;
    }
    return count;
}

void checkBytes(std::string_view content, Problems& problems) {
    if (content.empty()) {
        problems.add(0, "the file is empty");
        // Stop here, or the empty file would also be reported for its missing last line feed.
        return;
    }
    // Needs its own test: the mark is valid UTF-8, so firstInvalidUtf8 lets it through.
    if (content.starts_with("\xEF\xBB\xBF")) {
        problems.add(1, "starts with a byte-order mark, which would become part of the first key");
    }
    if (const std::size_t bad = firstInvalidUtf8(content); bad != std::string_view::npos) {
        const auto line = std::count(content.begin(), content.begin() + bad, '\n') + 1;
        problems.add(static_cast<int>(line), "not valid UTF-8 at byte " + std::to_string(bad));
    }
    if (!content.ends_with('\n')) problems.add(0, "the last line has no line feed");
}

// Expects a line with an equals sign, which checkLines makes sure of. Without one, equals + 1
// would wrap round to 0 and key and text would both be the whole line.
void checkEntryLine(std::string_view line, int number, Problems& problems) {
    const std::size_t equals = line.find('=');
    const std::string_view key = line.substr(0, equals);
    const std::string_view text = line.substr(equals + 1);
    if (key.ends_with(' ') || text.starts_with(' ')) {
        problems.add(number, "write key=text without spaces around the equals sign");
    }
    if (!isWellFormedKey(key)) {
        problems.add(number, "\"" + std::string(key) +
                                 "\" is not a key (letters, digits and underscores; a comment "
                                 "must not hold an equals sign)");
    }
    if (text.empty()) problems.add(number, "the text is empty, so the game stores nothing");
}

void checkLines(std::string_view content, Problems& problems) {
    int number = 0;
    for (const std::string_view line : splitLines(content)) {
        ++number;
        if (line.size() > kMaxLineBytes) {
            problems.add(number, "line of " + std::to_string(line.size()) +
                                     " bytes; keep it under " + std::to_string(kMaxLineBytes + 1));
        }
        if (line.find('\r') != std::string_view::npos) {
            problems.add(number, "carriage return: save with plain line feeds");
        }
        // The cast matters where char is signed: the bytes of a multi-byte character would be
        // negative there and count as below 0x20. A carriage return is left out because it has its
        // own message above.
        const bool hasControl = std::any_of(line.begin(), line.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 && c != '\r';
        });
        if (hasControl) problems.add(number, "tab or other control character");
        // The loader's trim stops at a line feed, so spaces in front of it would stay in the
        // stored text.
        if (line.starts_with(' ') || line.ends_with(' ')) {
            problems.add(number, "spaces at the start or end of the line");
        }
        // The equals sign is tested before the # because loadLikeGame knows no comments: it would
        // store "# 1 = 2" under the key "# 1".
        if (line.find('=') != std::string_view::npos) {
            checkEntryLine(line, number, problems);
        } else if (!line.empty() && !line.starts_with('#')) {
            problems.add(number,
                         "no equals sign: the game skips this line (comments start with #)");
        }
    }
}

// Puts kWidestNumber in place of %d, so "%d coins" is measured as "1000 coins", 10 columns instead
// of 8. A number text without %d is measured as it is; checkPercent reports that fault.
std::string measuredForm(const std::string& text, TextKind kind) {
    if (kind != TextKind::number) return text;
    std::string measured = text;
    const std::size_t at = measured.find("%d");
    if (at != std::string::npos) measured.replace(at, 2, kWidestNumber);
    return measured;
}

void checkFit(const std::string& piece, const TextRule& rule, int line, Problems& problems) {
    const int columns = displayColumns(piece);
    if (columns > rule.maxColumns) {
        problems.add(line, "\"" + piece + "\" is " + std::to_string(columns) +
                               " columns wide; its label has room for " +
                               std::to_string(rule.maxColumns));
    }
}

// Works on stored text, where each <br> is already a line feed, so an angle bracket still present
// belongs to something else, such as <BR>.
void checkMarkup(const StoredEntry& entry, Problems& problems) {
    const std::string& text = entry.text;
    if (text.find_first_of("<>") != std::string::npos) {
        problems.add(entry.line, entry.key + ": only <br> is understood as markup");
    }
    // front() and back() need a non-empty text, which loadLikeGame guarantees for its entries.
    if (text.front() == '\n' || text.back() == '\n') {
        problems.add(entry.line, entry.key + ": <br> at the start or end of the text");
    }
    if (text.find(" \n") != std::string::npos || text.find("\n ") != std::string::npos) {
        problems.add(entry.line, entry.key + ": a space next to <br> shows on screen");
    }
}

void checkPercent(const StoredEntry& entry, TextKind kind, Problems& problems) {
    const std::size_t percents = countOf(entry.text, "%");
    if (kind == TextKind::number) {
        // Both counts are needed: "%s" has one % but no %d, while "%d%" has one %d but two %.
        if (percents != 1 || countOf(entry.text, "%d") != 1) {
            problems.add(entry.line, entry.key +
                                         ": is filled with a number, so it needs exactly "
                                         "one %d and no other %");
        }
    } else if (percents != 0) {
        problems.add(entry.line, entry.key + ": is shown as it stands, so it must not hold %");
    }
}

// Limits the number of lines, then the width of each line, or of each phrase in a phrase list.
// "Hi_there" is measured as 2 and 5 columns, so a long list passes if its phrases are short.
void checkShape(const StoredEntry& entry, const TextRule& rule, Problems& problems) {
    const std::vector<std::string> lines = splitAll(measuredForm(entry.text, rule.kind), "\n");
    if (static_cast<int>(lines.size()) > rule.maxLines) {
        problems.add(entry.line, entry.key + ": " + std::to_string(lines.size()) +
                                     " lines; its label has room for " +
                                     std::to_string(rule.maxLines));
    }
    if (rule.kind != TextKind::phrases) {
        for (const std::string& line : lines)
            checkFit(line, rule, entry.line, problems);
        return;
    }
    for (const std::string& phrase : splitAll(entry.text, "_")) {
        // Two underscores in a row leave an empty piece: "Hi__there" gives "Hi", "" and "there".
        // Testing for empty first keeps front() and back() valid.
        if (phrase.empty() || phrase.front() == ' ' || phrase.back() == ' ') {
            problems.add(entry.line, entry.key + ": empty phrase or spaces around an underscore");
        } else {
            checkFit(phrase, rule, entry.line, problems);
        }
    }
}

// One CJK character is enough for the Chinese file, so Latin words may stand beside it. In the
// English file one is already too many, and isCjk counts full-width punctuation as well.
void checkLanguage(const StoredEntry& entry, Language language, Problems& problems) {
    const std::vector<char32_t> codePoints = decodeUtf8(entry.text);
    const bool hasCjk = std::any_of(codePoints.begin(), codePoints.end(), isCjk);
    if (language == Language::chinese && !hasCjk) {
        problems.add(entry.line, entry.key + ": no Chinese in the Chinese file (not translated?)");
    }
    if (language == Language::english && hasCjk) {
        problems.add(entry.line, entry.key + ": Chinese characters in the English file");
    }
}

void checkEntries(const std::vector<StoredEntry>& entries, Language language, Problems& problems) {
    std::map<std::string, int> firstLine;
    for (const StoredEntry& entry : entries) {
        const auto [seen, isNew] = firstLine.emplace(entry.key, entry.line);
        if (!isNew) {
            problems.add(entry.line, entry.key + ": already given on line " +
                                         std::to_string(seen->second) + "; the later one wins");
        }
        const std::optional<TextRule> rule = ruleFor(entry.key);
        // Without a rule there is no kind or size to judge by, so the remaining checks are skipped
        // for this entry.
        if (!rule) {
            problems.add(entry.line, entry.key + ": the game never asks for this key (a typo?)");
            continue;
        }
        checkMarkup(entry, problems);
        checkPercent(entry, rule->kind, problems);
        checkShape(entry, *rule, problems);
        checkLanguage(entry, language, problems);
    }
}

// Keys as the game would hold them: "Sys_Exit=" stores nothing, so its key then counts as missing.
std::set<std::string> keysOf(const SourceFile& file) {
    std::set<std::string> keys;
    for (const StoredEntry& entry : loadLikeGame(file.content))
        keys.insert(entry.key);
    return keys;
}

void reportMissing(const SourceFile& file, const std::set<std::string>& has,
                   const std::set<std::string>& other, const std::string& otherName,
                   std::vector<std::string>& problems) {
    for (const std::string& key : requiredKeys()) {
        if (!has.contains(key)) problems.push_back(file.name + ":0: missing key " + key);
    }
    const std::vector<std::string>& required = requiredKeys();
    for (const std::string& key : other) {
        const bool isRequired = std::find(required.begin(), required.end(), key) != required.end();
        if (!isRequired && !has.contains(key)) {
            problems.push_back(file.name + ":0: " + otherName + " has " + key + ", this file not");
        }
    }
}

}  // namespace

std::vector<std::string> checkFile(const SourceFile& file) {
    Problems problems(file.name);
    checkBytes(file.content, problems);
    checkLines(file.content, problems);
    // Runs even when checkBytes found broken UTF-8, since decodeUtf8 stays inside the text
    // whatever the bytes are.
    checkEntries(loadLikeGame(file.content), file.language, problems);
    return problems.take();
}

std::vector<std::string> checkPair(const SourceFile& chinese, const SourceFile& english) {
    std::vector<std::string> problems = checkFile(chinese);
    const std::vector<std::string> englishProblems = checkFile(english);
    problems.insert(problems.end(), englishProblems.begin(), englishProblems.end());

    const std::set<std::string> chineseKeys = keysOf(chinese);
    const std::set<std::string> englishKeys = keysOf(english);
    // Called once each way, because a call reports what its first file lacks and not the reverse.
    reportMissing(chinese, chineseKeys, englishKeys, english.name, problems);
    reportMissing(english, englishKeys, chineseKeys, chinese.name, problems);
    return problems;
}

}  // namespace strings
