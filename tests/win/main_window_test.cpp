// The main window as a Windows user meets it: one task-bar button, the Tab
// key's way over the controls, what can be edited, what can be sized.
#include "win/system_source.h"  // before the Win32 headers: the old root-key names

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/program.h"
#include "platform/errors.h"
#include "platform/guard.h"
#include "platform/time_source.h"
#include "win/app_setup.h"
#include "win/board_window.h"
#include "win/import_hook.h"
#include "win/main_window.h"
#include "win/test_window.h"

namespace k5 {
namespace {

class NoErrors : public ErrorSink {
 public:
  void ShowError(const std::string& message) override { ADD_FAILURE() << message; }
};

struct MainWindowTest : ::testing::Test {
  Program program;
  SystemTimeSource time;
  NoErrors errors;
  void SetUp() override { program.time = &time; }
};

std::wstring TextOf(HWND h) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The shell's rule: a visible window gets a button unless it is owned or a
// tool window, and always when it asks for one.
std::vector<HWND> TaskBarButtons() {
  std::vector<HWND> buttons;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM list) -> BOOL {
        const LONG_PTR ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
        const bool owned = GetWindow(h, GW_OWNER) != nullptr;
        if (IsWindowVisible(h) && ((ex & WS_EX_APPWINDOW) || (!owned && !(ex & WS_EX_TOOLWINDOW))))
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&buttons));
  return buttons;
}

TEST_F(MainWindowTest, OneTaskBarButtonNamedKavro5ForAllThreeWindows) {
  TForm1 form1(program, errors, /*ask_on_close=*/false);
  TForm2 form2;
  TForm3 form3("https://board.example/", /*open_browser=*/false);
  form1.Own(form2.hwnd());
  form1.Own(form3.hwnd());
  form1.Show();
  form2.Show();
  form3.Button2Click();
  std::vector<HWND> buttons = TaskBarButtons();
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(TextOf(buttons[0]), L"KAVRO5");
  // The owned windows stand in front of the main window and go with it.
  for (HWND owned : {form2.hwnd(), form3.hwnd()}) EXPECT_EQ(GetWindow(owned, GW_OWNER), form1.hwnd());
  EXPECT_EQ(GetWindow(form1.hwnd(), GW_OWNER), buttons[0]);
  form2.Hide();
}

TEST_F(MainWindowTest, MinimisingTheMainWindowMinimisesTheProgram) {
  TForm1 form1(program, errors, false);
  TForm2 form2;
  form1.Own(form2.hwnd());
  form1.Show();
  form2.Show();
  SendMessageW(form1.hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(TaskBarWindow()));
  EXPECT_FALSE(IsWindowVisible(form1.hwnd()));
  EXPECT_FALSE(IsWindowVisible(form2.hwnd()));
  ShowWindow(TaskBarWindow(), SW_RESTORE);
  EXPECT_TRUE(IsWindowVisible(form1.hwnd()));
  EXPECT_TRUE(IsWindowVisible(form2.hwnd()));
  form2.Hide();
}

// Tab from each control goes to the next in the designed order; the hidden
// STAT is stepped over and the read-me memo hands Tab on instead of taking it.
TEST_F(MainWindowTest, TabVisitsEveryControlInTheDesignedOrder) {
  TForm1 form(program, errors, false);
  form.Show();
  const char* order[] = {"Button1", "TIMEALL", "TIME1", "TIME2", "TIME3", "TIME4", "TIME5",
                         "FPS",     "MHZ",     "Memo1", "Button2", "Button1"};
  SetForegroundWindow(form.hwnd());
  SetFocus(form.Named(order[0]));
  ASSERT_EQ(GetFocus(), form.Named(order[0]));
  for (size_t i = 1; i < std::size(order); ++i) {
    MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(IsDialogMessageW(form.hwnd(), &tab));
    EXPECT_EQ(GetFocus(), form.Named(order[i])) << "after " << order[i - 1] << " comes " << order[i];
    if (GetFocus() != form.Named(order[i])) SetFocus(form.Named(order[i]));
  }
}

// The user may type into the read-me memo and the clock read-out, not into
// the figures; the memo wraps its lines and scrolls up and down.
TEST_F(MainWindowTest, WhatTheUserMayEdit) {
  TForm1 form(program, errors, false);
  form.Show();
  struct Case {
    const char* name;
    bool editable;
  } cases[] = {{"Memo1", true}, {"MHZ", true}, {"TIME1", false}, {"TIMEALL", false}, {"FPS", false}};
  for (const Case& c : cases) {
    HWND h = form.Named(c.name);
    SetFocus(h);
    const std::wstring before = TextOf(h);
    SendMessageW(h, EM_SETSEL, 0, 0);
    SendMessageW(h, WM_CHAR, L'x', 0);
    EXPECT_EQ(TextOf(h) == L"x" + before, c.editable) << c.name;
  }
  HWND memo = form.memo();
  EXPECT_TRUE(GetWindowLongPtrW(memo, GWL_STYLE) & WS_VSCROLL);
  SetWindowTextW(memo, std::wstring(200, L'x').c_str());
  EXPECT_GT(SendMessageW(memo, EM_GETLINECOUNT, 0, 0), 1) << "a long line is wrapped";
}

TEST_F(MainWindowTest, MainWindowSizesTestWindowMaximises) {
  TForm1 form1(program, errors, false);
  TForm2 form2;
  form1.Show();
  form2.Show();
  struct Case {
    const char* what;
    HWND window;
    bool maximise_box;
  } cases[] = {{"main window", form1.hwnd(), false}, {"test window", form2.hwnd(), true}};
  for (const Case& c : cases) {
    RECT r{};
    GetWindowRect(c.window, &r);
    // Both have the sizeable border: its bottom-right corner sizes the window.
    LRESULT hit = SendMessageW(c.window, WM_NCHITTEST, 0, MAKELPARAM(r.right - 2, r.bottom - 2));
    EXPECT_EQ(hit, HTBOTTOMRIGHT) << c.what;
    EXPECT_EQ((GetWindowLongPtrW(c.window, GWL_STYLE) & WS_MAXIMIZEBOX) != 0, c.maximise_box) << c.what;
  }
  form2.Hide();
}

// At start START has the focus: Space runs it without a Tab first. Tabbing on
// into the read-me memo leaves it at its top, nothing selected.
TEST_F(MainWindowTest, FocusStartsOnStartAndTheMemoKeepsItsPlace) {
  TForm1 form(program, errors, false);
  form.Show();
  EXPECT_EQ(GetFocus(), form.Named("Button1"));
  HWND memo = form.memo();
  SetFocus(form.Named("MHZ"));  // the control before the memo
  MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_TRUE(IsDialogMessageW(form.hwnd(), &tab));
  ASSERT_EQ(GetFocus(), memo);
  DWORD start = 1, end = 1;
  SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 0u) << "no text selected";
  EXPECT_EQ(SendMessageW(memo, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// Every pixel of a read-out's digits shows: as many as GDI draws for the same
// text in the read-out's font, none lost under its border.
TEST_F(MainWindowTest, ReadoutDigitsShowWhole) {
  TForm1 form(program, errors, false);
  form.Show();
  struct Case {
    const char* name;
    Control control;
    COLORREF colour;
  } cases[] = {{"FPS", Control::FPS, RGB(192, 192, 192)}, {"TIME1", Control::TIME1, RGB(0, 255, 255)},
               {"TIMEALL", Control::TIMEALL, RGB(0, 255, 255)}};
  for (const Case& c : cases) {
    HWND edit = form.control(c.control);
    SCOPED_TRACE(c.name);
    form.SetText(c.control, "8.88");
    RedrawWindow(form.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT r{};
    GetClientRect(edit, &r);
    HDC dc = GetDC(edit);
    int shown = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) shown += GetPixel(dc, x, y) == c.colour;
    ReleaseDC(edit, dc);

    HDC mem = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, 300, -100, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old_bitmap = SelectObject(mem, bitmap);
    HGDIOBJ old_font = SelectObject(mem, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    SetTextColor(mem, c.colour);
    SetBkColor(mem, RGB(0, 0, 0));
    TextOutW(mem, 10, 10, L"8.88", 4);
    GdiFlush();
    int drawn = 0;
    const uint32_t want = GetRValue(c.colour) << 16 | GetGValue(c.colour) << 8 | GetBValue(c.colour);
    for (int i = 0; i < 300 * 100; ++i) drawn += (static_cast<const uint32_t*>(bits)[i] & 0xFFFFFF) == want;
    SelectObject(mem, old_font);
    SelectObject(mem, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(mem);
    EXPECT_GT(drawn, 20);
    EXPECT_EQ(shown, drawn);
  }
}

// The read-me's lines, each ended by the next: no empty line after the last.
TEST_F(MainWindowTest, ReadMeHasItsLinesAndNoMore) {
  TForm1 form(program, errors, false);
  const std::wstring text = TextOf(form.memo());
  size_t breaks = 0;
  for (size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", at + 2)) ++breaks;
  EXPECT_EQ(breaks + 1, 84u);
  EXPECT_NE(text.substr(text.size() - 2), L"\r\n");
}

// Yes to the closing question opens the results file with its type's default
// action, the main window as the owner of whatever comes up.
struct ShellCall {
  HWND owner;
  bool verb_given;
  std::wstring file;
};
std::vector<ShellCall> g_shell_calls;
int WINAPI AnswerYes(HWND, LPCWSTR, LPCWSTR, UINT) { return IDYES; }
HINSTANCE WINAPI NoteShellExecute(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR, LPCWSTR, INT) {
  g_shell_calls.push_back({owner, verb != nullptr, file ? file : L""});
  return reinterpret_cast<HINSTANCE>(33);
}

TEST_F(MainWindowTest, YesOpensTheResultsFileOwnedByTheMainWindow) {
  test::ImportHook question("user32.dll", "MessageBoxW", reinterpret_cast<void*>(&AnswerYes));
  test::ImportHook shell("shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(&NoteShellExecute));
  ASSERT_TRUE(question.hooked() && shell.hooked());
  g_shell_calls.clear();
  TForm1 form(program, errors, /*ask_on_close=*/true);
  form.Show();
  const HWND main = form.hwnd();
  SendMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_EQ(g_shell_calls.size(), 1u);
  EXPECT_EQ(g_shell_calls[0].owner, main);
  EXPECT_FALSE(g_shell_calls[0].verb_given);
  EXPECT_EQ(g_shell_calls[0].file, L"KAVRO5.TXT");
  EXPECT_FALSE(IsWindow(main));
  MSG quit;
  PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);  // the closed main window's
}

}  // namespace
}  // namespace k5
