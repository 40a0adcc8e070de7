// A post's page: its figures, the board's medians beside them, a comparison with
// one other post, the histogram of totals, the report and the delete form.
#include <cstdio>

#include "board/views/local_time.h"
#include "board/views/markup.h"
#include "board/views/views.h"

namespace k5::board {

using namespace views;

namespace {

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
  Html body;
  if (!message.empty()) body += Markup("<p class=\"message\" role=\"alert\">") + Text(message) + Markup("</p>\n");
  body += Markup("<dl class=\"post\"><dt>名前</dt><dd class=\"name\">") + Text(post.name) +
          Markup("</dd><dt>順位</dt><dd>") + Number(place) + Markup(" 位</dd><dt>投稿日時 (") + Text(ZoneName()) + Markup(")</dt><dd>") +
          Text(LocalTime(post.created)) + Markup("</dd><dt>計測日時</dt><dd>") + Text(f.run_stamp) +
          Markup("</dd><dt>CPU</dt><dd>") + Text(f.cpu) + Markup("</dd><dt>クロック</dt><dd>") +
          Text(f.clock) + Markup("</dd><dt>OS</dt><dd>") + Text(f.os) + Markup("</dd></dl>\n");
  body += standing;
  if (!post.comment.empty()) body += Markup("<p class=\"comment\">") + Text(post.comment) + Markup("</p>\n");

  if (medians.posts > 0)
    body += Markup("<h2>掲示板の中央値との比較</h2>\n<p class=\"note\">") +
            Text(medians.sampled > 0
                     ? "中央値は " + std::to_string(medians.posts) + " 件の投稿から番号の間隔をそろえて選んだ " +
                           std::to_string(medians.sampled) + " 件で見積もったものです（1 分ごとに更新）。"
                     : "中央値は " + std::to_string(medians.posts) + " 件の投稿から求めたものです（1 分ごとに更新）。") +
            Markup("</p>\n") + MedianBarsSvg(f, medians);
  body += Markup("<table class=\"figures\"><thead><tr><th></th><th>この投稿 (秒)</th>");
  if (other)
    body += Markup("<th><a href=\"/posts/") + Number(other->id) + Markup("\">No.") + Number(other->id) +
            Markup("</a> ") + Text(other->name) + Markup(" (秒)</th><th>比（No.") + Number(other->id) +
            Markup(" ÷ この投稿）</th>");
  body += Markup("</tr></thead><tbody>\n");
  auto row = [&](const char* label, double mine, double theirs, bool higher_is_better) {
    body += Markup("<tr><th>") + Text(label) + Markup("</th>") + NumberCell(FigureText(mine));
    if (other)
      body += NumberCell(FigureText(theirs)) +
              NumberCell(higher_is_better ? Ratio(mine, theirs) : Ratio(theirs, mine));
    body += Markup("</tr>\n");
  };
  for (size_t i = 0; i < 5; ++i) row(kPassNames[i], f.passes[i], other ? other->figures.passes[i] : 0, false);
  row("合計", f.total, other ? other->figures.total : 0, false);
  row("FPS", f.fps, other ? other->figures.fps : 0, true);
  body += Markup("</tbody></table>\n");
  if (other) body += Markup("<p class=\"note\">比が 1 より大きいところは、この投稿のほうが速い項目です。</p>\n");

  body += Markup("<form method=\"get\" action=\"/posts/") + Number(post.id) +
          Markup("\" class=\"compare\"><label>比較する投稿の番号 <input type=\"number\" name=\"compare\" min=\"1\"");
  if (other) body += Markup(" value=\"") + Number(other->id) + Markup("\"");
  body += Markup("></label> <button type=\"submit\">比較する</button></form>\n");
  body += Markup("<form method=\"get\" action=\"/compare\" class=\"compare\"><input type=\"hidden\" name=\"id\" value=\"") +
          Number(post.id) + Markup("\">ほかの投稿（3 件まで）と並べて比較する: "
                                   "<input type=\"number\" name=\"id\" min=\"1\" aria-label=\"投稿の番号 1\"> "
                                   "<input type=\"number\" name=\"id\" min=\"1\" aria-label=\"投稿の番号 2\"> "
                                   "<input type=\"number\" name=\"id\" min=\"1\" aria-label=\"投稿の番号 3\"> "
                                   "<button type=\"submit\">並べて比較する</button></form>\n");

  if (!histogram.empty())
    body += Markup("<h2>合計の分布</h2>\n") + HistogramSvg(histogram, f.total, place);
  body += Markup("<h2>計測結果</h2>\n<pre class=\"report\">") + Text(post.report) + Markup("</pre>\n");
  body += Markup("<form method=\"post\" action=\"/posts/") + Number(post.id) +
          Markup("/delete\" class=\"delete\"><label>削除キー <input type=\"password\" name=\"delete_key\" "
                 "maxlength=\"128\" autocomplete=\"off\"></label> <button type=\"submit\">この投稿を削除する</button></form>\n");
  return Layout("No." + std::to_string(post.id) + " " + post.name, body);
}

}  // namespace k5::board
