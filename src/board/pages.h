// The board's pages, in Japanese, UTF-8, without script.
#pragma once

#include <optional>
#include <string>

#include "board/html.h"
#include "board/post.h"
#include "board/post_reader.h"
#include "board/store.h"

namespace k5::board {

inline constexpr int kPageSize = 50;

Html RankingPageHtml(const RankingPage& page, const std::string& filter, int64_t page_number);
Html PostPageHtml(const Post& post, int64_t place, const std::optional<Post>& other,
                  const std::string& message);
Html FormPageHtml(const PostForm& typed, const std::string& message);
Html MessagePageHtml(const std::string& title, const std::string& message);

// Figures as the report writes them: the shortest text that reads back the same.
std::string FigureText(double value);

extern const char kStyleSheet[];

}  // namespace k5::board
