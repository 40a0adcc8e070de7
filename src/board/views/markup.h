// Inside the views: the small pieces every page is built of (escaped text,
// cells, links, the frame), and the seven figures in the order pages show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "board/html.h"
#include "board/post.h"
#include "board/store/store.h"

namespace k5::board::views {

Html Text(const std::string& s);
Html Number(int64_t n);
Html Cell(const std::string& text);
Html NumberCell(const std::string& text);
Html PostLink(const Post& post, const std::string& text);
// The frame of every page: head, the board's links, the title as a heading.
Html Layout(const std::string& title, const Html& body);
// The same frame for a page built in place: its head (with room for `reserve`
// bytes in all), then the body appended, then PageFoot.
Html PageHead(std::string_view title, size_t reserve);
void PageFoot(Html& page);
// Room for a page of rows (a ranking's are 30 KB), so that it is built without growing.
inline constexpr size_t kRowsPageBytes = 48 * 1024;
// The pieces of a table row, appended to a page in place: a cell of text, a
// figure's number cell, a link to a post, a stored time's cell in the zone.
void AddCell(Html& h, std::string_view text);
void AddFigureCell(Html& h, double v);
void AddPostLink(Html& h, const Post& post, std::string_view text);
void AddTimeCell(Html& h, const std::string& utc);
// FigureText without a string of its own: the text in `text`, or "-".
std::string_view FigureChars(double value, char (&text)[64]);
std::string Fixed(double value, int decimals);
// The same without a string of its own: the text in `text`.
std::string_view FixedChars(double value, int decimals, char (&text)[64]);

inline constexpr const char* kPassNames[] = {"Pass Ⅰ", "Pass Ⅱ", "Pass Ⅲ", "Pass Ⅳ", "Pass Ⅴ"};

// The seven figures in the order the pages show them; FPS alone is faster when larger.
struct FigureRow {
  const char* name;
  const char* key;
  bool higher_is_better;
};
inline constexpr FigureRow kFigureRows[] = {
    {"Pass Ⅰ", "pass1", false}, {"Pass Ⅱ", "pass2", false}, {"Pass Ⅲ", "pass3", false}, {"Pass Ⅳ", "pass4", false},
    {"Pass Ⅴ", "pass5", false}, {"合計", "total", false},    {"FPS", "fps", true}};
inline constexpr size_t kFigures = std::size(kFigureRows);

double FigureOf(const RunFigures& f, size_t i);
double MedianOf(const FigureMedians& m, size_t i);
// What a bar can be drawn of: a figure that is neither negative nor unknown.
double Drawable(double v);
std::string WithUnit(double v, size_t i);
Html Attr(const std::string& text);
Html Px(double v);
// Which posts are the fastest in figure `i` (ties all are).
std::vector<bool> Fastest(const std::vector<Post>& posts, size_t i);

}  // namespace k5::board::views
