// What the board answers with: its pages (Japanese, UTF-8, without script), the
// SVG charts in them, CSV, Atom and the API's JSON. One file a page or format;
// markup.h holds what they share, local_time.h the zone of their times.
#pragma once

#include <optional>
#include <string>

#include "board/html.h"
#include "board/limits.h"
#include "board/post.h"
#include "board/post_reader.h"
#include "board/store/store.h"

namespace k5::board {

// What a ranking address asks for: ?q=, then ?page=, ?after= or ?before=.
struct RankingView {
  std::string filter;
  std::string processor;  // ?processor=: one processor's posts, by total; `filter` is then empty
  RankOrder order = RankOrder::kTotal;  // ?sort=
  int64_t page = 1;  // 0: reached from a neighbouring page's row (after/before)
  std::optional<RankKey> after;
  std::optional<RankKey> before;
};

// "TOTAL,ID" in an address, and back; nullopt for anything else.
std::string RankKeyText(const RankKey& key);
std::optional<RankKey> ParseRankKey(const std::string& text);

RankingQuery QueryOf(const RankingView& view);
Html RankingPageHtml(const RankingPage& page, const RankingView& view);
Html PostPageHtml(const Post& post, int64_t place, const std::optional<Post>& other,
                  const std::string& message, const std::vector<TotalBand>& histogram = {},
                  const FigureMedians& medians = {}, const Html& standing = {});
// Two to four posts side by side: a table of their figures and grouped bars.
Html ComparePageHtml(const std::vector<Post>& posts);
// The fastest post of each CPU text; `first_page`: not reached by "next"/"previous".
Html CpusPageHtml(const CpuPage& page, bool first_page);
// "q=…&sort=…" of a ranking view, percent-encoded; "" for the plain ranking.
std::string ViewQuery(const RankingView& view);
// The export of a ranking view: its header line, and one line a post (CRLF ends each).
std::string CsvHeader();
std::string CsvLine(const Post& post);

// The newest posts; `more`: older ones follow.
Html NewestPageHtml(const std::vector<Post>& posts, bool more);
// An Atom feed of the newest posts.
std::string AtomFeed(const std::vector<Post>& posts);
// The distribution of totals as an inline SVG, `mark` (seconds) drawn over it:
// a post at `place`, or with `place` 0 a median.
Html HistogramSvg(const std::vector<TotalBand>& bands, double mark, int64_t place);
// A post's figures as bars, each against the board's median of the same figure.
Html MedianBarsSvg(const RunFigures& figures, const FigureMedians& medians);
// The figures of several posts as groups of bars, one group a figure.
Html CompareBarsSvg(const std::vector<Post>& posts);
Html FormPageHtml(const PostForm& typed, const std::string& message);
Html MessagePageHtml(const std::string& title, const std::string& message);

// Figures as the report writes them: the shortest text that reads back the same.
std::string FigureText(double value);

extern const char kStyleSheet[];

// The API's JSON. A run: its fields, the object left open for more.
std::string RunJson(const Post& post);
// GET /api/runs: a page of a ranking view with its links onward.
std::string RunListJson(const RankingPage& rows, const RankingView& view);
// GET /api/runs/N: one run with its place and report.
std::string RunPageJson(const Post& post, int64_t place);
// POST /api/runs: the new post's number and address.
// The answer to a post made through the API: its address, its delete token (shown
// this once) and where it stands.
std::string CreatedJson(int64_t id, const std::string& url, const std::string& delete_token, const Post& post,
                        const Standing& standing);
std::string ErrorJson(const std::string& message);

}  // namespace k5::board
