/*
 * Puts CP932 text on the desktop's clipboard by way of UTF-8, throwing ClipboardError when Qt has
 * no clipboard to give.
 */
#include "qt/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include "platform/cp932.h"

namespace k5 {

void QtClipboard::SetText(const std::string& cp932) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) throw ClipboardError("クリップボードを開けません");
  clipboard->setText(QString::fromStdString(ToUtf8(cp932)), QClipboard::Clipboard);
}

}  // namespace k5
