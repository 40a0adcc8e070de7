// Reading a post: the form's or the API's fields checked, the report parsed
// into its figures, the private lines hidden when asked.
#include "board/post_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <charconv>
#include <cmath>

#include "board/delete_key.h"
#include "board/processor_name.h"
#include "core/formatting.h"
#include "platform/cp932.h"
#include "platform/errors.h"
#include "report/history.h"
#include "report/private_lines.h"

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

// Control characters (C0, DEL, C1) other than those `allowed` lets through.
bool HasControl(std::string_view utf8, std::string_view allowed) {
  for (char32_t c : QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4()) {
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    if (control && (c >= 0x80 || allowed.find(char(c)) == std::string_view::npos)) return true;
  }
  return false;
}

// Characters a text shown to others may not hold, though they are no control
// characters: the direction overrides and isolates that reorder what follows
// them, characters of no width, the line and paragraph separators, and marks
// stacked more than kMaxMarksInARun deep on one letter. "" when there are none.
std::string HiddenTrouble(std::string_view utf8) {
  int marks = 0;
  for (char32_t c : QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4()) {
    if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
      return "書字方向を変える制御文字";
    if ((c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF) return "幅のない文字";
    if (c == 0x2028 || c == 0x2029) return "行区切り・段落区切りの文字";
    const auto category = QChar::category(c);
    const bool mark = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                      category == QChar::Mark_Enclosing;
    marks = mark ? marks + 1 : 0;
    if (marks > kMaxMarksInARun) return "重なりすぎた結合文字";
  }
  return "";
}

// Line ends as the board shows them: CR LF and lone CR become LF.
std::string UnixLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<Refusal> CheckPoster(NewPost& post, const std::string& name, const std::string& comment,
                                   const std::string& key) {
  for (const std::string* text : {&name, &comment, &key})
    if (!IsUtf8(*text)) return Refusal{"文字コードが UTF-8 ではない入力がありました。"};
  post.name = Trimmed(name);
  if (post.name.empty()) post.name = kDefaultName;
  if (Characters(post.name) > kMaxName || HasControl(post.name, ""))
    return Refusal{"名前は改行なしの " + std::to_string(kMaxName) + " 文字までです。"};
  if (const std::string trouble = HiddenTrouble(post.name); !trouble.empty())
    return Refusal{"名前に使えない文字（" + trouble + "）が含まれています。"};
  post.comment = UnixLines(comment);
  if (Characters(post.comment) > kMaxComment || HasControl(post.comment, "\n\t"))
    return Refusal{"コメントは " + std::to_string(kMaxComment) + " 文字までです（制御文字は使えません）。"};
  if (const std::string trouble = HiddenTrouble(post.comment); !trouble.empty())
    return Refusal{"コメントに使えない文字（" + trouble + "）が含まれています。"};
  if (!key.empty()) {
    const size_t length = Characters(NormalizedDeleteKey(key));
    if (length < kMinDeleteKey || length > kMaxDeleteKey || HasControl(key, ""))
      return Refusal{"削除キーは " + std::to_string(kMinDeleteKey) + " 文字から " +
                     std::to_string(kMaxDeleteKey) + " 文字までです。"};
  }
  return std::nullopt;
}

// The texts a run gives for the ranking: each within its limit and on one line.
std::optional<Refusal> CheckRunTexts(const NewPost& post) {
  const RunFigures& f = post.figures;
  const struct {
    const std::string& text;
    size_t limit;
    const char* what;
  } texts[] = {{f.cpu, kMaxCpu, "CPU"}, {f.os, kMaxOs, "OS"}, {f.clock, kMaxClock, "クロック"},
               {f.run_stamp, kMaxRunStamp, "計測日時"}};
  for (const auto& t : texts) {
    if (!IsUtf8(t.text) || Characters(t.text) > t.limit || HasControl(t.text, ""))
      return Refusal{std::string("計測結果の") + t.what + "の欄が長すぎるか、使えない文字を含んでいます（" +
                     std::to_string(t.limit) + " 文字まで、制御文字なし）。"};
    if (const std::string trouble = HiddenTrouble(t.text); !trouble.empty())
      return Refusal{std::string("計測結果の") + t.what + "の欄に使えない文字（" + trouble + "）が含まれています。"};
  }
  if (post.report.size() > kMaxReport)
    return Refusal{"計測結果が長すぎます（" + std::to_string(kMaxReport / 1024) + " KiB まで）。"};
  return std::nullopt;
}

// A figure as the program prints it, in hundredths: digits with at most two
// decimals (the read-outs are cut to two; older reports drop trailing zeros).
// Anything else (a sign, an exponent, more digits) no run could have printed.
std::optional<int64_t> PrintedCents(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view part = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  auto digits = [](std::string_view d) { return d.find_first_not_of("0123456789") == std::string_view::npos; };
  if (whole.empty() || whole.size() > 12 || part.size() > 2 || !digits(whole) || !digits(part)) return std::nullopt;
  int64_t cents = 0;
  for (char c : whole) cents = cents * 10 + (c - '0');
  cents *= 100;
  if (part.size() >= 1) cents += (part[0] - '0') * 10;
  if (part.size() == 2) cents += part[1] - '0';
  return cents;
}

// The printed figures of one run: Pass I to V, the total and FPS.
struct PrintedFigures {
  std::array<std::string, 5> passes;
  std::string total;
  std::string fps;
};

// The figures of a run the program could have printed: each pass at least
// 0.01 and at most a day, the total the sum of the printed passes, FPS below
// what any machine can print. The figures are stored as printed, so equal
// totals rank as ties.
std::optional<Refusal> CheckFigures(const PrintedFigures& printed, RunFigures& f) {
  const Refusal bad{"計測結果の数値が KAVRO5 の計測として成り立っていません（各 Pass は 0.01 秒から 1 日まで、"
                    "小数は 2 桁まで、合計は Pass Ⅰ～Ⅴ の和）。"};
  int64_t sum = 0;
  for (size_t i = 0; i < 5; ++i) {
    const auto cents = PrintedCents(printed.passes[i]);
    if (!cents || *cents < 1 || *cents > int64_t(kMaxPassSeconds) * 100) return bad;
    sum += *cents;
    f.passes[i] = double(*cents) / 100;
  }
  const auto total = PrintedCents(printed.total);
  const auto fps = PrintedCents(printed.fps);
  if (!total || *total != sum || !fps || *fps > kMaxFpsCents) return bad;
  f.total = double(*total) / 100;
  f.fps = double(*fps) / 100;
  return std::nullopt;
}

std::string JoinLines(const std::vector<std::string>& cp932_lines, bool hide_private) {
  std::string text;
  for (const std::string& line : cp932_lines)
    text += ToUtf8(hide_private ? HidePrivateValue(line) : line) + "\n";
  return text;
}

// The first (newest) run block of pasted text; every figure must be readable.
std::variant<NewPost, Refusal> ReadReportText(std::string_view utf8, bool hide_private) {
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
  PrintedFigures printed;
  for (size_t i = 0; i < 5; ++i) {
    if (!run.passes[i].value) return Refusal{kNotAReport};
    printed.passes[i] = run.passes[i].text;
  }
  if (!run.total.value || !run.fps.value || !run.cpu) return Refusal{kNotAReport};
  printed.total = run.total.text;
  printed.fps = run.fps.text;
  if (auto refusal = CheckFigures(printed, post.figures)) return *refusal;
  post.figures.clock = run.clock.value_or("");
  post.figures.cpu = *run.cpu;
  post.figures.os = run.os.value_or("");
  post.figures.run_stamp = run.run_stamp.value_or("");
  for (const std::string& line : blocks.front())
    if (HasControl(ToUtf8(line), "\t")) return Refusal{kNotAReport};
  post.report = JoinLines(blocks.front(), hide_private);
  post.format = "text";
  return post;
}

// The keys of one run's object that `kavro5 --run --json` writes: only these
// are stored, so nothing else of the body (a delete key above all) is published.
const char* const kRunKeys[] = {"schema", "version", "run_stamp", "uncached", "readouts", "seconds", "images",
                                "bytes_written", "bytes_read", "squares", "clock", "sysinfo"};

// Whether any text inside `value` holds a control character.
bool JsonHasControl(const QJsonValue& value) {
  if (value.isString()) return HasControl(value.toString().toStdString(), "");
  if (value.isArray()) {
    for (const QJsonValue& item : value.toArray())
      if (JsonHasControl(item)) return true;
  } else if (value.isObject()) {
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
      if (HasControl(it.key().toStdString(), "") || JsonHasControl(it.value())) return true;
  }
  return false;
}

// One run's object of `kavro5 --run --json`: the read-outs are the figures the
// text report shows, so both kinds of post rank alike.
std::variant<NewPost, Refusal> ReadRunJson(const QJsonObject& body, bool hide_private) {
  const Refusal bad{"KAVRO5 の JSON（kavro5 --run --json の 1 回分）として読み取れませんでした。"};
  QJsonObject run;
  for (const char* key : kRunKeys)
    if (body.contains(key)) run.insert(key, body.value(key));
  if (run.value("schema").toInt() != 1 || !run.value("readouts").isObject()) return bad;
  if (JsonHasControl(run)) return bad;
  if (hide_private && run.value("sysinfo").isArray()) {
    QJsonArray lines;
    for (const QJsonValue& line : run.value("sysinfo").toArray())
      lines.append(line.isString() ? QJsonValue(QString::fromStdString(HidePrivateValue(line.toString().toStdString())))
                                   : line);
    run.insert("sysinfo", lines);
  }
  const QJsonObject readouts = run.value("readouts").toObject();
  NewPost post;
  PrintedFigures printed;
  for (int i = 0; i < 5; ++i) {
    const QJsonValue v = readouts.value(QString("TIME%1").arg(i + 1));
    if (!v.isString()) return bad;
    printed.passes[size_t(i)] = v.toString().toStdString();
  }
  if (!readouts.value("TIMEALL").isString() || !readouts.value("FPS").isString()) return bad;
  printed.total = readouts.value("TIMEALL").toString().toStdString();
  printed.fps = readouts.value("FPS").toString().toStdString();
  if (auto refusal = CheckFigures(printed, post.figures)) return *refusal;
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
  post.report = QJsonDocument(run).toJson(QJsonDocument::Indented).toStdString();
  post.format = "json";
  return post;
}

}  // namespace

std::variant<NewPost, Refusal> ReadPostForm(const PostForm& form) {
  if (form.report.find_first_not_of(" \t\r\n") == std::string::npos)
    return Refusal{"計測結果を貼り付けてください。"};
  auto read = ReadReportText(form.report, form.hide_private);
  if (auto* refusal = std::get_if<Refusal>(&read)) return *refusal;
  NewPost post = std::get<NewPost>(std::move(read));
  if (auto refusal = CheckRunTexts(post)) return *refusal;
  if (auto refusal = CheckPoster(post, form.name, form.comment, form.delete_key)) return *refusal;
  post.processor = ProcessorGroup("", post.figures.cpu);
  return post;
}

std::variant<NewPost, Refusal> ReadApiBody(std::string_view body, std::string& delete_key) {
  delete_key.clear();
  QJsonParseError error{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(body.data(), qsizetype(body.size())), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return Refusal{"JSON のオブジェクトを送ってください。"};
  const QJsonObject object = doc.object();
  for (const char* key : {"name", "comment", "delete_key", "report", "processor"})
    if (object.contains(key) && !object.value(key).isString())
      return Refusal{std::string("「") + key + "」は文字列にしてください。"};
  if (object.contains("hide_private") && !object.value("hide_private").isBool())
    return Refusal{"「hide_private」は true か false にしてください。"};
  const bool hide_private = object.value("hide_private").toBool(true);

  std::variant<NewPost, Refusal> read =
      object.contains("report") ? ReadReportText(object.value("report").toString().toStdString(), hide_private)
                                : ReadRunJson(object, hide_private);
  if (auto* refusal = std::get_if<Refusal>(&read)) return *refusal;
  NewPost post = std::get<NewPost>(std::move(read));
  if (auto refusal = CheckRunTexts(post)) return *refusal;
  const std::string key = object.value("delete_key").toString().toStdString();
  if (auto refusal = CheckPoster(post, object.value("name").toString().toStdString(),
                                 object.value("comment").toString().toStdString(), key))
    return *refusal;
  const std::string processor = object.value("processor").toString().toStdString();
  if (Characters(processor) > kMaxProcessorName || HasControl(processor, ""))
    return Refusal{"「processor」は改行なしの " + std::to_string(kMaxProcessorName) + " 文字までです。"};
  post.processor = ProcessorGroup(processor, post.figures.cpu);
  delete_key = key;
  return post;
}

}  // namespace k5::board
