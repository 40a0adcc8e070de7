// The titles the window system receives (run under xvfb-run): Qt appends the
// application's display name to what windowTitle() says unless told not to, so
// these read the X window's own properties with xprop, as a window manager does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <map>
#include <string>

#include "core/program.h"
#include "platform/cp932.h"
#include "qt/board_window.h"
#include "qt/main_window.h"
#include "qt/test_window.h"
#include "support/frame_fakes.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace k5 {
namespace {

// _NET_WM_NAME (UTF-8, what current window managers show) and WM_NAME (what
// older ones show) of a shown window, as xprop prints them in a UTF-8 locale.
std::map<std::string, std::string> XTitles(QWidget& window) {
  EXPECT_TRUE(WaitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
  QProcess xprop;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("LC_ALL", "C.UTF-8");
  xprop.setProcessEnvironment(env);
  xprop.start("xprop", {"-notype", "-id", QString::number(window.winId()), "_NET_WM_NAME", "WM_NAME"});
  EXPECT_TRUE(xprop.waitForFinished(10000));
  std::map<std::string, std::string> titles;
  static const QRegularExpression line("^(\\w+) = \"(.*)\"$", QRegularExpression::MultilineOption);
  for (auto it = line.globalMatch(QString::fromUtf8(xprop.readAllStandardOutput())); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    titles[m.captured(1).toStdString()] = m.captured(2).toStdString();
  }
  return titles;
}

void ExpectTitle(QWidget& window, const std::string& title) {
  const std::map<std::string, std::string> titles = XTitles(window);
  for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
    ASSERT_TRUE(titles.count(property)) << property;
    EXPECT_EQ(titles.at(property), title) << property;
  }
}

struct WindowTitles : ::testing::Test {
  test::TempDir dir;  // INIT clears work images where it starts
  test::FakeClock time{DayFraction(8, 0, 0, 0), 0};
  test::FixedCounter tsc;
  test::CollectingErrors errors;
  Program program;
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    program.time = &time;
    program.tsc = &tsc;
  }
};

TEST_F(WindowTitles, MainWindow) {
  TForm1 form(program, errors, /*ask_on_close=*/false);
  form.show();
  ExpectTitle(form, "KAVRO Version 5.00 / KAVRO5 for Linux");
}

TEST_F(WindowTitles, TestWindowBeforeAndDuringARun) {
  TForm2 form2;
  form2.Show();
  ExpectTitle(form2, "KAVRO5");  // the caption it is created with ends in the name: nothing may be added
  for (const char* caption : {"KAVRO5 - Pass Ⅰ : 文字描画 (1/280)", "KAVRO5 - Pass Ⅲ : 文字を矩形集合に分割",
                              "KAVRO5 - Pass Ⅴ : 図形読み込み[FPS] (400/400)"}) {
    form2.SetCaption(ToCp932(caption));
    form2.FinishFrame();  // a caption may wait for the next display frame
    ExpectTitle(form2, caption);
  }
}

TEST_F(WindowTitles, BoardWindow) {
  TForm3 form3;
  form3.show();
  ExpectTitle(form3, "KAVRO結果掲示板");
}

// Closes `form`, which asks first: `check` sees the question once it shows,
// which is then answered いいえ (nothing is opened). False when none showed.
bool CloseAnsweringNo(TForm1& form, const std::function<void(QMessageBox&)>& check) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    QMessageBox* box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
      return box != nullptr;
    }));
    check(*box);
    seen = true;
    for (QAbstractButton* button : box->buttons())
      if (button->text() == QString::fromUtf8("いいえ(&N)")) button->click();
  });
  form.close();
  return seen;
}

TEST_F(WindowTitles, CloseQuestion) {
  TForm1 form(program, errors, /*ask_on_close=*/true);
  form.show();
  ASSERT_TRUE(WaitUntil([&] { return form.windowHandle() && form.windowHandle()->isExposed(); }));
  EXPECT_TRUE(CloseAnsweringNo(form, [](QMessageBox& box) { ExpectTitle(box, "確認"); }));
}

// The X properties a window manager reads, as xprop prints them.
QString XProperty(QWidget& window, const char* property) {
  EXPECT_TRUE(WaitUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(window.winId()), property});
  EXPECT_TRUE(xprop.waitForFinished(10000));
  return QString::fromUtf8(xprop.readAllStandardOutput());
}

// The test window and the close question are the main window's transients:
// the window manager keeps them over it (and under Wayland places them).
// The main window is no larger than designed, maximised or not.
TEST_F(WindowTitles, TransientsAndTheMainWindowsLargestSize) {
  TForm1 form(program, errors, /*ask_on_close=*/true);
  form.show();
  const QString main_id = QString("0x%1").arg(form.winId(), 0, 16);
  EXPECT_TRUE(XProperty(form, "WM_NORMAL_HINTS").contains("program specified maximum size: 537 by 282"))
      << XProperty(form, "WM_NORMAL_HINTS").toStdString();
  TForm2 form2(&form);
  form2.Show();
  EXPECT_TRUE(XProperty(form2, "WM_TRANSIENT_FOR").contains(main_id))
      << XProperty(form2, "WM_TRANSIENT_FOR").toStdString();
  form2.Hide();
  EXPECT_TRUE(CloseAnsweringNo(form, [&](QMessageBox& box) {
    EXPECT_TRUE(XProperty(box, "WM_TRANSIENT_FOR").contains(main_id))
        << XProperty(box, "WM_TRANSIENT_FOR").toStdString();
    // Still in the middle of the screen, not of the main window.
    const QRect screen = box.screen()->geometry();
    EXPECT_LE((box.frameGeometry().center() - screen.center()).manhattanLength(), 2);
  }));
}

}  // namespace
}  // namespace k5
