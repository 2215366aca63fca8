#include <cctype>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "def/Text.h"
#include "engine/Engine.h"
#include "engine/Tablebases.h"
#include "main/ConsoleHost.h"
#include "main/Settings.h"
#include "main/Uci.h"
#include "test/Tests.h"

#ifndef VARNOLT_VERSION
#define VARNOLT_VERSION "1.0"
#endif

namespace {

// The depth of "bench" without a depth word: quick, and the depth of the signature the commits quote.
constexpr int BENCH_DEFAULT_DEPTH = 5;

const char* const USAGE =
    "Usage: varnolt [-console] [-test] [-debug]\n"
    "       varnolt bench [depth]\n"
    "       varnolt tbverify [folder ...]\n"
    "       varnolt --help | --version\n"
    "\n"
    "Varnolt is a chess engine. Without words it speaks the UCI protocol on standard input and\n"
    "output, for a chess GUI.\n"
    "\n"
    "  -console       the console for a person at a terminal (type \"help\" there)\n"
    "  -test          search the middle-game suite to depth 10 before the front end starts\n"
    "  -debug         accepted; changes nothing\n"
    "  bench [depth]  search the middle-game suite to a fixed depth (5 when none is given) with\n"
    "                 fresh tables, print \"N nodes M nps\" as the last line and exit\n"
    "  tbverify [folder ...]\n"
    "                 check the checksum of every Syzygy table file in the folders (the current\n"
    "                 folder when none is named), print ok or damaged for each and the total, and\n"
    "                 exit: 0 when every file is whole\n"
    "  --help         print this text and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Other words are reported on the standard error stream and ignored. The opening book is the\n"
    "file performance.bin in the working directory.\n";

const char* const LICENCE =
    "Copyright (C) 2026 the Varnolt developers. Licence GPL-3.0-or-later: the GNU General Public\n"
    "License, version 3 or any later version (the file COPYING). This is free software: you may\n"
    "change and share it. There is no warranty, to the extent permitted by law.\n";

}  // namespace

// Program entry: UCI mode unless "-console" is given; "-debug" has no effect; "-test" runs the
// depth-10 speed test before the chosen front end starts. "--help", "--version" and "bench" do
// their work and end the program instead. A word it does not know is reported and ignored, so a
// GUI that adds words of its own still gets its engine.
int main(int argc, char** argv) {
    // "tbverify" takes the rest of the words as its folders.
    if (argc > 1 && std::string(argv[1]) == "tbverify") {
        std::vector<std::filesystem::path> folders(argv + 2, argv + argc);
        if (folders.empty()) folders.emplace_back(".");
        int failures = 0;
        for (const std::string& line : Tablebases::verify(folders, failures)) std::cout << line << "\n";
        std::cout << std::flush;
        return failures == 0 ? 0 : 1;
    }
    bool console = false;
    bool runTest = false;
    bool help = false;
    bool version = false;
    std::optional<int> benchDepth;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-console") {
            console = true;
        } else if (word == "-test") {
            runTest = true;
        } else if (word == "-debug") {
            // Accepted, and changes nothing.
        } else if (word == "--help") {
            help = true;
        } else if (word == "--version") {
            version = true;
        } else if (word == "bench") {
            benchDepth = BENCH_DEFAULT_DEPTH;
            // The next word is the depth unless it is a dashed word ("-5" is a depth, and refused).
            if (i + 1 < argc && (argv[i + 1][0] != '-' || std::isdigit(static_cast<unsigned char>(argv[i + 1][1])))) {
                const std::string depthWord = argv[++i];
                const std::optional<int> depth = Text::parseInt(depthWord);
                if (!depth || *depth < 1) {
                    std::cerr << "Error: the bench depth must be a whole number above 0: \"" << depthWord << "\""
                              << std::endl;
                    return 2;
                }
                benchDepth = depth;
            }
        } else {
            std::cerr << "Unknown word ignored: \"" << word << "\" (varnolt --help lists the words)" << std::endl;
        }
    }
    if (help) {
        std::cout << USAGE << std::flush;
        return 0;
    }
    if (version) {
        std::cout << "Varnolt " << VARNOLT_VERSION << "\n"
                  << (Tablebases::builtIn() ? "Syzygy tablebases: built in (Fathom)\n"
                                            : "Syzygy tablebases: not built in\n")
                  << LICENCE << std::flush;
        return 0;
    }
    Settings& settings = Settings::getInstance();
    if (benchDepth || runTest) {
        // Fixed-depth searches: the host only prints, it is never asked.
        ConsoleHost host(Uci::reader);
        Engine engine(settings.getTables(), host);
        if (benchDepth) {
            Tests::bench(engine, *benchDepth);
            return 0;
        }
        Tests::speedTest(engine, 10);
    }
    if (console) Uci::lineInput();
    Uci::uci();
}
