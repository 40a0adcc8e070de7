// What the handlers share: sending a page, JSON or an error, reading a post's
// number and a ranking view from the address, and the style sheet.
#include <charconv>

#include "board/handlers/handlers.h"
#include "board/headers.h"

namespace k5::board {

const char kBadSort[] =
    "並べ替えの指定が正しくありません。sort には total、pass1〜pass5、fps のどれかを指定してください。";

void SendHtml(http::Response& res, int status, const Html& page) {
  res.status = status;
  res.set_content(page.str(), "text/html; charset=utf-8");
}

void SendJson(http::Response& res, int status, const std::string& json) {
  res.status = status;
  res.set_content(json + "\n", "application/json; charset=utf-8");
}

void SendApiError(http::Response& res, int status, const std::string& message) {
  SendJson(res, status, ErrorJson(message));
}

void NotFound(http::Response& res) {
  SendHtml(res, 404, MessagePageHtml("見つかりません", "お探しのページや投稿はありません。"));
}

// The prefix must stand at the very start and with its closing slash: "/api/runs" counts, "/api"
// and "/x/api/" do not.
bool IsApi(const http::Request& req) { return req.path.rfind("/api/", 0) == 0; }

void Deny(const http::Request& req, http::Response& res, int status, const std::string& title,
          const std::string& message) {
  if (IsApi(req))
    SendApiError(res, status, message);
  else
    SendHtml(res, status, MessagePageHtml(title, message));
}

std::optional<int64_t> Id(const std::string& text) {
  int64_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The number must use up the whole text: "12a" stops before its end, an empty or too large one
  // sets an error, and "0" or "-3" falls below 1.
  if (ec != std::errc() || end != text.data() + text.size() || id < 1) return std::nullopt;
  return id;
}

std::optional<Post> FindPost(Site& site, const std::string& id_text) {
  auto id = Id(id_text);
  // A malformed number and a missing post both come out as nullopt, so callers answer them alike.
  return id ? site.store.Find(*id) : std::nullopt;
}

std::optional<RankingView> ViewOf(const Call& call) {
  RankingView view;
  view.filter = call.Query("q");
  // A search that is too long is dropped whole rather than cut, and the view then shows the
  // ranking unfiltered.
  if (view.filter.size() > kMaxFilterBytes) view.filter.clear();
  // Parsed before the processor is looked at, so an unknown sort is refused even where a processor
  // would replace the order by total.
  const auto order = ParseRankOrder(call.Query("sort"));
  if (!order) return std::nullopt;
  view.order = *order;
  // A processor's posts are read by total from their index; no search within them.
  view.processor = call.Query("processor");
  if (!view.processor.empty()) {
    view.filter.clear();
    view.order = RankOrder::kTotal;
  }
  view.after = ParseRankKey(call.Query("after"));
  // With both keys given, "after" wins; "before" is read only when "after" is missing or does not
  // parse, so a view never holds both.
  if (!view.after) view.before = ParseRankKey(call.Query("before"));
  if (view.after || view.before) {
    // Page 0 marks a view placed by a key instead of a page number.
    view.page = 0;
  } else {
    auto n = Id(call.Query("page"));
    // A page that is no number, below 1 or above the limit becomes page 1, not an error.
    view.page = n && *n <= kMaxPageNumber ? *n : 1;
  }
  return view;
}

void ServeStyleSheet(Site&, const Call&, http::Response& res) {
  res.set_header("Cache-Control", "max-age=3600");
  res.set_content(kStyleSheet, "text/css; charset=utf-8");
}

}  // namespace k5::board
