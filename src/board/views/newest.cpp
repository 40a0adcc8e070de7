// The page of the newest posts.
#include "board/views/local_time.h"
#include "board/views/markup.h"
#include "board/views/views.h"

namespace k5::board {

using namespace views;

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

}  // namespace k5::board
