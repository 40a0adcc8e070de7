// The processors' pages, apart from views.h so that they can grow on their own.
#pragma once

#include <string>
#include <vector>

#include "board/views/views.h"

namespace k5::board {

// "/processor?name=…" of a processor, percent-encoded.
std::string ProcessorAddress(const std::string& processor);
// Where a post stands, in words: "全 N 件中 P 位、上位 X %。この CPU の投稿 …"; a
// post far from its processor's median total says so.
std::string StandingText(const Standing& standing, double total);
// A post's standing for its page, with a link to its processor's page.
Html StandingHtml(const Post& post, const Standing& standing);
// The answer to POST /api/runs: the post's number and address, its processor and standing.
Html ProcessorsPageHtml(const ProcessorsPage& page, const ProcessorQuery& query);
// A processor's page: its medians against the board's, the distribution of its
// totals and page `page` of its posts, `limit` a page.
Html ProcessorPageHtml(const ProcessorRow& row, const std::vector<Post>& posts, int64_t page, int limit,
                       const std::vector<TotalBand>& histogram, const FigureMedians& board);

}  // namespace k5::board
