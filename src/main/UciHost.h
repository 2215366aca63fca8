#pragma once

#include <string>

#include "main/TextHost.h"

class LineReader;

// UCI mode's host: the info lines on standard output, and a poll that reads one waiting line of
// the host's input. "stop" (and the end of input: nobody is left to send it) stops the search,
// "ponderhit" turns a pondering search into a timed one, "quit" stops it for the program to end,
// "isready" is answered with "readyok" at once; any other line is dropped. A line is read as UCI
// mode reads it, with its runs of spaces and tabs as one separator and none at either end.
class UciHost : public TextHost {
public:
    explicit UciHost(LineReader& input) : reader(input) {}
    HostSignal poll() override;

private:
    LineReader& reader;
    // Kept across polls so that reading a line reuses its buffer.
    std::string line;
};
