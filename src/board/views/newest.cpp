// The page of the newest posts.
#include "board/views/local_time.h"
#include "board/views/markup.h"
#include "board/views/views.h"

namespace k5::board {

using namespace views;

// Lists posts in the order given, written straight into one reserved page buffer. An empty list
// ends early with a notice, so both paths close the frame with PageFoot. The zone name goes in the
// header because AddTimeCell shows each stored UTC time in that zone.
Html NewestPageHtml(const std::vector<Post>& posts, bool more) {
  Html h = PageHead("新着の投稿", kRowsPageBytes);
  h << "<p><a href=\"/feed.atom\" type=\"application/atom+xml\">Atom フィード</a></p>\n";
  if (posts.empty()) {
    h << "<p class=\"empty\">";
    h.Text("このページに表示する投稿はありません。") << "</p>\n";
    PageFoot(h);
    return h;
  }
  h << "<table class=\"ranking\"><thead><tr><th>No.</th><th>合計 (秒)</th><th>FPS</th><th>CPU</th>"
       "<th>OS</th><th>名前</th><th>投稿日時 (";
  h.Text(ZoneName()) << ")</th></tr></thead><tbody>\n";
  for (const Post& p : posts) {
    char text[64];
    h << "<tr><td class=\"n\">";
    h.Number(p.id) << "</td><td class=\"n\">";
    AddPostLink(h, p, FigureChars(p.figures.total, text));
    h << "</td>";
    AddFigureCell(h, p.figures.fps);
    AddCell(h, p.figures.cpu);
    AddCell(h, p.figures.os);
    h << "<td>";
    AddPostLink(h, p, p.name);
    h << "</td>";
    AddTimeCell(h, p.created);
    h << "</tr>\n";
  }
  h << "</tbody></table>\n";
  if (more) {
    // The last row's number is the cursor for older posts; back() needs a non-empty list, which
    // the early return above ensures.
    h << "<nav class=\"pages\"><a rel=\"next\" href=\"/new?before=";
    h.Number(posts.back().id) << "\">もっと前の投稿</a></nav>\n";
  }
  PageFoot(h);
  return h;
}

}  // namespace k5::board
