#include "board/board.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>

#include <atomic>
#include <charconv>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string_view>

#include "board/delete_key.h"
#include "board/html.h"
#include "board/http.h"
#include "board/pages.h"
#include "board/post_reader.h"
#include "board/rate_limit.h"
#include "board/store.h"
#include "report/json.h"

namespace k5::board {

namespace {

using http::Request;
using http::Response;

// One request as a handler sees it: the request, and for a POST its body and,
// when it is a form, the form's fields.
struct Call {
  const Request& req;
  std::string body;
  std::map<std::string, std::string> form;

  std::string Query(const char* name) const { return req.get_param_value(name); }
  std::string Field(const char* name) const {
    auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
  }
};

// "a=1&b=x+y%21" of an HTML form; a name given twice keeps its first value.
std::map<std::string, std::string> ReadForm(const std::string& body) {
  QString text = QString::fromLatin1(body.data(), qsizetype(body.size()));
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

// No script anywhere; styles and forms only from the board itself.
const char kSecurityPolicy[] =
    "default-src 'none'; style-src 'self'; img-src 'self'; form-action 'self'; "
    "frame-ancestors 'none'; base-uri 'none'";

void SendHtml(Response& res, int status, const Html& page) {
  res.status = status;
  res.set_content(page.str(), "text/html; charset=utf-8");
}

void SendJson(Response& res, int status, const std::string& json) {
  res.status = status;
  res.set_content(json + "\n", "application/json; charset=utf-8");
}

void SendApiError(Response& res, int status, const std::string& message) {
  SendJson(res, status, "{\"error\": " + JsonString(message) + "}");
}

std::optional<int64_t> Id(const std::string& text) {
  int64_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size() || id < 1) return std::nullopt;
  return id;
}

int64_t PageNumber(const Call& call) {
  auto n = Id(call.Query("page"));
  return n && *n <= 1000000 ? *n : 1;
}

// ?q=, ?sort=, ?page=, ?after=, ?before= of a ranking address; nullopt for a
// sort the ranking does not know.
std::optional<RankingView> ViewOf(const Call& call) {
  RankingView view;
  view.filter = call.Query("q");
  if (view.filter.size() > 400) view.filter.clear();
  const auto order = ParseRankOrder(call.Query("sort"));
  if (!order) return std::nullopt;
  view.order = *order;
  view.after = ParseRankKey(call.Query("after"));
  if (!view.after) view.before = ParseRankKey(call.Query("before"));
  view.page = view.after || view.before ? 0 : PageNumber(call);
  return view;
}

std::string PostJson(const Post& p) {
  const RunFigures& f = p.figures;
  std::string out = "{\"id\": " + std::to_string(p.id) + ", \"created\": " + JsonString(p.created) +
                    ", \"name\": " + JsonString(p.name) + ", \"comment\": " + JsonString(p.comment);
  for (size_t i = 0; i < 5; ++i) out += ", \"pass" + std::to_string(i + 1) + "\": " + JsonNumber(f.passes[i]);
  out += ", \"total\": " + JsonNumber(f.total) + ", \"fps\": " + JsonNumber(f.fps) +
         ", \"clock\": " + JsonString(f.clock) + ", \"cpu\": " + JsonString(f.cpu) +
         ", \"os\": " + JsonString(f.os) + ", \"run_stamp\": " + JsonString(f.run_stamp) +
         ", \"format\": " + JsonString(p.format) + ", \"url\": " + JsonString("/posts/" + std::to_string(p.id));
  return out;
}

}  // namespace

struct Board::Impl : http::Handler {
  Settings settings;
  Store& store;
  RateLimit posts;
  RateLimit reads;

  Impl(const Settings& s, Store& st)
      : settings(s), store(st), posts(s.posts_per_minute), reads(s.reads_per_minute) {}

  using Handler = void (Impl::*)(const Call&, Response&);
  struct Route {
    const char* method;
    const char* path;  // a regular expression; (\d+) is the post's number
    Handler handler;
  };
  static const Route kRoutes[];  // below, after the handlers

  // ---- Pages ----

  static constexpr char kBadSort[] =
      "並べ替えの指定が正しくありません。sort には total、pass1〜pass5、fps のどれかを指定してください。";

  void Ranking(const Call& call, Response& res) {
    const auto view = ViewOf(call);
    if (!view) return SendHtml(res, 400, MessagePageHtml("エラー", kBadSort));
    SendHtml(res, 200, RankingPageHtml(store.Ranking(QueryOf(*view)), *view));
    if (view->page == 1) Cacheable(res);
  }

  void Cpus(const Call& call, Response& res) {
    const auto after = ParseRankKey(call.Query("after"));
    const auto before = after ? std::nullopt : ParseRankKey(call.Query("before"));
    SendHtml(res, 200, CpusPageHtml(store.BestPerCpu(after, before, kPageSize), !after && !before));
    if (!after && !before) Cacheable(res);
  }

  // Exports streamed at once; each reads the whole view, so a few are enough.
  static constexpr int kExportsAtOnce = 2;
  static constexpr int kExportRows = 1000;  // read a page of this many at a time
  std::atomic<int> exports{0};

  // Every row of a ranking view, read page by page while it is sent. With a
  // byte order mark: a spreadsheet in Japan reads a CSV without one as Shift_JIS.
  void RankingCsv(const Call& call, Response& res) {
    const auto view = ViewOf(call);
    if (!view) return SendHtml(res, 400, MessagePageHtml("エラー", kBadSort));
    if (!view->filter.empty() && QString::fromStdString(view->filter).size() < Store::kMinFilter)
      return SendHtml(res, 400, MessagePageHtml("エラー", "検索する文字を " + std::to_string(Store::kMinFilter) +
                                                               " 文字以上入力してください。"));
    if (exports.fetch_add(1) >= kExportsAtOnce) {
      --exports;
      res.set_header("Retry-After", "10");
      return SendHtml(res, 503, MessagePageHtml("しばらくお待ちください",
                                                "ほかの CSV の書き出しが終わってから、もう一度お試しください。"));
    }
    // Freed with the answer, sent or not.
    std::shared_ptr<void> slot(nullptr, [this](void*) { --exports; });
    RankingQuery query = QueryOf(*view);
    query.page = 1;
    query.after = query.before = std::nullopt;
    query.limit = kExportRows;
    query.rows_only = true;
    res.set_header("Content-Type", "text/csv; charset=utf-8");
    res.set_header("Content-Disposition", "attachment; filename=\"kavro5-ranking.csv\"");
    res.stream = [this, slot, query, started = false, done = false]() mutable {
      std::string out;
      if (done) return out;
      if (!started) out = "\xEF\xBB\xBF" + CsvHeader();
      started = true;
      const RankingPage rows = store.Ranking(query);
      for (const Post& p : rows.posts) out += CsvLine(p);
      if (rows.posts.empty() || !rows.has_next)
        done = true;
      else
        query.after = RankKey{RankValue(rows.posts.back(), query.order), rows.posts.back().id};
      return out;
    };
  }

  void Form(const Call&, Response& res) { SendHtml(res, 200, FormPageHtml({}, "")); }

  void CreateFromForm(const Call& call, Response& res) {
    PostForm form{call.Field("name"), call.Field("comment"), call.Field("report"), call.Field("delete_key"),
                  call.Field("hide_private") == "1"};
    auto read = ReadPostForm(form);
    if (auto* refusal = std::get_if<Refusal>(&read)) {
      form.delete_key.clear();  // never sent back
      SendHtml(res, 422, FormPageHtml(form, refusal->message));
      return;
    }
    NewPost post = std::get<NewPost>(std::move(read));
    if (!form.delete_key.empty()) post.key_hash = HashDeleteKey(form.delete_key);
    const int64_t id = store.Add(post);
    res.status = 303;
    res.set_header("Location", "/posts/" + std::to_string(id));
  }

  void ShowPost(const Call& call, Response& res) {
    auto post = Find(call.req.matches[1]);
    if (!post) return NotFound(res);
    std::optional<Post> other;
    std::string message;
    if (call.req.has_param("compare")) {
      auto other_id = Id(call.Query("compare"));
      if (other_id) other = store.Find(*other_id);
      if (!other) message = "比較する投稿が見つかりません。";
    }
    SendHtml(res, 200, PostPageHtml(*post, store.Place(post->figures.total), other, message, store.Histogram(),
                                    Medians()));
    Cacheable(res);
  }

  // /compare?id=1&id=2…: two to four posts side by side. Empty numbers (the post
  // page's unfilled boxes) are left out, and a post named twice counts once.
  void Compare(const Call& call, Response& res) {
    std::vector<int64_t> ids;
    for (const auto& [name, value] : call.req.params) {
      if (name != "id" || value.empty()) continue;
      auto id = Id(value);
      if (!id) {
        std::string shown = value.substr(0, 40);
        return SendHtml(res, 400, MessagePageHtml("エラー", "投稿の番号「" + QString::fromUtf8(shown.data(), qsizetype(shown.size())).toStdString() +
                                                              "」が正しくありません。"));
      }
      if (std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
      if (ids.size() > kMaxCompared)
        return SendHtml(res, 400, MessagePageHtml("エラー", "一度に比較できる投稿は " + std::to_string(kMaxCompared) +
                                                              " 件までです。"));
    }
    if (ids.size() < 2)
      return SendHtml(res, 400, MessagePageHtml("エラー", "比較する投稿を 2 件から " + std::to_string(kMaxCompared) +
                                                            " 件選んでください。"));
    std::vector<Post> posts;
    for (int64_t id : ids) {
      auto post = store.Find(id);
      if (!post)
        return SendHtml(res, 404, MessagePageHtml("見つかりません", "No." + std::to_string(id) + " の投稿はありません。"));
      posts.push_back(std::move(*post));
    }
    SendHtml(res, 200, ComparePageHtml(posts));
    Cacheable(res);
  }
  static constexpr size_t kMaxCompared = 4;

  // The board's medians, taken again at most once a minute: by the one request
  // that finds them old, while the others go on showing the old ones.
  std::mutex medians_mutex;
  std::condition_variable medians_taken;
  std::optional<FigureMedians> medians;
  std::chrono::steady_clock::time_point medians_at;
  bool taking_medians = false;

  FigureMedians Medians() {
    constexpr auto kLife = std::chrono::seconds(60);
    {
      std::unique_lock lock(medians_mutex);
      // The first ones wait for the first reading; later ones never wait.
      medians_taken.wait(lock, [&] { return medians || !taking_medians; });
      if (medians && (taking_medians || std::chrono::steady_clock::now() - medians_at < kLife)) return *medians;
      taking_medians = true;
    }
    std::optional<FigureMedians> fresh;
    try {
      fresh = store.Medians();
    } catch (...) {
      std::lock_guard lock(medians_mutex);
      taking_medians = false;
      medians_taken.notify_all();
      throw;
    }
    std::lock_guard lock(medians_mutex);
    medians = fresh;
    medians_at = std::chrono::steady_clock::now();
    taking_medians = false;
    medians_taken.notify_all();
    return *fresh;
  }

  void DeletePost(const Call& call, Response& res) {
    auto post = Find(call.req.matches[1]);
    if (!post) return NotFound(res);
    const std::string key = call.Field("delete_key");
    std::string refusal;
    if (post->key_hash.empty())
      refusal = "この投稿には削除キーが設定されていないため、削除できません。";
    else if (key.empty() || key.size() > 4 * kMaxDeleteKey)
      refusal = "削除キーが違います。";
    if (refusal.empty()) {
      // Counted before the slow hash is made, so guessing costs its wait, not our processor.
      const int64_t wait = store.TakeDeleteTry(post->id, QDateTime::currentSecsSinceEpoch());
      if (wait > 0) {
        res.set_header("Retry-After", std::to_string(wait));
        SendHtml(res, 429, PostPageHtml(*post, store.Place(post->figures.total), std::nullopt,
                                        "削除キーの誤りが続いたため、" + std::to_string(wait) +
                                            " 秒ほど待ってからお試しください。"));
        return;
      }
      if (!DeleteKeyMatches(key, post->key_hash)) refusal = "削除キーが違います。";
    }
    if (!refusal.empty()) {
      SendHtml(res, 403, PostPageHtml(*post, store.Place(post->figures.total), std::nullopt, refusal));
      return;
    }
    store.Remove(post->id);
    SendHtml(res, 200, MessagePageHtml("削除しました", "No." + std::to_string(post->id) + " の投稿を削除しました。"));
  }

  void Newest(const Call& call, Response& res) {
    const int64_t before = Id(call.Query("before")).value_or(0);
    std::vector<Post> posts = store.Newest(before, kPageSize + 1);
    const bool more = posts.size() > size_t(kPageSize);
    if (more) posts.pop_back();
    SendHtml(res, 200, NewestPageHtml(posts, more));
  }

  void Feed(const Call&, Response& res) {
    res.set_content(AtomFeed(store.Newest(0, 20)), "application/atom+xml; charset=utf-8");
  }

  void StyleSheet(const Call&, Response& res) {
    res.set_header("Cache-Control", "max-age=3600");
    res.set_content(kStyleSheet, "text/css; charset=utf-8");
  }

  // ---- API ----

  void ApiList(const Call& call, Response& res) {
    const auto sorted = ViewOf(call);
    if (!sorted) return SendApiError(res, 400, "unknown sort: use total, pass1 to pass5 or fps");
    const RankingView& view = *sorted;
    RankingPage rows = store.Ranking(QueryOf(view));
    std::string out = "{\"matching\": " + std::to_string(rows.matching) +
                      ", \"matching_at_least\": " + (rows.matching_at_least ? "true" : "false") +
                      ", \"page\": " + (view.page > 0 ? std::to_string(view.page) : "null") +
                      ", \"page_size\": " + std::to_string(kPageSize);
    const std::string view_query = ViewQuery(view);
    const std::string q = view_query.empty() ? "" : view_query + "&";
    if (rows.has_next)
      out += ", \"next\": " + JsonString("/api/runs?" + q + "after=" +
                                          RankKeyText({RankValue(rows.posts.back(), view.order), rows.posts.back().id}));
    out += ", \"runs\": [";
    for (size_t i = 0; i < rows.posts.size(); ++i)
      out += (i ? ",\n  " : "\n  ") + PostJson(rows.posts[i]) + ", \"place\": " + std::to_string(rows.places[i]) + "}";
    out += rows.posts.empty() ? "]}" : "\n]}";
    SendJson(res, 200, out);
  }

  void ApiShow(const Call& call, Response& res) {
    auto post = Find(call.req.matches[1]);
    if (!post) return SendApiError(res, 404, "no such post");
    SendJson(res, 200, PostJson(*post) + ", \"place\": " + std::to_string(store.Place(post->figures.total)) +
                           ", \"report\": " + JsonString(post->report) + "}");
  }

  void ApiCreate(const Call& call, Response& res) {
    std::string key;
    auto read = ReadApiBody(call.body, key);
    if (auto* refusal = std::get_if<Refusal>(&read)) return SendApiError(res, 422, refusal->message);
    NewPost post = std::get<NewPost>(std::move(read));
    if (!key.empty()) post.key_hash = HashDeleteKey(key);
    const int64_t id = store.Add(post);
    const std::string url = "/posts/" + std::to_string(id);
    res.set_header("Location", url);
    SendJson(res, 201, "{\"id\": " + std::to_string(id) + ", \"url\": " + JsonString(url) + "}");
  }

  // ---- Common ----

  std::optional<Post> Find(const std::string& id_text) {
    auto id = Id(id_text);
    return id ? store.Find(*id) : std::nullopt;
  }

  void NotFound(Response& res) {
    SendHtml(res, 404, MessagePageHtml("見つかりません", "お探しのページや投稿はありません。"));
  }

  static bool IsApi(const Request& req) { return req.path.rfind("/api/", 0) == 0; }

  // The client a limit counts against: the peer, or behind a proxy we were told
  // to trust, the address that proxy appended last (what comes before it, the
  // client wrote itself). IPv6 clients count by their /64.
  std::string Client(const Request& req) const {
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

  // A form is posted only by a page of the board itself. A browser says where
  // the post comes from (Sec-Fetch-Site, which no page can set); an older one
  // sends Origin, which must name the host the request went to. A post that
  // carries neither comes from no browser, so no visitor is being used.
  static bool FromOwnPages(const Request& req) {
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

  static bool IsJson(const Request& req) {
    std::string type = req.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
    return QString::fromStdString(type).compare("application/json", Qt::CaseInsensitive) == 0;
  }

  void Deny(const Request& req, Response& res, int status, const std::string& title, const std::string& message) {
    if (IsApi(req))
      SendApiError(res, status, message);
    else
      SendHtml(res, status, MessagePageHtml(title, message));
  }

  // The board's own address below the proxy's path: "/" or "/kavro5/".
  std::string Link(const std::string& path) const { return settings.base_path + path.substr(1); }

  // Makes the request's path the board's own ("/kavro5/posts/1" -> "/posts/1"),
  // once, before anything else looks at it. False when it is not below the base.
  bool StripBase(Request& req) const {
    if (settings.base_path == "/") return true;
    if (req.path.rfind(settings.base_path, 0) != 0) return false;
    req.path = req.path.substr(settings.base_path.size() - 1);
    return true;
  }

  // ---- What every request passes ----

  bool Admit(Request& req, Response& res) override {
    if (settings.base_path != "/" && req.path + "/" == settings.base_path) {
      res.status = 308;  // "/kavro5" -> "/kavro5/"
      res.set_header("Location", "/");
      return false;
    }
    if (!StripBase(req)) {
      NotFound(res);
      return false;
    }
    int retry_after = 0;
    RateLimit& limit = req.method == "POST" ? posts : reads;
    if (!limit.Take(Client(req), retry_after)) {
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

  void Handle(Request& req, Response& res) override {
    const std::string method = req.method == "HEAD" ? "GET" : req.method;
    std::string allowed;
    for (size_t i = 0; i < RouteCount(); ++i) {
      std::smatch m;
      if (!std::regex_match(req.path, m, RoutePattern(i))) continue;
      if (method != kRoutes[i].method) {
        allowed += (allowed.empty() ? "" : ", ") + std::string(kRoutes[i].method);
        continue;
      }
      req.matches.assign(m.begin(), m.end());
      Call call{req, std::move(req.body), {}};
      if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
        call.form = ReadForm(call.body);
      try {
        (this->*kRoutes[i].handler)(call, res);
      } catch (const std::exception& e) {
        Log(req, e.what());
        res = Response();
        Refuse(req, res, 500);
      }
      return;
    }
    if (allowed.empty()) return NotFound(res);
    if (allowed.find("GET") != std::string::npos) allowed += ", HEAD";
    res.set_header("Allow", allowed);
    Deny(req, res, 405, "エラー", "この方法では使えないアドレスです。");
  }

  void Refuse(const Request& req, Response& res, int status) override {
    std::string message = "リクエストを処理できませんでした。";
    if (status == 413) message = "送られた内容が大きすぎます（256 KiB まで）。";
    if (status == 431) message = "リクエストのヘッダーが多すぎます。";
    if (status == 500) message = "サーバーで問題が起きました。しばらくしてからもう一度お試しください。";
    Deny(req, res, status, "エラー", message);
  }

  void Finish(const Request& req, Response& res) override {
    res.set_header("Content-Security-Policy", kSecurityPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Frame-Options", "DENY");
    // The Windows program's embedded browser draws in its newest document mode only when asked.
    res.set_header("X-UA-Compatible", "IE=edge");
    if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
    if (settings.base_path != "/") {
      const std::string location = res.get_header_value("Location");
      if (!location.empty() && location[0] == '/') res.set_header("Location", Link(location));
      const std::string type = res.get_header_value("Content-Type");
      if (type.rfind("text/html", 0) == 0 || type.rfind("application/atom+xml", 0) == 0)
        res.body = BelowBase(res.body);
    }
    // A streamed body is not here to tag: such answers are never kept.
    if (res.status == 200 && !res.stream && res.get_header_value("Cache-Control").rfind("public", 0) == 0)
      Revalidate(req, res);
  }

  // A page's links below the base path. Pages are built from escaped parts, where
  // every quote of a text became &quot;, so `="/` starts only the board's own
  // links (href, src, action), never a visitor's text.
  std::string BelowBase(const std::string& page) const {
    std::string out;
    out.reserve(page.size() + 1024);
    size_t from = 0;
    for (size_t at; (at = page.find("=\"/", from)) != std::string::npos; from = at + 3) {
      out.append(page, from, at - from);
      out += "=\"" + settings.base_path;
    }
    out.append(page, from, std::string::npos);
    return out;
  }

  // A page anyone may keep a short while: its tag, and 304 when the visitor has it.
  static void Revalidate(const Request& req, Response& res) {
    // The tag only tells one version of a page from another (no secret rests on
    // it), so a fast hash and the length will do; a cryptographic one cost a
    // sixth of a ranking page.
    char tag[48];
    std::snprintf(tag, sizeof tag, "\"%zx-%zx\"", res.body.size(), std::hash<std::string_view>{}(res.body));
    res.set_header("ETag", tag);
    for (QString seen : QString::fromStdString(req.get_header_value("If-None-Match")).split(',')) {
      seen = seen.trimmed();
      if (seen.startsWith("W/")) seen = seen.mid(2);
      if (seen.toStdString() == tag || seen == "*") {
        res.status = 304;
        res.body.clear();
        return;
      }
    }
  }

  // A shared cache (the nginx site's) may answer for the board for 10 s; a browser
  // asks each time, with the tag, so a visitor sees their own post at once.
  static void Cacheable(Response& res) { res.set_header("Cache-Control", "public, max-age=0, s-maxage=10"); }

  // One line on standard error; what the client sent is shown, never obeyed.
  static void Log(const Request& req, const std::string& what) {
    std::string target = req.path;
    for (size_t i = 0; i < req.params.size(); ++i)
      target += (i ? "&" : "?") + req.params[i].first + "=" + req.params[i].second;
    std::fprintf(stderr, "kavro5-board: %s %s: %s\n", http::LogSafe(req.method).c_str(),
                 http::LogSafe(target).c_str(), http::LogSafe(what).c_str());
  }

  static const std::regex& RoutePattern(size_t i);
  static size_t RouteCount();
};

// Every address the board answers.
const Board::Impl::Route Board::Impl::kRoutes[] = {
    {"GET",  R"(/)",                   &Impl::Ranking},
    {"GET",  R"(/posts/new)",          &Impl::Form},
    {"POST", R"(/posts)",              &Impl::CreateFromForm},
    {"GET",  R"(/posts/(\d+))",        &Impl::ShowPost},
    {"POST", R"(/posts/(\d+)/delete)", &Impl::DeletePost},
    {"GET",  R"(/board.css)",          &Impl::StyleSheet},
    {"GET",  R"(/new)",                &Impl::Newest},
    {"GET",  R"(/compare)",            &Impl::Compare},

    {"GET",  R"(/cpus)",               &Impl::Cpus},
    {"GET",  R"(/ranking\.csv)",        &Impl::RankingCsv},
    {"GET",  R"(/feed.atom)",          &Impl::Feed},
    {"GET",  R"(/api/runs)",           &Impl::ApiList},
    {"GET",  R"(/api/runs/(\d+))",     &Impl::ApiShow},
    {"POST", R"(/api/runs)",           &Impl::ApiCreate},
};

size_t Board::Impl::RouteCount() { return std::size(kRoutes); }

const std::regex& Board::Impl::RoutePattern(size_t i) {
  static const std::vector<std::regex> patterns = [] {
    std::vector<std::regex> all;
    for (const Route& route : kRoutes) all.emplace_back(route.path);
    return all;
  }();
  return patterns[i];
}

namespace {

http::Limits LimitsOf(const Settings& s) {
  http::Limits limits;
  limits.threads = s.threads;
  limits.max_connections = s.max_connections;
  // Behind the proxy every connection comes from it; the proxy limits its clients.
  limits.max_connections_per_client = s.trust_proxy ? 0 : s.max_connections_per_client;
  limits.request_seconds = s.request_seconds;
  limits.idle_seconds = std::min(s.request_seconds, 10);
  limits.max_body = kMaxBody;
  return limits;
}

}  // namespace

Board::Board(const Settings& settings, Store& store)
    : impl_(std::make_unique<Impl>(settings, store)),
      server_(std::make_unique<http::Server>(LimitsOf(settings), *impl_)) {}
Board::~Board() = default;

int Board::Bind() { return server_->Bind(impl_->settings.host, impl_->settings.port); }
bool Board::Serve() { return server_->Serve(); }
void Board::Stop() { server_->Stop(); }

}  // namespace k5::board
