// The results-board window (TForm3): the board in an embedded browser, or, in a
// build without one, the board's address as a link for the desktop's browser.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;

namespace k5 {

// Settings the embedded browser needs before the QApplication is created.
// Call it first thing in main(); it does nothing in a build without the browser.
void PrepareBoardBrowser();

// The browser area of a build without an embedded browser: the address as a
// link that opens in the desktop's browser, and a line saying why.
class BoardLinkView : public QWidget {
  Q_OBJECT

 public:
  explicit BoardLinkView(QWidget* parent = nullptr);
  void Load(const QUrl& url);
  QUrl url() const { return url_; }
  QLabel* link() const { return link_; }

 private:
  QUrl url_;
  QLabel* note_;
  QLabel* link_;
};

// The results board's address: KAVRO5_BOARD_URL of the environment when it is
// set and not empty (a team's own board needs no rebuild), else the address
// fixed when the program was built.
QString BoardUrl();

class TForm3 : public QWidget {
  Q_OBJECT

 public:
  // `board_url` is BoardUrl(); tests point the window elsewhere.
  explicit TForm3(const QString& board_url = BoardUrl());

  // Centre on the desktop, show in front, size the browser area to 628 x 500,
  // load the board afresh. An address that is not a URL raises k5::Error.
  void Button2Click();

  // Sends the browser to `address`; it returns at once, without waiting for the page.
  void Navigate(const QString& address);

  // The browser control: a QWebEngineView, or a BoardLinkView without one.
  QWidget* browser() const { return WWW; }
  const QString& board_url() const { return board_url_; }

 private:
  void CentreOnDesktop();
  void SetBrowserClientHeight(int height);
  void SetBrowserClientWidth(int width);
  void FitToBrowser();

  QString board_url_;
  QWidget* WWW;
};

}  // namespace k5
