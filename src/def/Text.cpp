#include "def/Text.h"

#include <cctype>
#include <charconv>

std::vector<std::string> Text::split(const std::string& line, char separator) {
    std::vector<std::string> words;
    std::string::size_type begin = 0;
    while (true) {
        const std::string::size_type at = line.find(separator, begin);
        if (at == std::string::npos) {
            words.push_back(line.substr(begin));
            break;
        }
        words.push_back(line.substr(begin, at - begin));
        begin = at + 1;
    }
    while (!words.empty() && words.back().empty()) words.pop_back();
    return words;
}

std::string Text::trim(const std::string& text) {
    std::string::size_type begin = 0;
    std::string::size_type end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(begin, end - begin);
}

std::string Text::singleSpaced(const std::string& line) {
    const std::string trimmed = trim(line);
    std::string text;
    text.reserve(trimmed.size());
    for (const char c : trimmed) {
        const bool separator = c == ' ' || c == '\t';
        if (!separator) text += c;
        else if (text.back() != ' ') text += ' ';  // never first: the text is trimmed
    }
    return text;
}

namespace {

// An optional "-" and decimal digits, the whole text, within the range of T.
template <typename T>
std::optional<T> parseDecimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    // from_chars accepts a leading '-' but not '+', which is what the rule wants.
    if (text[0] == '-' && (text.size() == 1 || !std::isdigit(static_cast<unsigned char>(text[1]))))
        return std::nullopt;
    T value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return value;
}

}  // namespace

std::optional<int> Text::parseInt(const std::string& text) { return parseDecimal<int>(text); }

std::optional<std::int64_t> Text::parseInt64(const std::string& text) { return parseDecimal<std::int64_t>(text); }

bool Text::parseBool(const std::string& text) { return sameName(text, "true"); }

bool Text::sameName(const std::string& text, const char* name) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t i = 0;
    for (; i < text.size() && name[i] != '\0'; ++i)
        if (lower(text[i]) != lower(name[i])) return false;
    return i == text.size() && name[i] == '\0';
}

bool Text::startsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}
