// The checks run on the two strings files before the build ships them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace strings {

enum class Language { chinese, english };

struct SourceFile {
    std::string name;  // used in messages
    std::string content;
    Language language = Language::english;
};

// Every problem with one file on its own, as "name:line: message" (line 0: the whole file).
std::vector<std::string> checkFile(const SourceFile& file);

// Every problem with the pair: each file on its own, then keys that one file has and the
// other lacks.
std::vector<std::string> checkPair(const SourceFile& chinese, const SourceFile& english);

}  // namespace strings
