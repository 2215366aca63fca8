#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "def/Text.h"

namespace {

TEST(TextTest, Split) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"perft 5", {"perft", "5"}},
        {"testset  a", {"testset", "", "a"}},
        {"help ", {"help"}},
        {"help  quit", {"help", "", "quit"}},
        {" quit", {"", "quit"}},
        {"", {}},
        {"   ", {}},
        {"a", {"a"}},
        {"a b  ", {"a", "b"}},
        {"a\tb", {"a\tb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.line + "\"");
        EXPECT_EQ(Text::split(c.line), c.words);
    }
}

TEST(TextTest, Trim) {
    const std::pair<std::string, std::string> cases[] = {
        {"  a b  ", "a b"}, {"\t\r\nx\n", "x"}, {"", ""}, {"   ", ""}, {std::string("\0a\0", 3), "a"}, {"a", "a"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE("\"" + in + "\"");
        EXPECT_EQ(Text::trim(in), out);
    }
}

// What a UCI line becomes before its words are read: the runs of spaces and tabs a host may send
// are one separator, and nothing at either end counts.
TEST(TextTest, SingleSpaced) {
    const std::pair<std::string, std::string> cases[] = {
        {"isready", "isready"},
        {"isready ", "isready"},
        {" isready", "isready"},
        {"\tisready\t", "isready"},
        {"isready\r", "isready"},
        {"go  depth  2", "go depth 2"},
        {"go\tdepth\t \t2", "go depth 2"},
        {"setoption name  Book File value a.bin ", "setoption name Book File value a.bin"},
        {"", ""},
        {" \t ", ""},
        {"a\vb", "a\vb"},  // only spaces and tabs separate words
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE("\"" + in + "\"");
        EXPECT_EQ(Text::singleSpaced(in), out);
    }
}

TEST(TextTest, ParseInt) {
    const std::pair<std::string, std::optional<int>> cases[] = {
        {"0", 0},
        {"5", 5},
        {"-1", -1},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5x", std::nullopt},
        {"x", std::nullopt},
        {"--5", std::nullopt},
        {"0x10", std::nullopt},
        {"007", 7},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE("\"" + in + "\"");
        EXPECT_EQ(Text::parseInt(in), out);
    }
}

TEST(TextTest, ParseBool) {
    const std::pair<const char*, bool> cases[] = {
        {"true", true}, {"TRUE", true}, {"TrUe", true}, {"false", false}, {"", false}, {"true ", false}, {"1", false},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(Text::parseBool(in), out);
    }
}

TEST(TextTest, StartsWith) {
    EXPECT_TRUE(Text::startsWith("setboard x", "setboard "));
    EXPECT_FALSE(Text::startsWith("setboard", "setboard "));
    EXPECT_TRUE(Text::startsWith("x", ""));
    EXPECT_FALSE(Text::startsWith("", "x"));
}

}  // namespace
