#pragma once

#include "test/Tests.h"

// The two built-in suites of the program: 50 middle-game and 46 endgame positions, in their fixed
// order, as src/test/SpeedSuite.inc lists them for the program and the scripts alike.
namespace suite {

inline const auto& MIDDLE_GAME = Tests::positions;
inline const auto& ENDGAME = Tests::endingPos;

}  // namespace suite
