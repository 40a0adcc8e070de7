#include "win/board_post.h"

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/win/wide.h"

namespace k5 {

namespace {

constexpr DWORD kTimeoutMs = 60000;

struct InternetHandle {
  HINTERNET h = nullptr;
  explicit InternetHandle(HINTERNET handle) : h(handle) {}
  ~InternetHandle() {
    if (h) WinHttpCloseHandle(h);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
};

// The system's words for a WinHTTP error, as Qt Network gives its own on Linux.
std::string Why(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string why;
  if (length) {
    why = Narrow(std::wstring(text, length));
  } else {  // a system without WinHTTP's message table: the usual ones in our words
    switch (code) {
      case ERROR_WINHTTP_CANNOT_CONNECT: why = "cannot connect to the board"; break;
      case ERROR_WINHTTP_TIMEOUT: why = "the board did not answer in time"; break;
      case ERROR_WINHTTP_NAME_NOT_RESOLVED: why = "no such host"; break;
      case ERROR_WINHTTP_CONNECTION_ERROR: why = "the connection was broken"; break;
      default: why = "error " + std::to_string(code);
    }
  }
  if (text) LocalFree(text);
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ')) why.pop_back();
  return why;
}

struct Address {
  bool https = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::string folder;  // the board's own folder: scheme, host, port and a path ending in '/'
  std::wstring api_path;
};

// The board's address split as WinHTTP needs it; false for anything but an
// absolute http(s) address with a host.
bool Split(const std::string& board_url, Address& a) {
  const std::wstring wide = Widen(board_url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), DWORD(wide.size()), 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  if (parts.dwHostNameLength == 0) return false;
  a.https = parts.nScheme == INTERNET_SCHEME_HTTPS;
  a.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  a.port = parts.nPort;
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  // Relative to the board's own folder, so a board under a path prefix works.
  if (path.empty() || path.back() != L'/') path += L'/';
  a.api_path = path + L"api/runs";
  const std::wstring scheme(parts.lpszScheme, parts.dwSchemeLength);
  const bool usual_port = parts.nPort == (a.https ? 443 : 80);
  a.folder = Narrow(scheme) + "://" + Narrow(a.host) + (usual_port ? "" : ":" + std::to_string(parts.nPort)) +
             Narrow(path);
  return true;
}

}  // namespace

int PostCommand(const std::string& board_url, const PostRequest& request, std::FILE* out, std::FILE* err) {
  std::string report;
  try {
    report = NewestRunText(request.hide_private);
  } catch (const Error& e) {
    std::fprintf(err, "kavro5: %s\n", e.what());
    return 1;
  }
  Address a;
  if (!Split(board_url, a)) {
    std::fprintf(err, "kavro5: not a board address: %s\n", TerminalSafe(board_url).c_str());
    return 1;
  }
  const std::string api = a.folder + "api/runs";
  auto fail = [&](int status, const std::string& why) {
    std::fputs(RefusalLine(api, status, why).c_str(), err);
    return 1;
  };

  InternetHandle session(WinHttpOpen(L"kavro5", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.h) {
    // Before Windows 8.1 the automatic proxy is not known: the system's default then.
    session.h = WinHttpOpen(L"kavro5", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
  }
  if (!session.h) return fail(0, Why(GetLastError()));
  WinHttpSetTimeouts(session.h, int(kTimeoutMs), int(kTimeoutMs), int(kTimeoutMs), int(kTimeoutMs));
  InternetHandle connection(WinHttpConnect(session.h, a.host.c_str(), a.port, 0));
  if (!connection.h) return fail(0, Why(GetLastError()));
  InternetHandle http(WinHttpOpenRequest(connection.h, L"POST", a.api_path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES, a.https ? WINHTTP_FLAG_SECURE : 0));
  if (!http.h) return fail(0, Why(GetLastError()));

  std::string body = PostBody(report, request);
  const wchar_t headers[] = L"Content-Type: application/json\r\nAccept: application/json\r\n";
  if (!WinHttpSendRequest(http.h, headers, DWORD(-1), body.data(), DWORD(body.size()), DWORD(body.size()), 0) ||
      !WinHttpReceiveResponse(http.h, nullptr))
    return fail(0, Why(GetLastError()));
  // The key went out in the body; it is not kept any longer than needed.
  SecureZeroMemory(body.data(), body.size());

  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(http.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX))
    return fail(0, Why(GetLastError()));
  // The board answers in a few hundred bytes; more is not read.
  std::string answer;
  for (;;) {
    char buffer[4096];
    DWORD got = 0;
    if (!WinHttpReadData(http.h, buffer, sizeof buffer, &got) || got == 0) break;
    answer.append(buffer, got);
    if (answer.size() > 64 * 1024) break;
  }
  if (status != 201) {
    std::string why = AnswerField(answer, "error");
    if (why.empty()) why = "HTTP " + std::to_string(status);
    return fail(int(status), why);
  }
  const std::string url = AnswerField(answer, "url");
  if (url.empty() || url[0] != '/') return fail(int(status), "the board's answer names no post");
  std::fprintf(out, "%s\n", TerminalSafe(a.folder + url.substr(1), 2048).c_str());
  return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace k5
