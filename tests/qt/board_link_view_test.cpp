// The board window's browser area in a build without an embedded browser: the
// address as a link, a line saying why, and the desktop's browser on a click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include "qt/board_window.h"

namespace k5 {
namespace {

// Stands in for the desktop's browser: remembers what it was asked to open.
class DesktopBrowser : public QObject {
  Q_OBJECT

 public:
  DesktopBrowser() {
    QDesktopServices::setUrlHandler("http", this, "Open");
    QDesktopServices::setUrlHandler("https", this, "Open");
  }
  ~DesktopBrowser() override {
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
  }
  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened << url; }
};

void ClickAt(QWidget* widget, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QApplication::sendEvent(widget, &release);
}

TEST(BoardLinkViewTest, ShowsTheAddressAsALinkThatOpensInTheDesktopBrowser) {
  const char* const kAddresses[] = {
      "https://kavro5.example.org/board/",
      "http://127.0.0.1:8080/bbs.cgi?board=kavro5&mode=list",  // a query survives the round trip
      "https://kavro5.example.org/%E6%8E%B2%E7%A4%BA%E6%9D%BF/",  // and so does a non-ASCII path
  };
  for (const char* address : kAddresses) {
    SCOPED_TRACE(address);
    DesktopBrowser desktop;
    BoardLinkView view;
    view.resize(628, 500);
    view.Load(QUrl(address, QUrl::StrictMode));
    view.show();
    QApplication::processEvents();

    EXPECT_TRUE(view.link()->text().contains(QString(address).toHtmlEscaped()));
    bool says_why = false;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
      says_why |= label->text().contains(QString::fromUtf8("組み込みの Web ブラウザーが含まれていません"));
    }
    EXPECT_TRUE(says_why);

    ClickAt(view.link(), {view.link()->contentsRect().left() + 4, view.link()->height() / 2});
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0], QUrl(address, QUrl::StrictMode));
  }
}

// The board's address: the environment's when it names one, else the built-in one.
TEST(BoardUrl, EnvironmentOverridesTheBuiltInAddress) {
  const QByteArray previous = qgetenv("KAVRO5_BOARD_URL");
  const bool was_set = qEnvironmentVariableIsSet("KAVRO5_BOARD_URL");
  struct Case {
    const char* value;  // nullptr: unset
    QString want;
  } cases[] = {
      {nullptr, QString::fromUtf8(KAVRO5_BOARD_URL)},
      {"", QString::fromUtf8(KAVRO5_BOARD_URL)},
      {"  ", QString::fromUtf8(KAVRO5_BOARD_URL)},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {" https://board.example.net/kavro5/\n", "https://board.example.net/kavro5/"},
  };
  for (const Case& c : cases) {
    if (c.value)
      qputenv("KAVRO5_BOARD_URL", c.value);
    else
      qunsetenv("KAVRO5_BOARD_URL");
    EXPECT_EQ(BoardUrl(), c.want) << (c.value ? c.value : "(unset)");
  }
  if (was_set)
    qputenv("KAVRO5_BOARD_URL", previous);
  else
    qunsetenv("KAVRO5_BOARD_URL");
}

}  // namespace
}  // namespace k5

#include "board_link_view_test.moc"
