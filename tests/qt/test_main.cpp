// Test entry for the Qt-side tests: one QApplication on the offscreen platform,
// as in a headless run.
#include <QApplication>
#include <gtest/gtest.h>

#include "qt/app_setup.h"
#include "qt/board_window.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  k5::PrepareBoardBrowser();
  QApplication app(argc, argv);
  k5::SetUpApplication(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
