// paw_strings_check CHINESE_FILE ENGLISH_FILE: fails (exit 1) with one message a problem when
// either strings file would load wrong in the game, lacks a key, or holds a text that does not
// fit its label. paw_strings_check --self-test checks the checker.
#include <fstream>
#include <iostream>
#include <sstream>

#include "StringRules.h"
#include "StringsCheck.h"
#include "StringsFile.h"

namespace {

using strings::Language;
using strings::SourceFile;

// Reads the file as raw bytes. Text mode on Windows would drop a carriage return before a line
// feed, and checkLines could not report it. An empty file counts as read and gives empty content,
// which checkBytes then reports; if the file cannot be opened, content is left as it was.
bool readFile(const std::string& path, std::string& content) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    content = bytes.str();
    return true;
}

// ---- Self-test -------------------------------------------------------------------------------

int failures = 0;

// Counts a failure and carries on, so one run shows every expectation that failed. runSelfTest
// turns the shared count into the exit code.
void expect(bool condition, const std::string& what) {
    if (!condition) {
        std::cerr << "self-test FAILED: " << what << "\n";
        ++failures;
    }
}

void testLoaderMatchesGame() {
    using strings::loadLikeGame;
    using strings::tableOf;

    // The content has no line feed at its end. With one there, the trim would stop at it and the
    // three spaces after "now" would stay in the text.
    auto table = tableOf(loadLikeGame("   Title_Rate  =  Rate us<br>now   "));
    expect(table.size() == 1 && table["Title_Rate"] == "Rate us\nnow",
           "spaces trimmed around key, equals and text; <br> becomes a line feed");

    table = tableOf(loadLikeGame("a=b=c\n"));
    expect(table["a"] == "b=c", "split at the first equals sign only");

    // The third line comes down to a lone line feed after trimming, and removing that leaves an
    // empty text.
    table = tableOf(loadLikeGame("=x\nk=\nj=   \nno equals\n"));
    expect(table.empty(), "empty key or text, or no equals sign, stores nothing");

    table = tableOf(loadLikeGame("k=first\nk=second\n"));
    expect(table["k"] == "second", "a later line replaces an earlier one");

    // Trimming takes off spaces and the loader deletes line feeds, so the carriage return survives
    // both.
    table = tableOf(loadLikeGame("k=v\r\n"));
    expect(table["k"] == "v\r", "a carriage return stays in the text");

    // A line past the read buffer is read in pieces: the rest becomes a line of its own.
    const std::string longText(strings::kReadChunkBytes - 2, 'x');
    // "k=" and 1021 letters fill one read of 1023 bytes exactly, so the next read starts at
    // "j=tail".
    table = tableOf(loadLikeGame("k=" + longText + "j=tail\n"));
    expect(table["k"] == longText && table["j"] == "tail", "long lines are cut at 1023 bytes");

    const auto entries = loadLikeGame("# heading\n\na=1\nb=2\n");
    expect(entries.size() == 2 && entries[0].line == 3 && entries[1].line == 4,
           "entries carry their file line");
}

void testMeasures() {
    expect(strings::displayColumns("Cat") == 3, "Latin letters are one column");
    // Three characters of two columns each, although the text takes nine bytes in UTF-8.
    expect(strings::displayColumns("猫咪！") == 6, "CJK characters and signs are two columns");
    expect(strings::firstInvalidUtf8("ok 猫") == std::string_view::npos, "valid UTF-8 passes");
    // The offset is that of the lead byte C3, not of the byte 28 that fails to continue it.
    expect(strings::firstInvalidUtf8("ab\xC3\x28") == 2, "a broken sequence is found");
    expect(strings::firstInvalidUtf8("\xC0\xAF") == 0, "an overlong form is refused");
    // These bytes decode to 0xD800, the lowest surrogate.
    expect(strings::firstInvalidUtf8("\xED\xA0\x80") == 0, "a surrogate is refused");
    // E7 announces three bytes and two are there.
    expect(strings::firstInvalidUtf8("\xE7\x8C") == 0, "a cut-off sequence is refused");
}

// A pair that passes: every required key with a short text of the right kind.
std::string validFile(Language language) {
    // Four columns in either language, so the word fits the narrowest label too, the key cap with
    // 8.
    const std::string word = language == Language::chinese ? "猫咪" : "Cats";
    // This first line also puts a line feed in front of every key line, which replacedLine and
    // withoutLine search for.
    std::string content = "# generated\n";
    for (const std::string& key : strings::requiredKeys()) {
        // The result can be used unchecked: requiredKeys and ruleFor read the same tables, so each
        // required key has a rule.
        const strings::TextKind kind = strings::ruleFor(key)->kind;
        std::string text = word;
        if (kind == strings::TextKind::number) text = "%d " + word;
        if (kind == strings::TextKind::phrases) text = word + "_" + word;
        content += key + "=" + text + "\n";
    }
    return content;
}

// Swaps one key's whole line and keeps its line feed. The search includes the line feed before the
// key and the equals sign after it, so "Game_Tuto_1" does not match the line of "Game_Tuto_13".
// The key must be present: otherwise npos + 1 is 0 and the first line would be replaced.
std::string replacedLine(std::string content, const std::string& key, const std::string& line) {
    const std::size_t start = content.find("\n" + key + "=") + 1;
    const std::size_t end = content.find('\n', start);
    return content.replace(start, end - start, line);
}

// Removes the line together with its line feed, hence the + 1 in the length. As in replacedLine,
// the key must be present.
std::string withoutLine(std::string content, const std::string& key) {
    const std::size_t start = content.find("\n" + key + "=") + 1;
    return content.erase(start, content.find('\n', start) - start + 1);
}

// One damaged pair: a file from validFile with a single change, next to an intact one in the other
// language.
struct BrokenCase {
    std::string what;
    std::string chinese;
    std::string english;
    // A fragment of the message, not the whole, so a case need not know the line number or the
    // measured width.
    std::string expectedMessage;
};

std::vector<BrokenCase> brokenCases() {
    const std::string zh = validFile(Language::chinese);
    const std::string en = validFile(Language::english);
    // With "Intro_CreditsContent=" in front this makes a line of 1021 bytes: over the limit of
    // 999, yet still short enough for a single read.
    const std::string longText(1000, 'x');
    // A case may set off more than its own message: the empty "Sys_Exit=" is also reported as a
    // missing key. Lines added at the end rely on validFile closing with a line feed.
    return {
        {"byte-order mark", "\xEF\xBB\xBF" + zh, en, "byte-order mark"},
        {"broken UTF-8", zh, replacedLine(en, "Sys_Exit", "Sys_Exit=Bye\xC3\x28"), "UTF-8"},
        {"no last line feed", zh, en.substr(0, en.size() - 1), "no line feed"},
        {"carriage return", zh, replacedLine(en, "Sys_Exit", "Sys_Exit=Bye\r"), "carriage"},
        {"tab", zh, replacedLine(en, "Sys_Exit", "Sys_Exit=Bye\tnow"), "tab"},
        {"comment with equals", zh, en + "# 1 = 2\n", "is not a key"},
        {"stray line", zh, en + "Title_Rate Rate us\n", "no equals sign"},
        {"spaces at line end", zh, replacedLine(en, "Sys_Exit", "Sys_Exit=Bye "),
         "end of the line"},
        {"spaces around equals", zh, replacedLine(en, "Sys_Exit", "Sys_Exit = Bye"),
         "spaces around"},
        {"empty text", zh, replacedLine(en, "Sys_Exit", "Sys_Exit="), "stores nothing"},
        {"duplicate key", zh, en + "Sys_Exit=Again\n", "already given"},
        {"missing key", zh, withoutLine(en, "Sys_Exit"), "missing key Sys_Exit"},
        {"misspelt key", zh, en + "Content_Rate=Rate\n", "never asks"},
        {"number format without %d", zh, replacedLine(en, "Content_Coins", "Content_Coins=Yay"),
         "exactly one %d"},
        {"number format with two", zh,
         replacedLine(en, "Common_WheelOpen", "Common_WheelOpen=%d of %d"), "exactly one %d"},
        {"number format with %s", zh, replacedLine(en, "Content_Coins", "Content_Coins=%s"),
         "exactly one %d"},
        {"percent in plain text", zh, replacedLine(en, "Sys_Exit", "Sys_Exit=100%"),
         "must not hold %"},
        {"line too long", zh,
         replacedLine(en, "Intro_CreditsContent", "Intro_CreditsContent=" + longText),
         "keep it under 1000"},
        {"too wide", zh, replacedLine(en, "Common_Unlock", "Common_Unlock=Unlock it right now"),
         "columns wide"},
        {"too wide in Chinese", replacedLine(zh, "Common_Unlock", "Common_Unlock=点这里解锁游戏"),
         en, "columns wide"},
        {"number counted with its value", zh,
         replacedLine(en, "Common_CreGame", "Common_CreGame=Unlock this lovely game for %d now"),
         "columns wide"},
        {"too many lines", zh, replacedLine(en, "Game_Tuto_1", "Game_Tuto_1=a<br>b<br>c"),
         "lines; its label"},
        {"empty phrase", zh, replacedLine(en, "RoleBubble_1", "RoleBubble_1=Hi__there"),
         "empty phrase"},
        {"wide phrase", zh,
         replacedLine(en, "RoleBubble_1", "RoleBubble_1=Hi_this phrase rambles on and on and on"),
         "columns wide"},
        {"untranslated", replacedLine(zh, "Title_Settings", "Title_Settings=Settings"), en,
         "no Chinese"},
        {"Chinese in English", zh, replacedLine(en, "Title_Settings", "Title_Settings=设置"),
         "Chinese characters"},
        {"trailing break", zh, replacedLine(en, "Sys_Exit", "Sys_Exit=Bye<br>"), "start or end"},
        {"other markup", zh, replacedLine(en, "Sys_Exit", "Sys_Exit=Bye<BR>now"), "only <br>"},
        {"space at a break", zh, replacedLine(en, "Sys_Exit", "Sys_Exit=Bye <br>now"),
         "space next to <br>"},
        {"key in one file only", withoutLine(zh, "Game_Name_14"), en, "missing key Game_Name_14"},
    };
}

// Looks through the messages of both files, so it does not tell which file or line a match came
// from.
bool mentions(const std::vector<std::string>& problems, const std::string& fragment) {
    for (const std::string& problem : problems) {
        if (problem.find(fragment) != std::string::npos) return true;
    }
    return false;
}

void testChecks() {
    const SourceFile zh{"strings", validFile(Language::chinese), Language::chinese};
    const SourceFile en{"strings_en", validFile(Language::english), Language::english};
    // The intact pair must pass first: a message it gave by itself could make a broken case below
    // seem detected.
    const std::vector<std::string> clean = strings::checkPair(zh, en);
    // The first problem is added to the text only if there is one, as clean[0] needs a non-empty
    // list.
    expect(clean.empty(), "a complete pair passes" + (clean.empty() ? "" : ": " + clean[0]));

    for (const BrokenCase& broken : brokenCases()) {
        const std::vector<std::string> problems =
            strings::checkPair({"strings", broken.chinese, Language::chinese},
                               {"strings_en", broken.english, Language::english});
        expect(mentions(problems, broken.expectedMessage),
               broken.what + " is reported (\"" + broken.expectedMessage + "\")");
    }
}

int runSelfTest() {
    testLoaderMatchesGame();
    testMeasures();
    testChecks();
    if (failures == 0) std::cout << "strings checker self-test passed\n";
    return failures == 0 ? 0 : 1;
}

// ---- Checking the real files -----------------------------------------------------------------

int checkFiles(const std::string& chinesePath, const std::string& englishPath) {
    // The path serves as the file name, so messages start with the path given on the command line.
    SourceFile chinese{chinesePath, "", Language::chinese};
    SourceFile english{englishPath, "", Language::english};
    // Goes over pointers so that the content lands in the two objects themselves and not in
    // copies. The first file that cannot be read ends the run before any check.
    for (SourceFile* file : {&chinese, &english}) {
        if (!readFile(file->name, file->content)) {
            std::cerr << file->name << ":0: cannot be read\n";
            return 1;
        }
    }
    const std::vector<std::string> problems = strings::checkPair(chinese, english);
    for (const std::string& problem : problems)
        std::cerr << problem << "\n";
    return problems.empty() ? 0 : 1;
}

}  // namespace

// Exit codes: 0 when all is well, 1 for problems found, an unreadable file or a failed self-test,
// and 2 for wrong arguments. The self-test option counts only as the sole argument; with two
// arguments both are taken as paths, the Chinese file first.
int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--self-test") return runSelfTest();
    if (argc != 3) {
        std::cerr << "usage: paw_strings_check CHINESE_FILE ENGLISH_FILE | --self-test\n";
        return 2;
    }
    return checkFiles(argv[1], argv[2]);
}
