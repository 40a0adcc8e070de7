// The HTTP layer's request and answer (fields by name, any case for headers),
// and the two texts it makes of what a client sent: its address group and a
// line fit for the log. The server itself is in http.cpp.
#include <arpa/inet.h>

#include <cstring>

#include "board/http.h"

namespace k5::board::http {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

const std::pair<std::string, std::string>* FindField(const Fields& fields, std::string_view name, bool any_case) {
  for (const auto& f : fields)
    if (any_case ? SameName(f.first, name) : f.first == name) return &f;
  return nullptr;
}

}  // namespace

bool Request::has_param(std::string_view name) const { return FindField(params, name, false); }
std::string Request::get_param_value(std::string_view name) const {
  auto* f = FindField(params, name, false);
  return f ? f->second : std::string();
}
bool Request::has_header(std::string_view name) const { return FindField(headers, name, true); }
std::string Request::get_header_value(std::string_view name) const {
  auto* f = FindField(headers, name, true);
  return f ? f->second : std::string();
}

void Response::set_header(std::string_view name, std::string_view value) {
  for (auto& f : headers)
    if (SameName(f.first, name)) {
      f.second = value;
      return;
    }
  headers.emplace_back(name, value);
}
bool Response::has_header(std::string_view name) const { return FindField(headers, name, true); }
std::string Response::get_header_value(std::string_view name) const {
  auto* f = FindField(headers, name, true);
  return f ? f->second : std::string();
}
void Response::set_content(std::string content, std::string_view type) {
  body = std::move(content);
  set_header("Content-Type", type);
}

std::string ClientGroup(std::string_view address) {
  const std::string text(address);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    char out[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &v4, out, sizeof out);
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return "";
  if (IN6_IS_ADDR_V4MAPPED(&v6)) {
    char out[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &v6.s6_addr[12], out, sizeof out);
  }
  std::memset(&v6.s6_addr[8], 0, 8);
  char out[INET6_ADDRSTRLEN];
  return std::string(inet_ntop(AF_INET6, &v6, out, sizeof out)) + "/64";
}

std::string ClientNetwork(std::string_view address) {
  const std::string text(address);
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_V4MAPPED(&v6))
    std::memcpy(&v4, &v6.s6_addr[12], 4);
  else if (inet_pton(AF_INET, text.c_str(), &v4) != 1) {
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return "";
    std::memset(&v6.s6_addr[6], 0, 10);
    char out[INET6_ADDRSTRLEN];
    return std::string(inet_ntop(AF_INET6, &v6, out, sizeof out)) + "/48";
  }
  reinterpret_cast<unsigned char*>(&v4)[3] = 0;
  char out[INET_ADDRSTRLEN];
  return std::string(inet_ntop(AF_INET, &v4, out, sizeof out)) + "/24";
}

std::string LogSafe(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7f || c == '\\') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}
}  // namespace k5::board::http
