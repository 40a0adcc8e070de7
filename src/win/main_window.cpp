#include "win/main_window.h"

#include <shellapi.h>

#include <algorithm>

#include "core/clock_meter.h"
#include "core/init.h"
#include "core/program.h"
#include "passes/run_driver.h"
#include "platform/cp932.h"
#include "platform/guard.h"
#include "platform/win/wide.h"
#include "win/app_setup.h"

namespace k5 {
namespace {
constexpr wchar_t kClass[] = L"KAVRO5MainWindow";
const COLORREF kMainColour = 7297361;  // RGB(81, 89, 111)
const COLORREF kOrange = 4227327;      // RGB(255, 128, 64)
const COLORREF kLime = RGB(0, 255, 0);
const COLORREF kAqua = RGB(0, 255, 255);
const COLORREF kSilver = RGB(192, 192, 192);
constexpr int kButton1 = 101, kButton2 = 102, kTimer = 1;
// The panels' places in the client area; their controls sit inside them.
constexpr RECT kPanel1{8, 80, 8 + 521, 80 + 65};
constexpr RECT kPanel2{8, 32, 8 + 177, 32 + 41};

bool Has(const std::vector<HWND>& list, HWND h) { return std::find(list.begin(), list.end(), h) != list.end(); }
}  // namespace

// The credit block names the tools this very program was built with.
#define KAVRO5_BUILD_TOOLS "GCC " __VERSION__ ", mingw-w64 " __MINGW64_VERSION_STR ", CMake " KAVRO5_CMAKE_VERSION
#define KAVRO5_EDITION "KAVRO5 for Windows"

TForm1::TForm1(Program& program, ErrorSink& errors, bool ask_on_close)
    : program_(program), errors_(errors), ask_on_close_(ask_on_close) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = AppInstance();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    registered = true;
  }
  main_brush_ = CreateSolidBrush(kMainColour);
  black_brush_ = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // Outer 545 x 309 at (159, -1).
  hwnd_ = CreateWindowExW(0, kClass, L"KAVRO Version 5.00 / KAVRO5 for Windows",
                          WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, 159, -1,
                          545, 309, nullptr, nullptr, AppInstance(), this);
  auto font = [this](const char* family, int px, bool bold = false, bool italic = false) {
    fonts_.push_back(MakeFont(family, px, bold, italic));
    return fonts_.back();
  };
  const DWORD label = SS_LEFT | SS_NOPREFIX;
  const DWORD readout = ES_RIGHT | ES_READONLY | ES_AUTOHSCROLL | WS_BORDER;
  Label6 = Child(L"STATIC", "Total", label, {192, 8, 192 + 61, 8 + 21}, font(kMincho, 21, true));
  Label7 = Child(L"STATIC", "Sec.", label, {376, 56, 376 + 49, 56 + 21}, font(kMincho, 21, true));
  Button1 = Child(L"BUTTON", "START", BS_PUSHBUTTON | WS_TABSTOP, {440, 40, 440 + 89, 40 + 33},
                  font(kPGothic, 19, true), kButton1);
  STAT = Child(L"EDIT", "", ES_LEFT, {344, 8, 344 + 161, 8 + 17}, font(kGothic, 12));
  ShowWindow(STAT, SW_HIDE);
  TIMEALL = Child(L"EDIT", "0.00", readout, {192, 32, 192 + 177, 32 + 41}, font(kMincho, 37, true));
  const char* pass_labels[] = {"Pass Ⅰ", "Pass Ⅱ", "Pass Ⅲ", "Pass Ⅳ", "Pass Ⅴ"};
  HWND* labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5};
  HWND* times[] = {&TIME1, &TIME2, &TIME3, &TIME4, &TIME5};
  HFONT pass_font = font(kGothic, 15, true), time_font = font(kGothic, 16, true);
  for (int i = 0; i < 5; ++i) {
    int x = kPanel1.left + 24 + 88 * i, tx = kPanel1.left + 8 + 88 * i;
    *labels[i] = Child(L"STATIC", pass_labels[i], label, {x, 90, x + 62, 90 + 15}, pass_font);
    *times[i] = Child(L"EDIT", "0.00", readout, {tx, 112, tx + 89, 112 + 25}, time_font);
  }
  Label9 = Child(L"STATIC", "(FPS)", label, {472, 106, 472 + 36, 106 + 12}, font(kGothic, 12, true));
  FPS = Child(L"EDIT", "0.00", readout, {456, 120, 456 + 65, 120 + 17}, font(kGothic, 13, true));
  AT = Child(L"STATIC", "@", label, {22, 50, 22 + 12, 50 + 19}, font(kGothic, 19, true));
  Label8 = Child(L"STATIC", "CPU Frequency", label, {48, 34, 48 + 104, 34 + 15}, font(kGothic, 15));
  MHZ = Child(L"EDIT", "", ES_CENTER | ES_READONLY, {40, 50, 40 + 137, 50 + 22}, font(kMincho, 19, true, true));
  std::string readme;
  static const char* const kLines[] = {
#include "core/readme_text.inc"
  };
  for (const char* line : kLines) readme += std::string(line) + "\r\n";
  Memo1 = Child(L"EDIT", readme, ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
                {8, 152, 8 + 521, 152 + 89}, font(kGothic, 16));
  Button2 = Child(L"BUTTON", "インターネット上の計測結果掲示板を見る", BS_PUSHBUTTON | WS_TABSTOP,
                  {136, 248, 136 + 273, 248 + 25}, font(kPGothic, 12), kButton2);
  lime_ = {Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9};
  aqua_ = {TIME1, TIME2, TIME3, TIME4, TIME5, TIMEALL};
  silver_ = {FPS, Memo1};
  orange_ = {AT, MHZ};

  program_.main = this;
  Guard(errors_, [this] { INIT(program_); });
  SetTimer(hwnd_, kTimer, 1000, nullptr);
}

TForm1::~TForm1() {
  if (hwnd_) DestroyWindow(hwnd_);
  for (HFONT f : fonts_) DeleteObject(f);
  DeleteObject(main_brush_);
}

HWND TForm1::Child(const wchar_t* cls, const std::string& text, DWORD style, RECT r, HFONT font, int id) {
  HWND h = CreateWindowExW(0, cls, W(text).c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           AppInstance(), nullptr);
  SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return h;
}

void TForm1::Show() {
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
}

HWND TForm1::control(Control c) const {
  switch (c) {
    case Control::TIME1: return TIME1;
    case Control::TIME2: return TIME2;
    case Control::TIME3: return TIME3;
    case Control::TIME4: return TIME4;
    case Control::TIME5: return TIME5;
    case Control::TIMEALL: return TIMEALL;
    case Control::FPS: return FPS;
    case Control::MHZ: return MHZ;
    case Control::AT: return AT;
    case Control::STAT: return STAT;
    case Control::Button2: return Button2;
  }
  return nullptr;
}

std::string TForm1::Text(Control c) const {
  HWND h = control(c);
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  return ToCp932(Narrow(text));
}

void TForm1::SetText(Control c, const std::string& text) { SetWindowTextW(control(c), W(ToUtf8(text)).c_str()); }

void TForm1::RepaintNow() {
  if (IsWindowVisible(hwnd_))
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TForm1::SetTimerEnabled(bool enabled) {
  if (enabled)
    SetTimer(hwnd_, kTimer, 1000, nullptr);
  else
    KillTimer(hwnd_, kTimer);
}

void TForm1::Button1Click() {
  Guard(errors_, [this] { k5::Button1Click(program_); });
}

void TForm1::TimerTick() {
  Guard(errors_, [this] { TIMER_EVENT(program_); });
}

void TForm1::Close() {
  if (ask_on_close_) {
    // No owner: the question stands in the middle of the screen.
    int answer = MessageBoxW(nullptr, W("計測結果ファイルを開きますか？").c_str(), W("確認").c_str(),
                             MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL);
    // The system's viewer for text files; what it does is its own affair.
    if (answer == IDYES) ShellExecuteW(nullptr, L"open", L"KAVRO5.TXT", nullptr, nullptr, SW_SHOWNORMAL);
  }
  DestroyWindow(hwnd_);
}

LRESULT CALLBACK TForm1::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TForm1*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self ? self->Handle(hwnd, msg, wparam, lparam) : DefWindowProcW(hwnd, msg, wparam, lparam);
}

LRESULT TForm1::Handle(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd_, &r);
      FillRect(reinterpret_cast<HDC>(wparam), &r, main_brush_);
      for (RECT panel : {kPanel1, kPanel2}) DrawEdge(reinterpret_cast<HDC>(wparam), &panel, BDR_RAISEDINNER, BF_RECT);
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      HWND h = reinterpret_cast<HWND>(lparam);
      bool on_black = Has(aqua_, h) || h == FPS || h == Memo1;
      COLORREF text = Has(lime_, h) ? kLime : Has(aqua_, h) ? kAqua : Has(silver_, h) ? kSilver
                      : Has(orange_, h) ? kOrange : RGB(0, 0, 0);
      SetTextColor(dc, text);
      SetBkColor(dc, on_black ? RGB(0, 0, 0) : kMainColour);
      return reinterpret_cast<LRESULT>(on_black ? black_brush_ : main_brush_);
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == kButton1 && HIWORD(wparam) == BN_CLICKED) Button1Click();
      if (LOWORD(wparam) == kButton2 && HIWORD(wparam) == BN_CLICKED && button2_handler_)
        Guard(errors_, button2_handler_);
      return 0;
    case WM_TIMER:
      if (wparam == kTimer) TimerTick();
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd_, kTimer);
      hwnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace k5
