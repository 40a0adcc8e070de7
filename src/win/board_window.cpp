#include "win/board_window.h"

#include <exdisp.h>
#include <ole2.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/errors.h"
#include "platform/win/wide.h"
#include "win/app_setup.h"

namespace k5 {
namespace {
constexpr wchar_t kClass[] = L"KAVRO5BoardWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// The design: a 300 x 150 browser at (0, 0) of a window that sizes itself
// around it (308 x 177 outside with the classic frame), at left 400, top 405.
constexpr int kDesignLeft = 400, kDesignTop = 405;
constexpr int kDesignBrowserWidth = 300, kDesignBrowserHeight = 150;
constexpr int kBrowserWidth = 628, kBrowserHeight = 500;

// The WebBrowser control and its interface, as exdisp.h names them.
constexpr CLSID kWebBrowserClass = {0x8856f961, 0x340a, 0x11d0, {0xa9, 0x6b, 0x00, 0xc0, 0x4f, 0xd7, 0x05, 0xa2}};
constexpr IID kWebBrowser2 = {0xd30c1661, 0xcdaf, 0x11d0, {0x8a, 0x3e, 0x00, 0xc0, 0x4f, 0xc9, 0xe2, 0x6e}};
// An HTML document of the browser engine (mshtml.h's CLSID_HTMLDocument).
constexpr CLSID kHtmlDocumentClass = {0x25336920, 0x03f9, 0x11cf, {0x8f, 0xd0, 0x00, 0xaa, 0x00, 0x68, 0x6f, 0x13}};

// The control exists wherever its shell part does, but it shows pages only
// with an engine that can make a document: Wine without its engine, for one,
// gives a control that stays blank.
bool HasBrowserEngine() {
  IUnknown* document = nullptr;
  if (FAILED(CoCreateInstance(kHtmlDocumentClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&document))))
    return false;
  document->Release();
  return true;
}

bool IsWebAddress(const std::string& url) {
  for (const char* scheme : {"http://", "https://"})
    if (url.rfind(scheme, 0) == 0 && url.size() > std::char_traits<char>::length(scheme)) return true;
  return false;
}

// The outer size of a window of ours around a client area of that size.
SIZE OuterSize(int client_width, int client_height) {
  RECT r{0, 0, client_width, client_height};
  AdjustWindowRectEx(&r, kStyle, FALSE, 0);
  return {r.right - r.left, r.bottom - r.top};
}

// The platform's words for an OLE error code.
std::string OleErrorText(HRESULT hr) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words(text ? text : L"", n);
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' '))
    words.pop_back();
  if (!words.empty()) return Narrow(words);
  char code[32];
  std::snprintf(code, sizeof code, "OLE エラー %08lX", static_cast<unsigned long>(hr));
  return code;
}

// The container side of in-place hosting: the window the control lives in and
// the place it takes there. No menus, tool bars or status text.
class BrowserSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
 public:
  BrowserSite(HWND parent, const RECT& bounds) : parent_(parent), bounds_(bounds) {}
  void set_bounds(const RECT& bounds) { bounds_ = bounds; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
      *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
      *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
      *out = static_cast<IOleInPlaceFrame*>(this);
    else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, for the site and the frame alike
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
    *out = parent_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* place,
                                             RECT* clip, OLEINPLACEFRAMEINFO* info) override {
    *frame = this;
    AddRef();
    *document = nullptr;
    *place = bounds_;
    *clip = bounds_;
    info->fMDIApp = FALSE;
    info->hwndFrame = parent_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow
  HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }

  // IOleInPlaceFrame
  HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  ~BrowserSite() = default;
  ULONG refs_ = 1;
  HWND parent_;
  RECT bounds_;
};

class WebBrowserControl final : public EmbeddedBrowser {
 public:
  WebBrowserControl(IOleObject* object, IWebBrowser2* browser, BrowserSite* site)
      : object_(object), browser_(browser), site_(site) {}
  ~WebBrowserControl() override {
    browser_->Release();
    object_->Close(OLECLOSE_NOSAVE);
    object_->SetClientSite(nullptr);
    object_->Release();
    site_->Release();
  }

  void SetBounds(const RECT& bounds) override {
    site_->set_bounds(bounds);
    IOleInPlaceObject* in_place = nullptr;
    if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&in_place)))) {
      in_place->SetObjectRects(&bounds, &bounds);
      in_place->Release();
    }
  }

  HRESULT Navigate(const std::wstring& url) override {
    BSTR address = SysAllocString(url.c_str());
    if (!address) return E_OUTOFMEMORY;
    VARIANT empty;
    VariantInit(&empty);
    const HRESULT hr = browser_->Navigate(address, &empty, &empty, &empty, &empty);
    SysFreeString(address);
    return hr;
  }

 private:
  IOleObject* object_;
  IWebBrowser2* browser_;
  BrowserSite* site_;
};

}  // namespace

std::unique_ptr<EmbeddedBrowser> CreateWebBrowser(HWND parent, const RECT& bounds) {
  // OLE for the life of the program, on the one thread there is.
  static const bool ole = SUCCEEDED(OleInitialize(nullptr));
  if (!ole || !HasBrowserEngine()) return nullptr;
  // The newest document mode is asked for by the board's pages (X-UA-Compatible),
  // so that nothing is written to the registry.
  IOleObject* object = nullptr;
  if (FAILED(CoCreateInstance(kWebBrowserClass, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(&object))))
    return nullptr;
  auto* site = new BrowserSite(parent, bounds);
  IWebBrowser2* browser = nullptr;
  RECT place = bounds;
  if (FAILED(object->SetClientSite(site)) ||
      FAILED(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, parent, &place)) ||
      FAILED(object->QueryInterface(kWebBrowser2, reinterpret_cast<void**>(&browser)))) {
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
    object->Release();
    site->Release();
    return nullptr;
  }
  return std::make_unique<WebBrowserControl>(object, browser, site);
}

std::string BoardUrl() {
  wchar_t value[2048];
  const DWORD n = GetEnvironmentVariableW(L"KAVRO5_BOARD_URL", value, 2048);
  std::wstring address(value, n > 0 && n < 2048 ? n : 0);
  while (!address.empty() && iswspace(address.back())) address.pop_back();
  size_t start = 0;
  while (start < address.size() && iswspace(address[start])) ++start;
  address.erase(0, start);
  return address.empty() ? std::string(KAVRO5_BOARD_URL) : Narrow(address);
}

TForm3::TForm3(std::string board_url, bool open_browser, BrowserFactory make_browser)
    : board_url_(std::move(board_url)), open_browser_(open_browser), make_browser_(std::move(make_browser)) {
  RegisterWindowClass(kClass, Proc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  const SIZE design = OuterSize(kDesignBrowserWidth, kDesignBrowserHeight);
  hwnd_ = CreateWindowExW(0, kClass, W("KAVRO結果掲示板").c_str(), kStyle, kDesignLeft, kDesignTop, design.cx,
                          design.cy, nullptr, nullptr, AppInstance(), this);
  font_ = MakeFont(kPGothic, 12);
  note_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, kDesignBrowserWidth,
                          kDesignBrowserHeight, hwnd_, nullptr, AppInstance(), nullptr);
  SendMessageW(note_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
}

TForm3::~TForm3() {
  browser_.reset();  // the control leaves before its window
  if (hwnd_) DestroyWindow(hwnd_);
  if (font_) DeleteObject(font_);
}

LRESULT CALLBACK TForm3::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE)
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
  auto* self = reinterpret_cast<TForm3*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_CLOSE:
      ShowWindow(hwnd, SW_HIDE);  // closing hides it; the next click shows it again
      return 0;
    case WM_SIZE:
      // The browser fills the window, as the window was sized around it.
      if (self) {
        const RECT area{0, 0, LOWORD(lparam), HIWORD(lparam)};
        if (self->note_) MoveWindow(self->note_, 0, 0, area.right, area.bottom, TRUE);
        if (self->browser_) self->browser_->SetBounds(area);
      }
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wparam, lparam);
}

void TForm3::FitToBrowser(int width, int height) {
  const SIZE outer = OuterSize(width, height);
  SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm3::Button2Click() {
  if (!IsWebAddress(board_url_)) throw Error("掲示板のアドレスが正しくありません: " + board_url_);
  // Centred on the desktop at the size it has now: the design size on the
  // first click, which then grows to the right and downwards.
  RECT outer{};
  GetWindowRect(hwnd_, &outer);
  const int w = outer.right - outer.left, h = outer.bottom - outer.top;
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN) + (GetSystemMetrics(SM_CXVIRTUALSCREEN) - w) / 2;
  const int y = GetSystemMetrics(SM_YVIRTUALSCREEN) + (GetSystemMetrics(SM_CYVIRTUALSCREEN) - h) / 2;
  SetWindowPos(hwnd_, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd_);

  // The control is made at the first click, not at every program start.
  if (!tried_browser_) {
    tried_browser_ = true;
    RECT area{};
    GetClientRect(hwnd_, &area);
    if (make_browser_) browser_ = make_browser_(hwnd_, area);
    if (browser_) ShowWindow(note_, SW_HIDE);
  }
  FitToBrowser(kBrowserWidth, kBrowserHeight);

  if (browser_) {
    const HRESULT hr = browser_->Navigate(W(board_url_));
    if (FAILED(hr)) throw Error(OleErrorText(hr));
    return;
  }
  SetWindowTextW(note_, W("\n\nこのシステムでは埋め込みのブラウザを使えません。\n"
                          "計測結果掲示板は既定のブラウザで開きます:\n\n" + board_url_)
                            .c_str());
  if (open_browser_) ShellExecuteW(hwnd_, L"open", W(board_url_).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  ++browser_opened_;
}

}  // namespace k5
