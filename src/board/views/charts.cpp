// The SVG charts: the histogram of totals, a post's figures against the
// board's medians, and several posts' figures side by side.
#include <algorithm>
#include <cmath>
#include <optional>

#include "board/views/markup.h"
#include "board/views/views.h"

namespace k5::board {

using namespace views;

Html HistogramSvg(const std::vector<TotalBand>& bands, double mark, int64_t place) {
  constexpr int kBins = 30, kWidth = 600, kBarTop = 20, kBarHeight = 100;
  int64_t all = 0;
  for (const TotalBand& b : bands) all += b.posts;
  if (all == 0) return {};
  // The 1st to the 99th percentile: one far-off post does not squeeze the rest.
  double lo = bands.front().from, hi = bands.back().to;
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
  if (!(hi > lo)) hi = lo + 1;
  std::vector<int64_t> bins(kBins, 0);
  auto bin_of = [&](double seconds) {
    const double at = (seconds - lo) / (hi - lo) * kBins;
    return at < 0 ? 0 : at >= kBins ? kBins - 1 : int(at);
  };
  for (const TotalBand& b : bands) bins[size_t(bin_of((b.from + b.to) / 2))] += b.posts;
  const int64_t most = *std::max_element(bins.begin(), bins.end());
  const double width = double(hi - lo) / kBins;

  Html svg = Markup("<svg class=\"histogram\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"600\" "
                    "height=\"150\" viewBox=\"0 0 600 150\" aria-label=\"") +
             Text("合計の分布（" + std::to_string(all) + " 件）") + Markup("\"><title>") +
             Text("合計の分布（" + std::to_string(all) + " 件、" + Fixed(lo, 1) + "〜" + Fixed(hi, 1) + " 秒）") +
             Markup("</title>\n");
  for (int i = 0; i < kBins; ++i) {
    const int h = most > 0 ? int(std::lround(double(bins[size_t(i)]) * kBarHeight / double(most))) : 0;
    svg += Markup("<rect class=\"bin\" fill=\"#4a78b0\" x=\"") + Text(std::to_string(i * kWidth / kBins + 1)) +
           Markup("\" y=\"") + Text(std::to_string(kBarTop + kBarHeight - h)) + Markup("\" width=\"") +
           Text(std::to_string(kWidth / kBins - 2)) + Markup("\" height=\"") + Text(std::to_string(h)) +
           Markup("\" data-posts=\"") + Text(std::to_string(bins[size_t(i)])) + Markup("\"><title>") +
           Text(Fixed(lo + i * width, 1) + "〜" + Fixed(lo + (i + 1) * width, 1) + " 秒: " +
                std::to_string(bins[size_t(i)]) + " 件") +
           Markup("</title></rect>\n");
  }
  const double x = std::clamp((mark - lo) / (hi - lo) * kWidth, 1.0, double(kWidth - 1));
  const std::string xs = Fixed(x, 1);
  svg += Markup("<line class=\"mark\" stroke=\"#c00000\" stroke-width=\"3\" x1=\"") + Text(xs) +
         Markup("\" x2=\"") + Text(xs) + Markup("\" y1=\"12\" y2=\"122\"/>\n<text class=\"mark\" fill=\"#c00000\" "
                                              "font-size=\"12\" y=\"10\" text-anchor=\"") +
         // The label reads away from the nearer edge, so that none of it is cut off.
         Text(x < kWidth / 2 ? "start" : "end") + Markup("\" x=\"") +
         Text(Fixed(x < kWidth / 2 ? std::max(x - 2, 2.0) : std::min(x + 2, kWidth - 2.0), 1)) + Markup("\">") +
         // Place 0: the mark is a processor's median, not a post.
         Text(place > 0 ? "この投稿 " + FigureText(mark) + " 秒（" + std::to_string(place) + " 位）"
                        : "中央値 " + FigureText(mark) + " 秒") +
         Markup("</text>\n");
  svg += Markup("<text font-size=\"12\" x=\"1\" y=\"140\">") + Text(Fixed(lo, 1) + " 秒") +
         Markup("</text><text font-size=\"12\" x=\"599\" y=\"140\" text-anchor=\"end\">") +
         Text(Fixed(hi, 1) + " 秒") + Markup("</text>\n</svg>\n");
  return svg;
}

namespace {

const char* const kPostColours[] = {"#4a78b0", "#c8701c", "#3a8a4a", "#8a4aa8"};

}  // namespace

Html MedianBarsSvg(const RunFigures& f, const FigureMedians& m) {
  if (m.posts <= 0) return {};
  constexpr int kLeft = 70, kLength = 400, kTop = 44, kRow = 40, kHeight = kTop + int(kFigures) * kRow;
  // The passes share a scale, so they compare with each other too; the total and FPS have their own.
  double pass_scale = 0;
  for (size_t i = 0; i < 5; ++i) pass_scale = std::max({pass_scale, Drawable(f.passes[i]), Drawable(m.passes[i])});
  const std::string posts = std::to_string(m.posts);
  std::string summary = "この投稿と掲示板の中央値（" + posts + " 件の投稿）:";
  for (size_t i = 0; i < kFigures; ++i)
    summary += std::string(i ? "、" : " ") + kFigureRows[i].name + " " + WithUnit(FigureOf(f, i), i) + "（中央値 " +
               WithUnit(MedianOf(m, i), i) + "）";
  Html svg = Markup("<svg class=\"bars medians\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"480\" height=") +
             Attr(std::to_string(kHeight)) + Markup(" viewBox=") + Attr("0 0 480 " + std::to_string(kHeight)) +
             Markup(" aria-label=") + Attr("各項目の棒グラフ: この投稿と掲示板の中央値（" + posts + " 件の投稿）") +
             Markup("><title>") + Text(summary) + Markup("</title>\n") +
             Markup("<rect fill=\"#4a78b0\" x=\"4\" y=\"6\" width=\"24\" height=\"12\"/>"
                    "<text font-size=\"12\" x=\"34\" y=\"16\">この投稿</text>"
                    "<line stroke=\"#111\" stroke-width=\"3\" x1=\"130\" x2=\"130\" y1=\"3\" y2=\"21\"/>"
                    "<text font-size=\"12\" x=\"140\" y=\"16\">") +
             Text("中央値（" + posts + " 件の投稿）") +
             Markup("</text>\n<text font-size=\"12\" x=\"4\" y=\"36\">Pass と合計は短いほど速く、FPS は長いほど速い</text>\n");
  for (size_t i = 0; i < kFigures; ++i) {
    const FigureRow& row = kFigureRows[i];
    const double mine = FigureOf(f, i), median = MedianOf(m, i);
    const double scale = i < 5 ? pass_scale : std::max(Drawable(mine), Drawable(median));
    const double bar = scale > 0 ? Drawable(mine) / scale * kLength : 0;
    const double mark = kLeft + (scale > 0 ? Drawable(median) / scale * kLength : 0);
    const int y = kTop + int(i) * kRow;
    const bool faster = row.higher_is_better ? mine > median : mine < median;
    const std::string verdict = mine == median ? "中央値と同じ" : faster ? "中央値より速い" : "中央値より遅い";
    svg += Markup("<text font-size=\"13\" x=\"4\" y=") + Attr(std::to_string(y + 14)) + Markup(">") + Text(row.name) +
           Markup("</text><rect class=\"bar\" fill=\"#4a78b0\" x=\"70\" y=") + Attr(std::to_string(y + 2)) +
           Markup(" height=\"16\" width=") + Px(bar) + Markup(" data-figure=") + Attr(row.key) +
           Markup(" data-value=") + Attr(FigureText(mine)) + Markup("/><line class=\"median\" stroke=\"#111\" "
                                                                      "stroke-width=\"3\" x1=") +
           Px(mark) + Markup(" x2=") + Px(mark) + Markup(" y1=") + Attr(std::to_string(y - 2)) + Markup(" y2=") +
           Attr(std::to_string(y + 22)) + Markup(" data-figure=") + Attr(row.key) + Markup(" data-value=") +
           Attr(FigureText(median)) + Markup("/><text font-size=\"12\" x=\"70\" y=") + Attr(std::to_string(y + 34)) +
           Markup(">") + Text("この投稿 " + WithUnit(mine, i) + "、中央値 " + WithUnit(median, i) + "（" + verdict + "）") +
           Markup("</text>\n");
  }
  return svg + Markup("</svg>\n");
}

Html CompareBarsSvg(const std::vector<Post>& posts) {
  if (posts.empty() || posts.size() > std::size(kPostColours)) return {};
  const int n = int(posts.size());
  constexpr int kLeft = 70, kLength = 330, kTop = 28;
  const int group = 22 + n * 18 + 6, height = kTop + int(kFigures) * group;
  std::string who;
  for (const Post& p : posts) who += (who.empty() ? "" : "、") + ("No." + std::to_string(p.id) + " " + p.name);
  Html svg = Markup("<svg class=\"bars compare\" xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" width=\"480\" height=") +
             Attr(std::to_string(height)) + Markup(" viewBox=") + Attr("0 0 480 " + std::to_string(height)) +
             Markup(" aria-label=") + Attr("投稿 " + std::to_string(n) + " 件の各項目の棒グラフ") + Markup("><title>") +
             Text("各項目の比較: " + who) + Markup("</title>\n") +
             Markup("<text font-size=\"12\" x=\"4\" y=\"16\">★ はその項目で最も速い投稿。Pass と合計は短いほど速く、"
                    "FPS は長いほど速い</text>\n");
  for (size_t i = 0; i < kFigures; ++i) {
    const FigureRow& row = kFigureRows[i];
    const int y = kTop + int(i) * group;
    double scale = 0;
    for (const Post& p : posts) scale = std::max(scale, Drawable(FigureOf(p.figures, i)));
    const std::vector<bool> best = Fastest(posts, i);
    svg += Markup("<text font-size=\"13\" font-weight=\"bold\" x=\"4\" y=") + Attr(std::to_string(y + 14)) + Markup(">") +
           Text(std::string(row.name) + (row.higher_is_better ? "（長いほど速い）" : "（短いほど速い）")) +
           Markup("</text>\n");
    for (int j = 0; j < n; ++j) {
      const Post& p = posts[size_t(j)];
      const double v = FigureOf(p.figures, i);
      const double length = scale > 0 ? Drawable(v) / scale * kLength : 0;
      const int by = y + 20 + j * 18;
      svg += Markup("<text font-size=\"12\" x=\"4\" y=") + Attr(std::to_string(by + 12)) + Markup(">") +
             Text("No." + std::to_string(p.id)) + Markup("</text><rect class=\"bar\" x=\"70\" y=") +
             Attr(std::to_string(by)) + Markup(" height=\"14\" width=") + Px(length) + Markup(" fill=") +
             Attr(kPostColours[j]) + Markup(" data-post=") + Attr(std::to_string(p.id)) + Markup(" data-figure=") +
             Attr(row.key) + Markup(" data-value=") + Attr(FigureText(v)) + Markup("><title>") +
             Text("No." + std::to_string(p.id) + " " + p.name + ": " + row.name + " " + WithUnit(v, i)) +
             Markup("</title></rect><text font-size=\"12\" x=") + Px(kLeft + length + 6) + Markup(" y=") +
             Attr(std::to_string(by + 12)) + Markup(">") + Text(WithUnit(v, i) + (best[size_t(j)] ? " ★" : "")) +
             Markup("</text>\n");
    }
  }
  return svg + Markup("</svg>\n");
}

}  // namespace k5::board
