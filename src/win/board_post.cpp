/*
 * Posts a run to the results board over WinHTTP. BoardFolder has to succeed first: it splits the
 * board's address and keeps scheme, host, port and API path in the object, and Post connects with
 * those instead of its URL argument. Post opens session, connection and request in turn, sends the
 * body and clears it, then reads status and reply into a PostAnswer. A failed send returns early
 * with the text from Why, while an HTTP error status comes back as an ordinary answer.
 */
#include "win/board_post.h"

#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/win/wide.h"

namespace k5 {

namespace {

constexpr DWORD kTimeoutMs = 60000;

// Closes its handle on leaving scope; a copy would close it twice, so copying is deleted. Post's
// handles go in reverse order of opening: request, connection, session.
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
  // With ALLOCATE_BUFFER the system allocates the text and writes its address into `text`, hence
  // the cast and the LocalFree below.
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

}  // namespace

bool WinPostTransport::BoardFolder(const std::string& board_url, std::string& folder) {
  const std::wstring wide = Widen(board_url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 beside a null pointer asks for pointers into `wide` instead of copies. They are
  // not null-terminated, so each is used with its length, and `wide` has to outlive them.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), DWORD(wide.size()), 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  if (parts.dwHostNameLength == 0) return false;
  https_ = parts.nScheme == INTERNET_SCHEME_HTTPS;
  host_.assign(parts.lpszHostName, parts.dwHostNameLength);
  port_ = parts.nPort;
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  // A path of /board becomes /board/ and gives /board/api/runs; an empty one gives /api/runs.
  if (path.empty() || path.back() != L'/') path += L'/';
  api_path_ = path + L"api/runs";
  const std::wstring scheme(parts.lpszScheme, parts.dwSchemeLength);
  const bool usual_port = parts.nPort == (https_ ? 443 : 80);
  folder = Narrow(scheme) + "://" + Narrow(host_) + (usual_port ? "" : ":" + std::to_string(parts.nPort)) +
           Narrow(path);
  return true;
}

// `url` is the folder BoardFolder gave with "api/runs": the parts it kept.
PostAnswer WinPostTransport::Post(const std::string&, std::string& body) {
  PostAnswer answer;
  auto fail = [&](DWORD code) {
    answer.why = Why(code);
    return answer;
  };
  InternetHandle session(WinHttpOpen(L"kavro5", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.h) {
    // Before Windows 8.1 the automatic proxy is not known: the system's default then.
    session.h = WinHttpOpen(L"kavro5", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
  }
  if (!session.h) return fail(GetLastError());
  // Resolving, connecting, sending and receiving each get their own 60 seconds, so a whole post
  // can take longer than that.
  WinHttpSetTimeouts(session.h, int(kTimeoutMs), int(kTimeoutMs), int(kTimeoutMs), int(kTimeoutMs));
  InternetHandle connection(WinHttpConnect(session.h, host_.c_str(), port_, 0));
  if (!connection.h) return fail(GetLastError());
  InternetHandle http(WinHttpOpenRequest(connection.h, L"POST", api_path_.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES, https_ ? WINHTTP_FLAG_SECURE : 0));
  if (!http.h) return fail(GetLastError());

  const wchar_t headers[] = L"Content-Type: application/json\r\nAccept: application/json\r\n";
  const bool sent =
      WinHttpSendRequest(http.h, headers, DWORD(-1), body.data(), DWORD(body.size()), DWORD(body.size()), 0) &&
      WinHttpReceiveResponse(http.h, nullptr);
  // Saved at once, because any later system call may replace the thread's last error.
  const DWORD error = sent ? 0 : GetLastError();
  // The key went out in the body; it is not kept any longer than needed.
  SecureZeroMemory(body.data(), body.size());
  if (!sent) return fail(error);

  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(http.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &size, WINHTTP_NO_HEADER_INDEX))
    return fail(GetLastError());
  // The board answers in a few hundred bytes; more is not read.
  for (;;) {
    char buffer[4096];
    DWORD got = 0;
    if (!WinHttpReadData(http.h, buffer, sizeof buffer, &got) || got == 0) break;
    answer.body.append(buffer, got);
    // The test follows the append, so the body can pass 65536 bytes by up to one buffer: 69632 at
    // most.
    if (answer.body.size() > 64 * 1024) break;
  }
  answer.status = int(status);
  answer.why = "HTTP " + std::to_string(status);
  return answer;
}

}  // namespace k5
