#include <string>

#include "main/Settings.h"
#include "main/Uci.h"
#include "test/Tests.h"

// Program entry: UCI mode unless "-console" is given; "-debug" has no effect; "-test" runs the
// depth-10 speed test before the chosen front end starts. Other words are ignored.
int main(int argc, char** argv) {
    bool console = false;
    bool runTest = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-console") console = true;
        else if (word == "-test") runTest = true;
    }
    Settings::getInstance();
    if (runTest) Tests::speedTest(10);
    if (console) Uci::lineInput();
    Uci::uci();
}
