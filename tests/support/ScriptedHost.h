#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/SearchHost.h"
#include "main/TextHost.h"

// The tests' host: prints the reports as the program's hosts do (tests capture standard output),
// and answers the polls from a script, one signal per poll and none once the script is done.
// `polls` counts the polls of the searches so far.
class ScriptedHost : public TextHost {
public:
    std::vector<HostSignal> script;
    std::size_t polls = 0;

    HostSignal poll() override {
        const std::size_t at = polls++;
        return at < script.size() ? script[at] : HostSignal::NONE;
    }
    // A new script, counted from its first poll.
    void play(std::vector<HostSignal> signals) {
        script = std::move(signals);
        polls = 0;
    }
};
