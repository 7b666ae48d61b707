// Line and token helpers for the two source formats (effect recipes and note data).
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sound {

// A mistake in a source file; the message already names the file and line.
class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SourceLine {
    int number = 0;
    std::vector<std::string> tokens;
};

// Splits text into lines of whitespace-separated tokens; a "#" at the start of a word begins a
// comment, blank lines are dropped.
std::vector<SourceLine> tokenise(const std::string& text);

// Reads a whole file; throws SourceError when it cannot.
std::string readTextFile(const std::string& path);

// "where:line: message", the form compilers use, so editors can jump to it.
[[noreturn]] void failAt(const std::string& where, int line, const std::string& message);

std::optional<double> parseNumber(const std::string& token);

// MIDI key of a note name such as "c4" (60), "f#3", "bb5"; nothing for other tokens.
std::optional<int> parseNoteKey(const std::string& token);

double keyToHz(double key);

}  // namespace sound
