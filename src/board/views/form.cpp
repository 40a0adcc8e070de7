// The form a run is posted with, filled again with what was typed when refused.
#include "board/views/markup.h"
#include "board/views/views.h"

namespace k5::board {

using namespace views;

// With an empty message this is the fresh form; otherwise the message stands above the fields.
// Typed text is escaped before it goes back, so a comment containing "</textarea>" stays inside
// its box instead of ending it.
Html FormPageHtml(const PostForm& typed, const std::string& message) {
  Html body;
  if (!message.empty()) body += Markup("<p class=\"message\" role=\"alert\">") + Text(message) + Markup("</p>\n");
  body += Markup("<form method=\"post\" action=\"/posts\" accept-charset=\"utf-8\" class=\"new\">\n"
                 "<p><label>名前<br><input type=\"text\" name=\"name\" maxlength=\"40\" value=\"") +
          Text(typed.name) +
          Markup("\"></label></p>\n<p><label>コメント<br><textarea name=\"comment\" rows=\"3\" cols=\"80\" maxlength=\"1000\">") +
          Text(typed.comment) +
          Markup("</textarea></label></p>\n<p><label>計測結果（計測後にクリップボードへ写された内容をそのまま貼り付けてください）<br>"
                 "<textarea name=\"report\" rows=\"20\" cols=\"80\" required>") +
          Text(typed.report) +
          Markup("</textarea></label></p>\n<p><label>削除キー（任意。8 文字以上。あとで投稿を削除するときに使います）<br>"
                 "<input type=\"password\" name=\"delete_key\" minlength=\"8\" maxlength=\"128\" autocomplete=\"new-password\"></label></p>\n"
                 "<p><label><input type=\"checkbox\" name=\"hide_private\" value=\"1\"") +
          (typed.hide_private ? Markup(" checked") : Html()) +
          Markup("> コンピューター名（# Computer Name）と作業フォルダー（# Current Dir）を伏せて投稿する</label><br>"
                 "<small>この二つにはユーザー名などが含まれることがあります。伏せると、その値だけが「(hidden)」に置き換わり、"
                 "ほかの部分は貼り付けたとおりに公開されます。</small></p>\n"
                 "<p><button type=\"submit\">投稿する</button></p>\n</form>\n");
  return Layout("計測結果を発表する", body);
}

}  // namespace k5::board
