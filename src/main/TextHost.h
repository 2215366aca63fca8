#pragma once

#include <string>

#include "engine/SearchHost.h"
#include "engine/WinRateModel.h"

// A host that prints the search's reports on standard output as the info lines of the UCI
// protocol, one flushed line each; the console shows the same lines. How it answers a poll is
// the business of the front end that derives from it.
class TextHost : public SearchHost {
public:
    void reportLine(const LineReport& report) override;
    void reportExtras(const ExtrasReport& report) override;
    void reportCurrmove(const CurrmoveReport& report) override;

    // The texts, without a line break. The line of a one-line search has no "multipv"; the
    // variation ends with a space; the rate is of the time taken, a millisecond at least. Given
    // chances, the score is followed by "wdl W D L".
    static std::string lineText(const LineReport& report, const WinDrawLoss* chances = nullptr);
    static std::string extrasText(const ExtrasReport& report);
    static std::string currmoveText(const CurrmoveReport& report);

    // UCI_ShowWDL: the lines carry the model's chances at their score, in the root's phase
    // (WinRateModel::phase), which the front end sets before each search.
    bool showWdl = false;
    int rootPhase = 0;
};
