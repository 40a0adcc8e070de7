// The frame every page shares, its style sheet, the message page, and the small
// pieces of markup and figures the other views are built of.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "board/views/local_time.h"
#include "board/views/markup.h"
#include "board/views/views.h"

namespace k5::board {

namespace views {

Html Text(const std::string& s) { return Escape(s); }
Html Number(int64_t n) { return Escape(std::to_string(n)); }

Html PageHead(std::string_view title, size_t reserve) {
  Html page;
  page.reserve(reserve);
  page << "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width\">"
          "<link rel=\"stylesheet\" href=\"/board.css\"><title>";
  page.Text(title) << " - KAVRO5 計測結果掲示板</title></head><body>\n<header><a href=\"/\">KAVRO5 計測結果掲示板</a>"
                      " <a href=\"/new\">新着</a> <a href=\"/cpus\">CPU 別の最速</a> <a href=\"/processors\">CPU 別の中央値</a> <a href=\"/posts/new\">計測結果を発表する</a></header>\n<main>\n<h1>";
  page.Text(title) << "</h1>\n";
  return page;
}

void PageFoot(Html& page) { page << "</main></body></html>\n"; }

Html Layout(const std::string& title, const Html& body) {
  Html page = PageHead(title, body.size() + 1024);
  page << body;
  PageFoot(page);
  return page;
}

Html Cell(const std::string& text) { return Markup("<td>") + Text(text) + Markup("</td>"); }
Html NumberCell(const std::string& text) { return Markup("<td class=\"n\">") + Text(text) + Markup("</td>"); }

Html PostLink(const Post& post, const std::string& text) {
  return Markup("<a href=\"/posts/") + Number(post.id) + Markup("\">") + Text(text) + Markup("</a>");
}

void AddCell(Html& h, std::string_view text) {
  h << "<td>";
  h.Text(text) << "</td>";
}
void AddFigureCell(Html& h, double v) {
  char text[64];
  h << "<td class=\"n\">";
  h.Text(FigureChars(v, text)) << "</td>";
}
void AddPostLink(Html& h, const Post& post, std::string_view text) {
  h << "<a href=\"/posts/";
  h.Number(post.id) << "\">";
  h.Text(text) << "</a>";
}
void AddTimeCell(Html& h, const std::string& utc) {
  char text[64];
  AddCell(h, LocalTimeChars(utc, text));
}

std::string_view FigureChars(double value, char (&text)[64]) {
  // Figures come in hundredths (11.52). Such a value's shortest text is its
  // hundredths written out without trailing zeros: no shorter decimal lies as
  // near, and below 1000 the plain form is shorter than an exponent. Writing
  // that takes a fraction of the general search for the shortest digits.
  if (value >= 0.01 && value < 1000) {
    const int64_t k = std::llround(value * 100);
    if (double(k) / 100 == value) {
      char* p = text;
      const int64_t whole = k / 100;
      if (whole >= 100) *p++ = char('0' + whole / 100);
      if (whole >= 10) *p++ = char('0' + whole / 10 % 10);
      *p++ = char('0' + whole % 10);
      if (const int64_t cents = k % 100) {
        *p++ = '.';
        *p++ = char('0' + cents / 10);
        if (cents % 10) *p++ = char('0' + cents % 10);
      }
      return std::string_view(text, size_t(p - text));
    }
  }
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string_view(text, size_t(end - text)) : std::string_view("-");
}

std::string_view FixedChars(double value, int decimals, char (&text)[64]) {
  const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return std::string_view(text, size_t(std::clamp(n, 0, int(sizeof text) - 1)));
}

std::string Fixed(double value, int decimals) {
  char text[64];
  return std::string(FixedChars(value, decimals, text));
}

double FigureOf(const RunFigures& f, size_t i) { return i < 5 ? f.passes[i] : i == 5 ? f.total : f.fps; }
// A median of an even count is the mean of two figures in hundredths: shown to the
// thousandth it is exact, where the sum's rounding would show 10.995000000000001.
double MedianOf(const FigureMedians& m, size_t i) {
  return std::round((i < 5 ? m.passes[i] : i == 5 ? m.total : m.fps) * 1000) / 1000;
}
// What a bar can be drawn of: a figure that is neither negative nor unknown.
double Drawable(double v) { return std::isfinite(v) && v > 0 ? v : 0; }
std::string WithUnit(double v, size_t i) { return FigureText(v) + (i == 6 ? "" : " 秒"); }
Html Attr(const std::string& text) { return Markup("\"") + Text(text) + Markup("\""); }
Html Px(double v) { return Attr(Fixed(v, 1)); }

// Which posts are the fastest in figure `i` (ties all are).
std::vector<bool> Fastest(const std::vector<Post>& posts, size_t i) {
  const bool higher = kFigureRows[i].higher_is_better;
  std::optional<double> best;
  for (const Post& p : posts) {
    const double v = FigureOf(p.figures, i);
    if (std::isfinite(v) && (!best || (higher ? v > *best : v < *best))) best = v;
  }
  std::vector<bool> out;
  for (const Post& p : posts) out.push_back(best && FigureOf(p.figures, i) == *best);
  return out;
}

}  // namespace views

using namespace views;

std::string FigureText(double value) {
  char text[64];
  return std::string(FigureChars(value, text));
}

Html MessagePageHtml(const std::string& title, const std::string& message) {
  return Layout(title, Markup("<p class=\"message\">") + Text(message) + Markup("</p>\n"));
}

const char kStyleSheet[] =
    "body{font-family:\"IPAPGothic\",\"IPAGothic\",sans-serif;margin:0 1em 2em;color:#111}\n"
    "header{padding:.5em 0;border-bottom:1px solid #888;margin-bottom:1em}\n"
    "header a{margin-right:1.5em}\n"
    "table{border-collapse:collapse;margin:1em 0}\n"
    "th,td{border:1px solid #aaa;padding:.2em .5em}\n"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}\n"
    ".message{border:1px solid #c00;background:#fee;padding:.5em}\n"
    "pre.report{background:#f4f4f4;padding:.5em;overflow:auto}\n"
    "p.comment{white-space:pre-wrap}\n"
    "dl.post dt{font-weight:bold}\n"
    "svg.histogram{max-width:100%;height:auto;border:1px solid #ddd}\n"
    "svg.bars{max-width:100%;height:auto}\n"
    "td.best{background:#e4efdc}\n"
    "td.pick{white-space:nowrap}\n"
    "div.wide{overflow-x:auto}\n"
    "th.sorted{background:#e4ecf7}\n";

}  // namespace k5::board
