// GET /compare?id=1&id=2…: two to four posts side by side.
#include <QString>
#include <algorithm>

#include "board/handlers/handlers.h"
#include "board/headers.h"

namespace k5::board {

// Empty numbers (the post page's unfilled boxes) are left out, and a post named
// twice counts once.
void ShowCompare(Site& site, const Call& call, http::Response& res) {
  std::vector<int64_t> ids;
  for (const auto& [name, value] : call.req.params) {
    if (name != "id" || value.empty()) continue;
    auto id = Id(value);
    if (!id) {
      std::string shown = value.substr(0, kShownBadNumber);
      return SendHtml(res, 400, MessagePageHtml("エラー", "投稿の番号「" +
                                                              QString::fromUtf8(shown.data(), qsizetype(shown.size())).toStdString() +
                                                              "」が正しくありません。"));
    }
    if (std::find(ids.begin(), ids.end(), *id) == ids.end()) ids.push_back(*id);
    if (ids.size() > kMaxCompared)
      return SendHtml(res, 400, MessagePageHtml("エラー", "一度に比較できる投稿は " + std::to_string(kMaxCompared) +
                                                            " 件までです。"));
  }
  if (ids.size() < 2)
    return SendHtml(res, 400, MessagePageHtml("エラー", "比較する投稿を 2 件から " + std::to_string(kMaxCompared) +
                                                          " 件選んでください。"));
  std::vector<Post> posts;
  auto found = site.store.FindMany(ids, false);  // the page shows no report
  for (size_t i = 0; i < ids.size(); ++i) {
    if (!found[i])
      return SendHtml(res, 404, MessagePageHtml("見つかりません", "No." + std::to_string(ids[i]) + " の投稿はありません。"));
    posts.push_back(std::move(*found[i]));
  }
  SendHtml(res, 200, ComparePageHtml(posts));
  Cacheable(res);
}

}  // namespace k5::board
