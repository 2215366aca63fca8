#pragma once

#include <string>

#include "main/TextHost.h"

class LineReader;

// The console's host: the same info lines as UCI mode, and a poll of the console's input while a
// timed search (or one that asked for the input) runs. "stop" and the end of input stop the
// search, "quit" stops it for the program to end, "isready" is answered with "readyok"; the
// console never ponders, so every other line, "ponderhit" included, is dropped.
class ConsoleHost : public TextHost {
public:
    explicit ConsoleHost(LineReader& input) : reader(input) {}
    HostSignal poll() override;

private:
    LineReader& reader;
    // Kept across polls so that reading a line reuses its buffer.
    std::string line;
};
