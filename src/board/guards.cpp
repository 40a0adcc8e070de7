// The request guards: the base path a proxy serves the board below, the rate
// each client may ask at, and for a POST its content type and its origin.
#include "board/guards.h"

#include <QString>

#include "board/handlers/handlers.h"

namespace k5::board {

std::string ClientOf(const Settings& settings, const http::Request& req) {
  if (settings.trust_proxy && req.has_header("X-Forwarded-For")) {
    std::string list;  // of the last header line: a proxy appends to the end
    for (const auto& [name, value] : req.headers)
      if (QString::fromStdString(name).compare("X-Forwarded-For", Qt::CaseInsensitive) == 0) list = value;
    size_t comma = list.rfind(',');
    std::string last = comma == std::string::npos ? list : list.substr(comma + 1);
    const size_t b = last.find_first_not_of(" \t");
    const size_t e = last.find_last_not_of(" \t");
    std::string group = b == std::string::npos ? "" : http::ClientGroup(last.substr(b, e - b + 1));
    if (!group.empty()) return group;
  }
  const std::string group = http::ClientGroup(req.peer);
  return group.empty() ? req.peer : group;
}

namespace {

// A form is posted only by a page of the board itself. A browser says where
// the post comes from (Sec-Fetch-Site, which no page can set); an older one
// sends Origin, which must name the host the request went to. A post that
// carries neither comes from no browser, so no visitor is being used.
bool FromOwnPages(const http::Request& req) {
  const std::string site = req.get_header_value("Sec-Fetch-Site");
  if (!site.empty()) return site == "same-origin" || site == "none";
  const std::string origin = req.get_header_value("Origin");
  if (origin.empty()) return true;
  const size_t scheme = origin.find("://");
  if (scheme == std::string::npos) return false;  // "null" among others
  const std::string host = origin.substr(scheme + 3);
  return !host.empty() && host.find('/') == std::string::npos &&
         QString::fromStdString(host).compare(QString::fromStdString(req.get_header_value("Host")),
                                              Qt::CaseInsensitive) == 0;
}

bool IsJson(const http::Request& req) {
  std::string type = req.get_header_value("Content-Type");
  type = type.substr(0, type.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
  return QString::fromStdString(type).compare("application/json", Qt::CaseInsensitive) == 0;
}

// Makes the request's path the board's own ("/kavro5/posts/1" -> "/posts/1"),
// once, before anything else looks at it. False when it is not below the base.
bool StripBase(const Settings& settings, http::Request& req) {
  if (settings.base_path == "/") return true;
  if (req.path.rfind(settings.base_path, 0) != 0) return false;
  req.path = req.path.substr(settings.base_path.size() - 1);
  return true;
}

// One request from the client's bucket. Posts on a shared database come from
// the bucket all its boards share; when the database cannot be asked, from
// this process's own (the post itself then meets the same database).
bool TakeRequest(Site& site, const http::Request& req, int& retry_after) {
  const std::string client = ClientOf(site.settings, req);
  if (req.method != "POST") return site.reads.Take(client, retry_after);
  if (site.settings.posts_per_minute > 0 && site.store.SharesLimits()) {
    try {
      return site.store.TakePost(client, site.settings.posts_per_minute, retry_after);
    } catch (const StoreError&) {
    }
  }
  return site.posts.Take(client, retry_after);
}

}  // namespace

bool Admit(Site& site, http::Request& req, http::Response& res) {
  const Settings& settings = site.settings;
  if (settings.base_path != "/" && req.path + "/" == settings.base_path) {
    res.status = 308;  // "/kavro5" -> "/kavro5/"
    res.set_header("Location", "/");
    return false;
  }
  if (!StripBase(settings, req)) {
    NotFound(res);
    return false;
  }
  int retry_after = 0;
  if (!TakeRequest(site, req, retry_after)) {
    res.set_header("Retry-After", std::to_string(retry_after));
    Deny(req, res, 429, "しばらくお待ちください",
         "リクエストが多すぎます。" + std::to_string(retry_after) + " 秒ほど待ってから、もう一度お試しください。");
    return false;
  }
  if (req.method != "POST") return true;
  if (IsApi(req) && !IsJson(req)) {
    Deny(req, res, 415, "エラー", "Content-Type: application/json で送ってください。");
    return false;
  }
  if (!IsApi(req) && !FromOwnPages(req)) {
    Deny(req, res, 403, "エラー", "ほかのサイトからの送信は受け付けていません。この掲示板のページから送ってください。");
    return false;
  }
  return true;
}

void Refuse(Site& site, const http::Request& req, http::Response& res, int status) {
  // Refused before its headers are read, a request behind the proxy names no
  // client but the proxy, which must not be charged for it.
  if (status != 500 && (!site.settings.trust_proxy || req.has_header("X-Forwarded-For"))) {
    int retry_after = 0;
    site.reads.Take(ClientOf(site.settings, req), retry_after);
  }
  std::string message = "リクエストを処理できませんでした。";
  if (status == 400) message = "リクエストの本文の長さが一つに定まりません（Content-Length が二つ、または chunked と併用）。";
  if (status == 414) message = "URL が長すぎるか、パラメーターが多すぎます。";
  if (status == 413) message = "送られた内容が大きすぎます（256 KiB まで）。";
  if (status == 431) message = "リクエストのヘッダーが多すぎます。";
  if (status == 500) message = "サーバーで問題が起きました。しばらくしてからもう一度お試しください。";
  Deny(req, res, status, "エラー", message);
}

}  // namespace k5::board
