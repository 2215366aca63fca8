#include "main/UciHost.h"

#include <iostream>

#include "def/Text.h"
#include "main/LineReader.h"

HostSignal UciHost::poll() {
    if (!reader.lineWaiting()) return HostSignal::NONE;
    if (!reader.readLine(line)) return HostSignal::STOP;
    // The words count, not the spaces around them: "stop " stops as "stop" does.
    line = Text::singleSpaced(line);
    if (line == "stop") return HostSignal::STOP;
    if (line == "ponderhit") return HostSignal::PONDERHIT;
    if (line == "quit") return HostSignal::QUIT;
    if (line == "isready") std::cout << "readyok" << std::endl;
    return HostSignal::NONE;
}
