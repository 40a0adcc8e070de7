// The three windows as the user meets them: sizes, places, captions, texts.
#include "win/system_source.h"  // before the Win32 headers: the old root-key names

#include <gtest/gtest.h>

#include "core/program.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "platform/time_source.h"
#include "win/app_setup.h"
#include "win/board_window.h"
#include "win/error_box.h"
#include "win/main_window.h"
#include "win/test_window.h"

namespace k5 {
namespace {

RECT ClientOf(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return r;
}

TEST(TestWindow, SizeCaptionAndStayOnTop) {
  TForm2 form;
  form.Show();
  RECT outer{};
  GetWindowRect(form.hwnd(), &outer);
  EXPECT_EQ(outer.right - outer.left, 540);
  EXPECT_EQ(outer.bottom - outer.top, 540);
  EXPECT_TRUE(GetWindowLongW(form.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Centred on the screen by its outer size.
  EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - 540) / 2);
  form.SetCaption(ToCp932("KAVRO5 - Pass Ⅳ : 矩形描画"));
  wchar_t title[128];
  GetWindowTextW(form.hwnd(), title, 128);
  EXPECT_EQ(std::wstring(title), W("KAVRO5 - Pass Ⅳ : 矩形描画"));
  EXPECT_EQ(form.Caption(), ToCp932("KAVRO5 - Pass Ⅳ : 矩形描画"));
  form.Hide();
  EXPECT_FALSE(IsWindowVisible(form.hwnd()));
}

TEST(TestWindow, ShowsTheCanvasAtMostOncePerFrame) {
  TForm2 form;
  form.Show();
  const int before = form.frames_shown();
  for (int i = 0; i < 200; ++i) {
    form.canvas().SetPixels(i, 0, 0xFFFFFF);
    form.RepaintNow();
  }
  // 200 changes in far less than 200 frames: only a few reach the screen.
  EXPECT_LT(form.frames_shown() - before, 50);
  // The change held back is shown at the first repaint a frame later.
  const int burst = form.frames_shown();
  Sleep(50);
  form.RepaintNow();
  EXPECT_EQ(form.frames_shown(), burst + 1);
}

TEST(TestWindow, HeadlessWindowNeverAppears) {
  TForm2 form(/*visible=*/false);
  form.Show();
  EXPECT_FALSE(IsWindowVisible(form.hwnd()));
  form.canvas().SetPixels(1, 1, 0x123456);  // drawing works all the same
  EXPECT_EQ(form.canvas().Pixels(1, 1), 0x123456u);
}

class FakeErrors : public ErrorSink {
 public:
  void ShowError(const std::string& message) override { messages.push_back(message); }
  std::vector<std::string> messages;
};

TEST(MainWindow, ReadoutsTakeJapaneseTextAndStandWhereDesigned) {
  Program program;
  SystemTimeSource time;
  program.time = &time;
  FakeErrors errors;
  TForm1 form(program, errors, /*ask_on_close=*/false);
  form.Show();
  EXPECT_EQ(form.Text(Control::TIME1), "0.00");
  form.SetText(Control::MHZ, ToCp932("計測中"));
  EXPECT_EQ(form.Text(Control::MHZ), ToCp932("計測中"));
  EXPECT_EQ(form.Text(Control::Button2), ToCp932("インターネット上の計測結果掲示板を見る"));
  RECT outer{};
  GetWindowRect(form.hwnd(), &outer);
  EXPECT_EQ(outer.right - outer.left, 545);
  EXPECT_EQ(outer.bottom - outer.top, 309);
  struct Place {
    Control control;
    RECT rect;  // in the main window's client area
  } places[] = {{Control::TIMEALL, {192, 32, 369, 73}},
                {Control::TIME1, {16, 112, 105, 137}},
                {Control::TIME5, {368, 112, 457, 137}},
                {Control::FPS, {456, 120, 521, 137}}};
  for (const Place& p : places) {
    RECT r{};
    GetWindowRect(form.control(p.control), &r);
    MapWindowPoints(nullptr, form.hwnd(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, p.rect.left);
    EXPECT_EQ(r.top, p.rect.top);
    EXPECT_EQ(r.right, p.rect.right);
    EXPECT_EQ(r.bottom, p.rect.bottom);
  }
  EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
}

TEST(BoardWindow, BrowserAreaAndAddressCheck) {
  TForm3 form("https://board.example/", /*open_browser=*/false);
  form.Button2Click();
  RECT area = ClientOf(form.browser());
  EXPECT_EQ(area.right, 628);
  EXPECT_EQ(area.bottom, 500);
  RECT client = ClientOf(form.hwnd());
  EXPECT_EQ(client.right, 628);
  EXPECT_EQ(client.bottom, 500);
  wchar_t text[512];
  GetWindowTextW(form.browser(), text, 512);
  EXPECT_NE(std::wstring(text).find(L"https://board.example/"), std::wstring::npos);
  EXPECT_EQ(form.browser_opened(), 1);
  for (const char* bad : {"", "file:///c:/windows/system32/calc.exe", "javascript:alert(1)", "https://"}) {
    TForm3 other(bad, false);
    EXPECT_THROW(other.Button2Click(), Error) << bad;
    EXPECT_EQ(other.browser_opened(), 0);
  }
}

}  // namespace
}  // namespace k5
