// The board's reading of a post on arbitrary bytes, as a pasted report and as
// an API body. What it accepts must be a run the program could have written:
// its figures in range, every text within its limit, and a JSON run stored
// with nothing of the body but the run's own keys (no delete key, above all).
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "board/post_reader.h"

namespace {

void CheckAccepted(const k5::board::NewPost& post) {
  using namespace k5::board;
  const RunFigures& f = post.figures;
  for (double pass : f.passes)
    if (!std::isfinite(pass) || pass < 0 || pass > kMaxPassSeconds) std::abort();
  if (!std::isfinite(f.total) || !(f.total > 0) || !std::isfinite(f.fps) || f.fps < 0) std::abort();
  if (f.cpu.empty() || f.cpu.size() > 4 * kMaxCpu || f.os.size() > 4 * kMaxOs ||
      f.clock.size() > 4 * kMaxClock || f.run_stamp.size() > 4 * kMaxRunStamp || post.report.size() > kMaxReport)
    std::abort();
  for (const std::string* text : {&f.cpu, &f.os, &f.clock, &f.run_stamp, &post.name})
    for (unsigned char c : *text)
      if (c < 0x20 || c == 0x7F) std::abort();
  if (post.format == "json") {
    const QJsonObject stored = QJsonDocument::fromJson(QByteArray::fromStdString(post.report)).object();
    for (const char* key : {"delete_key", "name", "comment", "hide_private"})
      if (stored.contains(key)) std::abort();
  } else if (post.format != "text") {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string key = "unchanged";
  auto api = k5::board::ReadApiBody(bytes, key);
  if (auto* post = std::get_if<k5::board::NewPost>(&api)) {
    CheckAccepted(*post);
    if (!key.empty() && post->report.find("\"delete_key\"") != std::string::npos && post->format == "json")
      std::abort();
  } else if (!key.empty()) {
    std::abort();  // a refused body leaves no key behind
  }
  for (bool hide : {true, false}) {
    auto form = k5::board::ReadPostForm({"name", "comment", bytes, "", hide});
    if (auto* post = std::get_if<k5::board::NewPost>(&form)) CheckAccepted(*post);
  }
  return 0;
}
