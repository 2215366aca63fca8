#include "main/TextHost.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>

#include "board/Move.h"

std::string TextHost::lineText(const LineReport& report, const WinDrawLoss* chances) {
    std::string pv;
    for (int i = 0; i < Search::LINE_LENGTH && report.line.line[i] != 0; ++i) {
        pv += Move::inputNotation(report.line.line[i]);
        pv += ' ';
    }
    const std::int64_t nps = report.nodes * 1000 / std::max<std::int64_t>(1, report.elapsed);
    const int e = report.line.eval;
    std::string text = "info score ";
    if (e >= Search::MATE_THRESHOLD || e <= -Search::MATE_THRESHOLD) text += "mate " + std::to_string(Search::mateIn(e));
    else text += "cp " + std::to_string(e);
    if (chances != nullptr)
        text += " wdl " + std::to_string(chances->win) + " " + std::to_string(chances->draw) + " " +
                std::to_string(chances->loss);
    text += " depth " + std::to_string(report.depth);
    if (report.multipv > 0) text += " multipv " + std::to_string(report.multipv);
    text += " nodes " + std::to_string(report.nodes) + " nps " + std::to_string(nps) + " time " +
            std::to_string(report.elapsed) + " pv " + pv;
    return text;
}

std::string TextHost::extrasText(const ExtrasReport& report) {
    return "info depth " + std::to_string(report.depth) + " seldepth " + std::to_string(report.selDepth) +
           " hashfull " + std::to_string(report.hashfull) +
           (report.tbHits >= 0 ? " tbhits " + std::to_string(report.tbHits) : std::string());
}

std::string TextHost::currmoveText(const CurrmoveReport& report) {
    std::string text = "info ";
    if (report.depth > 0) text += "depth " + std::to_string(report.depth) + " ";
    return text + "currmove " + Move::inputNotation(report.move) + " currmovenumber " + std::to_string(report.number);
}

void TextHost::reportLine(const LineReport& report) {
    if (!showWdl) {
        std::cout << lineText(report) << std::endl;
        return;
    }
    const WinDrawLoss chances = WinRateModel::wdl(report.line.eval, rootPhase, report.tablebaseRoot);
    std::cout << lineText(report, &chances) << std::endl;
}

void TextHost::reportExtras(const ExtrasReport& report) { std::cout << extrasText(report) << std::endl; }

void TextHost::reportCurrmove(const CurrmoveReport& report) { std::cout << currmoveText(report) << std::endl; }
