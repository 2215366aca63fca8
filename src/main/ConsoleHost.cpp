#include "main/ConsoleHost.h"

#include <iostream>

#include "main/LineReader.h"

HostSignal ConsoleHost::poll() {
    if (!reader.lineWaiting()) return HostSignal::NONE;
    if (!reader.readLine(line) || line == "stop") return HostSignal::STOP;
    if (line == "quit") return HostSignal::QUIT;
    if (line == "isready") std::cout << "readyok" << std::endl;
    return HostSignal::NONE;
}
