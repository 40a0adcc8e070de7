// Pages are built from escaped parts only: an Html holds markup, and the only
// ways to make one are Escape (any text) and Markup (a fixed piece of the page,
// a literal in the code). Text from a request or the database cannot become
// markup by mistake.
#pragma once

#include <string>
#include <string_view>

namespace k5::board {

class Html {
 public:
  Html() = default;
  const std::string& str() const { return s_; }
  Html& operator+=(const Html& more) {
    s_ += more.s_;
    return *this;
  }
  friend Html operator+(Html a, const Html& b) { return a += b; }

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
