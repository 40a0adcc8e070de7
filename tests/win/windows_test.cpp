// The three windows as the user meets them: sizes, places, captions, texts.
#include "win/system_source.h"  // before the Win32 headers: the old root-key names

#include <gtest/gtest.h>

#include "core/program.h"
#include "passes/image_store.h"
#include "support/temp_dir.h"
#include "core/work_images.h"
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

// The system's frame and caption metrics, changed for the life of the object
// (in memory only: nothing is written to the registry).
class FrameMetrics {
 public:
  FrameMetrics(int caption_height, int border_width) {
    saved_.cbSize = sizeof saved_;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof saved_, &saved_, 0);
    NONCLIENTMETRICSW changed = saved_;
    if (caption_height > 0) {
      changed.iCaptionHeight = caption_height;
      changed.iBorderWidth = border_width;
      SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof changed, &changed, 0);
    }
  }
  ~FrameMetrics() { SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof saved_, &saved_, 0); }

 private:
  NONCLIENTMETRICSW saved_{};
};

TEST(TestWindow, ClientAreaAsDesignedUnderAnyFrameAndCentred) {
  // The passes draw on 532 x 513; a thicker frame or a taller caption must
  // make the window larger, not cut the banner and the status row off.
  struct Case {
    const char* name;
    int caption_height, border_width;  // 0: the system's own
  } cases[] = {{"system metrics", 0, 0}, {"tall caption", 36, 1}, {"thick frame", 30, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameMetrics metrics(c.caption_height, c.border_width);
    if (c.caption_height > 0) {
      ASSERT_EQ(GetSystemMetrics(SM_CYCAPTION), c.caption_height + 1);
    }
    TForm2 form;
    form.Show();
    RECT client = ClientOf(form.hwnd());
    EXPECT_EQ(client.right, kClientWidth);
    EXPECT_EQ(client.bottom, kClientHeight);
    RECT outer{};
    GetWindowRect(form.hwnd(), &outer);
    EXPECT_GE(outer.right - outer.left, kClientWidth);
    // Centred on the screen by its outer size.
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);
    EXPECT_TRUE(GetWindowLongW(form.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  }
}

TEST(TestWindow, CaptionIsKeptWhenHidden) {
  TForm2 form;
  form.Show();
  form.SetCaption(ToCp932("KAVRO5 - Pass Ⅳ : 矩形描画"));
  EXPECT_EQ(form.Caption(), ToCp932("KAVRO5 - Pass Ⅳ : 矩形描画"));
  form.Hide();
  EXPECT_FALSE(IsWindowVisible(form.hwnd()));
  wchar_t title[128];
  GetWindowTextW(form.hwnd(), title, 128);
  EXPECT_EQ(std::wstring(title), W("KAVRO5 - Pass Ⅳ : 矩形描画"));
}

std::wstring TitleOf(HWND hwnd) {
  wchar_t title[128];
  GetWindowTextW(hwnd, title, 128);
  return title;
}

TEST(TestWindow, PassDrawingReachesTheScreenOncePerDisplayFrame) {
  TForm2 form;
  double now = 10.0;
  form.SetClock([&now] { return now; });
  form.Show();  // shown in full at 10.000
  const int shown = form.frames_shown();

  struct Step {
    double at;
    const char* caption;   // nullptr: drawing only (UpdateScreen)
    const wchar_t* title;  // what the window's title then shows
    int copies;            // copies of the canvas to the window so far
  } steps[] = {
      {10.001, "A", L"KAVRO5", 0},  // within the frame of the full repaint: held
      {10.010, "B", L"KAVRO5", 0},
      {10.020, "C", L"C", 1},  // a frame on: the newest caption and the canvas
      {10.021, nullptr, L"C", 1},  // drawing within that frame: held
      {10.030, "D", L"C", 1},
      {10.040, nullptr, L"D", 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at);
    now = step.at;
    if (step.caption) {
      form.SetCaption(step.caption);
      EXPECT_EQ(form.Caption(), step.caption);
    } else {
      form.UpdateScreen();
    }
    EXPECT_EQ(TitleOf(form.hwnd()), step.title);
    EXPECT_EQ(form.frames_shown() - shown, step.copies);
  }

  // The end of a pass shows what was held back, once.
  now = 10.041;
  form.SetCaption("E");
  form.FinishFrame();
  form.FinishFrame();
  EXPECT_EQ(TitleOf(form.hwnd()), L"E");
  EXPECT_EQ(form.frames_shown() - shown, 3);
}

TEST(TestWindow, EveryShownWorkImageReachesTheWindow) {
  // The [FPS] figure counts pictures on the screen: each SHOW_IMAGE copies the
  // canvas to the window, however little time has passed. A headless window
  // copies it all the same, to a bitmap standing for the screen.
  for (bool visible : {true, false}) {
    SCOPED_TRACE(visible ? "on the screen" : "headless");
    test::TempDir folder;
    Program program;
    TForm2 form(visible);
    const double now = 20.0;
    form.SetClock([&now] { return now; });
    program.test = &form;
    form.Show();
    constexpr uint16_t kImages = 6;
    for (uint16_t i = 1; i <= kImages; ++i) {
      form.canvas().SetPixels(i, i, 0xFFFFFF);
      CAPTURE_IMAGE(program);
    }
    const int before = form.frames_shown();
    for (uint16_t v = kImages; v >= 1; --v) {
      SHOW_IMAGE(program, v);
      EXPECT_EQ(form.frames_shown() - before, kImages - v + 1) << "image " << v;
    }
    // What reached the window is the last picture shown: image 1.
    HDC dc = visible ? GetDC(form.hwnd()) : form.stand_in_dc();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 0));
    if (visible) ReleaseDC(form.hwnd(), dc);
    form.Hide();
    SHOW_IMAGE(program, 1);  // hidden: nothing more is shown
    EXPECT_EQ(form.frames_shown() - before, kImages);
    ERASE_RUN_IMAGES(program);
  }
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
  // The client area designed under the classic frame (545 x 309 outside),
  // whatever frame this system draws around it.
  RECT client{};
  GetClientRect(form.hwnd(), &client);
  EXPECT_EQ(client.right, 545 - 8);
  EXPECT_EQ(client.bottom, 309 - 27);
  struct Place {
    Control control;
    RECT rect;  // in the main window's client area, the read-out's border included
  } places[] = {{Control::TIMEALL, {192, 32, 369, 73}},
                {Control::TIME1, {16, 112, 105, 137}},
                {Control::TIME5, {368, 112, 457, 137}},
                {Control::FPS, {456, 120, 521, 137}}};
  for (const Place& p : places) {
    RECT r{};
    GetWindowRect(form.control(p.control), &r);
    MapWindowPoints(nullptr, form.hwnd(), reinterpret_cast<POINT*>(&r), 2);
    InflateRect(&r, 1, 1);  // the border, drawn by the main window around the edit
    EXPECT_EQ(r.left, p.rect.left);
    EXPECT_EQ(r.top, p.rect.top);
    EXPECT_EQ(r.right, p.rect.right);
    EXPECT_EQ(r.bottom, p.rect.bottom);
  }
  EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
}

// A browser that remembers what it was asked, with the Navigate result a test chooses.
struct FakeBrowser : EmbeddedBrowser {
  struct Log {
    std::vector<std::wstring> navigated;
    RECT bounds{};
    HRESULT result = S_OK;
  };
  explicit FakeBrowser(Log& log) : log(log) {}
  void SetBounds(const RECT& bounds) override { log.bounds = bounds; }
  HRESULT Navigate(const std::wstring& url) override {
    log.navigated.push_back(url);
    return log.result;
  }
  Log& log;
};

BrowserFactory FakeFactory(FakeBrowser::Log& log) {
  return [&log](HWND, const RECT& bounds) {
    log.bounds = bounds;
    return std::make_unique<FakeBrowser>(log);
  };
}

RECT OuterOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

POINT DesktopCentre(const RECT& outer) {
  return {GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - (outer.right - outer.left)) / 2,
          GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - (outer.bottom - outer.top)) / 2};
}

TEST(BoardWindow, DesignPlaceThenCentredAndGrownAroundTheBrowser) {
  FakeBrowser::Log log;
  TForm3 form("https://board.example/?bbs=k5", /*open_browser=*/false, FakeFactory(log));
  EXPECT_EQ(TitleOf(form.hwnd()), W("KAVRO結果掲示板"));
  EXPECT_FALSE(IsWindowVisible(form.hwnd()));
  const RECT design = OuterOf(form.hwnd());
  EXPECT_EQ(design.left, 400);
  EXPECT_EQ(design.top, 405);
  EXPECT_EQ(ClientOf(form.hwnd()).right, 300);
  EXPECT_EQ(ClientOf(form.hwnd()).bottom, 150);

  // First click: centred at the design size, then grown to the right and down.
  form.Button2Click();
  EXPECT_TRUE(IsWindowVisible(form.hwnd()));
  EXPECT_TRUE(form.embedded());
  EXPECT_FALSE(IsWindowVisible(form.note()));
  const POINT first = DesktopCentre(design);
  RECT outer = OuterOf(form.hwnd());
  EXPECT_EQ(outer.left, first.x);
  EXPECT_EQ(outer.top, first.y);
  EXPECT_EQ(ClientOf(form.hwnd()).right, 628);
  EXPECT_EQ(ClientOf(form.hwnd()).bottom, 500);
  EXPECT_EQ(log.bounds.right - log.bounds.left, 628);
  EXPECT_EQ(log.bounds.bottom - log.bounds.top, 500);

  // Closed and clicked again: centred at its full size, the board loaded afresh.
  SendMessageW(form.hwnd(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(form.hwnd()));
  form.Button2Click();
  EXPECT_TRUE(IsWindowVisible(form.hwnd()));
  const POINT second = DesktopCentre(outer);
  EXPECT_EQ(OuterOf(form.hwnd()).left, second.x);
  EXPECT_EQ(OuterOf(form.hwnd()).top, second.y);
  EXPECT_EQ(log.navigated, (std::vector<std::wstring>{L"https://board.example/?bbs=k5", L"https://board.example/?bbs=k5"}));
  EXPECT_EQ(form.browser_opened(), 0) << "embedded: the default browser stays closed";
}

TEST(BoardWindow, FailedNavigateIsAnErrorAndTheWindowStays) {
  FakeBrowser::Log log;
  log.result = E_ACCESSDENIED;
  TForm3 form("https://board.example/", false, FakeFactory(log));
  try {
    form.Button2Click();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
  }
  EXPECT_TRUE(IsWindowVisible(form.hwnd()));
  EXPECT_EQ(log.navigated.size(), 1u);
}

TEST(BoardWindow, WithoutTheControlTheDefaultBrowserOpens) {
  TForm3 form("https://board.example/", false, [](HWND, const RECT&) { return nullptr; });
  form.Button2Click();
  EXPECT_FALSE(form.embedded());
  EXPECT_TRUE(IsWindowVisible(form.note()));
  RECT area = ClientOf(form.note());
  EXPECT_EQ(area.right, 628);
  EXPECT_EQ(area.bottom, 500);
  EXPECT_NE(TitleOf(form.note()).find(L"https://board.example/"), std::wstring::npos);
  EXPECT_EQ(form.browser_opened(), 1);
}

TEST(BoardWindow, SystemControlOrTheDefaultBrowser) {
  // The system's own control where it has a browser engine; Wine here has none,
  // and its control would stay blank: the window says so and hands over.
  TForm3 form("http://127.0.0.1:9/", /*open_browser=*/false);
  form.Button2Click();
  EXPECT_EQ(ClientOf(form.hwnd()).right, 628);
  EXPECT_EQ(ClientOf(form.hwnd()).bottom, 500);
  EXPECT_NE(IsWindowVisible(form.note()), form.embedded());
  EXPECT_EQ(form.browser_opened(), form.embedded() ? 0 : 1);
}

TEST(BoardWindow, OnlyWebAddressesAreOpened) {
  for (const char* bad : {"", "file:///c:/windows/system32/calc.exe", "javascript:alert(1)", "https://"}) {
    FakeBrowser::Log log;
    TForm3 form(bad, false, FakeFactory(log));
    EXPECT_THROW(form.Button2Click(), Error) << bad;
    EXPECT_EQ(form.browser_opened(), 0);
    EXPECT_TRUE(log.navigated.empty());
  }
}

TEST(BoardWindow, AddressFromTheEnvironmentAtRunTime) {
  struct Case {
    const wchar_t* value;  // nullptr: unset
    std::string expected;
  } cases[] = {{nullptr, KAVRO5_BOARD_URL},
               {L"", KAVRO5_BOARD_URL},
               {L"  http://127.0.0.1:8080/board?bbs=1 \t", "http://127.0.0.1:8080/board?bbs=1"}};
  for (const Case& c : cases) {
    SetEnvironmentVariableW(L"KAVRO5_BOARD_URL", c.value);
    EXPECT_EQ(BoardUrl(), c.expected);
    EXPECT_EQ(TForm3().board_url(), c.expected);
  }
  SetEnvironmentVariableW(L"KAVRO5_BOARD_URL", nullptr);
}

}  // namespace
}  // namespace k5
