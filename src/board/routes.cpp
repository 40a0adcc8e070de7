// The board's routes: every address it answers, in one table, and the
// dispatch from a request to its handler.
#include "board/routes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <regex>
#include <vector>

#include "board/guards.h"
#include "board/handlers/handlers.h"

namespace k5::board {

namespace {

// Requests are matched against kRoutes from the top, and the first row whose path and method both
// fit runs its handler. The compiled patterns are paired with the rows by index, so both must keep
// the same order. The handler gets the body in a Call, with form fields decoded when the content
// type says so. A std::exception from a handler is logged and answered with 500; a path that fits
// no row gets 404, and one that fits only under other methods 405.
struct Route {
  const char* method;
  const char* path;  // a regular expression; (\d+) is the post's number
  Handler handler;
};

// Every address the board answers.
const Route kRoutes[] = {
    {"GET",  R"(/)",                   ShowRanking},
    {"GET",  R"(/posts/new)",          ShowForm},
    {"POST", R"(/posts)",              CreateFromForm},
    {"GET",  R"(/posts/(\d+))",        ShowPost},
    {"POST", R"(/posts/(\d+)/delete)", DeletePost},
    {"GET",  R"(/board.css)",          ServeStyleSheet},
    {"GET",  R"(/new)",                ShowNewest},
    {"GET",  R"(/compare)",            ShowCompare},
    {"GET",  R"(/cpus)",               ShowCpus},
    {"GET",  R"(/processors)",         ShowProcessors},
    {"GET",  R"(/processor)",          ShowProcessor},
    {"GET",  R"(/ranking\.csv)",       RankingCsv},
    {"GET",  R"(/feed.atom)",          ShowFeed},
    {"GET",  R"(/api/runs)",           ApiList},
    {"GET",  R"(/api/runs/(\d+))",     ApiShow},
    {"POST", R"(/api/runs)",           ApiCreate},
};

// Compiled on the first call; the static's initialisation is thread-safe, so simultaneous first
// requests share one list.
const std::regex& RoutePattern(size_t i) {
  static const std::vector<std::regex> patterns = [] {
    std::vector<std::regex> all;
    for (const Route& route : kRoutes) all.emplace_back(route.path);
    return all;
  }();
  return patterns[i];
}

// "a=1&b=x+y%21" of an HTML form; a name given twice keeps its first value.
std::map<std::string, std::string> ReadForm(const std::string& body) {
  // Latin-1 maps each byte to one character and back, so UTF-8 bytes come through unchanged.
  QString text = QString::fromLatin1(body.data(), qsizetype(body.size()));
  // Before percent-decoding, so that "%2B" still yields a real plus; splitting first likewise
  // keeps "%26" inside its value.
  text.replace('+', ' ');
  std::map<std::string, std::string> fields;
  for (const QString& pair : text.split('&', Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf('=');
    const QString name = eq < 0 ? pair : pair.left(eq);
    const QString value = eq < 0 ? QString() : pair.mid(eq + 1);
    fields.try_emplace(QByteArray::fromPercentEncoding(name.toLatin1()).toStdString(),
                       QByteArray::fromPercentEncoding(value.toLatin1()).toStdString());
  }
  return fields;
}

// One line on standard error; what the client sent is shown, never obeyed.
void Log(const http::Request& req, const std::string& what) {
  std::string target = req.path;
  for (size_t i = 0; i < req.params.size(); ++i)
    target += (i ? "&" : "?") + req.params[i].first + "=" + req.params[i].second;
  std::fprintf(stderr, "kavro5-board: %s %s: %s\n", http::LogSafe(req.method).c_str(),
               http::LogSafe(target).c_str(), http::LogSafe(what).c_str());
}

}  // namespace

void Dispatch(Site& site, http::Request& req, http::Response& res) {
  // Only the local copy changes: req.method still says HEAD.
  const std::string method = req.method == "HEAD" ? "GET" : req.method;
  std::string allowed;
  for (size_t i = 0; i < std::size(kRoutes); ++i) {
    std::smatch m;
    // The whole path must match, so "/posts/12/delete" does not fit the row for "/posts/12".
    if (!std::regex_match(req.path, m, RoutePattern(i))) continue;
    if (method != kRoutes[i].method) {
      allowed += (allowed.empty() ? "" : ", ") + std::string(kRoutes[i].method);
      continue;
    }
    req.matches.assign(m.begin(), m.end());
    // The body is moved out of the request: from here on read call.body, not req.body.
    Call call{req, std::move(req.body), {}};
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
      call.form = ReadForm(call.body);
    try {
      kRoutes[i].handler(site, call, res);
    } catch (const std::exception& e) {
      Log(req, e.what());
      // Drops whatever the handler had set before it threw.
      res = http::Response();
      Refuse(site, req, res, 500);
    }
    return;
  }
  if (allowed.empty()) return NotFound(res);
  // DELETE on /api/runs, for example, is answered with "GET, POST, HEAD".
  if (allowed.find("GET") != std::string::npos) allowed += ", HEAD";
  res.set_header("Allow", allowed);
  Deny(req, res, 405, "エラー", "この方法では使えないアドレスです。");
}

}  // namespace k5::board
