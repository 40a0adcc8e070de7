// The work a run does, on the real canvas with the IPA fonts: Pass III alone
// splits its six texts into a fixed number of squares. A change of hinting,
// rounding or font fallback changes these counts, and with them the work of
// Passes III and IV: results would no longer compare between versions.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/program.h"
#include "passes/passes.h"
#include "qt/canvas.h"
#include "support/fake_test_view.h"
#include "support/temp_dir.h"

namespace k5 {
namespace {

std::string FontPackages() {
  std::string text;
  FILE* p = ::popen("dpkg-query -W -f='${Package} ${Version}; ' fonts-ipafont-gothic fonts-ipafont-mincho 2>&1", "r");
  if (!p) return "unknown";
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) text += buf;
  ::pclose(p);
  return text;
}

TEST(Workload, PassIIIOnTheRealCanvasFindsTheKnownSquares) {
  test::TempDir folder;
  ImageCanvas canvas;
  test::FakeTestView view(&canvas);
  Program program;
  program.test = &view;
  const uint16_t last = PassIII(program);
  const uint16_t expected[6] = {721, 1065, 1171, 948, 4500, 2264};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(program.stats.pass3_squares[i], expected[i])
        << "text " << i + 1 << ", fonts: " << FontPackages();
  EXPECT_EQ(last, 2264);
  // One capture per 50 squares begun: 15 + 22 + 24 + 19 + 90 + 46. With
  // Passes I, II and IV (280 + 78 + 227 + 226) a run makes 1,027 images.
  EXPECT_EQ(program.state.IMAGE_COUNT, 216);
}

}  // namespace
}  // namespace k5
