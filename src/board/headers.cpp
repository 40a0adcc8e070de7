// The response headers: security policy and friends on every answer, the base
// path put in front of the board's own links, and ETags for public pages.
#include "board/headers.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <string_view>

namespace k5::board {

namespace {

// No script anywhere; styles and forms only from the board itself.
const char kSecurityPolicy[] =
    "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
    "frame-ancestors 'none'; base-uri 'none'";

// A page's links below the base path. Pages are built from escaped parts, where
// every quote of a text became &quot;, so `="/` starts only the board's own
// links (href, src, action), never a visitor's text.
std::string BelowBase(const std::string& base_path, const std::string& page) {
  std::string out;
  out.reserve(page.size() + 1024);
  size_t from = 0;
  for (size_t at; (at = page.find("=\"/", from)) != std::string::npos; from = at + 3) {
    out.append(page, from, at - from);
    out += "=\"";
    out += base_path;
  }
  out.append(page, from, std::string::npos);
  return out;
}

// A page anyone may keep a short while: its tag, and 304 when the visitor has it.
void Revalidate(const http::Request& req, http::Response& res) {
  // The tag only tells one version of a page from another (no secret rests on
  // it), so a fast hash and the length will do; a cryptographic one cost a
  // sixth of a ranking page.
  char tag[48];
  std::snprintf(tag, sizeof tag, "\"%zx-%zx\"", res.body.size(), std::hash<std::string_view>{}(res.body));
  res.set_header("ETag", tag);
  const std::string asked = req.get_header_value("If-None-Match");
  if (asked.empty()) return;
  for (QString seen : QString::fromStdString(asked).split(',')) {
    seen = seen.trimmed();
    if (seen.startsWith("W/")) seen = seen.mid(2);
    if (seen.toStdString() == tag || seen == "*") {
      res.status = 304;
      res.body.clear();
      return;
    }
  }
}

}  // namespace

void Cacheable(http::Response& res) { res.set_header("Cache-Control", "public, max-age=0, s-maxage=10"); }

void FinishHeaders(const Settings& settings, const http::Request& req, http::Response& res) {
  res.set_header("Content-Security-Policy", kSecurityPolicy);
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("X-Frame-Options", "DENY");
  // The Windows program's embedded browser draws in its newest document mode only when asked.
  res.set_header("X-UA-Compatible", "IE=edge");
  if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
  if (settings.base_path != "/") {
    // The board's own address below the proxy's path: "/" or "/kavro5/".
    const std::string location = res.get_header_value("Location");
    if (!location.empty() && location[0] == '/') res.set_header("Location", settings.base_path + location.substr(1));
    const std::string type = res.get_header_value("Content-Type");
    if (type.rfind("text/html", 0) == 0 || type.rfind("application/atom+xml", 0) == 0)
      res.body = BelowBase(settings.base_path, res.body);
  }
  // A streamed body is not here to tag: such answers are never kept.
  if (res.status == 200 && !res.stream && res.get_header_value("Cache-Control").rfind("public", 0) == 0)
    Revalidate(req, res);
}

}  // namespace k5::board
