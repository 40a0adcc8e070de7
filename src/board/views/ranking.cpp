// The ranking page (sorted, searched, paged) and the page of the fastest post of
// each CPU.
#include <algorithm>
#include <charconv>
#include <string_view>

#include "board/views/local_time.h"
#include "board/views/markup.h"
#include "board/views/views.h"

namespace k5::board {

using namespace views;

namespace {

// The box at a ranking row's end that picks the post for a comparison.
void AddPickCell(Html& h, const Post& post) {
  // The box only takes effect inside the form to /compare that RankingPageHtml opens around the
  // table. Each ticked box adds one "id" to that address.
  h << "<td class=\"pick\"><label><input type=\"checkbox\" name=\"id\" value=\"";
  h.Number(post.id) << "\" aria-label=\"No.";
  h.Number(post.id) << " を比較する\"> 比較</label></td>";
}

// What a sorted ranking is in order of, for its count line.
std::string OrderText(RankOrder order) {
  if (order == RankOrder::kTotal) return "合計の速い順";
  if (order == RankOrder::kFps) return "FPS の高い順";
  // The enum value's distance from kPass1 is the index into kPassNames. Total and FPS must be
  // handled first, since they have no entry there.
  return std::string(kPassNames[size_t(order) - size_t(RankOrder::kPass1)]) + " の速い順";
}

// A column header that sorts the ranking by its figure; the current one marked.
void AddSortHeader(Html& h, const RankingView& view, RankOrder order, std::string_view label) {
  // One processor's posts come by total only.
  if (!view.processor.empty()) {
    if (order == RankOrder::kTotal)
      h << "<th class=\"sorted\" aria-sort=\"ascending\">";
    else
      h << "<th>";
    h.Text(label) << "</th>";
    return;
  }
  // The copy keeps the search and changes only the order. ViewQuery writes no page or row
  // position, so a new order opens at its beginning.
  RankingView target = view;
  target.order = order;
  const std::string query = ViewQuery(target);
  if (view.order == order) {
    h << "<th class=\"sorted\" aria-sort=\"";
    h.Text(order == RankOrder::kFps ? "descending" : "ascending") << "\">";
  } else {
    h << "<th>";
  }
  h << "<a href=\"/";
  // The plain ranking has an empty query, and its link stays "/" without a bare "?".
  if (!query.empty()) h.Text("?").Text(query);
  h << "\">";
  h.Text(label) << "</a></th>";
}

}  // namespace

Html RankingPageHtml(const RankingPage& page, const RankingView& view) {
  const std::string& filter = view.filter;
  const bool by_processor = !view.processor.empty();
  Html h = PageHead("ランキング", kRowsPageBytes);
  if (by_processor) {
    h << "<p class=\"filter\">";
    h.Text("CPU「").Text(view.processor).Text("」の投稿だけを表示しています。")
        << " <a href=\"/\">すべての投稿を表示</a></p>\n";
  } else {
    h << "<form method=\"get\" action=\"/\" class=\"filter\"><label>CPU・OS で絞り込む "
         "<input type=\"search\" name=\"q\" maxlength=\"100\" value=\"";
    h.Text(filter) << "\"></label> ";
    // The search form's GET replaces the whole query, so an order other than the default is
    // carried in a hidden field.
    if (view.order != RankOrder::kTotal) {
      h << "<input type=\"hidden\" name=\"sort\" value=\"";
      h.Text(RankOrderName(view.order)) << "\">";
    }
    h << "<button type=\"submit\">検索</button></form>\n";
  }
  const std::string view_query = ViewQuery(view);
  // A link onward: the view's own query, then `query` and `number` (0: none).
  auto link = [&](std::string_view rel, std::string_view query, int64_t number, std::string_view text) {
    // The numbered links pass an empty `rel`, which leaves the attribute out. The previous, next
    // and first links name theirs.
    if (!rel.empty()) {
      h << "<a rel=\"";
      h.Text(rel) << "\" href=\"/?";
    } else {
      h << "<a href=\"/?";
    }
    // The view's query comes already percent-encoded from ViewQuery; Text only escapes it for the
    // attribute. It goes first so that every onward link keeps the search and order.
    if (!view_query.empty()) h.Text(view_query).Text("&");
    h.Text(query);
    if (number) h.Number(number);
    h << "\">";
    h.Text(text) << "</a>";
  };
  if (page.cut)
    h << "<p class=\"cut\">"
         "検索は順位の順に一定の件数を調べたところで打ち切りました。"
         "この先にも当てはまる投稿があるかもしれません。もっと詳しい文字で検索してください。"
         "</p>\n";
  if (page.posts.empty()) {
    // The cases run from general to specific, and a later one replaces the text: a search that was
    // not run asks for a longer filter, while matches without rows mean that this page is past the
    // end.
    std::string why = filter.empty() && !by_processor ? "まだ投稿がありません。" : "条件に合う投稿がありません。";
    if (!page.searched)
      why = "検索する文字を " + std::to_string(kMinFilter) + " 文字以上入力してください。";
    else if (page.matching > 0)
      why = "このページに表示する投稿はありません。";
    h << "<p class=\"empty\">";
    h.Text(why) << "</p>\n";
    // The way back is offered only when there are matches to go back to.
    if (page.searched && page.matching > 0) {
      h << "<p>";
      link("first", "page=1", 0, "最初のページへ");
      h << "</p>\n";
    }
    PageFoot(h);
    return h;
  }
  // This form encloses the whole table so that the boxes written by AddPickCell are submitted with
  // the button below it.
  h << "<form method=\"get\" action=\"/compare\" class=\"choose\">\n";
  const bool by_total = view.order == RankOrder::kTotal;
  h << "<p>";
  h.Number(page.matching).Text(page.matching_at_least ? " 件以上（" : " 件（").Text(OrderText(view.order)).Text("）")
      << " <a class=\"export\" href=\"/ranking.csv";
  if (!view_query.empty()) h.Text("?").Text(view_query);
  h << "\" type=\"text/csv\">CSV で保存</a></p>\n"
       "<table class=\"ranking\"><thead><tr><th>";
  // In any order but by total, the header says the place is the overall one, so that it is not
  // read as the row's position in the current order.
  h.Text(by_total ? "順位" : "総合順位") << "</th>";
  AddSortHeader(h, view, RankOrder::kTotal, "合計 (秒)");
  // The cast needs the five pass values of RankOrder to be consecutive and in the order of
  // kPassNames.
  for (size_t i = 0; i < 5; ++i) AddSortHeader(h, view, RankOrder(size_t(RankOrder::kPass1) + i), kPassNames[i]);
  AddSortHeader(h, view, RankOrder::kFps, "FPS");
  h << "<th>CPU</th><th>クロック</th><th>OS</th><th>名前</th><th>投稿日時 (";
  h.Text(ZoneName()) << ")</th><th>比較</th></tr></thead><tbody>\n";
  for (size_t i = 0; i < page.posts.size(); ++i) {
    const Post& p = page.posts[i];
    const RunFigures& f = p.figures;
    // `places` may be shorter than `posts`; a row without an entry shows 0 instead of reading past
    // the end.
    const int64_t place = i < page.places.size() ? page.places[i] : 0;
    char text[64];
    h << "<tr><td class=\"n\">";
    h.Number(place) << "</td><td class=\"n\">";
    AddPostLink(h, p, FigureChars(f.total, text));
    h << "</td>";
    for (double pass : f.passes) AddFigureCell(h, pass);
    AddFigureCell(h, f.fps);
    AddCell(h, f.cpu);
    AddCell(h, f.clock);
    AddCell(h, f.os);
    h << "<td>";
    AddPostLink(h, p, p.name);
    h << "</td>";
    AddTimeCell(h, p.created);
    AddPickCell(h, p);
    h << "</tr>\n";
  }
  h << "</tbody></table>\n<p><button type=\"submit\">選んだ投稿を比較する</button> "
       "<small>（2〜4 件を選んでください）</small></p>\n</form>\n"
       "<nav class=\"pages\">";
  // The first pages by number; past them, the neighbours of this page's rows.
  const int64_t pages = (page.matching + kPageSize - 1) / kPageSize;
  // On a page reached from a row's key this is 0: no number below is marked as current, the page
  // count is left out, and both neighbour links use keys.
  const int64_t n = view.page;
  // The key pairs the figure the view is sorted by with the post's id, so that posts with equal
  // figures still have distinct positions.
  auto key_of = [&](const Post& p) { return RankKeyText({RankValue(p, view.order), p.id}); };
  if (page.has_previous) {
    // The neighbour's number decides, not this page's: page kNumberedPages + 1 still links back by
    // number. Further on, and when n is 0, the link names the first row shown and asks for what
    // comes before it.
    if (n > 1 && n - 1 <= kNumberedPages)
      link("prev", "page=", n - 1, "前へ");
    else
      link("prev", "before=" + key_of(page.posts.front()), 0, "前へ");
    h << " ";
  }
  for (int64_t k = 1; k <= std::min(pages, kNumberedPages); ++k) {
    if (k == n) {
      h << "<strong>";
      h.Number(k) << "</strong> ";
    } else {
      // An int64_t needs at most 20 characters, sign included, so to_chars cannot run out of room
      // here and `ec` is not read. It writes no terminating zero, hence the view built from `end`.
      char number[24];
      const auto [end, ec] = std::to_chars(number, number + sizeof number, k);
      link("", "page=", k, std::string_view(number, size_t(end - number)));
      h << " ";
    }
  }
  // When the match count is only a lower bound, a total number of pages would be wrong, so the
  // line is left out.
  if (n > 0 && !page.matching_at_least) {
    h.Number(n).Text(" / ").Number(pages).Text(" ページ");
  }
  if (page.has_next) {
    h << " ";
    // Mirrors the previous link: the last numbered page already goes on by the key of its last
    // row.
    if (n > 0 && n + 1 <= kNumberedPages)
      link("next", "page=", n + 1, "次へ");
    else
      link("next", "after=" + key_of(page.posts.back()), 0, "次へ");
  }
  h << "</nav>\n";
  PageFoot(h);
  return h;
}

// Pages here have no numbers and are linked only through the keys of their first and last rows.
// `first_page` matters just for an empty result, where it separates an empty board from a position
// with no rows left, which gets a link back to the start.
Html CpusPageHtml(const CpuPage& page, bool first_page) {
  Html h = PageHead("CPU 別の最速", kRowsPageBytes);
  h << "<p>";
  h.Text("CPU の表記ごとに、合計がいちばん速い投稿を 1 件ずつ、速い順に並べています。") << "</p>\n";
  if (page.posts.empty()) {
    h << "<p class=\"empty\">";
    h.Text(first_page ? "まだ投稿がありません。" : "このページに表示する投稿はありません。") << "</p>\n";
    if (!first_page) h << "<p><a rel=\"first\" href=\"/cpus\">最初のページへ</a></p>\n";
    PageFoot(h);
    return h;
  }
  h << "<table class=\"ranking cpus\"><thead><tr><th>CPU</th><th>合計 (秒)</th><th>FPS</th><th>名前</th>"
       "<th>投稿日時 (";
  h.Text(ZoneName()) << ")</th></tr></thead><tbody>\n";
  for (const Post& p : page.posts) {
    char text[64];
    h << "<tr>";
    AddCell(h, p.figures.cpu);
    h << "<td class=\"n\">";
    AddPostLink(h, p, FigureChars(p.figures.total, text));
    h << "</td>";
    AddFigureCell(h, p.figures.fps);
    h << "<td>";
    AddPostLink(h, p, p.name);
    h << "</td>";
    AddTimeCell(h, p.created);
    h << "</tr>\n";
  }
  h << "</tbody></table>\n<nav class=\"pages\">";
  // This list is ordered by total alone, so the key uses the total directly instead of going
  // through RankValue. front() and back() below rely on the early return for an empty page.
  auto key_of = [](const Post& p) { return RankKeyText({p.figures.total, p.id}); };
  if (page.has_previous) {
    h << "<a rel=\"prev\" href=\"/cpus?before=";
    h.Text(key_of(page.posts.front())) << "\">前へ</a> ";
  }
  if (page.has_next) {
    h << "<a rel=\"next\" href=\"/cpus?after=";
    h.Text(key_of(page.posts.back())) << "\">次へ</a>";
  }
  h << "</nav>\n";
  PageFoot(h);
  return h;
}

}  // namespace k5::board
