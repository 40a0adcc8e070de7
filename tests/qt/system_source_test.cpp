#include "qt/system_source.h"

#include <gtest/gtest.h>

namespace k5 {
namespace {

// The offscreen platform's screen is made up: no display mode in the registry.
TEST(QtSystemSource, NoDisplayModeWithoutARealDisplay) {
  QtSystemSource system;
  RegistryHive hive = system.ReadRegistry();
  EXPECT_EQ(hive.FindKey(RootKey::HKEY_LOCAL_MACHINE, "\\CONFIG\\0001\\DISPLAY\\SETTINGS"), nullptr);
  EXPECT_NE(hive.FindKey(RootKey::HKEY_LOCAL_MACHINE, "\\SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION"), nullptr);
}

}  // namespace
}  // namespace k5
