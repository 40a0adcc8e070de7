// The API's JSON: a run, a page of runs with its links onward, one run with its
// report, the answer to a new post and an error.
#include "board/views/processors.h"
#include "board/views/views.h"
#include "report/json.h"

namespace k5::board {

std::string RunJson(const Post& p) {
  const RunFigures& f = p.figures;
  std::string out = "{\"id\": " + std::to_string(p.id) + ", \"created\": " + JsonString(p.created) +
                    ", \"name\": " + JsonString(p.name) + ", \"comment\": " + JsonString(p.comment);
  for (size_t i = 0; i < 5; ++i) out += ", \"pass" + std::to_string(i + 1) + "\": " + JsonNumber(f.passes[i]);
  out += ", \"total\": " + JsonNumber(f.total) + ", \"fps\": " + JsonNumber(f.fps) +
         ", \"clock\": " + JsonString(f.clock) + ", \"cpu\": " + JsonString(f.cpu) +
         ", \"os\": " + JsonString(f.os) + ", \"run_stamp\": " + JsonString(f.run_stamp) +
         ", \"format\": " + JsonString(p.format) + ", \"url\": " + JsonString("/posts/" + std::to_string(p.id)) +
         ", \"processor\": " + JsonString(p.processor);
  return out;
}

std::string RunListJson(const RankingPage& rows, const RankingView& view) {
  std::string out = "{\"matching\": " + std::to_string(rows.matching) +
                    ", \"matching_at_least\": " + (rows.matching_at_least ? "true" : "false") +
                    ", \"cut\": " + (rows.cut ? "true" : "false") +
                    ", \"page\": " + (view.page > 0 ? std::to_string(view.page) : "null") +
                    ", \"page_size\": " + std::to_string(kPageSize);
  const std::string view_query = ViewQuery(view);
  const std::string q = view_query.empty() ? "" : view_query + "&";
  if (rows.has_next)
    out += ", \"next\": " + JsonString("/api/runs?" + q + "after=" +
                                        RankKeyText({RankValue(rows.posts.back(), view.order), rows.posts.back().id}));
  out += ", \"runs\": [";
  for (size_t i = 0; i < rows.posts.size(); ++i)
    out += (i ? ",\n  " : "\n  ") + RunJson(rows.posts[i]) + ", \"place\": " + std::to_string(rows.places[i]) + "}";
  out += rows.posts.empty() ? "]}" : "\n]}";
  return out;
}

std::string RunPageJson(const Post& post, int64_t place) {
  return RunJson(post) + ", \"place\": " + std::to_string(place) + ", \"report\": " + JsonString(post.report) + "}";
}

std::string CreatedJson(int64_t id, const std::string& url, const std::string& delete_token, const Post& post,
                        const Standing& s) {
  return "{\"id\": " + std::to_string(id) + ", \"url\": " + JsonString(url) +
         ", \"delete_token\": " + JsonString(delete_token) + ", \"processor\": " + JsonString(post.processor) +
         ", \"place\": " + std::to_string(s.place) + ", \"posts\": " + std::to_string(s.posts) +
         ", \"processor_place\": " + std::to_string(s.processor_place) +
         ", \"processor_posts\": " + std::to_string(s.processor_posts) +
         ", \"standing\": " + JsonString(StandingText(s, post.figures.total)) + "}";
}

std::string ErrorJson(const std::string& message) { return "{\"error\": " + JsonString(message) + "}"; }

}  // namespace k5::board
