// The page of two to four posts side by side.
#include "board/views/local_time.h"
#include "board/views/markup.h"
#include "board/views/views.h"

namespace k5::board {

using namespace views;

// Columns keep the order in which the posts are passed. The table takes any number of them, but
// CompareBarsSvg returns nothing for more than four, and the heading would then stand without a
// chart.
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
    // Rows 0 to 5 are the five passes and the total, all in seconds; the row after them is FPS and
    // gets no unit.
    body += Markup("<tr><th scope=\"row\">") + Text(std::string(kFigureRows[i].name) + (i < 6 ? " (秒)" : "")) +
            Markup("</th>");
    for (size_t j = 0; j < posts.size(); ++j) {
      const std::string figure = FigureText(FigureOf(posts[j].figures, i));
      // The star follows the stored values that Fastest compared, not the printed text.
      body += best[j] ? Markup("<td class=\"n best\"><strong>★ ") + Text(figure) + Markup("</strong></td>")
                      : NumberCell(figure);
    }
    body += Markup("</tr>\n");
  }
  // Appends a whole row to body, so the order of the calls below is the order of the rows. Cell
  // escapes what field returns.
  auto text_row = [&](const std::string& label, auto field) {
    body += Markup("<tr><th scope=\"row\">") + Text(label) + Markup("</th>");
    for (const Post& p : posts) body += Cell(field(p));
    body += Markup("</tr>\n");
  };
  text_row("CPU", [](const Post& p) { return p.figures.cpu; });
  text_row("クロック", [](const Post& p) { return p.figures.clock; });
  text_row("OS", [](const Post& p) { return p.figures.os; });
  // ZoneName and LocalTime read the same zone, so the label matches the times beside it.
  text_row("投稿日時 (" + ZoneName() + ")", [](const Post& p) { return LocalTime(p.created); });
  body += Markup("</tbody></table></div>\n<p class=\"note\">★ はその項目で最も速い値です（Pass と合計は小さいほど、"
                 "FPS は大きいほど速い）。</p>\n<h2>棒グラフ</h2>\n") +
          CompareBarsSvg(posts);
  return Layout(title, body);
}

}  // namespace k5::board
