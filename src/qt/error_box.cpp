/*
 * Shows the message in a modal critical box and returns only once the user has dismissed it.
 */
#include "qt/error_box.h"

#include <QMessageBox>
#include <QString>
#include <cstdio>

namespace k5 {

void MessageBoxErrorSink::ShowError(const std::string& message_utf8) {
  QMessageBox box(QMessageBox::Critical, "KAVRO5", QString::fromStdString(message_utf8),
                  QMessageBox::Ok, parent_);
  box.exec();
}

}  // namespace k5
