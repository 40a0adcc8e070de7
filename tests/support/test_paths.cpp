/*
 * Turns the path macros set by the build into linkable string constants.
 */
#include "support/test_paths.h"

namespace k5::test {

const char kFixtures[] = KAVRO5_FIXTURES;
#ifdef KAVRO5_BOARD_BINARY
const char kBoardBinary[] = KAVRO5_BOARD_BINARY;
#else
const char kBoardBinary[] = "";
#endif

}  // namespace k5::test
