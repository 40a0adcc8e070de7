// Where the tests find what the checkout and the build hold. Defined in one
// small file per build, so that the test files compile the same in every clone
// (and the compiler cache serves them from another clone's build).
#pragma once

namespace k5::test {

extern const char kFixtures[];     // tests/fixtures of this checkout
extern const char kBoardBinary[];  // the board server of this build; "" when it is not built

}  // namespace k5::test
