// The API: a ranking view as JSON (GET /api/runs), one run (GET /api/runs/N)
// and posting a run (POST /api/runs).
#include "board/delete_key.h"
#include "board/handlers/handlers.h"
#include "board/post_reader.h"
#include "board/views/processors.h"

namespace k5::board {

void ApiList(Site& site, const Call& call, http::Response& res) {
  const auto view = ViewOf(call);
  if (!view) return SendApiError(res, 400, "unknown sort: use total, pass1 to pass5 or fps");
  SendJson(res, 200, RunListJson(site.store.Ranking(QueryOf(*view)), *view));
}

void ApiShow(Site& site, const Call& call, http::Response& res) {
  auto post = FindPost(site, call.req.matches[1]);
  if (!post) return SendApiError(res, 404, "no such post");
  SendJson(res, 200, RunPageJson(*post, site.store.Place(post->figures.total)));
}

void ApiCreate(Site& site, const Call& call, http::Response& res) {
  std::string key;
  auto read = ReadApiBody(call.body, key);
  // Refused before the key is hashed, so a bad body uses up nothing of the hash budget.
  if (auto* refusal = std::get_if<Refusal>(&read)) return SendApiError(res, 422, refusal->message);
  NewPost post = std::get<NewPost>(std::move(read));
  // The key is optional, as the token below can delete the post too. When the budget is spent the
  // request ends before Add, so no post is stored without the key its sender chose.
  if (!key.empty()) {
    if (!TakeKeyHash(site)) return SendApiError(res, 503, kKeyHashesBusy);
    post.key_hash = HashDeleteKey(key);
  }
  // Given once, here: only its hash is kept.
  const std::string token = NewDeleteToken();
  // Set before Add, so the hash is stored together with the post.
  post.token_hash = HashDeleteToken(token);
  const int64_t id = site.store.Add(post);
  const std::string url = "/posts/" + std::to_string(id);
  res.set_header("Location", url);
  // The answer holds the token in the clear, so no cache may keep it.
  res.set_header("Cache-Control", "no-store");
  Post kept;
  // Add gives back only the number, so the post for the answer is put together from what was sent
  // plus that number instead of being read again.
  static_cast<NewPost&>(kept) = post;
  kept.id = id;
  SendJson(res, 201, CreatedJson(id, url, token, kept, site.store.StandingOf(kept)));
}

}  // namespace k5::board
