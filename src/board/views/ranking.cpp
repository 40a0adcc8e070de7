// The ranking page (sorted, searched, paged) and the page of the fastest post of
// each CPU.
#include <algorithm>

#include "board/views/local_time.h"
#include "board/views/markup.h"
#include "board/views/views.h"

namespace k5::board {

using namespace views;

namespace {

// The box at a ranking row's end that picks the post for a comparison.
Html PickCell(const Post& post) {
  return Markup("<td class=\"pick\"><label><input type=\"checkbox\" name=\"id\" value=\"") + Number(post.id) +
         Markup("\" aria-label=\"") + Text("No." + std::to_string(post.id) + " を比較する") +
         Markup("\"> 比較</label></td>");
}

// What a sorted ranking is in order of, for its count line.
std::string OrderText(RankOrder order) {
  if (order == RankOrder::kTotal) return "合計の速い順";
  if (order == RankOrder::kFps) return "FPS の高い順";
  return std::string(kPassNames[size_t(order) - size_t(RankOrder::kPass1)]) + " の速い順";
}

// A column header that sorts the ranking by its figure; the current one marked.
Html SortHeader(const RankingView& view, RankOrder order, const std::string& label) {
  // One processor's posts come by total only.
  if (!view.processor.empty())
    return (order == RankOrder::kTotal ? Markup("<th class=\"sorted\" aria-sort=\"ascending\">") : Markup("<th>")) +
           Text(label) + Markup("</th>");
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
  const bool by_processor = !view.processor.empty();
  Html body;
  if (by_processor) {
    body = Markup("<p class=\"filter\">") + Text("CPU「" + view.processor + "」の投稿だけを表示しています。") +
           Markup(" <a href=\"/\">すべての投稿を表示</a></p>\n");
  } else {
    body = Markup("<form method=\"get\" action=\"/\" class=\"filter\"><label>CPU・OS で絞り込む "
                  "<input type=\"search\" name=\"q\" maxlength=\"100\" value=\"") +
           Text(filter) + Markup("\"></label> ");
    if (view.order != RankOrder::kTotal)
      body += Markup("<input type=\"hidden\" name=\"sort\" value=\"") + Text(RankOrderName(view.order)) + Markup("\">");
    body += Markup("<button type=\"submit\">検索</button></form>\n");
  }
  const std::string view_query = ViewQuery(view);
  const std::string q = view_query.empty() ? "" : view_query + "&";
  auto link = [&](const char* rel, const std::string& query, const std::string& text) {
    Html a = *rel ? Markup("<a rel=\"") + Text(rel) + Markup("\" href=\"/?") : Markup("<a href=\"/?");
    return a + Text(q + query) + Markup("\">") + Text(text) + Markup("</a>");
  };
  const std::string cut = "検索は順位の順に一定の件数を調べたところで打ち切りました。"
                          "この先にも当てはまる投稿があるかもしれません。もっと詳しい文字で検索してください。";
  if (page.cut) body += Markup("<p class=\"cut\">") + Text(cut) + Markup("</p>\n");
  if (page.posts.empty()) {
    std::string why = filter.empty() && !by_processor ? "まだ投稿がありません。" : "条件に合う投稿がありません。";
    if (!page.searched)
      why = "検索する文字を " + std::to_string(kMinFilter) + " 文字以上入力してください。";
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

}  // namespace k5::board
