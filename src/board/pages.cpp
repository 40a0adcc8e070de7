#include "board/pages.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <unordered_map>

#include <QDateTime>
#include <QTimeZone>

namespace k5::board {

namespace {

Html Text(const std::string& s) { return Escape(s); }
Html Number(int64_t n) { return Escape(std::to_string(n)); }

// "?q=…&page=…" of a ranking link, percent-encoded, then escaped as an attribute.
std::string QueryPart(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

Html Layout(const std::string& title, const Html& body) {
  return Markup("<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
                "<meta name=\"viewport\" content=\"width=device-width\">"
                "<link rel=\"stylesheet\" href=\"/board.css\"><title>") +
         Text(title) + Markup(" - KAVRO5 計測結果掲示板</title></head><body>\n<header><a href=\"/\">KAVRO5 計測結果掲示板</a>"
                              " <a href=\"/new\">新着</a> <a href=\"/cpus\">CPU 別の最速</a> <a href=\"/posts/new\">計測結果を発表する</a></header>\n<main>\n<h1>") +
         Text(title) + Markup("</h1>\n") + body + Markup("</main></body></html>\n");
}

const char* const kPassNames[] = {"Pass Ⅰ", "Pass Ⅱ", "Pass Ⅲ", "Pass Ⅳ", "Pass Ⅴ"};

Html Cell(const std::string& text) { return Markup("<td>") + Text(text) + Markup("</td>"); }
Html NumberCell(const std::string& text) { return Markup("<td class=\"n\">") + Text(text) + Markup("</td>"); }

Html PostLink(const Post& post, const std::string& text) {
  return Markup("<a href=\"/posts/") + Number(post.id) + Markup("\">") + Text(text) + Markup("</a>");
}

// The box at a ranking row's end that picks the post for a comparison.
Html PickCell(const Post& post) {
  return Markup("<td class=\"pick\"><label><input type=\"checkbox\" name=\"id\" value=\"") + Number(post.id) +
         Markup("\" aria-label=\"") + Text("No." + std::to_string(post.id) + " を比較する") +
         Markup("\"> 比較</label></td>");
}

std::string Ratio(double numerator, double denominator) {
  if (!(denominator > 0) || !(numerator >= 0)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", numerator / denominator);
  return text;
}

}  // namespace

namespace {
QTimeZone& Zone() {
  // Without the zone database (no tzdata) times stay in UTC, named so.
  static QTimeZone zone = QTimeZone::isTimeZoneIdAvailable("Asia/Tokyo") ? QTimeZone("Asia/Tokyo") : QTimeZone::utc();
  return zone;
}
std::string ZoneName() { return Zone().id().toStdString(); }
}  // namespace

namespace {
// Bumped when the zone changes: each thread's offsets are then read anew.
std::atomic<unsigned> zone_generation{0};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = int64_t(yoe) + era * 400 + (m <= 2);
}

// The zone's offset from UTC at a moment. Asking the zone costs more than the
// rest of a ranking row, so each thread keeps the offsets it has seen, by the
// quarter hour (zones change their offset only on such boundaries).
int OffsetAt(int64_t utc_seconds) {
  thread_local std::unordered_map<int64_t, int> offsets;
  thread_local unsigned generation = ~0u;
  if (generation != zone_generation.load(std::memory_order_acquire) || offsets.size() > 4096) {
    offsets.clear();
    generation = zone_generation.load(std::memory_order_acquire);
  }
  const int64_t quarter = utc_seconds >= 0 ? utc_seconds / 900 : (utc_seconds - 899) / 900;
  auto [it, added] = offsets.try_emplace(quarter, 0);
  if (added) it->second = Zone().offsetFromUtc(QDateTime::fromSecsSinceEpoch(quarter * 900, QTimeZone::utc()));
  return it->second;
}
}  // namespace

bool SetTimeZone(const std::string& zone) {
  const QByteArray id = QByteArray::fromStdString(zone);
  if (!QTimeZone::isTimeZoneIdAvailable(id)) return false;
  Zone() = QTimeZone(id);
  zone_generation.fetch_add(1, std::memory_order_release);
  return true;
}

std::string LocalTime(const std::string& utc) {
  // Read by hand and made in UTC at once: a text parsed as local time first asks
  // the C library for the machine's zone, a file lookup per row of an export.
  int v[6] = {};
  if (std::sscanf(utc.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6 ||
      utc.size() != 19)
    return utc;
  if (!QDate::isValid(v[0], v[1], v[2]) || !QTime::isValid(v[3], v[4], v[5])) return utc;
  const int64_t seconds = DaysFromCivil(v[0], unsigned(v[1]), unsigned(v[2])) * 86400 + v[3] * 3600 + v[4] * 60 + v[5];
  const int64_t local = seconds + OffsetAt(seconds);
  const int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  const int64_t in_day = local - days * 86400;
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(year), month, day,
                int(in_day / 3600), int(in_day / 60 % 60), int(in_day % 60));
  return text;
}

std::string FigureText(double value) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : "-";
}

std::string RankKeyText(const RankKey& key) { return FigureText(key.total) + "," + std::to_string(key.id); }

std::optional<RankKey> ParseRankKey(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos || text.size() > 64) return std::nullopt;
  RankKey key;
  const char* end = text.data() + comma;
  auto [p1, e1] = std::from_chars(text.data(), end, key.total);
  auto [p2, e2] = std::from_chars(end + 1, text.data() + text.size(), key.id);
  if (e1 != std::errc() || p1 != end || !std::isfinite(key.total) || e2 != std::errc() ||
      p2 != text.data() + text.size() || key.id < 0)
    return std::nullopt;
  return key;
}

RankingQuery QueryOf(const RankingView& view) {
  RankingQuery q;
  q.filter = view.filter;
  q.page = std::max<int64_t>(view.page, 1);
  q.after = view.after;
  q.before = view.before;
  q.order = view.order;
  q.limit = kPageSize;
  return q;
}

std::string ViewQuery(const RankingView& view) {
  std::string out;
  if (!view.filter.empty()) out = "q=" + QueryPart(view.filter);
  if (view.order != RankOrder::kTotal) out += (out.empty() ? "sort=" : "&sort=") + std::string(RankOrderName(view.order));
  return out;
}

namespace {

// What a sorted ranking is in order of, for its count line.
std::string OrderText(RankOrder order) {
  if (order == RankOrder::kTotal) return "合計の速い順";
  if (order == RankOrder::kFps) return "FPS の高い順";
  return std::string(kPassNames[size_t(order) - size_t(RankOrder::kPass1)]) + " の速い順";
}

// A column header that sorts the ranking by its figure; the current one marked.
Html SortHeader(const RankingView& view, RankOrder order, const std::string& label) {
  RankingView target = view;
  target.order = order;
  const std::string query = ViewQuery(target);
  Html th = view.order == order
                ? Markup("<th class=\"sorted\" aria-sort=\"") +
                      Text(order == RankOrder::kFps ? "descending" : "ascending") + Markup("\">")
                : Markup("<th>");
  return th + Markup("<a href=\"/") + Text(query.empty() ? "" : "?" + query) + Markup("\">") + Text(label) +
         Markup("</a></th>");
}

}  // namespace

Html RankingPageHtml(const RankingPage& page, const RankingView& view) {
  const std::string& filter = view.filter;
  Html body = Markup("<form method=\"get\" action=\"/\" class=\"filter\"><label>CPU・OS で絞り込む "
                     "<input type=\"search\" name=\"q\" maxlength=\"100\" value=\"") +
              Text(filter) + Markup("\"></label> ");
  if (view.order != RankOrder::kTotal)
    body += Markup("<input type=\"hidden\" name=\"sort\" value=\"") + Text(RankOrderName(view.order)) + Markup("\">");
  body += Markup("<button type=\"submit\">検索</button></form>\n");
  const std::string view_query = ViewQuery(view);
  const std::string q = view_query.empty() ? "" : view_query + "&";
  auto link = [&](const char* rel, const std::string& query, const std::string& text) {
    Html a = *rel ? Markup("<a rel=\"") + Text(rel) + Markup("\" href=\"/?") : Markup("<a href=\"/?");
    return a + Text(q + query) + Markup("\">") + Text(text) + Markup("</a>");
  };
  if (page.posts.empty()) {
    std::string why = filter.empty() ? "まだ投稿がありません。" : "条件に合う投稿がありません。";
    if (!page.searched)
      why = "検索する文字を " + std::to_string(Store::kMinFilter) + " 文字以上入力してください。";
    else if (page.matching > 0)
      why = "このページに表示する投稿はありません。";
    body += Markup("<p class=\"empty\">") + Text(why) + Markup("</p>\n");
    if (page.searched && page.matching > 0)
      body += Markup("<p>") + link("first", "page=1", "最初のページへ") + Markup("</p>\n");
    return Layout("ランキング", body);
  }
  body += Markup("<form method=\"get\" action=\"/compare\" class=\"choose\">\n");
  const bool by_total = view.order == RankOrder::kTotal;
  body += Markup("<p>") + Number(page.matching) +
          Text((page.matching_at_least ? " 件以上（" : " 件（") + OrderText(view.order) + "）") +
          Markup(" <a class=\"export\" href=\"/ranking.csv") + Text(view_query.empty() ? "" : "?" + view_query) +
          Markup("\" type=\"text/csv\">CSV で保存</a></p>\n") +
          Markup("<table class=\"ranking\"><thead><tr><th>") + Text(by_total ? "順位" : "総合順位") + Markup("</th>") +
          SortHeader(view, RankOrder::kTotal, "合計 (秒)");
  for (size_t i = 0; i < 5; ++i) body += SortHeader(view, RankOrder(size_t(RankOrder::kPass1) + i), kPassNames[i]);
  body += SortHeader(view, RankOrder::kFps, "FPS") +
          Markup("<th>CPU</th><th>クロック</th><th>OS</th><th>名前</th><th>投稿日時 (") +
          Text(ZoneName()) + Markup(")</th><th>比較</th></tr></thead><tbody>\n");
  for (size_t i = 0; i < page.posts.size(); ++i) {
    const Post& p = page.posts[i];
    const RunFigures& f = p.figures;
    const int64_t place = i < page.places.size() ? page.places[i] : 0;
    body += Markup("<tr>") + NumberCell(std::to_string(place)) + Markup("<td class=\"n\">") +
            PostLink(p, FigureText(f.total)) + Markup("</td>");
    for (double pass : f.passes) body += NumberCell(FigureText(pass));
    body += NumberCell(FigureText(f.fps)) + Cell(f.cpu) + Cell(f.clock) + Cell(f.os) +
            Markup("<td>") + PostLink(p, p.name) + Markup("</td>") + Cell(LocalTime(p.created)) + PickCell(p) +
            Markup("</tr>\n");
  }
  body += Markup("</tbody></table>\n<p><button type=\"submit\">選んだ投稿を比較する</button> "
                 "<small>（2〜4 件を選んでください）</small></p>\n</form>\n");
  body += Markup("<nav class=\"pages\">");
  // The first pages by number; past them, the neighbours of this page's rows.
  const int64_t pages = (page.matching + kPageSize - 1) / kPageSize;
  const int64_t n = view.page;
  auto key_of = [&](const Post& p) { return RankKeyText({RankValue(p, view.order), p.id}); };
  if (page.has_previous) {
    if (n > 1 && n - 1 <= kNumberedPages)
      body += link("prev", "page=" + std::to_string(n - 1), "前へ") + Markup(" ");
    else
      body += link("prev", "before=" + key_of(page.posts.front()), "前へ") + Markup(" ");
  }
  for (int64_t k = 1; k <= std::min(pages, kNumberedPages); ++k) {
    if (k == n)
      body += Markup("<strong>") + Number(k) + Markup("</strong> ");
    else
      body += link("", "page=" + std::to_string(k), std::to_string(k)) + Markup(" ");
  }
  if (n > 0 && !page.matching_at_least)
    body += Text(std::to_string(n) + " / " + std::to_string(pages) + " ページ");
  if (page.has_next) {
    if (n > 0 && n + 1 <= kNumberedPages)
      body += Markup(" ") + link("next", "page=" + std::to_string(n + 1), "次へ");
    else
      body += Markup(" ") + link("next", "after=" + key_of(page.posts.back()), "次へ");
  }
  body += Markup("</nav>\n");
  return Layout("ランキング", body);
}

Html CpusPageHtml(const CpuPage& page, bool first_page) {
  Html body = Markup("<p>") + Text("CPU の表記ごとに、合計がいちばん速い投稿を 1 件ずつ、速い順に並べています。") +
              Markup("</p>\n");
  if (page.posts.empty()) {
    body += Markup("<p class=\"empty\">") +
            Text(first_page ? "まだ投稿がありません。" : "このページに表示する投稿はありません。") + Markup("</p>\n");
    if (!first_page) body += Markup("<p><a rel=\"first\" href=\"/cpus\">最初のページへ</a></p>\n");
    return Layout("CPU 別の最速", body);
  }
  body += Markup("<table class=\"ranking cpus\"><thead><tr><th>CPU</th><th>合計 (秒)</th><th>FPS</th><th>名前</th>"
                 "<th>投稿日時 (") + Text(ZoneName()) + Markup(")</th></tr></thead><tbody>\n");
  for (const Post& p : page.posts)
    body += Markup("<tr>") + Cell(p.figures.cpu) + Markup("<td class=\"n\">") + PostLink(p, FigureText(p.figures.total)) +
            Markup("</td>") + NumberCell(FigureText(p.figures.fps)) + Markup("<td>") + PostLink(p, p.name) +
            Markup("</td>") + Cell(LocalTime(p.created)) + Markup("</tr>\n");
  body += Markup("</tbody></table>\n<nav class=\"pages\">");
  auto key_of = [](const Post& p) { return RankKeyText({p.figures.total, p.id}); };
  if (page.has_previous)
    body += Markup("<a rel=\"prev\" href=\"/cpus?before=") + Text(key_of(page.posts.front())) + Markup("\">前へ</a> ");
  if (page.has_next)
    body += Markup("<a rel=\"next\" href=\"/cpus?after=") + Text(key_of(page.posts.back())) + Markup("\">次へ</a>");
  body += Markup("</nav>\n");
  return Layout("CPU 別の最速", body);
}

namespace {

// One CSV field: quoted when it holds a separator, a quote or a line end, and a
// text a spreadsheet would take for a formula made plain text by a leading '.
std::string CsvField(const std::string& text, bool outside_text) {
  std::string value = text;
  if (outside_text && !value.empty() && std::strchr("=+-@\t\r", value[0])) value.insert(0, "'");
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string CsvHeader() {
  return "No.,投稿日時 (" + ZoneName() +
         "),名前,合計 (秒),Pass 1 (秒),Pass 2 (秒),Pass 3 (秒),Pass 4 (秒),Pass 5 (秒),FPS,CPU,クロック,OS,コメント\r\n";
}

std::string CsvLine(const Post& p) {
  const RunFigures& f = p.figures;
  std::string line = std::to_string(p.id) + "," + LocalTime(p.created) + "," + CsvField(p.name, true) + "," +
                     FigureText(f.total);
  for (double pass : f.passes) line += "," + FigureText(pass);
  line += "," + FigureText(f.fps) + "," + CsvField(f.cpu, true) + "," + CsvField(f.clock, true) + "," +
          CsvField(f.os, true) + "," + CsvField(p.comment, true) + "\r\n";
  return line;
}

Html PostPageHtml(const Post& post, int64_t place, const std::optional<Post>& other,
                  const std::string& message, const std::vector<TotalBand>& histogram,
                  const FigureMedians& medians) {
  const RunFigures& f = post.figures;
  Html body;
  if (!message.empty()) body += Markup("<p class=\"message\" role=\"alert\">") + Text(message) + Markup("</p>\n");
  body += Markup("<dl class=\"post\"><dt>名前</dt><dd class=\"name\">") + Text(post.name) +
          Markup("</dd><dt>順位</dt><dd>") + Number(place) + Markup(" 位</dd><dt>投稿日時 (") + Text(ZoneName()) + Markup(")</dt><dd>") +
          Text(LocalTime(post.created)) + Markup("</dd><dt>計測日時</dt><dd>") + Text(f.run_stamp) +
          Markup("</dd><dt>CPU</dt><dd>") + Text(f.cpu) + Markup("</dd><dt>クロック</dt><dd>") +
          Text(f.clock) + Markup("</dd><dt>OS</dt><dd>") + Text(f.os) + Markup("</dd></dl>\n");
  if (!post.comment.empty()) body += Markup("<p class=\"comment\">") + Text(post.comment) + Markup("</p>\n");

  if (medians.posts > 0)
    body += Markup("<h2>掲示板の中央値との比較</h2>\n<p class=\"note\">") +
            Text(medians.sampled > 0
                     ? "中央値は " + std::to_string(medians.posts) + " 件の投稿から番号の間隔をそろえて選んだ " +
                           std::to_string(medians.sampled) + " 件で見積もったものです（1 分ごとに更新）。"
                     : "中央値は " + std::to_string(medians.posts) + " 件の投稿から求めたものです（1 分ごとに更新）。") +
            Markup("</p>\n") + MedianBarsSvg(f, medians);
  body += Markup("<table class=\"figures\"><thead><tr><th></th><th>この投稿 (秒)</th>");
  if (other)
    body += Markup("<th><a href=\"/posts/") + Number(other->id) + Markup("\">No.") + Number(other->id) +
            Markup("</a> ") + Text(other->name) + Markup(" (秒)</th><th>比（No.") + Number(other->id) +
            Markup(" ÷ この投稿）</th>");
  body += Markup("</tr></thead><tbody>\n");
  auto row = [&](const char* label, double mine, double theirs, bool higher_is_better) {
    body += Markup("<tr><th>") + Text(label) + Markup("</th>") + NumberCell(FigureText(mine));
    if (other)
      body += NumberCell(FigureText(theirs)) +
              NumberCell(higher_is_better ? Ratio(mine, theirs) : Ratio(theirs, mine));
    body += Markup("</tr>\n");
  };
  for (size_t i = 0; i < 5; ++i) row(kPassNames[i], f.passes[i], other ? other->figures.passes[i] : 0, false);
  row("合計", f.total, other ? other->figures.total : 0, false);
  row("FPS", f.fps, other ? other->figures.fps : 0, true);
  body += Markup("</tbody></table>\n");
  if (other) body += Markup("<p class=\"note\">比が 1 より大きいところは、この投稿のほうが速い項目です。</p>\n");

  body += Markup("<form method=\"get\" action=\"/posts/") + Number(post.id) +
          Markup("\" class=\"compare\"><label>比較する投稿の番号 <input type=\"number\" name=\"compare\" min=\"1\"");
  if (other) body += Markup(" value=\"") + Number(other->id) + Markup("\"");
  body += Markup("></label> <button type=\"submit\">比較する</button></form>\n");
  body += Markup("<form method=\"get\" action=\"/compare\" class=\"compare\"><input type=\"hidden\" name=\"id\" value=\"") +
          Number(post.id) + Markup("\">ほかの投稿（3 件まで）と並べて比較する: "
                                   "<input type=\"number\" name=\"id\" min=\"1\" aria-label=\"投稿の番号 1\"> "
                                   "<input type=\"number\" name=\"id\" min=\"1\" aria-label=\"投稿の番号 2\"> "
                                   "<input type=\"number\" name=\"id\" min=\"1\" aria-label=\"投稿の番号 3\"> "
                                   "<button type=\"submit\">並べて比較する</button></form>\n");

  if (!histogram.empty())
    body += Markup("<h2>合計の分布</h2>\n") + HistogramSvg(histogram, f.total, place);
  body += Markup("<h2>計測結果</h2>\n<pre class=\"report\">") + Text(post.report) + Markup("</pre>\n");
  body += Markup("<form method=\"post\" action=\"/posts/") + Number(post.id) +
          Markup("/delete\" class=\"delete\"><label>削除キー <input type=\"password\" name=\"delete_key\" "
                 "maxlength=\"128\" autocomplete=\"off\"></label> <button type=\"submit\">この投稿を削除する</button></form>\n");
  return Layout("No." + std::to_string(post.id) + " " + post.name, body);
}

namespace {

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "2026-12-15 09:00:00" (UTC) as Atom writes a time.
std::string AtomTime(const std::string& created) {
  std::string t = created;
  if (t.size() == 19 && t[10] == ' ') t[10] = 'T';
  return t + "Z";
}

}  // namespace

Html HistogramSvg(const std::vector<TotalBand>& bands, double mark, int64_t place) {
  constexpr int kBins = 30, kWidth = 600, kBarTop = 20, kBarHeight = 100;
  int64_t all = 0;
  for (const TotalBand& b : bands) all += b.posts;
  if (all == 0) return {};
  // The 1st to the 99th percentile: one far-off post does not squeeze the rest.
  double lo = bands.front().from, hi = bands.back().to;
  int64_t seen = 0;
  bool have_lo = false;
  for (const TotalBand& b : bands) {
    seen += b.posts;
    if (!have_lo && seen * 100 >= all) lo = b.from, have_lo = true;
    if (seen * 100 >= all * 99) {
      hi = b.to;
      break;
    }
  }
  if (!(hi > lo)) hi = lo + 1;
  std::vector<int64_t> bins(kBins, 0);
  auto bin_of = [&](double seconds) {
    const double at = (seconds - lo) / (hi - lo) * kBins;
    return at < 0 ? 0 : at >= kBins ? kBins - 1 : int(at);
  };
  for (const TotalBand& b : bands) bins[size_t(bin_of((b.from + b.to) / 2))] += b.posts;
  const int64_t most = *std::max_element(bins.begin(), bins.end());
  const double width = double(hi - lo) / kBins;

  Html svg = Markup("<svg class=\"histogram\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"600\" "
                    "height=\"150\" viewBox=\"0 0 600 150\" aria-label=\"") +
             Text("合計の分布（" + std::to_string(all) + " 件）") + Markup("\"><title>") +
             Text("合計の分布（" + std::to_string(all) + " 件、" + Fixed(lo, 1) + "〜" + Fixed(hi, 1) + " 秒）") +
             Markup("</title>\n");
  for (int i = 0; i < kBins; ++i) {
    const int h = most > 0 ? int(std::lround(double(bins[size_t(i)]) * kBarHeight / double(most))) : 0;
    svg += Markup("<rect class=\"bin\" fill=\"#4a78b0\" x=\"") + Text(std::to_string(i * kWidth / kBins + 1)) +
           Markup("\" y=\"") + Text(std::to_string(kBarTop + kBarHeight - h)) + Markup("\" width=\"") +
           Text(std::to_string(kWidth / kBins - 2)) + Markup("\" height=\"") + Text(std::to_string(h)) +
           Markup("\" data-posts=\"") + Text(std::to_string(bins[size_t(i)])) + Markup("\"><title>") +
           Text(Fixed(lo + i * width, 1) + "〜" + Fixed(lo + (i + 1) * width, 1) + " 秒: " +
                std::to_string(bins[size_t(i)]) + " 件") +
           Markup("</title></rect>\n");
  }
  const double x = std::clamp((mark - lo) / (hi - lo) * kWidth, 1.0, double(kWidth - 1));
  const std::string xs = Fixed(x, 1);
  svg += Markup("<line class=\"mark\" stroke=\"#c00000\" stroke-width=\"3\" x1=\"") + Text(xs) +
         Markup("\" x2=\"") + Text(xs) + Markup("\" y1=\"12\" y2=\"122\"/>\n<text class=\"mark\" fill=\"#c00000\" "
                                              "font-size=\"12\" y=\"10\" text-anchor=\"") +
         // The label reads away from the nearer edge, so that none of it is cut off.
         Text(x < kWidth / 2 ? "start" : "end") + Markup("\" x=\"") +
         Text(Fixed(x < kWidth / 2 ? std::max(x - 2, 2.0) : std::min(x + 2, kWidth - 2.0), 1)) + Markup("\">") +
         Text("この投稿 " + FigureText(mark) + " 秒（" + std::to_string(place) + " 位）") + Markup("</text>\n");
  svg += Markup("<text font-size=\"12\" x=\"1\" y=\"140\">") + Text(Fixed(lo, 1) + " 秒") +
         Markup("</text><text font-size=\"12\" x=\"599\" y=\"140\" text-anchor=\"end\">") +
         Text(Fixed(hi, 1) + " 秒") + Markup("</text>\n</svg>\n");
  return svg;
}

namespace {

// The seven figures in the order the pages show them; FPS alone is faster when larger.
struct FigureRow {
  const char* name;
  const char* key;
  bool higher_is_better;
};
const FigureRow kFigureRows[] = {{"Pass Ⅰ", "pass1", false}, {"Pass Ⅱ", "pass2", false}, {"Pass Ⅲ", "pass3", false},
                                 {"Pass Ⅳ", "pass4", false}, {"Pass Ⅴ", "pass5", false}, {"合計", "total", false},
                                 {"FPS", "fps", true}};
constexpr size_t kFigures = std::size(kFigureRows);

double FigureOf(const RunFigures& f, size_t i) { return i < 5 ? f.passes[i] : i == 5 ? f.total : f.fps; }
double MedianOf(const FigureMedians& m, size_t i) { return i < 5 ? m.passes[i] : i == 5 ? m.total : m.fps; }
// What a bar can be drawn of: a figure that is neither negative nor unknown.
double Drawable(double v) { return std::isfinite(v) && v > 0 ? v : 0; }
std::string WithUnit(double v, size_t i) { return FigureText(v) + (i == 6 ? "" : " 秒"); }
Html Attr(const std::string& text) { return Markup("\"") + Text(text) + Markup("\""); }
Html Px(double v) { return Attr(Fixed(v, 1)); }

}  // namespace

Html MedianBarsSvg(const RunFigures& f, const FigureMedians& m) {
  if (m.posts <= 0) return {};
  constexpr int kLeft = 70, kLength = 400, kTop = 44, kRow = 40, kHeight = kTop + int(kFigures) * kRow;
  // The passes share a scale, so they compare with each other too; the total and FPS have their own.
  double pass_scale = 0;
  for (size_t i = 0; i < 5; ++i) pass_scale = std::max({pass_scale, Drawable(f.passes[i]), Drawable(m.passes[i])});
  const std::string posts = std::to_string(m.posts);
  std::string summary = "この投稿と掲示板の中央値（" + posts + " 件の投稿）:";
  for (size_t i = 0; i < kFigures; ++i)
    summary += std::string(i ? "、" : " ") + kFigureRows[i].name + " " + WithUnit(FigureOf(f, i), i) + "（中央値 " +
               WithUnit(MedianOf(m, i), i) + "）";
  Html svg = Markup("<svg class=\"bars medians\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"480\" height=") +
             Attr(std::to_string(kHeight)) + Markup(" viewBox=") + Attr("0 0 480 " + std::to_string(kHeight)) +
             Markup(" aria-label=") + Attr("各項目の棒グラフ: この投稿と掲示板の中央値（" + posts + " 件の投稿）") +
             Markup("><title>") + Text(summary) + Markup("</title>\n") +
             Markup("<rect fill=\"#4a78b0\" x=\"4\" y=\"6\" width=\"24\" height=\"12\"/>"
                    "<text font-size=\"12\" x=\"34\" y=\"16\">この投稿</text>"
                    "<line stroke=\"#111\" stroke-width=\"3\" x1=\"130\" x2=\"130\" y1=\"3\" y2=\"21\"/>"
                    "<text font-size=\"12\" x=\"140\" y=\"16\">") +
             Text("中央値（" + posts + " 件の投稿）") +
             Markup("</text>\n<text font-size=\"12\" x=\"4\" y=\"36\">Pass と合計は短いほど速く、FPS は長いほど速い</text>\n");
  for (size_t i = 0; i < kFigures; ++i) {
    const FigureRow& row = kFigureRows[i];
    const double mine = FigureOf(f, i), median = MedianOf(m, i);
    const double scale = i < 5 ? pass_scale : std::max(Drawable(mine), Drawable(median));
    const double bar = scale > 0 ? Drawable(mine) / scale * kLength : 0;
    const double mark = kLeft + (scale > 0 ? Drawable(median) / scale * kLength : 0);
    const int y = kTop + int(i) * kRow;
    const bool faster = row.higher_is_better ? mine > median : mine < median;
    const std::string verdict = mine == median ? "中央値と同じ" : faster ? "中央値より速い" : "中央値より遅い";
    svg += Markup("<text font-size=\"13\" x=\"4\" y=") + Attr(std::to_string(y + 14)) + Markup(">") + Text(row.name) +
           Markup("</text><rect class=\"bar\" fill=\"#4a78b0\" x=\"70\" y=") + Attr(std::to_string(y + 2)) +
           Markup(" height=\"16\" width=") + Px(bar) + Markup(" data-figure=") + Attr(row.key) +
           Markup(" data-value=") + Attr(FigureText(mine)) + Markup("/><line class=\"median\" stroke=\"#111\" "
                                                                      "stroke-width=\"3\" x1=") +
           Px(mark) + Markup(" x2=") + Px(mark) + Markup(" y1=") + Attr(std::to_string(y - 2)) + Markup(" y2=") +
           Attr(std::to_string(y + 22)) + Markup(" data-figure=") + Attr(row.key) + Markup(" data-value=") +
           Attr(FigureText(median)) + Markup("/><text font-size=\"12\" x=\"70\" y=") + Attr(std::to_string(y + 34)) +
           Markup(">") + Text("この投稿 " + WithUnit(mine, i) + "、中央値 " + WithUnit(median, i) + "（" + verdict + "）") +
           Markup("</text>\n");
  }
  return svg + Markup("</svg>\n");
}

namespace {

// Which posts are the fastest in figure `i` (ties all are).
std::vector<bool> Fastest(const std::vector<Post>& posts, size_t i) {
  const bool higher = kFigureRows[i].higher_is_better;
  std::optional<double> best;
  for (const Post& p : posts) {
    const double v = FigureOf(p.figures, i);
    if (std::isfinite(v) && (!best || (higher ? v > *best : v < *best))) best = v;
  }
  std::vector<bool> out;
  for (const Post& p : posts) out.push_back(best && FigureOf(p.figures, i) == *best);
  return out;
}

const char* const kPostColours[] = {"#4a78b0", "#c8701c", "#3a8a4a", "#8a4aa8"};

}  // namespace

Html CompareBarsSvg(const std::vector<Post>& posts) {
  if (posts.empty() || posts.size() > std::size(kPostColours)) return {};
  const int n = int(posts.size());
  constexpr int kLeft = 70, kLength = 330, kTop = 28;
  const int group = 22 + n * 18 + 6, height = kTop + int(kFigures) * group;
  std::string who;
  for (const Post& p : posts) who += (who.empty() ? "" : "、") + ("No." + std::to_string(p.id) + " " + p.name);
  Html svg = Markup("<svg class=\"bars compare\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"480\" height=") +
             Attr(std::to_string(height)) + Markup(" viewBox=") + Attr("0 0 480 " + std::to_string(height)) +
             Markup(" aria-label=") + Attr("投稿 " + std::to_string(n) + " 件の各項目の棒グラフ") + Markup("><title>") +
             Text("各項目の比較: " + who) + Markup("</title>\n") +
             Markup("<text font-size=\"12\" x=\"4\" y=\"16\">★ はその項目で最も速い投稿。Pass と合計は短いほど速く、"
                    "FPS は長いほど速い</text>\n");
  for (size_t i = 0; i < kFigures; ++i) {
    const FigureRow& row = kFigureRows[i];
    const int y = kTop + int(i) * group;
    double scale = 0;
    for (const Post& p : posts) scale = std::max(scale, Drawable(FigureOf(p.figures, i)));
    const std::vector<bool> best = Fastest(posts, i);
    svg += Markup("<text font-size=\"13\" font-weight=\"bold\" x=\"4\" y=") + Attr(std::to_string(y + 14)) + Markup(">") +
           Text(std::string(row.name) + (row.higher_is_better ? "（長いほど速い）" : "（短いほど速い）")) +
           Markup("</text>\n");
    for (int j = 0; j < n; ++j) {
      const Post& p = posts[size_t(j)];
      const double v = FigureOf(p.figures, i);
      const double length = scale > 0 ? Drawable(v) / scale * kLength : 0;
      const int by = y + 20 + j * 18;
      svg += Markup("<text font-size=\"12\" x=\"4\" y=") + Attr(std::to_string(by + 12)) + Markup(">") +
             Text("No." + std::to_string(p.id)) + Markup("</text><rect class=\"bar\" x=\"70\" y=") +
             Attr(std::to_string(by)) + Markup(" height=\"14\" width=") + Px(length) + Markup(" fill=") +
             Attr(kPostColours[j]) + Markup(" data-post=") + Attr(std::to_string(p.id)) + Markup(" data-figure=") +
             Attr(row.key) + Markup(" data-value=") + Attr(FigureText(v)) + Markup("><title>") +
             Text("No." + std::to_string(p.id) + " " + p.name + ": " + row.name + " " + WithUnit(v, i)) +
             Markup("</title></rect><text font-size=\"12\" x=") + Px(kLeft + length + 6) + Markup(" y=") +
             Attr(std::to_string(by + 12)) + Markup(">") + Text(WithUnit(v, i) + (best[size_t(j)] ? " ★" : "")) +
             Markup("</text>\n");
    }
  }
  return svg + Markup("</svg>\n");
}

Html ComparePageHtml(const std::vector<Post>& posts) {
  std::string title = "投稿の比較（";
  for (size_t j = 0; j < posts.size(); ++j) title += (j ? "、No." : "No.") + std::to_string(posts[j].id);
  title += "）";
  Html body = Markup("<div class=\"wide\"><table class=\"figures compare\"><thead><tr><th></th>");
  for (const Post& p : posts)
    body += Markup("<th scope=\"col\">") + PostLink(p, "No." + std::to_string(p.id)) + Markup("<br>") + Text(p.name) +
            Markup("</th>");
  body += Markup("</tr></thead><tbody>\n");
  for (size_t i = 0; i < kFigures; ++i) {
    const std::vector<bool> best = Fastest(posts, i);
    body += Markup("<tr><th scope=\"row\">") + Text(std::string(kFigureRows[i].name) + (i < 6 ? " (秒)" : "")) +
            Markup("</th>");
    for (size_t j = 0; j < posts.size(); ++j) {
      const std::string figure = FigureText(FigureOf(posts[j].figures, i));
      body += best[j] ? Markup("<td class=\"n best\"><strong>★ ") + Text(figure) + Markup("</strong></td>")
                      : NumberCell(figure);
    }
    body += Markup("</tr>\n");
  }
  auto text_row = [&](const std::string& label, auto field) {
    body += Markup("<tr><th scope=\"row\">") + Text(label) + Markup("</th>");
    for (const Post& p : posts) body += Cell(field(p));
    body += Markup("</tr>\n");
  };
  text_row("CPU", [](const Post& p) { return p.figures.cpu; });
  text_row("クロック", [](const Post& p) { return p.figures.clock; });
  text_row("OS", [](const Post& p) { return p.figures.os; });
  text_row("投稿日時 (" + ZoneName() + ")", [](const Post& p) { return LocalTime(p.created); });
  body += Markup("</tbody></table></div>\n<p class=\"note\">★ はその項目で最も速い値です（Pass と合計は小さいほど、"
                 "FPS は大きいほど速い）。</p>\n<h2>棒グラフ</h2>\n") +
          CompareBarsSvg(posts);
  return Layout(title, body);
}

Html NewestPageHtml(const std::vector<Post>& posts, bool more) {
  Html body = Markup("<p><a href=\"/feed.atom\" type=\"application/atom+xml\">Atom フィード</a></p>\n");
  if (posts.empty()) {
    body += Markup("<p class=\"empty\">") + Text("このページに表示する投稿はありません。") + Markup("</p>\n");
    return Layout("新着の投稿", body);
  }
  body += Markup("<table class=\"ranking\"><thead><tr><th>No.</th><th>合計 (秒)</th><th>FPS</th><th>CPU</th>"
                 "<th>OS</th><th>名前</th><th>投稿日時 (") + Text(ZoneName()) + Markup(")</th></tr></thead><tbody>\n");
  for (const Post& p : posts) {
    body += Markup("<tr>") + NumberCell(std::to_string(p.id)) + Markup("<td class=\"n\">") +
            PostLink(p, FigureText(p.figures.total)) + Markup("</td>") + NumberCell(FigureText(p.figures.fps)) +
            Cell(p.figures.cpu) + Cell(p.figures.os) + Markup("<td>") + PostLink(p, p.name) + Markup("</td>") +
            Cell(LocalTime(p.created)) + Markup("</tr>\n");
  }
  body += Markup("</tbody></table>\n");
  if (more)
    body += Markup("<nav class=\"pages\"><a rel=\"next\" href=\"/new?before=") +
            Number(posts.back().id) + Markup("\">もっと前の投稿</a></nav>\n");
  return Layout("新着の投稿", body);
}

std::string AtomFeed(const std::vector<Post>& posts) {
  Html feed = Markup("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
                     "<title>KAVRO5 計測結果掲示板: 新着の投稿</title>\n<id>urn:kavro5-board:new</id>\n"
                     "<link rel=\"self\" href=\"/feed.atom\"/>\n<link rel=\"alternate\" href=\"/new\"/>\n<updated>") +
              Text(posts.empty() ? std::string("1970-01-01T00:00:00Z") : AtomTime(posts.front().created)) +
              Markup("</updated>\n<author><name>KAVRO5 計測結果掲示板</name></author>\n");
  for (const Post& p : posts) {
    const RunFigures& f = p.figures;
    feed += Markup("<entry><title>") + Text("No." + std::to_string(p.id) + " " + FigureText(f.total) + " 秒 " + f.cpu) +
            Markup("</title><id>urn:kavro5-board:post:") + Number(p.id) + Markup("</id><link href=\"/posts/") +
            Number(p.id) + Markup("\"/><updated>") + Text(AtomTime(p.created)) + Markup("</updated><author><name>") +
            Text(p.name.empty() ? "名無し" : p.name) + Markup("</name></author><summary>") +
            Text("合計 " + FigureText(f.total) + " 秒、FPS " + FigureText(f.fps) + "、" + f.cpu + "、" + f.os) +
            Markup("</summary></entry>\n");
  }
  feed += Markup("</feed>\n");
  return feed.str();
}

Html FormPageHtml(const PostForm& typed, const std::string& message) {
  Html body;
  if (!message.empty()) body += Markup("<p class=\"message\" role=\"alert\">") + Text(message) + Markup("</p>\n");
  body += Markup("<form method=\"post\" action=\"/posts\" accept-charset=\"utf-8\" class=\"new\">\n"
                 "<p><label>名前<br><input type=\"text\" name=\"name\" maxlength=\"40\" value=\"") +
          Text(typed.name) +
          Markup("\"></label></p>\n<p><label>コメント<br><textarea name=\"comment\" rows=\"3\" cols=\"80\" maxlength=\"1000\">") +
          Text(typed.comment) +
          Markup("</textarea></label></p>\n<p><label>計測結果（計測後にクリップボードへ写された内容をそのまま貼り付けてください）<br>"
                 "<textarea name=\"report\" rows=\"20\" cols=\"80\" required>") +
          Text(typed.report) +
          Markup("</textarea></label></p>\n<p><label>削除キー（任意。8 文字以上。あとで投稿を削除するときに使います）<br>"
                 "<input type=\"password\" name=\"delete_key\" minlength=\"8\" maxlength=\"128\" autocomplete=\"new-password\"></label></p>\n"
                 "<p><label><input type=\"checkbox\" name=\"hide_private\" value=\"1\"") +
          (typed.hide_private ? Markup(" checked") : Html()) +
          Markup("> コンピューター名（# Computer Name）と作業フォルダー（# Current Dir）を伏せて投稿する</label><br>"
                 "<small>この二つにはユーザー名などが含まれることがあります。伏せると、その値だけが「(hidden)」に置き換わり、"
                 "ほかの部分は貼り付けたとおりに公開されます。</small></p>\n"
                 "<p><button type=\"submit\">投稿する</button></p>\n</form>\n");
  return Layout("計測結果を発表する", body);
}

Html MessagePageHtml(const std::string& title, const std::string& message) {
  return Layout(title, Markup("<p class=\"message\">") + Text(message) + Markup("</p>\n"));
}

const char kStyleSheet[] =
    "body{font-family:\"IPAPGothic\",\"IPAGothic\",sans-serif;margin:0 1em 2em;color:#111}\n"
    "header{padding:.5em 0;border-bottom:1px solid #888;margin-bottom:1em}\n"
    "header a{margin-right:1.5em}\n"
    "table{border-collapse:collapse;margin:1em 0}\n"
    "th,td{border:1px solid #aaa;padding:.2em .5em}\n"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}\n"
    ".message{border:1px solid #c00;background:#fee;padding:.5em}\n"
    "pre.report{background:#f4f4f4;padding:.5em;overflow:auto}\n"
    "p.comment{white-space:pre-wrap}\n"
    "dl.post dt{font-weight:bold}\n"
    "svg.histogram{max-width:100%;height:auto;border:1px solid #ddd}\n"
    "svg.bars{max-width:100%;height:auto}\n"
    "td.best{background:#e4efdc}\n"
    "td.pick{white-space:nowrap}\n"
    "div.wide{overflow-x:auto}\n"
    "th.sorted{background:#e4ecf7}\n";

}  // namespace k5::board
