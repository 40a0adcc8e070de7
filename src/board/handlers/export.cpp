// GET /ranking.csv: every row of a ranking view, read page by page while it is
// sent, with a bound on how many exports run at once.
#include <QString>
#include <memory>

#include "board/handlers/handlers.h"

namespace k5::board {

// With a byte order mark: a spreadsheet in Japan reads a CSV without one as Shift_JIS.
void RankingCsv(Site& site, const Call& call, http::Response& res) {
  const auto view = ViewOf(call);
  if (!view) return SendHtml(res, 400, MessagePageHtml("エラー", kBadSort));
  if (!view->filter.empty() && QString::fromStdString(view->filter).size() < kMinFilter)
    return SendHtml(res, 400, MessagePageHtml("エラー", "検索する文字を " + std::to_string(kMinFilter) +
                                                             " 文字以上入力してください。"));
  if (site.exports.fetch_add(1) >= kExportsAtOnce) {
    --site.exports;
    res.set_header("Retry-After", "10");
    return SendHtml(res, 503, MessagePageHtml("しばらくお待ちください",
                                              "ほかの CSV の書き出しが終わってから、もう一度お試しください。"));
  }
  // Freed with the answer, sent or not.
  std::shared_ptr<void> slot(nullptr, [&site](void*) { --site.exports; });
  RankingQuery query = QueryOf(*view);
  query.page = 1;
  query.after = query.before = std::nullopt;
  query.limit = kExportRows;
  query.rows_only = true;
  res.set_header("Content-Type", "text/csv; charset=utf-8");
  res.set_header("Content-Disposition", "attachment; filename=\"kavro5-ranking.csv\"");
  res.stream = [&store = site.store, slot, query, started = false, done = false]() mutable {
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

}  // namespace k5::board
