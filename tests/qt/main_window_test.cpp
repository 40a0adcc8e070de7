#include "qt/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "core/program.h"
#include "platform/cp932.h"
#include "platform/guard.h"
#include "support/frame_fakes.h"
#include "support/temp_dir.h"

namespace k5 {
namespace {

struct MainWindowFixture : ::testing::Test {
  test::TempDir dir;
  test::FakeClock time{DayFraction(8, 0, 0, 0), 0};
  test::FixedCounter tsc;
  test::CollectingErrors errors;
  Program program;
  void SetUp() override {
    program.time = &time;
    program.tsc = &tsc;
  }
};

TEST_F(MainWindowFixture, StartsAsDesigned) {
  test::WriteFile("K5I3.BMP", "left by a broken run");
  TForm1 form(program, errors, false);
  EXPECT_FALSE(test::Exists("K5I3.BMP"));  // INIT ran at creation
  EXPECT_TRUE(errors.messages.empty());
  EXPECT_EQ(program.main, &form);
  for (Control c : {Control::TIME1, Control::TIME2, Control::TIME3, Control::TIME4, Control::TIME5,
                    Control::TIMEALL, Control::FPS})
    EXPECT_EQ(form.Text(c), "0.00");
  EXPECT_EQ(form.Text(Control::MHZ), "");
  EXPECT_EQ(form.Text(Control::AT), "@");
  EXPECT_EQ(form.button1()->text(), "START");
  EXPECT_EQ(form.button2()->text(), QString::fromUtf8("インターネット上の計測結果掲示板を見る"));
  EXPECT_EQ(form.button1()->geometry(), QRect(440, 40, 89, 33));
  EXPECT_EQ(form.button2()->geometry(), QRect(136, 248, 273, 25));
  EXPECT_TRUE(form.timer()->isActive());
  EXPECT_EQ(form.timer()->interval(), 1000);
  EXPECT_EQ(form.Text(Control::TIME3), "0.00");
  auto* label = form.findChildren<QLabel*>().front();
  EXPECT_TRUE(QFontInfo(label->font()).family().startsWith("IPA")) << QFontInfo(label->font()).family().toStdString();
}

// What the memo shows, line by line.
TEST_F(MainWindowFixture, ReadMeTextLineByLine) {
  TForm1 form(program, errors, false);
  const QStringList lines = form.memo()->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 73 + 7 + 4);
  EXPECT_EQ(lines[0], QString::fromUtf8("(初めての方は、以下をお読みください。)"));
  EXPECT_EQ(lines[16], QString::fromUtf8("　ベンチマークテストです。"));  // begins with U+3000
  EXPECT_EQ(lines[29], QString::fromUtf8("　(1) Pass Ⅰ ‥‥ 文字描画。"));
  EXPECT_EQ(lines[72], "");
  // The credit block: licence, tools with the versions built with, maker, contact.
  EXPECT_TRUE(lines[73].contains("MIT License"));
  EXPECT_TRUE(lines[75].startsWith(QString::fromUtf8("開発ツール: ")));
  for (const char* tool : {"Qt " QT_VERSION_STR, "CMake " KAVRO5_CMAKE_VERSION})
    EXPECT_TRUE(lines[75].contains(tool)) << lines[75].toStdString();
  EXPECT_TRUE(lines[75].contains(QRegularExpression("(GCC|Clang) [0-9]+\\.[0-9]+")))
      << lines[75].toStdString();
  EXPECT_FALSE(lines[77].isEmpty());
  EXPECT_TRUE(lines[79].contains("https://")) << lines[79].toStdString();
  for (int i : {74, 76, 78, 80}) EXPECT_EQ(lines[i], "") << i;
  for (int i = 81; i < 84; ++i) EXPECT_EQ(lines[i], " ");
  // Every line must exist in CP932, the program's own character set.
  for (const QString& line : lines)
    EXPECT_EQ(ToUtf8(ToCp932(line.toStdString())), line.toStdString());
  EXPECT_FALSE(form.memo()->isReadOnly());
}

// Tab from each control goes to the next in the designed order: the hidden
// STAT is stepped over and the read-me memo hands Tab on instead of taking it.
TEST_F(MainWindowFixture, TabVisitsEveryControlInTheDesignedOrder) {
  TForm1 form(program, errors, false);
  form.show();
  QApplication::setActiveWindow(&form);  // the keyboard goes to it
  const char* order[] = {"Button1", "TIMEALL", "TIME1", "TIME2", "TIME3", "TIME4", "TIME5",
                         "FPS",     "MHZ",     "Memo1", "Button2", "Button1"};
  auto named = [&form](const char* name) { return form.Named(name); };
  named(order[0])->setFocus(Qt::OtherFocusReason);
  ASSERT_EQ(QApplication::focusWidget(), named(order[0]));
  for (size_t i = 1; i < std::size(order); ++i) {
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &tab);
    EXPECT_EQ(QApplication::focusWidget(), named(order[i])) << "after " << order[i - 1] << " comes " << order[i];
    named(order[i])->setFocus(Qt::OtherFocusReason);
  }
}

// The program speaks CP932, the widgets Unicode: each way through the widget itself.
TEST_F(MainWindowFixture, ReadoutsTakeAndGiveCp932) {
  TForm1 form(program, errors, false);
  QLineEdit* stat = nullptr;  // the status field, hidden at (344, 8)
  for (QLineEdit* edit : form.findChildren<QLineEdit*>())
    if (edit->geometry().topLeft() == QPoint(344, 8)) stat = edit;
  ASSERT_NE(stat, nullptr);
  form.SetText(Control::STAT, "10:00:00" + ToCp932(" → ") + "10:02:00");
  EXPECT_EQ(stat->text(), QString::fromUtf8("10:00:00 → 10:02:00"));
  stat->setText(QString::fromUtf8("計測中 ①"));
  EXPECT_EQ(form.Text(Control::STAT), ToCp932("計測中 ①"));
  form.SetTimerEnabled(false);
  EXPECT_FALSE(form.timer()->isActive());
  form.SetTimerEnabled(true);
  EXPECT_TRUE(form.timer()->isActive());
}

}  // namespace
}  // namespace k5
