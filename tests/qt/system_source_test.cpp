#include "qt/system_source.h"

#include <gtest/gtest.h>

#include "qt/window_system.h"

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

namespace k5 {
namespace {

// Which monitor's pixels the display mode reports, at the scales desktops use.
TEST(ScreenPixels, TheMonitorsOwnPixelsAtAnyScale) {
  struct Case {
    const char* what;
    std::vector<OutputPixels> outputs;
    std::string name;
    QSize logical;
    double ratio;
    QSize expected;
  };
  const std::vector<OutputPixels> one = {{"screen", 2560, 1600, true}};
  const std::vector<OutputPixels> two = {{"DP-1", 1920, 1080, true}, {"HDMI-1", 3840, 2160, false}};
  const Case cases[] = {
      {"scale 1", one, "screen", {2560, 1600}, 1.0, {2560, 1600}},
      // 2560 / 1.5 is 1706.67: Qt says 1707, and 1707 x 1.5 would give 2561.
      {"scale 1.5 by name", one, "screen", {1707, 1067}, 1.5, {2560, 1600}},
      {"scale 1.25, unnamed", {{"", 2560, 1600, false}}, "", {2048, 1280}, 1.25, {2560, 1600}},
      // A compositor at 1.5 that tells Qt 2: the logical size says nothing.
      {"compositor's own scale", {{"", 2560, 1600, true}}, "", {1707, 1067}, 2.0, {2560, 1600}},
      {"second monitor by name", two, "HDMI-1", {1920, 1080}, 2.0, {3840, 2160}},
      {"second monitor by size", two, "", {1920, 1080}, 2.0, {3840, 2160}},
      {"unknown name, the primary", two, "VGA-9", {100, 100}, 1.0, {1920, 1080}},
      {"nothing asked", {}, "", {1707, 1067}, 1.5, {2561, 1601}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseScreenPixels(c.outputs, c.name, c.logical, c.ratio), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace k5
