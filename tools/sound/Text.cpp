/*
 * Cuts source text into numbered lines of tokens and turns single tokens into numbers, note keys
 * and frequencies. Both token parsers return nothing unless they can use the whole token, which
 * leaves the error to the caller, who knows the file and line and can raise it through failAt.
 */
#include "Text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sound {

std::vector<SourceLine> tokenise(const std::string& text) {
    std::vector<SourceLine> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counts every line, including those dropped below, so that error messages point at the
        // real line.
        ++number;
        // A comment starts with a "#" at the start of a word, so sharps such as "f#4" stay.
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(raw[i - 1])))) {
                raw.erase(i);
                break;
            }
        }
        SourceLine line{number, {}};
        std::istringstream words(raw);
        for (std::string word; words >> word;)
            line.tokens.push_back(word);
        if (!line.tokens.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

std::string readTextFile(const std::string& path) {
    // Binary mode keeps the bytes as they are; the effect self-test compares WAV files through
    // this.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw SourceError(path + ": cannot open");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void failAt(const std::string& where, int line, const std::string& message) {
    throw SourceError(where + ":" + std::to_string(line) + ": " + message);
}

std::optional<double> parseNumber(const std::string& token) {
    if (token.empty()) return std::nullopt;
    const char* begin = token.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // Refuses trailing characters, as in "0.2s", and also "nan", "inf" and an overflowing "1e999",
    // which strtod itself accepts.
    if (end != begin + token.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> parseNoteKey(const std::string& token) {
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    if (token.size() < 2) return std::nullopt;
    const int letter = std::tolower(static_cast<unsigned char>(token[0]));
    if (letter < 'a' || letter > 'g') return std::nullopt;
    int key = kSemitone[letter - 'a'];
    size_t pos = 1;
    if (token[pos] == '#') {
        ++key;
        ++pos;
    } else if (token[pos] == 'b' && pos + 1 < token.size()) {
        --key;
        ++pos;
    }
    if (pos >= token.size()) return std::nullopt;
    bool negative = false;
    if (token[pos] == '-') {
        negative = true;
        ++pos;
    }
    // Exactly one octave digit must be left, so "c10" is refused.
    if (pos + 1 != token.size() || !std::isdigit(static_cast<unsigned char>(token[pos]))) {
        return std::nullopt;
    }
    const int octave = (token[pos] - '0') * (negative ? -1 : 1);
    // Octave -1 begins at key 0, hence the + 1: "bb5" is 11 - 1 + 12 * 6 = 82.
    return key + 12 * (octave + 1);
}

double keyToHz(double key) {
    return 440.0 * std::pow(2.0, (key - 69.0) / 12.0);
}

}  // namespace sound
