// The report on the clipboard: CP932 bytes as CF_TEXT, the Japanese locale,
// and the same text as CF_UNICODETEXT.
#include "win/clipboard.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "win/app_setup.h"

namespace k5 {
namespace {

TEST(WinClipboard, TextRoundTripsInEveryFormat) {
  const std::string cp932 = ToCp932("[[[ KAVRO5 RESULT ]]]\r\n Pass Ⅰ  計測結果 ①\r\n");
  WinClipboard clipboard;
  clipboard.SetText(cp932);
  EXPECT_EQ(ClipboardBytes(CF_TEXT), cp932);
  std::wstring wide = W(ToUtf8(cp932));
  EXPECT_EQ(ClipboardBytes(CF_UNICODETEXT),
            std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));
  auto locale = ClipboardBytes(CF_LOCALE);
  ASSERT_TRUE(locale);
  ASSERT_GE(locale->size(), 4u);
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(locale->data()), 0x0411u);
}

}  // namespace
}  // namespace k5
