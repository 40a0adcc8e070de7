#include "board/post_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <charconv>
#include <cmath>

#include "platform/cp932.h"
#include "report/history.h"

namespace k5::board {

namespace {

const char kNotAReport[] =
    "計測結果として読み取れませんでした。KAVRO5 が書いた計測結果"
    "（「[[[ KAVRO5 RESULT ]]]」の行から最後の「-----」の行まで）を、そのまま貼り付けてください。";
const char kDefaultName[] = "名無しさん";

bool IsUtf8(std::string_view text) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString decoded = decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
  return !decoder.hasError();
}

size_t Characters(std::string_view utf8) {
  return size_t(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4().size());
}

std::string Trimmed(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
}

// Control characters other than line ends and tabs have no place in a name or a
// comment; a line end has none in a name.
bool HasControl(std::string_view text, bool lines_allowed) {
  for (unsigned char c : text) {
    if (c == '\n' || c == '\r' || c == '\t') {
      if (!lines_allowed) return true;
    } else if (c < 0x20 || c == 0x7F) {
      return true;
    }
  }
  return false;
}

std::optional<Refusal> CheckPoster(NewPost& post, const std::string& name, const std::string& comment,
                                   const std::string& key) {
  for (const std::string* text : {&name, &comment, &key})
    if (!IsUtf8(*text)) return Refusal{"文字コードが UTF-8 ではない入力がありました。"};
  post.name = Trimmed(name);
  if (post.name.empty()) post.name = kDefaultName;
  if (Characters(post.name) > kMaxName || HasControl(post.name, false))
    return Refusal{"名前は改行なしの " + std::to_string(kMaxName) + " 文字までです。"};
  post.comment = comment;
  if (Characters(post.comment) > kMaxComment || HasControl(post.comment, true))
    return Refusal{"コメントは " + std::to_string(kMaxComment) + " 文字までです。"};
  if (Characters(key) > kMaxDeleteKey)
    return Refusal{"削除キーは " + std::to_string(kMaxDeleteKey) + " 文字までです。"};
  return std::nullopt;
}

std::string JoinLines(const std::vector<std::string>& cp932_lines) {
  std::string text;
  for (const std::string& line : cp932_lines) text += ToUtf8(line) + "\n";
  return text;
}

// The first (newest) run block of pasted text; every figure must be readable.
std::variant<NewPost, Refusal> ReadReportText(std::string_view utf8) {
  if (!IsUtf8(utf8)) return Refusal{kNotAReport};
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(utf8)) {
    // Pasting may add blanks at a line's end; the report writes none there.
    std::string_view kept = line;
    while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t')) kept.remove_suffix(1);
    lines.push_back(ToCp932(kept));
  }
  auto blocks = ReportBlocks(lines);
  if (blocks.empty()) return Refusal{kNotAReport};
  History history = ParseHistory(blocks.front());
  if (history.runs.size() != 1) return Refusal{kNotAReport};
  const HistoryRun& run = history.runs.front();
  NewPost post;
  for (size_t i = 0; i < 5; ++i) {
    if (!run.passes[i].value) return Refusal{kNotAReport};
    post.figures.passes[i] = *run.passes[i].value;
  }
  if (!run.total.value || !run.fps.value || !run.cpu) return Refusal{kNotAReport};
  post.figures.total = *run.total.value;
  post.figures.fps = *run.fps.value;
  post.figures.clock = run.clock.value_or("");
  post.figures.cpu = *run.cpu;
  post.figures.os = run.os.value_or("");
  post.figures.run_stamp = run.run_stamp.value_or("");
  post.report = JoinLines(blocks.front());
  post.format = "text";
  return post;
}

std::optional<double> Figure(const QJsonValue& value) {
  std::string text = value.toString().trimmed().toStdString();
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// One run's object of `kavro5 --run --json`: the read-outs are the figures the
// text report shows, so both kinds of post rank alike.
std::variant<NewPost, Refusal> ReadRunJson(const QJsonObject& run, std::string_view body) {
  const Refusal bad{"KAVRO5 の JSON（kavro5 --run --json の 1 回分）として読み取れませんでした。"};
  if (run.value("schema").toInt() != 1 || !run.value("readouts").isObject()) return bad;
  const QJsonObject readouts = run.value("readouts").toObject();
  NewPost post;
  for (int i = 0; i < 5; ++i) {
    auto v = Figure(readouts.value(QString("TIME%1").arg(i + 1)));
    if (!v) return bad;
    post.figures.passes[size_t(i)] = *v;
  }
  auto total = Figure(readouts.value("TIMEALL"));
  auto fps = Figure(readouts.value("FPS"));
  if (!total || !fps) return bad;
  post.figures.total = *total;
  post.figures.fps = *fps;
  post.figures.clock = run.value("clock").toObject().value("text").toString().toStdString();
  post.figures.run_stamp = run.value("run_stamp").toString().toStdString();
  for (const QJsonValue& line : run.value("sysinfo").toArray()) {
    const QString text = line.toString();
    if (text.startsWith("# CPU          : ") && post.figures.cpu.empty())
      post.figures.cpu = text.mid(17).toStdString();
    else if (text.startsWith("#  ") && post.figures.os.empty())
      post.figures.os = text.mid(3).trimmed().toStdString();
  }
  if (post.figures.cpu.empty()) return bad;
  post.report = std::string(body);
  post.format = "json";
  return post;
}

bool AllPositive(const RunFigures& f) {
  for (double p : f.passes)
    if (p < 0) return false;
  return f.total > 0 && f.fps >= 0;
}

}  // namespace

std::variant<NewPost, Refusal> ReadPostForm(const PostForm& form) {
  if (form.report.find_first_not_of(" \t\r\n") == std::string::npos)
    return Refusal{"計測結果を貼り付けてください。"};
  auto read = ReadReportText(form.report);
  if (auto* refusal = std::get_if<Refusal>(&read)) return *refusal;
  NewPost post = std::get<NewPost>(std::move(read));
  if (!AllPositive(post.figures)) return Refusal{kNotAReport};
  if (auto refusal = CheckPoster(post, form.name, form.comment, form.delete_key)) return *refusal;
  return post;
}

std::variant<NewPost, Refusal> ReadApiBody(std::string_view body, std::string& delete_key) {
  QJsonParseError error{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(body.data(), qsizetype(body.size())), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return Refusal{"JSON のオブジェクトを送ってください。"};
  const QJsonObject object = doc.object();
  for (const char* key : {"name", "comment", "delete_key", "report"})
    if (object.contains(key) && !object.value(key).isString())
      return Refusal{std::string("「") + key + "」は文字列にしてください。"};

  std::variant<NewPost, Refusal> read = object.contains("report")
                                            ? ReadReportText(object.value("report").toString().toStdString())
                                            : ReadRunJson(object, body);
  if (auto* refusal = std::get_if<Refusal>(&read)) return *refusal;
  NewPost post = std::get<NewPost>(std::move(read));
  if (!AllPositive(post.figures)) return Refusal{kNotAReport};
  delete_key = object.value("delete_key").toString().toStdString();
  if (auto refusal = CheckPoster(post, object.value("name").toString().toStdString(),
                                 object.value("comment").toString().toStdString(), delete_key))
    return *refusal;
  return post;
}

}  // namespace k5::board
