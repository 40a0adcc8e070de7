// The SVG charts: the histogram of totals, a post's figures against the
// board's medians, and several posts' figures side by side.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "board/views/markup.h"
#include "board/views/views.h"

namespace k5::board {

using namespace views;

Html HistogramSvg(const std::vector<TotalBand>& bands, double mark, int64_t place) {
  constexpr int kBins = 30, kWidth = 600, kBarTop = 20, kBarHeight = 100;
  int64_t all = 0;
  // The sum comes first because both percentile tests need it. It also covers an empty vector: the
  // return below happens before front() and back() are called.
  for (const TotalBand& b : bands) all += b.posts;
  if (all == 0) return {};
  // The 1st to the 99th percentile: one far-off post does not squeeze the rest.
  double lo = bands.front().from, hi = bands.back().to;
  // The bands must come in ascending order for this running count. Multiplying by 100 keeps the
  // tests in whole numbers: with 200 posts, lo is the start of the band holding the 2nd post and
  // hi the end of the band holding the 198th.
  int64_t seen = 0;
  bool have_lo = false;
  for (const TotalBand& b : bands) {
    seen += b.posts;
    if (!have_lo && seen * 100 >= all) lo = b.from, have_lo = true;
    if (seen * 100 >= all * 99) {
      hi = b.to;
      break;
    }
  }
  // Keeps the divisor hi - lo above zero in the divisions below.
  if (!(hi > lo)) hi = lo + 1;
  std::vector<int64_t> bins(kBins, 0);
  auto bin_of = [&](double seconds) {
    // Posts outside lo to hi are counted in the first or last bin, not dropped. With lo 10 and hi
    // 40 a bin is one second wide: 12.5 falls in bin 2 and 55 in bin 29. The range is tested
    // before the cast, so int() gets only values that fit.
    const double at = (seconds - lo) / (hi - lo) * kBins;
    return at < 0 ? 0 : at >= kBins ? kBins - 1 : int(at);
  };
  // A band goes whole into the bin that holds its middle; its posts are not shared out between
  // bins.
  for (const TotalBand& b : bands) bins[size_t(bin_of((b.from + b.to) / 2))] += b.posts;
  const int64_t most = *std::max_element(bins.begin(), bins.end());
  const double width = double(hi - lo) / kBins;

  Html svg;
  svg.reserve(8 * 1024);
  svg << "<svg class=\"histogram\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"600\" "
         "height=\"150\" viewBox=\"0 0 600 150\" aria-label=\"";
  // FixedChars and FigureChars return views into the buffer they are given, so a later call with
  // the same buffer overwrites the earlier text. Two buffers let both ends of a range be held at
  // once.
  char a[64], b[64];
  svg.Text("合計の分布（").Number(all).Text(" 件）") << "\"><title>";
  svg.Text("合計の分布（").Number(all).Text(" 件、").Text(FixedChars(lo, 1, a)).Text("〜").Text(FixedChars(hi, 1, b)).Text(" 秒）")
      << "</title>\n";
  for (int i = 0; i < kBins; ++i) {
    // Heights are relative to the fullest bin, which gets 100 px; a bin with half as many posts
    // gets 50.
    const int h = most > 0 ? int(std::lround(double(bins[size_t(i)]) * kBarHeight / double(most))) : 0;
    svg << "<rect class=\"bin\" fill=\"#4a78b0\" x=\"";
    // Each bin has a slot of 600 / 30 = 20 px. The bar starts 1 px in and is 18 px wide, which
    // leaves 2 px between bars; bin 3 starts at x 61.
    svg.Number(i * kWidth / kBins + 1) << "\" y=\"";
    // In SVG y grows downwards, so the top is set to 120 - h to keep the foot of each bar at y
    // 120.
    svg.Number(kBarTop + kBarHeight - h) << "\" width=\"";
    svg.Number(kWidth / kBins - 2) << "\" height=\"";
    svg.Number(h) << "\" data-posts=\"";
    svg.Number(bins[size_t(i)]) << "\"><title>";
    svg.Text(FixedChars(lo + i * width, 1, a)).Text("〜").Text(FixedChars(lo + (i + 1) * width, 1, b)).Text(" 秒: ")
        .Number(bins[size_t(i)]).Text(" 件") << "</title></rect>\n";
  }
  // A mark outside the percentile range is held at 1 or 599, so its line still shows at the edge
  // of the drawing.
  const double x = std::clamp((mark - lo) / (hi - lo) * kWidth, 1.0, double(kWidth - 1));
  // xs points into a, so a must not be written again until both x1 and x2 have been output. The
  // label's position below uses b.
  const std::string_view xs = FixedChars(x, 1, a);
  svg << "<line class=\"mark\" stroke=\"#c00000\" stroke-width=\"3\" x1=\"";
  svg.Text(xs) << "\" x2=\"";
  svg.Text(xs) << "\" y1=\"12\" y2=\"122\"/>\n<text class=\"mark\" fill=\"#c00000\" "
                  "font-size=\"12\" y=\"10\" text-anchor=\"";
  // The label reads away from the nearer edge, so that none of it is cut off.
  svg.Text(x < kWidth / 2 ? "start" : "end") << "\" x=\"";
  // The label begins 2 px left of the line in the left half and ends 2 px right of it in the
  // other: x 150 gives a start at 148, x 450 an end at 452. The limits 2 and 598 keep it inside
  // the drawing.
  svg.Text(FixedChars(x < kWidth / 2 ? std::max(x - 2, 2.0) : std::min(x + 2, kWidth - 2.0), 1, b)) << "\">";
  // Place 0: the mark is a processor's median, not a post.
  if (place > 0)
    svg.Text("この投稿 ").Text(FigureChars(mark, a)).Text(" 秒（").Number(place).Text(" 位）");
  else
    svg.Text("中央値 ").Text(FigureChars(mark, a)).Text(" 秒");
  svg << "</text>\n<text font-size=\"12\" x=\"1\" y=\"140\">";
  svg.Text(FixedChars(lo, 1, a)).Text(" 秒") << "</text><text font-size=\"12\" x=\"599\" y=\"140\" text-anchor=\"end\">";
  svg.Text(FixedChars(hi, 1, b)).Text(" 秒") << "</text>\n</svg>\n";
  return svg;
}

namespace {

const char* const kPostColours[] = {"#4a78b0", "#c8701c", "#3a8a4a", "#8a4aa8"};

}  // namespace

Html MedianBarsSvg(const RunFigures& f, const FigureMedians& m) {
  // Without posts there is no median to compare with, and the caller gets empty markup.
  if (m.posts <= 0) return {};
  constexpr int kLeft = 70, kLength = 400, kTop = 44, kRow = 40, kHeight = kTop + int(kFigures) * kRow;
  // The passes share a scale, so they compare with each other too; the total and FPS have their own.
  double pass_scale = 0;
  // Drawable turns negative, infinite and NaN figures into 0, so none of them can upset the shared
  // maximum.
  for (size_t i = 0; i < 5; ++i) pass_scale = std::max({pass_scale, Drawable(f.passes[i]), Drawable(m.passes[i])});
  const std::string posts = std::to_string(m.posts);
  std::string summary = "この投稿と掲示板の中央値（" + posts + " 件の投稿）:";
  for (size_t i = 0; i < kFigures; ++i)
    summary += std::string(i ? "、" : " ") + kFigureRows[i].name + " " + WithUnit(FigureOf(f, i), i) + "（中央値 " +
               WithUnit(MedianOf(m, i), i) + "）";
  Html svg;
  svg.reserve(8 * 1024);
  char a[64];
  // These helpers write both quotes themselves, so the literal before each call has to end in "=".
  auto attr_number = [&](int64_t n) { svg << "\""; svg.Number(n) << "\""; };
  auto attr_px = [&](double v) { svg << "\""; svg.Text(FixedChars(v, 1, a)) << "\""; };
  auto attr_text = [&](std::string_view text) { svg << "\""; svg.Text(text) << "\""; };
  svg << "<svg class=\"bars medians\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"480\" height=";
  attr_number(kHeight);
  svg << " viewBox=\"";
  svg.Text("0 0 480 ").Number(kHeight) << "\" aria-label=\"";
  svg.Text("各項目の棒グラフ: この投稿と掲示板の中央値（").Text(posts).Text(" 件の投稿）") << "\"><title>";
  svg.Text(summary) << "</title>\n"
                       "<rect fill=\"#4a78b0\" x=\"4\" y=\"6\" width=\"24\" height=\"12\"/>"
                       "<text font-size=\"12\" x=\"34\" y=\"16\">この投稿</text>"
                       "<line stroke=\"#111\" stroke-width=\"3\" x1=\"130\" x2=\"130\" y1=\"3\" y2=\"21\"/>"
                       "<text font-size=\"12\" x=\"140\" y=\"16\">";
  svg.Text("中央値（").Text(posts).Text(" 件の投稿）")
      << "</text>\n<text font-size=\"12\" x=\"4\" y=\"36\">Pass と合計は短いほど速く、FPS は長いほど速い</text>\n";
  for (size_t i = 0; i < kFigures; ++i) {
    const FigureRow& row = kFigureRows[i];
    const double mine = FigureOf(f, i), median = MedianOf(m, i);
    // The larger of the compared values fills the 400 px. For a total of 10 against a median of
    // 12.5 the bar is 320 px long and the median's line stands at 70 + 400 = 470, still inside the
    // width of 480.
    const double scale = i < 5 ? pass_scale : std::max(Drawable(mine), Drawable(median));
    // The scale is 0 when nothing can be drawn; the test avoids dividing by it and leaves a bar of
    // no length.
    const double bar = scale > 0 ? Drawable(mine) / scale * kLength : 0;
    const double mark = kLeft + (scale > 0 ? Drawable(median) / scale * kLength : 0);
    const int y = kTop + int(i) * kRow;
    // FPS is better when higher and times when lower, so the comparison turns round with the row.
    // Equality is tested first in the verdict; MedianOf has rounded to the thousandth, so a median
    // of 11.52 is the same double as a figure read as 11.52.
    const bool faster = row.higher_is_better ? mine > median : mine < median;
    const char* verdict = mine == median ? "中央値と同じ" : faster ? "中央値より速い" : "中央値より遅い";
    // A buffer apart from a, which attr_px writes for the positions. It is used again for the
    // median once the post's own value has been output.
    char figure[64];
    svg << "<text font-size=\"13\" x=\"4\" y=";
    attr_number(y + 14);
    svg << ">";
    svg.Text(row.name) << "</text><rect class=\"bar\" fill=\"#4a78b0\" x=\"70\" y=";
    attr_number(y + 2);
    svg << " height=\"16\" width=";
    attr_px(bar);
    svg << " data-figure=";
    attr_text(row.key);
    svg << " data-value=";
    attr_text(FigureChars(mine, figure));
    svg << "/><line class=\"median\" stroke=\"#111\" stroke-width=\"3\" x1=";
    attr_px(mark);
    svg << " x2=";
    attr_px(mark);
    // The median's line runs from y - 2 to y + 22 while the bar covers y + 2 to y + 18, so it
    // sticks out 4 px at both ends and can be seen on top of a longer bar.
    svg << " y1=";
    attr_number(y - 2);
    svg << " y2=";
    attr_number(y + 22);
    svg << " data-figure=";
    attr_text(row.key);
    svg << " data-value=";
    attr_text(FigureChars(median, figure));
    svg << "/><text font-size=\"12\" x=\"70\" y=";
    attr_number(y + 34);
    svg << ">";
    svg.Text("この投稿 ").Text(WithUnit(mine, i)).Text("、中央値 ").Text(WithUnit(median, i)).Text("（").Text(verdict).Text("）")
        << "</text>\n";
  }
  svg << "</svg>\n";
  return svg;
}

Html CompareBarsSvg(const std::vector<Post>& posts) {
  // The colours set the limit: kPostColours is indexed by the post's position below, so a fifth
  // post would read past its end. Allowing more posts needs more colours first.
  if (posts.empty() || posts.size() > std::size(kPostColours)) return {};
  const int n = int(posts.size());
  constexpr int kLeft = 70, kLength = 330, kTop = 28;
  // A group is 22 px for the heading, 18 for each post and 6 of space below; three posts make 82.
  const int group = 22 + n * 18 + 6, height = kTop + int(kFigures) * group;
  std::string who;
  for (const Post& p : posts) who += (who.empty() ? "" : "、") + ("No." + std::to_string(p.id) + " " + p.name);
  Html svg;
  svg.reserve(4 * 1024 + size_t(n) * 3 * 1024);
  char a[64];
  auto attr_number = [&](int64_t v) { svg << "\""; svg.Number(v) << "\""; };
  auto attr_text = [&](std::string_view text) { svg << "\""; svg.Text(text) << "\""; };
  svg << "<svg class=\"bars compare\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"480\" height=";
  attr_number(height);
  svg << " viewBox=\"";
  svg.Text("0 0 480 ").Number(height) << "\" aria-label=\"";
  svg.Text("投稿 ").Number(n).Text(" 件の各項目の棒グラフ") << "\"><title>";
  svg.Text("各項目の比較: ").Text(who) << "</title>\n"
                                         "<text font-size=\"12\" x=\"4\" y=\"16\">★ はその項目で最も速い投稿。Pass と合計は短いほど速く、"
                                         "FPS は長いほど速い</text>\n";
  for (size_t i = 0; i < kFigures; ++i) {
    const FigureRow& row = kFigureRows[i];
    const int y = kTop + int(i) * group;
    // Each figure has its own scale here, unlike the passes in MedianBarsSvg, so lengths compare
    // only within a group. Totals of 10 and 20 seconds give bars of 165 and 330 px.
    double scale = 0;
    for (const Post& p : posts) scale = std::max(scale, Drawable(FigureOf(p.figures, i)));
    // The flags are in the order of posts, so best[j] belongs to posts[j]. Tied posts are all
    // flagged.
    const std::vector<bool> best = Fastest(posts, i);
    svg << "<text font-size=\"13\" font-weight=\"bold\" x=\"4\" y=";
    attr_number(y + 14);
    svg << ">";
    svg.Text(row.name).Text(row.higher_is_better ? "（長いほど速い）" : "（短いほど速い）") << "</text>\n";
    for (int j = 0; j < n; ++j) {
      const Post& p = posts[size_t(j)];
      const double v = FigureOf(p.figures, i);
      const double length = scale > 0 ? Drawable(v) / scale * kLength : 0;
      // Bars start 20 px below the top of the group, under its heading. They are 14 px high at
      // steps of 18, which leaves 4 px between them.
      const int by = y + 20 + j * 18;
      const std::string with_unit = WithUnit(v, i);
      svg << "<text font-size=\"12\" x=\"4\" y=";
      attr_number(by + 12);
      svg << ">";
      svg.Text("No.").Number(p.id) << "</text><rect class=\"bar\" x=\"70\" y=";
      attr_number(by);
      svg << " height=\"14\" width=";
      attr_text(FixedChars(length, 1, a));
      svg << " fill=";
      attr_text(kPostColours[j]);
      svg << " data-post=";
      attr_number(p.id);
      svg << " data-figure=";
      attr_text(row.key);
      svg << " data-value=";
      attr_text(FigureChars(v, a));
      svg << "><title>";
      svg.Text("No.").Number(p.id).Text(" ").Text(p.name).Text(": ").Text(row.name).Text(" ").Text(with_unit)
          << "</title></rect><text font-size=\"12\" x=";
      // The value is written 6 px after the end of its bar. For the longest bar that is 70 + 330 +
      // 6 = 406, which leaves 74 px for the text.
      attr_text(FixedChars(kLeft + length + 6, 1, a));
      svg << " y=";
      attr_number(by + 12);
      svg << ">";
      svg.Text(with_unit).Text(best[size_t(j)] ? " ★" : "") << "</text>\n";
    }
  }
  svg << "</svg>\n";
  return svg;
}

}  // namespace k5::board
