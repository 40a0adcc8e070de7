#include "win/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <iterator>
#include <string>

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
constexpr int kButton1 = 101, kButton2 = 102, kTimer = 1;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;

// The read-me memo hands Tab and Esc to the window, as a memo that takes no
// tabs does: Tab goes on to the next control. Tabbing into it keeps its
// selection and place: the dialog manager would select the whole text.
LRESULT CALLBACK MemoProc(HWND h, UINT msg, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR) {
  if (msg == WM_GETDLGCODE) {
    LRESULT code = DefSubclassProc(h, msg, wparam, lparam) & ~DLGC_HASSETSEL;
    const MSG* m = reinterpret_cast<const MSG*>(lparam);
    if (m && m->message == WM_KEYDOWN && (m->wParam == VK_TAB || m->wParam == VK_ESCAPE))
      code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    return code;
  }
  return DefSubclassProc(h, msg, wparam, lparam);
}

// A read-out's border is drawn by the window around it (see FramedEdit): an
// edit whose line fills its height would draw its first row under its own border.
bool FramedEdit(const ControlDesign& c) { return c.kind == ControlKind::Edit && c.border; }

DWORD StyleOf(const ControlDesign& c) {
  DWORD style = WS_CHILD | (c.visible ? WS_VISIBLE : 0) | (c.tab_order >= 0 ? WS_TABSTOP : 0) |
                (c.border && !FramedEdit(c) ? WS_BORDER : 0);
  switch (c.kind) {
    case ControlKind::Label: return style | SS_LEFT | SS_NOPREFIX;
    case ControlKind::Button: return style | BS_PUSHBUTTON;
    case ControlKind::Edit:
      return style | ES_AUTOHSCROLL | (c.read_only ? ES_READONLY : 0) |
             (c.align == TextAlign::Right ? ES_RIGHT : c.align == TextAlign::Centre ? ES_CENTER : ES_LEFT);
    case ControlKind::Memo:  // no horizontal scrolling: the lines wrap at the edge
      return style | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | (c.scroll_bar ? WS_VSCROLL : 0) |
             (c.read_only ? ES_READONLY : 0);
    case ControlKind::Panel: break;
  }
  return style;
}

// The outer size around the designed client area: the design's outer size
// less the classic 4-pixel frame and 19-pixel caption it was drawn with.
SIZE OuterSize(const RectDesign& outer) {
  RECT r{0, 0, outer.width - 8, outer.height - 27};
  AdjustWindowRectEx(&r, kStyle, FALSE, 0);
  return {r.right - r.left, r.bottom - r.top};
}

const wchar_t* ClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return L"STATIC";
    case ControlKind::Button: return L"BUTTON";
    default: return L"EDIT";
  }
}

const char* NameOf(Control c) {
  switch (c) {
    case Control::TIME1: return "TIME1";
    case Control::TIME2: return "TIME2";
    case Control::TIME3: return "TIME3";
    case Control::TIME4: return "TIME4";
    case Control::TIME5: return "TIME5";
    case Control::TIMEALL: return "TIMEALL";
    case Control::FPS: return "FPS";
    case Control::MHZ: return "MHZ";
    case Control::AT: return "AT";
    case Control::STAT: return "STAT";
    case Control::Button2: return "Button2";
  }
  return "";
}
}  // namespace

// The credit block names the tools this very program was built with.
#define KAVRO5_BUILD_TOOLS "GCC " __VERSION__ ", mingw-w64 " __MINGW64_VERSION_STR ", CMake " KAVRO5_CMAKE_VERSION
#define KAVRO5_EDITION "KAVRO5 for Windows"

TForm1::TForm1(Program& program, ErrorSink& errors, bool ask_on_close)
    : program_(program), errors_(errors), ask_on_close_(ask_on_close) {
  RegisterWindowClass(kClass, Proc);
  const MainFormDesign& design = MainForm();
  // Owned by the task-bar window, whose button stands for the whole program.
  const SIZE outer = OuterSize(design.outer);
  hwnd_ = CreateWindowExW(0, kClass, W(std::string(design.caption_start) + KAVRO5_EDITION).c_str(), kStyle,
                          design.outer.left, design.outer.top, outer.cx, outer.cy, TaskBarWindow(), nullptr,
                          AppInstance(), this);
  SetTaskBarTarget(hwnd_);
  LayOut();
  program_.main = this;
  Guard(errors_, [this] { INIT(program_); });
  SetTimer(hwnd_, kTimer, 1000, nullptr);
}

void TForm1::LayOut() {
  std::string readme;
  static const char* const kLines[] = {
#include "core/readme_text.inc"
  };
  // Lines are separated, not ended: a line end after the last would be a line more.
  for (size_t i = 0; i < std::size(kLines); ++i) {
    if (i > 0) readme += "\r\n";
    readme += kLines[i];
  }

  // The Tab key visits the controls in the order they were made: those that
  // take the focus first, in their designed order, then the rest.
  std::vector<const ControlDesign*> order = TabSequence();
  for (const ControlDesign& c : MainForm().controls)
    if (c.tab_order < 0 && c.kind != ControlKind::Panel) order.push_back(&c);
  for (const ControlDesign* c : order) {
    RectDesign r = PlaceInWindow(*c);
    if (FramedEdit(*c)) r = {r.left + 1, r.top + 1, r.width - 2, r.height - 2};
    const std::string_view name = c->name;
    const int id = name == "Button1" ? kButton1 : name == "Button2" ? kButton2 : 0;
    HWND h = CreateWindowExW(0, ClassOf(c->kind), W(c->text ? c->text : readme).c_str(), StyleOf(*c), r.left, r.top,
                             r.width, r.height, hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             AppInstance(), nullptr);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(Font(c->font)), FALSE);
    if (c->kind == ControlKind::Memo) SetWindowSubclass(h, MemoProc, 0, 0);
    // One pixel between the text and the frame at the sides, as a bordered edit keeps.
    if (FramedEdit(*c)) SendMessageW(h, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(1, 1));
    controls_.emplace_back(c, h);
    design_of_[h] = c;
  }
}

HFONT TForm1::Font(const FontDesign& design) {
  const FontDesign& f = design.family ? design : MainForm().font;
  fonts_.push_back(MakeFont(f.family, f.pixel_height, f.bold, f.italic));
  return fonts_.back();
}

HBRUSH TForm1::Brush(Rgb colour) {
  for (const auto& [rgb, brush] : brushes_)
    if (rgb == colour) return brush;
  brushes_.emplace_back(colour, CreateSolidBrush(ToColorRef(colour)));
  return brushes_.back().second;
}

TForm1::~TForm1() {
  if (hwnd_) DestroyWindow(hwnd_);
  for (HFONT f : fonts_) DeleteObject(f);
  for (const auto& entry : brushes_) DeleteObject(entry.second);
}

void TForm1::Own(HWND window) { SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(hwnd_)); }

void TForm1::Show() {
  ShowTaskBarButton();
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
  // The designed tab order starts with START: Space or Enter runs it at once.
  SetFocus(Named(TabSequence().front()->name));
}

HWND TForm1::Named(std::string_view name) const {
  for (const auto& [design, h] : controls_)
    if (name == design->name) return h;
  return nullptr;
}

HWND TForm1::control(Control c) const { return Named(NameOf(c)); }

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
    // The file type's own default action, owned by the main window.
    if (answer == IDYES) ShellExecuteW(hwnd_, nullptr, L"KAVRO5.TXT", nullptr, nullptr, SW_SHOWNORMAL);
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
      HDC dc = reinterpret_cast<HDC>(wparam);
      RECT r;
      GetClientRect(hwnd_, &r);
      FillRect(dc, &r, Brush(MainForm().background));
      for (const ControlDesign& c : MainForm().controls) {
        if (c.bevel == Bevel::None) continue;
        RectDesign p = PlaceInWindow(c);
        RECT panel{p.left, p.top, p.left + p.width, p.top + p.height};
        DrawEdge(dc, &panel, c.bevel == Bevel::RaisedInner ? BDR_RAISEDINNER : BDR_RAISEDOUTER, BF_RECT);
      }
      for (const ControlDesign& c : MainForm().controls) {
        if (!FramedEdit(c) || !c.visible) continue;
        RectDesign p = PlaceInWindow(c);
        RECT frame{p.left, p.top, p.left + p.width, p.top + p.height};
        FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
      }
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
      auto it = design_of_.find(reinterpret_cast<HWND>(lparam));
      if (it == design_of_.end() || !it->second->background) break;
      const ControlDesign& c = *it->second;
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetTextColor(dc, c.colour ? ToColorRef(*c.colour) : GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, ToColorRef(*c.background));
      return reinterpret_cast<LRESULT>(Brush(*c.background));
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == kButton1 && HIWORD(wparam) == BN_CLICKED) Button1Click();
      if (LOWORD(wparam) == kButton2 && HIWORD(wparam) == BN_CLICKED && button2_handler_)
        Guard(errors_, button2_handler_);
      return 0;
    case WM_TIMER:
      if (wparam == kTimer) TimerTick();
      return 0;
    case WM_SYSCOMMAND:
      // Minimising the main window minimises the program: the task-bar window
      // goes, and takes its own windows with it.
      if ((wparam & 0xFFF0) == SC_MINIMIZE && IsWindowVisible(TaskBarWindow())) {
        ShowWindow(TaskBarWindow(), SW_MINIMIZE);
        return 0;
      }
      break;
    case WM_SHOWWINDOW:
      // Hidden or shown with the task-bar window: this window's own go and come with it.
      if (lparam == SW_PARENTCLOSING) ShowOwnedPopups(hwnd, FALSE);
      if (lparam == SW_PARENTOPENING) ShowOwnedPopups(hwnd, TRUE);
      break;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY:
      KillTimer(hwnd_, kTimer);
      SetTaskBarTarget(nullptr);
      hwnd_ = nullptr;
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace k5
