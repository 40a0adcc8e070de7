// The handlers of the board's addresses, one file a group of pages (ranking,
// posts, compare, export, feed, API), and what they share to read a request
// and send an answer. routes.cpp says which address goes to which.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "board/html.h"
#include "board/http.h"
#include "board/handlers/site.h"
#include "board/views/views.h"

namespace k5::board {

// One request as a handler sees it: the request, and for a POST its body and,
// when it is a form, the form's fields.
struct Call {
  const http::Request& req;
  std::string body;
  std::map<std::string, std::string> form;

  std::string Query(const char* name) const { return req.get_param_value(name); }
  std::string Field(const char* name) const {
    auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
  }
};

using Handler = void (*)(Site& site, const Call& call, http::Response& res);

// ranking.cpp
void ShowRanking(Site& site, const Call& call, http::Response& res);
void ShowCpus(Site& site, const Call& call, http::Response& res);
// processors.cpp
void ShowProcessors(Site& site, const Call& call, http::Response& res);
void ShowProcessor(Site& site, const Call& call, http::Response& res);
// posts.cpp
void ShowForm(Site& site, const Call& call, http::Response& res);
void CreateFromForm(Site& site, const Call& call, http::Response& res);
void ShowPost(Site& site, const Call& call, http::Response& res);
void DeletePost(Site& site, const Call& call, http::Response& res);
// compare.cpp
void ShowCompare(Site& site, const Call& call, http::Response& res);
// export.cpp
void RankingCsv(Site& site, const Call& call, http::Response& res);
// feed.cpp
void ShowNewest(Site& site, const Call& call, http::Response& res);
void ShowFeed(Site& site, const Call& call, http::Response& res);
// api.cpp
void ApiList(Site& site, const Call& call, http::Response& res);
void ApiShow(Site& site, const Call& call, http::Response& res);
void ApiCreate(Site& site, const Call& call, http::Response& res);
// answers.cpp
void ServeStyleSheet(Site& site, const Call& call, http::Response& res);

// ---- Shared by the handlers (answers.cpp) ----

extern const char kBadSort[];

void SendHtml(http::Response& res, int status, const Html& page);
void SendJson(http::Response& res, int status, const std::string& json);
void SendApiError(http::Response& res, int status, const std::string& message);

// One delete-key hash from the board's budget; false when it is spent for now.
bool TakeKeyHash(Site& site);
inline constexpr char kKeyHashesBusy[] =
    "削除キーの処理が混み合っています。しばらくしてからもう一度お試しください。";
void NotFound(http::Response& res);
// An error as the address's kind wants it: JSON below /api/, a page elsewhere.
void Deny(const http::Request& req, http::Response& res, int status, const std::string& title,
          const std::string& message);
bool IsApi(const http::Request& req);

// A post's number as an address writes it; nullopt for anything but 1, 2, ...
std::optional<int64_t> Id(const std::string& text);
std::optional<Post> FindPost(Site& site, const std::string& id_text);
// ?q=, ?sort=, ?page=, ?after=, ?before= of a ranking address; nullopt for a
// sort the ranking does not know.
std::optional<RankingView> ViewOf(const Call& call);

}  // namespace k5::board
