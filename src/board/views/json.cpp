// The API's JSON: a run, a page of runs with its links onward, one run with its
// report, the answer to a new post and an error.
#include "board/views/processors.h"
#include "board/views/views.h"
#include "report/json.h"

namespace k5::board {

namespace {

// A run's fields appended to `out`, the object left open for more.
void AppendRunJson(std::string& out, const Post& p) {
  const RunFigures& f = p.figures;
  auto field = [&](const char* name, const std::string& json) {
    out += name;
    out += json;
  };
  // The id has to be written first: the names after it carry their own leading comma, so one of
  // them put before it would make the JSON invalid.
  out += "{\"id\": ";
  out += std::to_string(p.id);
  field(", \"created\": ", JsonString(p.created));
  field(", \"name\": ", JsonString(p.name));
  field(", \"comment\": ", JsonString(p.comment));
  static const char* const kPasses[] = {", \"pass1\": ", ", \"pass2\": ", ", \"pass3\": ", ", \"pass4\": ",
                                        ", \"pass5\": "};
  for (size_t i = 0; i < 5; ++i) field(kPasses[i], JsonNumber(f.passes[i]));
  field(", \"total\": ", JsonNumber(f.total));
  field(", \"fps\": ", JsonNumber(f.fps));
  field(", \"clock\": ", JsonString(f.clock));
  field(", \"cpu\": ", JsonString(f.cpu));
  field(", \"os\": ", JsonString(f.os));
  field(", \"run_stamp\": ", JsonString(f.run_stamp));
  field(", \"format\": ", JsonString(p.format));
  field(", \"url\": ", JsonString("/posts/" + std::to_string(p.id)));
  field(", \"processor\": ", JsonString(p.processor));
}

}  // namespace

// The returned object has no closing brace. The caller must add it, as RunPageJson does after its
// own fields.
std::string RunJson(const Post& p) {
  std::string out;
  AppendRunJson(out, p);
  return out;
}

std::string RunListJson(const RankingPage& rows, const RankingView& view) {
  // A view without a positive page number, such as one reached by a rank key, reports its page as
  // null.
  std::string out = "{\"matching\": " + std::to_string(rows.matching) +
                    ", \"matching_at_least\": " + (rows.matching_at_least ? "true" : "false") +
                    ", \"cut\": " + (rows.cut ? "true" : "false") +
                    ", \"page\": " + (view.page > 0 ? std::to_string(view.page) : "null") +
                    ", \"page_size\": " + std::to_string(kPageSize);
  // An estimate that spares repeated growth, not a limit: longer runs still fit because the string
  // grows when needed.
  out.reserve(1024 + rows.posts.size() * 640);
  const std::string view_query = ViewQuery(view);
  // The trailing "&" lets "after=" follow directly: the filter "abc" gives "?q=abc&after=", and a
  // plain view gives "?after=".
  const std::string q = view_query.empty() ? "" : view_query + "&";
  // has_next must be set only when there are posts, since back() needs one. The key joins the
  // value the view is sorted by with the id of the last post, and the id tells posts with equal
  // values apart. A value of 11.52 and id 340 give "11.52,340", the form ParseRankKey reads.
  if (rows.has_next)
    out += ", \"next\": " + JsonString("/api/runs?" + q + "after=" +
                                        RankKeyText({RankValue(rows.posts.back(), view.order), rows.posts.back().id}));
  out += ", \"runs\": [";
  // places runs parallel to posts and must be at least as long. The place and the closing brace
  // are added here because AppendRunJson leaves each object open.
  for (size_t i = 0; i < rows.posts.size(); ++i) {
    out += i ? ",\n  " : "\n  ";
    AppendRunJson(out, rows.posts[i]);
    out += ", \"place\": ";
    out += std::to_string(rows.places[i]);
    out += "}";
  }
  // An empty page closes the array on the same line, giving "[]}".
  out += rows.posts.empty() ? "]}" : "\n]}";
  return out;
}

std::string RunPageJson(const Post& post, int64_t place) {
  // Completes the object RunJson left open. The report passes through JsonString like the other
  // texts, so its line ends and quotes cannot break the JSON.
  return RunJson(post) + ", \"place\": " + std::to_string(place) + ", \"report\": " + JsonString(post.report) + "}";
}

std::string CreatedJson(int64_t id, const std::string& url, const std::string& delete_token, const Post& post,
                        const Standing& s) {
  // The texts go through JsonString, which supplies their quotes, while the numbers are written
  // bare. StandingText gets the total of this same post, so s must be the standing worked out for
  // it.
  return "{\"id\": " + std::to_string(id) + ", \"url\": " + JsonString(url) +
         ", \"delete_token\": " + JsonString(delete_token) + ", \"processor\": " + JsonString(post.processor) +
         ", \"place\": " + std::to_string(s.place) + ", \"posts\": " + std::to_string(s.posts) +
         ", \"processor_place\": " + std::to_string(s.processor_place) +
         ", \"processor_posts\": " + std::to_string(s.processor_posts) +
         ", \"standing\": " + JsonString(StandingText(s, post.figures.total)) + "}";
}

std::string ErrorJson(const std::string& message) { return "{\"error\": " + JsonString(message) + "}"; }

}  // namespace k5::board
