#pragma once

#include <string>

#include "main/LineReader.h"

class Board;
class Engine;

// The two text front ends: the console command loop (Console.cpp) and UCI mode (UciMode.cpp).
// Every line the program reads from standard input goes through `reader`, the console, UCI mode
// and their hosts' polls during a search alike.
class Uci {
public:
    static LineReader reader;

    [[noreturn]] static void lineInput();  // the console loop
    [[noreturn]] static void uci();        // UCI mode
    // Ends the program with status 0, on "quit" or at the end of input, output flushed.
    [[noreturn]] static void endProgram();
    // One line of the console loop on its board and test-set path: the command the line names, or
    // "Command not found."; a command that fails on its input is reported on the error stream.
    static void handleConsoleLine(Engine& engine, Board& board, std::string& testsetPath, const std::string& line);
    // Throws std::invalid_argument for an empty help line or one of more than two words.
    static void displayHelp(const std::string& command);

    static std::string extractFEN(const std::string& line);
    // The text after the first " moves ", or "" when there is none.
    static std::string extractMoves(const std::string& line);
    static int receiveMove(const std::string& text, Board& board);
};
