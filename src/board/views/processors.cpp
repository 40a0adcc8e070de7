// The processors page (one row a processor: its posts and the medians of its
// figures) and a processor's own page.
#include <QUrl>
#include <algorithm>

#include "board/views/local_time.h"
#include "board/views/markup.h"
#include "board/views/processors.h"
#include "report/json.h"

namespace k5::board {

using namespace views;

namespace {

// Builds the table of processors, one processor's own page, and the sentences telling where a post
// stands. Addresses are put together by PageQuery and ProcessorAddress, which percent-encode names
// and filters through Encoded; Text then escapes the finished address for the attribute it sits
// in. Both pages grow as one body that Layout frames at the end. A processor whose medians cover
// no posts yet shows a pending cell in the table and no median chart on its own page.
std::string Encoded(const std::string& text) {
  return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

// The key is both the sort value in the address and what query.order is compared with. The entries
// must stay in the order in which ProcessorsPageHtml writes a row's cells after the CPU name.
const struct {
  const char* key;
  const char* label;
} kColumns[] = {{"posts", "投稿数"}, {"total", "合計の中央値 (秒)"}, {"pass1", "Pass Ⅰ"}, {"pass2", "Pass Ⅱ"},
                {"pass3", "Pass Ⅲ"}, {"pass4", "Pass Ⅳ"}, {"pass5", "Pass Ⅴ"},         {"fps", "FPS"}};

// Default values are left out, so the plain first page gets "". Filter "Ryzen 7" with order "fps"
// and page 2 gives "?q=Ryzen%207&sort=fps&page=2".
std::string PageQuery(const ProcessorQuery& query, const std::string& order, int64_t page) {
  std::string q;
  auto add = [&](const std::string& part) { q += (q.empty() ? "?" : "&") + part; };
  if (!query.filter.empty()) add("q=" + Encoded(query.filter));
  if (order != "posts") add("sort=" + Encoded(order));
  if (page > 1) add("page=" + std::to_string(page));
  return q;
}

}  // namespace

std::string ProcessorAddress(const std::string& processor) { return "/processor?name=" + Encoded(processor); }

Html ProcessorsPageHtml(const ProcessorsPage& page, const ProcessorQuery& query) {
  Html body = Markup("<p>") +
              Text("CPU ごとの投稿数と、各項目の中央値です（最速ではなく中央値で並べています）。中央値は " +
                   std::to_string(kProcessorsSeconds) + " 秒ごとに更新します。") +
              Markup("</p>\n<form method=\"get\" action=\"/processors\" class=\"filter\"><label>CPU で絞り込む "
                     "<input type=\"search\" name=\"q\" maxlength=\"100\" value=\"") +
              Text(query.filter) + Markup("\"></label> ");
  // Submitting a GET form replaces the address's query, so the order has to travel as a field of
  // its own. The page number is not sent, and a new search starts at page 1.
  if (query.order != "posts")
    body += Markup("<input type=\"hidden\" name=\"sort\" value=\"") + Text(query.order) + Markup("\">");
  body += Markup("<button type=\"submit\">検索</button></form>\n");
  if (page.rows.empty()) {
    // Matches without rows mean the page number lies past the end. With no matches, the filter
    // decides between an empty board and a search that found nothing.
    body += Markup("<p class=\"empty\">") +
            Text(page.matching > 0 ? "このページに表示する CPU はありません。"
                 : query.filter.empty() ? "まだ投稿がありません。" : "条件に合う CPU がありません。") +
            Markup("</p>\n");
    return Layout("CPU 別の中央値", body);
  }
  body += Markup("<p>") + Number(page.matching) + Text(" 種類の CPU") + Markup("</p>\n") +
          Markup("<table class=\"ranking processors\"><thead><tr><th>CPU</th>");
  for (const auto& column : kColumns) {
    const bool sorted = query.order == column.key;
    // Post counts and FPS are announced as descending and the times as ascending. The keys are
    // wrapped in std::string because comparing two char pointers would compare addresses, not
    // text.
    if (sorted)
      body += Markup("<th class=\"sorted\" aria-sort=\"") +
              Text(std::string(column.key) == "posts" || std::string(column.key) == "fps" ? "descending" : "ascending") +
              Markup("\">");
    else
      body += Markup("<th>");
    // Changing the order goes back to page 1, since a page number from the old order would show
    // unrelated rows.
    body += Markup("<a href=\"/processors") + Text(PageQuery(query, column.key, 1)) + Markup("\">") +
            Text(column.label) + Markup("</a></th>");
  }
  body += Markup("</tr></thead><tbody>\n");
  for (const ProcessorRow& row : page.rows) {
    body += Markup("<tr><td><a href=\"") + Text(ProcessorAddress(row.processor)) + Markup("\">") +
            Text(row.processor) + Markup("</a></td>") + NumberCell(std::to_string(row.posts));
    const FigureMedians& m = row.medians;
    // The seven columns spanned are the total, the five passes and FPS; a change to kColumns has
    // to change this number too.
    if (m.posts <= 0) {
      body += Markup("<td colspan=\"7\" class=\"note\">集計中</td></tr>\n");
      continue;
    }
    body += NumberCell(FigureText(m.total));
    for (double pass : m.passes) body += NumberCell(FigureText(pass));
    body += NumberCell(FigureText(m.fps)) + Markup("</tr>\n");
  }
  body += Markup("</tbody></table>\n<nav class=\"pages\">");
  // Division rounded up: 101 processors at 50 a page give (101 + 49) / 50 = 3. The limit must be
  // positive.
  const int64_t pages = (page.matching + query.limit - 1) / query.limit;
  if (query.page > 1)
    body += Markup("<a rel=\"prev\" href=\"/processors") + Text(PageQuery(query, query.order, query.page - 1)) +
            Markup("\">前へ</a> ");
  body += Text(std::to_string(query.page) + " / " + std::to_string(pages) + " ページ");
  if (query.page < pages)
    body += Markup(" <a rel=\"next\" href=\"/processors") + Text(PageQuery(query, query.order, query.page + 1)) +
            Markup("\">次へ</a>");
  body += Markup("</nav>\n");
  return Layout("CPU 別の中央値", body);
}

Html ProcessorPageHtml(const ProcessorRow& row, const std::vector<Post>& posts, int64_t page, int limit,
                       const std::vector<TotalBand>& histogram, const FigureMedians& board) {
  Html body = Markup("<p>") + Text("この CPU の投稿は " + std::to_string(row.posts) + " 件です。") + Markup("</p>\n");
  if (row.medians.posts > 0) {
    // MedianBarsSvg takes a post's figures as its first argument, so the processor's medians are
    // copied into a RunFigures and drawn against the board's. Only the numeric figures are filled
    // in.
    RunFigures medians;
    for (size_t i = 0; i < 5; ++i) medians.passes[i] = row.medians.passes[i];
    medians.total = row.medians.total;
    medians.fps = row.medians.fps;
    body += Markup("<h2>この CPU の中央値と掲示板全体の中央値</h2>\n<p class=\"note\">") +
            Text("この CPU の中央値は " + std::to_string(row.medians.posts) + " 件の投稿から求めたものです（" +
                 std::to_string(kProcessorsSeconds) + " 秒ごとに更新）。") +
            Markup("</p>\n") + MedianBarsSvg(medians, board);
  }
  // Place 0 tells HistogramSvg that the mark is a median and not a post.
  if (!histogram.empty())
    body += Markup("<h2>この CPU の合計の分布</h2>\n") + HistogramSvg(histogram, row.medians.total, 0);
  body += Markup("<h2>この CPU の投稿（合計の速い順）</h2>\n<p><a href=\"/?processor=") + Text(Encoded(row.processor)) +
          Markup("\">") + Text("この CPU の投稿をランキングで見る（総合順位つき）") + Markup("</a></p>\n<table class=\"ranking\"><thead><tr><th>順位</th>"
                 "<th>合計 (秒)</th><th>Pass Ⅰ</th><th>Pass Ⅱ</th><th>Pass Ⅲ</th><th>Pass Ⅳ</th><th>Pass Ⅴ</th>"
                 "<th>FPS</th><th>CPU</th><th>クロック</th><th>OS</th><th>名前</th><th>投稿日時 (") +
          Text(ZoneName()) + Markup(")</th></tr></thead><tbody>\n");
  // Places are counted within this processor from the row's position: page 3 at 50 a page starts
  // from 100, so its first row is 101. This relies on the posts arriving sorted by total, and ties
  // still get different numbers.
  int64_t place = (page - 1) * limit;
  for (const Post& p : posts) {
    const RunFigures& f = p.figures;
    body += Markup("<tr>") + NumberCell(std::to_string(++place)) + Markup("<td class=\"n\">") +
            PostLink(p, FigureText(f.total)) + Markup("</td>");
    for (double pass : f.passes) body += NumberCell(FigureText(pass));
    body += NumberCell(FigureText(f.fps)) + Cell(f.cpu) + Cell(f.clock) + Cell(f.os) + Markup("<td>") +
            PostLink(p, p.name) + Markup("</td>") + Cell(LocalTime(p.created)) + Markup("</tr>\n");
  }
  body += Markup("</tbody></table>\n<nav class=\"pages\">");
  // This address already holds "?name=", so the page is appended with "&". An "&" inside the name
  // is percent-encoded and cannot split the query.
  const std::string here = ProcessorAddress(row.processor);
  const int64_t pages = (row.posts + limit - 1) / limit;
  if (page > 1)
    body += Markup("<a rel=\"prev\" href=\"") + Text(here + "&page=" + std::to_string(page - 1)) + Markup("\">前へ</a> ");
  // With no posts the page count is 0, and the maximum makes the line read "1 / 1" on the first
  // page.
  body += Text(std::to_string(page) + " / " + std::to_string(std::max<int64_t>(pages, 1)) + " ページ");
  if (page < pages)
    body += Markup(" <a rel=\"next\" href=\"") + Text(here + "&page=" + std::to_string(page + 1)) + Markup("\">次へ</a>");
  body += Markup("</nav>\n");
  return Layout(row.processor, body);
}

}  // namespace k5::board

namespace k5::board {

namespace {

// "上位 15 %": the share of posts at or ahead of this place, rounded up.
std::string TopPercent(int64_t place, int64_t posts) {
  // Adding posts - 1 rounds the division up: place 3 of 40 is 7.5 %, and (300 + 39) / 40 gives 8.
  // A place beyond the count, such as 12 of 10, is held at 100. Without a valid place or count the
  // text is empty.
  if (posts <= 0 || place <= 0) return "";
  const int64_t percent = std::max<int64_t>(1, (place * 100 + posts - 1) / posts);
  return "上位 " + std::to_string(std::min<int64_t>(percent, 100)) + " %";
}

// A total at least twice its processor's median, or at most half of it, lies
// far outside what that processor does; too few posts make no spread.
constexpr int64_t kSpreadPosts = 5;
// The sentences in StandingText spell out "twice" and "half" in words, so a new factor needs new
// wording there.
constexpr double kFarFactor = 2.0;

}  // namespace

std::string StandingText(const Standing& s, double total) {
  std::string text = "全 " + std::to_string(s.posts) + " 件中 " + std::to_string(s.place) + " 位、" +
                     TopPercent(s.place, s.posts) + "。";
  if (s.processor_posts > 0)
    text += "この CPU の投稿 " + std::to_string(s.processor_posts) + " 件中 " + std::to_string(s.processor_place) +
            " 位、" + TopPercent(s.processor_place, s.processor_posts) + "。";
  // Both bounds are inclusive: with a median of 30 s, a total of 60 s is called slow and one of 15
  // s fast. The median must be positive, because against a median of 0 every non-negative total
  // would count as twice as slow.
  if (s.processor_posts >= kSpreadPosts && s.processor_median > 0) {
    if (total >= s.processor_median * kFarFactor)
      text += "この CPU の中央値（" + FigureText(s.processor_median) + " 秒）の 2 倍以上かかっており、"
              "同じ CPU の投稿の中で大きく外れています。";
    else if (total * kFarFactor <= s.processor_median)
      text += "この CPU の中央値（" + FigureText(s.processor_median) + " 秒）の半分以下で、"
              "同じ CPU の投稿の中で大きく外れています。";
  }
  return text;
}

Html StandingHtml(const Post& post, const Standing& standing) {
  Html out = Markup("<p class=\"standing\">") + Text(StandingText(standing, post.figures.total));
  // A post without a processor name has no page to link to, so only the sentence is shown.
  if (!post.processor.empty())
    out += Markup(" <a href=\"") + Text(ProcessorAddress(post.processor)) + Markup("\">") +
           Text(post.processor + " の投稿を見る") + Markup("</a>");
  return out + Markup("</p>\n");
}

}  // namespace k5::board
