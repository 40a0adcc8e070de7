// The Atom feed of the newest posts.
#include "board/views/markup.h"
#include "board/views/views.h"

namespace k5::board {

using namespace views;

namespace {

// "2026-12-15 09:00:00" (UTC) as Atom writes a time.
std::string AtomTime(const std::string& created) {
  // The length is tested first so that t[10] exists. A text of another shape keeps its characters
  // and only gains the "Z".
  std::string t = created;
  if (t.size() == 19 && t[10] == ' ') t[10] = 'T';
  return t + "Z";
}

}  // namespace

std::string AtomFeed(const std::vector<Post>& posts) {
  // The feed's own time is that of the first post, so the caller has to pass the newest post
  // first. Atom requires an updated element, so an empty feed carries the epoch instead.
  Html feed = Markup("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
                     "<title>KAVRO5 計測結果掲示板: 新着の投稿</title>\n<id>urn:kavro5-board:new</id>\n"
                     "<link rel=\"self\" href=\"/feed.atom\"/>\n<link rel=\"alternate\" href=\"/new\"/>\n<updated>") +
              Text(posts.empty() ? std::string("1970-01-01T00:00:00Z") : AtomTime(posts.front().created)) +
              Markup("</updated>\n<author><name>KAVRO5 計測結果掲示板</name></author>\n");
  for (const Post& p : posts) {
    const RunFigures& f = p.figures;
    // The entry's id is built from the post's number alone, so it stays the same if the title's
    // wording or the link changes; feed readers tell entries apart by it. Stored texts go through
    // Text, which escapes them.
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

}  // namespace k5::board
