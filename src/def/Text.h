#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The text rules of every command line, in one place.
class Text {
public:
    // Cuts at every single space: inner empty words are kept, a leading space gives an empty first
    // word, empty words at the end are dropped ("help " is one word).
    static std::vector<std::string> split(const std::string& line, char separator = ' ');
    // Removes leading and trailing characters with a code of 32 or less.
    static std::string trim(const std::string& text);
    // A UCI command line as the protocol reads it: trimmed, and every run of spaces and tabs inside
    // made one space, so that the single-space split above gives its words. The console does not
    // use it: there, the spaces are as typed.
    static std::string singleSpaced(const std::string& line);
    // An optional "-" and decimal digits, the whole text, within the 32-bit range.
    static std::optional<int> parseInt(const std::string& text);
    // The same within the 64-bit range.
    static std::optional<std::int64_t> parseInt64(const std::string& text);
    // True exactly for "true" in any mix of letter cases.
    static bool parseBool(const std::string& text);
    // The whole text is `name`, in any mix of letter cases (ASCII).
    static bool sameName(const std::string& text, const char* name);
    static bool startsWith(const std::string& text, const std::string& prefix);
};
