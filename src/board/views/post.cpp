// A post's page: its figures, the board's medians beside them, a comparison with
// one other post, the histogram of totals, the report and the delete form.
#include <cstdio>

#include "board/views/local_time.h"
#include "board/views/markup.h"
#include "board/views/views.h"

namespace k5::board {

using namespace views;

namespace {

// Writes one post's page from top to bottom into a single buffer, with the parts for the message,
// comment, medians, comparison and histogram left out when their input is empty. Ratio fills the
// comparison column with three decimals. Its negated tests also catch NaN, so a denominator that
// is zero, negative or NaN, or a numerator that is negative or NaN, shows "-". PostPageHtml
// chooses which figure is divided by which, so that a ratio above 1 means this post is the faster
// one.
std::string Ratio(double numerator, double denominator) {
  if (!(denominator > 0) || !(numerator >= 0)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", numerator / denominator);
  return text;
}

}  // namespace

Html PostPageHtml(const Post& post, int64_t place, const std::optional<Post>& other,
                  const std::string& message, const std::vector<TotalBand>& histogram,
                  const FigureMedians& medians, const Html& standing) {
  const RunFigures& f = post.figures;
  // The report is copied into the page whole, so its length is added to the room reserved.
  // Escaping can lengthen it, which makes this an estimate and not a limit.
  Html h = PageHead("No." + std::to_string(post.id) + " " + post.name, 16 * 1024 + post.report.size());
  // LocalTimeChars may return a view into this buffer, so it must outlive the call that appends
  // the text.
  char text[64];
  if (!message.empty()) {
    h << "<p class=\"message\" role=\"alert\">";
    h.Text(message) << "</p>\n";
  }
  h << "<dl class=\"post\"><dt>名前</dt><dd class=\"name\">";
  h.Text(post.name) << "</dd><dt>順位</dt><dd>";
  h.Number(place) << " 位</dd><dt>投稿日時 (";
  h.Text(ZoneName()) << ")</dt><dd>";
  h.Text(LocalTimeChars(post.created, text)) << "</dd><dt>計測日時</dt><dd>";
  h.Text(f.run_stamp) << "</dd><dt>CPU</dt><dd>";
  h.Text(f.cpu) << "</dd><dt>クロック</dt><dd>";
  h.Text(f.clock) << "</dd><dt>OS</dt><dd>";
  h.Text(f.os) << "</dd></dl>\n";
  h << standing;
  if (!post.comment.empty()) {
    h << "<p class=\"comment\">";
    h.Text(post.comment) << "</p>\n";
  }

  // The default argument has no posts behind its medians, which drops the whole section. A
  // positive `sampled` changes the note to say the medians are estimated from a sample.
  if (medians.posts > 0) {
    h << "<h2>掲示板の中央値との比較</h2>\n<p class=\"note\">";
    h.Text("中央値は ").Number(medians.posts).Text(" 件の投稿から");
    if (medians.sampled > 0)
      h.Text("番号の間隔をそろえて選んだ ").Number(medians.sampled).Text(" 件で見積もったものです（1 分ごとに更新）。");
    else
      h.Text("求めたものです（1 分ごとに更新）。");
    h << "</p>\n" << MedianBarsSvg(f, medians);
  }
  h << "<table class=\"figures\"><thead><tr><th></th><th>この投稿 (秒)</th>";
  if (other) {
    h << "<th><a href=\"/posts/";
    h.Number(other->id) << "\">No.";
    h.Number(other->id) << "</a> ";
    h.Text(other->name) << " (秒)</th><th>比（No.";
    h.Number(other->id) << " ÷ この投稿）</th>";
  }
  h << "</tr></thead><tbody>\n";
  // Times are divided theirs by mine and FPS mine by theirs: 10 s against 15 s gives 1.500, and 60
  // FPS against 40 also gives 1.500. Without another post `theirs` is not read, so the callers
  // pass 0.
  auto row = [&](const char* label, double mine, double theirs, bool higher_is_better) {
    h << "<tr><th>";
    h.Text(label) << "</th>";
    AddFigureCell(h, mine);
    if (other) {
      AddFigureCell(h, theirs);
      h << "<td class=\"n\">";
      h.Text(higher_is_better ? Ratio(mine, theirs) : Ratio(theirs, mine)) << "</td>";
    }
    h << "</tr>\n";
  };
  for (size_t i = 0; i < 5; ++i) row(kPassNames[i], f.passes[i], other ? other->figures.passes[i] : 0, false);
  row("合計", f.total, other ? other->figures.total : 0, false);
  row("FPS", f.fps, other ? other->figures.fps : 0, true);
  h << "</tbody></table>\n";
  if (other) h << "<p class=\"note\">比が 1 より大きいところは、この投稿のほうが速い項目です。</p>\n";

  h << "<form method=\"get\" action=\"/posts/";
  h.Number(post.id) << "\" class=\"compare\"><label>比較する投稿の番号 <input type=\"number\" name=\"compare\" min=\"1\"";
  if (other) {
    h << " value=\"";
    h.Number(other->id) << "\"";
  }
  h << "></label> <button type=\"submit\">比較する</button></form>\n"
       "<form method=\"get\" action=\"/compare\" class=\"compare\"><input type=\"hidden\" name=\"id\" value=\"";
  // The hidden field and the three boxes share the name "id", so the address repeats it with this
  // post first. A box left blank is still sent, as an empty id: "id=7&id=12&id=&id=".
  h.Number(post.id) << "\">ほかの投稿（3 件まで）と並べて比較する: "
                       "<input type=\"number\" name=\"id\" min=\"1\" aria-label=\"投稿の番号 1\"> "
                       "<input type=\"number\" name=\"id\" min=\"1\" aria-label=\"投稿の番号 2\"> "
                       "<input type=\"number\" name=\"id\" min=\"1\" aria-label=\"投稿の番号 3\"> "
                       "<button type=\"submit\">並べて比較する</button></form>\n";

  if (!histogram.empty()) h << "<h2>合計の分布</h2>\n" << HistogramSvg(histogram, f.total, place);
  h << "<h2>計測結果</h2>\n<pre class=\"report\">";
  h.Text(post.report) << "</pre>\n<form method=\"post\" action=\"/posts/";
  h.Number(post.id) << "/delete\" class=\"delete\"><label>削除キー <input type=\"password\" name=\"delete_key\" "
                       "maxlength=\"128\" autocomplete=\"off\"></label> <button type=\"submit\">この投稿を削除する</button></form>\n";
  PageFoot(h);
  return h;
}

}  // namespace k5::board
