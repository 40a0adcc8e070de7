/*
 * Round-trips text through the desktop clipboard: CP932 bytes go in, and Qt must hand back the
 * same characters.
 */
#include "qt/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace k5 {
namespace {

TEST(QtClipboard, PutsTheCp932TextOnAsPlainText) {
  // The non-ASCII characters expose a wrong decoding; the CR LF pairs and double space must
  // survive too.
  const std::string utf8 = "[[[ KAVRO5 RESULT ]]]\r\n Pass Ⅰ  計測\r\n";
  QtClipboard clipboard;
  clipboard.SetText(ToCp932(utf8));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), utf8);
}

}  // namespace
}  // namespace k5
