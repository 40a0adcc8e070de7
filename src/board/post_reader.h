// What a post accepts: a text report block as the program writes it (and puts on
// the clipboard), or the JSON of `kavro5 --run --json`. Everything else is
// refused with a message for the person who sent it.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "board/post.h"

namespace k5::board {

// The message shown on the form (HTTP 422), in Japanese.
struct Refusal {
  std::string message;
};

// The fields of the post form, as typed (UTF-8).
struct PostForm {
  std::string name;
  std::string comment;
  std::string report;
  std::string delete_key;
  bool hide_private = true;  // "# Computer Name" and "# Current Dir" values hidden
};

// Checks the form and reads its report. The delete key is left for the caller
// to hash; `key_hash` stays empty.
std::variant<NewPost, Refusal> ReadPostForm(const PostForm& form);

// The body of POST /api/runs: either {"report": "<text block>", "name": …,
// "comment": …, "delete_key": …} or one run's JSON object from --run --json
// (with the same optional keys beside its own), and "hide_private" (true when
// left out). `delete_key` is set from the body; a JSON run keeps only its own keys.
std::variant<NewPost, Refusal> ReadApiBody(std::string_view body, std::string& delete_key);

inline constexpr size_t kMaxName = 40;         // characters
inline constexpr int kMaxMarksInARun = 4;      // combining marks on one letter (kana take one, Vietnamese two)
inline constexpr size_t kMaxComment = 1000;    // characters
inline constexpr size_t kMinDeleteKey = 8;     // characters, after NFKC
inline constexpr size_t kMaxDeleteKey = 128;   // characters
inline constexpr size_t kMaxCpu = 200;         // characters of each text a run gives
inline constexpr size_t kMaxOs = 200;
inline constexpr size_t kMaxClock = 32;
inline constexpr size_t kMaxRunStamp = 64;
inline constexpr size_t kMaxReport = 64 * 1024;  // bytes of the stored report
inline constexpr double kMaxPassSeconds = 86400;  // no real pass takes a day
// The images-per-second figure is the [FPS] phase's picture count (at most
// 65,535, a 16-bit count) over its shown seconds (at least 0.01 when not 0),
// so no machine can print more than 65,535 / 0.01.
inline constexpr int64_t kMaxFpsCents = 65535LL * 100 * 100;

}  // namespace k5::board
