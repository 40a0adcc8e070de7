// The newest posts: their page (GET /new) and the Atom feed (GET /feed.atom).
#include "board/handlers/handlers.h"

namespace k5::board {

void ShowNewest(Site& site, const Call& call, http::Response& res) {
  const int64_t before = Id(call.Query("before")).value_or(0);
  std::vector<Post> posts = site.store.Newest(before, kPageSize + 1);
  const bool more = posts.size() > size_t(kPageSize);
  if (more) posts.pop_back();
  SendHtml(res, 200, NewestPageHtml(posts, more));
}

void ShowFeed(Site& site, const Call&, http::Response& res) {
  res.set_content(AtomFeed(site.store.Newest(0, kFeedEntries)), "application/atom+xml; charset=utf-8");
}

}  // namespace k5::board
