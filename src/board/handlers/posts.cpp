// A post: the form (GET /posts/new), posting it (POST /posts), its page
// (GET /posts/N) and deleting it with its key (POST /posts/N/delete).
#include <QDateTime>

#include "board/delete_key.h"
#include "board/guards.h"
#include "board/handlers/handlers.h"
#include "board/views/processors.h"
#include "board/headers.h"
#include "board/post_reader.h"

namespace k5::board {

bool TakeKeyHash(Site& site) {
  int retry_after = 0;
  return site.key_hashes.Take("board", retry_after);
}

void ShowForm(Site&, const Call&, http::Response& res) { SendHtml(res, 200, FormPageHtml({}, "")); }

void CreateFromForm(Site& site, const Call& call, http::Response& res) {
  PostForm form{call.Field("name"), call.Field("comment"), call.Field("report"), call.Field("delete_key"),
                call.Field("hide_private") == "1"};
  auto read = ReadPostForm(form);
  if (auto* refusal = std::get_if<Refusal>(&read)) {
    form.delete_key.clear();  // never sent back
    SendHtml(res, 422, FormPageHtml(form, refusal->message));
    return;
  }
  NewPost post = std::get<NewPost>(std::move(read));
  if (!form.delete_key.empty()) {
    if (!TakeKeyHash(site)) {
      form.delete_key.clear();
      SendHtml(res, 503, FormPageHtml(form, kKeyHashesBusy));
      return;
    }
    post.key_hash = HashDeleteKey(form.delete_key);
  }
  const int64_t id = site.store.Add(post);
  res.status = 303;
  res.set_header("Location", "/posts/" + std::to_string(id));
}

void ShowPost(Site& site, const Call& call, http::Response& res) {
  // The post, the one it is compared with and its standing, read together.
  const auto id = Id(call.req.matches[1]);
  if (!id) return NotFound(res);
  const bool comparing = call.req.has_param("compare");
  const auto other_id = comparing ? Id(call.Query("compare")) : std::nullopt;
  RefreshProcessorMedians(site.store);  // the standing compares with its processor's median
  Store::PostPage found = site.store.FindWithStanding(*id, other_id);
  if (!found.post) return NotFound(res);
  std::string message;
  if (comparing && !found.other) message = "比較する投稿が見つかりません。";
  SendHtml(res, 200, PostPageHtml(*found.post, found.standing.place, found.other, message, found.standing.histogram,
                                  site.medians.Get(), StandingHtml(*found.post, found.standing)));
  Cacheable(res);
}

void DeletePost(Site& site, const Call& call, http::Response& res) {
  Store& store = site.store;
  auto post = FindPost(site, call.req.matches[1]);
  if (!post) return NotFound(res);
  const std::string key = call.Field("delete_key");
  // The token given at posting deletes at once: it cannot be guessed, so its
  // tries need no counting.
  if (!key.empty() && key.size() <= 4 * kMaxDeleteKey && DeleteTokenMatches(key, store.DeleteTokenHash(post->id))) {
    store.Remove(post->id);
    SendHtml(res, 200, MessagePageHtml("削除しました", "No." + std::to_string(post->id) + " の投稿を削除しました。"));
    return;
  }
  std::string refusal;
  if (post->key_hash.empty())
    refusal = "この投稿には削除キーが設定されていないため、削除できません。";
  else if (key.empty() || key.size() > 4 * kMaxDeleteKey)
    refusal = "削除キーが違います。";
  if (refusal.empty()) {
    // Counted before the slow hash is made, so guessing costs its wait, not our
    // processor. No Retry-After: when the next guess may come is no one's business.
    if (!store.TakeDeleteTry(post->id, ClientOf(site.settings, call.req), QDateTime::currentSecsSinceEpoch())) {
      SendHtml(res, 429, PostPageHtml(*post, store.Place(post->figures.total), std::nullopt,
                                      "この投稿への削除キーの誤りが続いたため、しばらく（長くて 1 時間）"
                                      "受け付けません。投稿時に示された削除トークンなら、すぐに削除できます。"));
      return;
    }
    if (!TakeKeyHash(site)) {
      SendHtml(res, 503, PostPageHtml(*post, store.Place(post->figures.total), std::nullopt, kKeyHashesBusy));
      return;
    }
    if (!DeleteKeyMatches(key, post->key_hash)) refusal = "削除キーが違います。";
  }
  if (!refusal.empty()) {
    SendHtml(res, 403, PostPageHtml(*post, store.Place(post->figures.total), std::nullopt, refusal));
    return;
  }
  store.Remove(post->id);
  SendHtml(res, 200, MessagePageHtml("削除しました", "No." + std::to_string(post->id) + " の投稿を削除しました。"));
}

}  // namespace k5::board
