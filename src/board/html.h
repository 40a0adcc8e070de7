// Pages are built from escaped parts only: an Html holds markup, and the only
// ways to put anything in one are escaped text (Escape, Text), a number, and a
// fixed piece of the page (Markup, <<), a string literal in the code. Text from
// a request or the database cannot become markup by mistake.
//
// A page is best built in one Html, appended to in place: `page << "<td>";
// page.Text(name) << "</td>";` writes straight into its buffer, where chains
// of `a + b + c` make a string for every step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace k5::board {

class Html {
 public:
  Html() = default;
  const std::string& str() const { return s_; }
  size_t size() const { return s_.size(); }
  void reserve(size_t bytes) { s_.reserve(bytes); }

  Html& operator+=(const Html& more) {
    s_ += more.s_;
    return *this;
  }
  friend Html operator+(Html a, const Html& b) { return a += b; }

  Html& operator<<(const Html& more) { return *this += more; }
  // A fixed piece of markup: a string literal only.
  template <size_t N>
  Html& operator<<(const char (&literal)[N]) {
    s_.append(literal, N - 1);
    return *this;
  }
  // Any text, escaped as it goes in.
  Html& Text(std::string_view text);
  // A whole number in decimal.
  Html& Number(int64_t n);

 private:
  explicit Html(std::string s) : s_(std::move(s)) {}
  friend Html Escape(std::string_view text);
  template <size_t N>
  friend Html Markup(const char (&literal)[N]);
  std::string s_;
};

// `&`, `<`, `>`, `"` and `'` as character references.
Html Escape(std::string_view text);

// A fixed piece of markup: a string literal only.
template <size_t N>
Html Markup(const char (&literal)[N]) {
  return Html(std::string(literal, N - 1));
}

}  // namespace k5::board
