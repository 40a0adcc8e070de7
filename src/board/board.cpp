#include "board/board.h"

#include <httplib.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <charconv>
#include <map>
#include <cstdio>
#include <optional>

#include "board/delete_key.h"
#include "board/html.h"
#include "board/pages.h"
#include "board/post_reader.h"
#include "board/rate_limit.h"
#include "board/store.h"
#include "report/json.h"

namespace k5::board {

namespace {

using httplib::Request;
using httplib::Response;

// One request as a handler sees it: the library's request, and for a POST its
// body and, when it is a form, the form's fields. The body is read here rather
// than by the library, which caps forms at 8 KiB, far below a long report.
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

// ?q=, ?page=, ?after=, ?before= of a ranking address.
RankingView ViewOf(const Call& call, std::string filter) {
  RankingView view;
  view.filter = std::move(filter);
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

struct Board::Impl {
  Settings settings;
  Store& store;
  httplib::Server server;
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

  void Ranking(const Call& call, Response& res) {
    std::string filter = call.Query("q");
    if (filter.size() > 400) filter.resize(0);
    const RankingView view = ViewOf(call, filter);
    SendHtml(res, 200, RankingPageHtml(store.Ranking(QueryOf(view)), view));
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
    SendHtml(res, 200, PostPageHtml(*post, store.Place(post->figures.total), other, message, store.Histogram()));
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
    std::string filter = call.Query("q");
    if (filter.size() > 400) filter.resize(0);
    const RankingView view = ViewOf(call, filter);
    RankingPage rows = store.Ranking(QueryOf(view));
    std::string out = "{\"matching\": " + std::to_string(rows.matching) +
                      ", \"matching_at_least\": " + (rows.matching_at_least ? "true" : "false") +
                      ", \"page\": " + (view.page > 0 ? std::to_string(view.page) : "null") +
                      ", \"page_size\": " + std::to_string(kPageSize);
    const std::string q = filter.empty() ? "" : "q=" + std::string(QUrl::toPercentEncoding(QString::fromStdString(filter))) + "&";
    if (rows.has_next)
      out += ", \"next\": " + JsonString("/api/runs?" + q + "after=" +
                                          RankKeyText({rows.posts.back().figures.total, rows.posts.back().id}));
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
  // to trust, the address that proxy added last.
  std::string Client(const Request& req) const {
    if (settings.trust_proxy && req.has_header("X-Forwarded-For")) {
      std::string list = req.get_header_value("X-Forwarded-For");
      size_t comma = list.rfind(',');
      std::string last = comma == std::string::npos ? list : list.substr(comma + 1);
      const size_t b = last.find_first_not_of(" \t");
      const size_t e = last.find_last_not_of(" \t");
      if (b != std::string::npos) return last.substr(b, e - b + 1);
    }
    return req.remote_addr;
  }

  httplib::Server::HandlerResponse BeforeRoute(const Request& req, Response& res) {
    int retry_after = 0;
    RateLimit& limit = req.method == "POST" ? posts : reads;
    if (limit.Take(Client(req), retry_after)) return httplib::Server::HandlerResponse::Unhandled;
    res.set_header("Retry-After", std::to_string(retry_after));
    const std::string message = "リクエストが多すぎます。" + std::to_string(retry_after) +
                                " 秒ほど待ってから、もう一度お試しください。";
    if (IsApi(req))
      SendApiError(res, 429, message);
    else
      SendHtml(res, 429, MessagePageHtml("しばらくお待ちください", message));
    return httplib::Server::HandlerResponse::Handled;
  }

  // Pages for the errors the library answers itself (no route, body too large).
  httplib::Server::HandlerResponse OnError(const Request& req, Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    std::string message = "リクエストを処理できませんでした。";
    if (res.status == 404) message = "お探しのページや投稿はありません。";
    if (res.status == 413) message = "送られた内容が大きすぎます（256 KiB まで）。";
    if (IsApi(req))
      SendApiError(res, res.status, message);
    else
      SendHtml(res, res.status, MessagePageHtml("エラー", message));
    return httplib::Server::HandlerResponse::Handled;
  }

  static void Headers(Response& res) {
    res.set_header("Content-Security-Policy", kSecurityPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Frame-Options", "DENY");
    if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
  }

  void Install();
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
    {"GET",  R"(/feed.atom)",          &Impl::Feed},
    {"GET",  R"(/api/runs)",           &Impl::ApiList},
    {"GET",  R"(/api/runs/(\d+))",     &Impl::ApiShow},
    {"POST", R"(/api/runs)",           &Impl::ApiCreate},
};

void Board::Impl::Install() {
  for (const Route& route : kRoutes) {
    const Handler h = route.handler;
    if (std::string(route.method) == "GET") {
      server.Get(route.path, [this, h](const Request& req, Response& res) { (this->*h)(Call{req, {}, {}}, res); });
    } else {
      server.Post(route.path, [this, h](const Request& req, Response& res, const httplib::ContentReader& read) {
        Call call{req, {}, {}};
        // A declared length over the limit is refused before a byte of it is read.
        if (req.get_header_value<uint64_t>("Content-Length") > kMaxBody) {
          res.status = 413;
          return;
        }
        const bool whole = read([&call](const char* data, size_t size) {
          call.body.append(data, size);
          return call.body.size() <= kMaxBody;
        });
        if (!whole) {
          res.status = res.status == 413 || call.body.size() > kMaxBody ? 413 : 400;
          return;
        }
        if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
          call.form = ReadForm(call.body);
        (this->*h)(call, res);
      });
    }
  }
  server.set_payload_max_length(kMaxBody);
  // Headers and body leave in separate writes; without this each answer waited
  // for the client's delayed acknowledgement (some 40 ms).
  server.set_tcp_nodelay(true);
  server.set_pre_routing_handler([this](const Request& req, Response& res) { return BeforeRoute(req, res); });
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [this](const Request& req, Response& res) { return OnError(req, res); }));
  server.set_post_routing_handler([](const Request&, Response& res) { Headers(res); });
  server.set_exception_handler([](const Request& req, Response& res, std::exception_ptr ep) {
    std::string what = "unknown error";
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "kavro5-board: %s %s: %s\n", req.method.c_str(), req.path.c_str(), what.c_str());
    const std::string message = "サーバーで問題が起きました。しばらくしてからもう一度お試しください。";
    if (IsApi(req))
      SendApiError(res, 500, message);
    else
      SendHtml(res, 500, MessagePageHtml("エラー", message));
    Headers(res);
  });
  const int threads = settings.threads;
  server.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
}

Board::Board(const Settings& settings, Store& store) : impl_(std::make_unique<Impl>(settings, store)) {
  impl_->Install();
}
Board::~Board() = default;

int Board::Bind() {
  if (impl_->settings.port == 0) return impl_->server.bind_to_any_port(impl_->settings.host);
  return impl_->server.bind_to_port(impl_->settings.host, impl_->settings.port) ? impl_->settings.port : -1;
}

bool Board::Serve() { return impl_->server.listen_after_bind(); }
void Board::Stop() { impl_->server.stop(); }

}  // namespace k5::board
