// The board window on a real X display (run under xvfb-run): where the first and
// later clicks put it, that it comes back in front, that it loads the board
// afresh each time, and that a bad address ends in the error box. The board is a
// tiny page served on 127.0.0.1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#if KAVRO5_HAVE_WEBENGINE
#include <QWebEngineView>
#endif

#include "core/program.h"
#include "platform/cp932.h"
#include "platform/cpu.h"
#include "platform/guard.h"
#include "qt/board_window.h"
#include "qt/main_window.h"
#include "qt/time_source.h"
#include "support/test_paths.h"
#include "support/wait_until.h"

namespace k5 {
namespace {

const char* const kBoardTitle = "KAVRO結果掲示板 テスト";

// Answers GET /board and GET /elsewhere with a small page each; counts the
// board's requests so that a test sees every load reach the server.
class TinyBoardServer {
 public:
  TinyBoardServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  QString Url(const char* path) const {
    return QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
  }
  int board_requests() const { return board_requests_; }

 private:
  void Answer(QTcpSocket* socket) {
    QByteArray& request = pending_[socket];
    request += socket->readAll();
    if (!request.contains("\r\n\r\n")) return;
    const QByteArray path = request.split(' ').value(1);
    pending_.remove(socket);
    QByteArray status = "200 OK", title;
    if (path == "/board") {
      ++board_requests_;
      title = kBoardTitle;
    } else if (path == "/elsewhere") {
      title = "elsewhere";
    } else {
      status = "404 Not Found";
      title = "not found";
    }
    const QByteArray body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                            "</title></head><body><h1>" + title + "</h1></body></html>";
    socket->write("HTTP/1.1 " + status +
                  "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                  "Connection: close\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> pending_;
  int board_requests_ = 0;
};

class RecordingSink : public ErrorSink {
 public:
  void ShowError(const std::string& message_utf8) override { messages.push_back(message_utf8); }
  std::vector<std::string> messages;
};

// Where the desktop centre puts a window of this outer size.
QPoint Centred(int outer_width, int outer_height) {
  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  return {desktop.left() + (desktop.width() - outer_width) / 2,
          desktop.top() + (desktop.height() - outer_height) / 2};
}

#if KAVRO5_HAVE_WEBENGINE
// Waits for the next finished load; returns whether it succeeded.
bool NextLoad(QWebEngineView* view, bool* ok) {
  bool finished = false;
  auto connection = QObject::connect(view, &QWebEngineView::loadFinished, [&](bool result) {
    finished = true;
    *ok = result;
  });
  const bool arrived = WaitUntil([&] { return finished; });
  QObject::disconnect(connection);
  return arrived;
}
#endif

class BoardWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  }
  TinyBoardServer server_;
};

TEST_F(BoardWindowTest, FirstClickCentresTheDesignSizeThenGrowsRightAndDown) {
  TForm3 form(server_.Url("/board"));
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.pos(), QPoint(400, 405));
  EXPECT_EQ(form.size(), QSize(300, 150));  // 308 x 177 outer, less the classic frame
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("KAVRO結果掲示板"));

  form.Button2Click();
  ASSERT_TRUE(WaitUntil([&] { return form.isVisible() && form.windowHandle()->isExposed(); }));
  EXPECT_EQ(form.pos(), Centred(308, 177));
  EXPECT_EQ(form.size(), QSize(628, 500));
  EXPECT_EQ(form.browser()->geometry(), QRect(0, 0, 628, 500));
}

// A later click, with the window closed meanwhile or still open and covered by
// another window, centres the full size and brings the window to the front.
TEST_F(BoardWindowTest, LaterClicksCentreTheFullSizeInFront) {
  for (const bool close_between : {true, false}) {
    SCOPED_TRACE(close_between ? "closed between clicks" : "open between clicks");
    TForm3 form(server_.Url("/board"));
    form.Button2Click();
    ASSERT_TRUE(WaitUntil([&] { return form.windowHandle()->isExposed(); }));

    QWidget cover;
    cover.setGeometry(QRect(Centred(636, 527), QSize(636, 527)));
    if (close_between) {
      form.close();
      EXPECT_FALSE(form.isVisible());
    }
    cover.show();
    cover.raise();
    cover.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return cover.isActiveWindow(); }));

    form.Button2Click();
    const QPoint middle = Centred(636, 527) + QPoint(318, 263);
    EXPECT_TRUE(WaitUntil([&] { return QApplication::topLevelAt(middle) == &form; }))
        << "the board window is not the top window at the desktop's centre";
    EXPECT_TRUE(WaitUntil([&] { return form.isActiveWindow(); }));
    EXPECT_EQ(form.pos(), Centred(636, 527));
    EXPECT_EQ(form.size(), QSize(628, 500));
  }
}

TEST_F(BoardWindowTest, EveryClickLoadsTheBoardAfresh) {
#if KAVRO5_HAVE_WEBENGINE
  TForm3 form(server_.Url("/board"));
  auto* view = qobject_cast<QWebEngineView*>(form.browser());
  ASSERT_NE(view, nullptr);
  bool ok = false;

  QElapsedTimer clock;
  clock.start();
  form.Button2Click();
  ASSERT_TRUE(NextLoad(view, &ok));
  std::printf("[ figures  ] first board load (engine start included): %lld ms\n",
              static_cast<long long>(clock.elapsed()));
  EXPECT_TRUE(ok);
  EXPECT_EQ(view->title(), QString::fromUtf8(kBoardTitle));
  EXPECT_EQ(server_.board_requests(), 1);

  // The user wanders off, then closes the window.
  view->load(QUrl(server_.Url("/elsewhere")));
  ASSERT_TRUE(NextLoad(view, &ok));
  EXPECT_EQ(view->title(), "elsewhere");
  form.close();

  clock.restart();
  form.Button2Click();
  ASSERT_TRUE(NextLoad(view, &ok));
  std::printf("[ figures  ] second board load: %lld ms\n", static_cast<long long>(clock.elapsed()));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(view->url(), QUrl(server_.Url("/board")));
  EXPECT_EQ(view->title(), QString::fromUtf8(kBoardTitle));
  EXPECT_EQ(server_.board_requests(), 2);
#else
  GTEST_SKIP() << "this build has no embedded browser (configured with KAVRO5_WEBENGINE=OFF "
                  "or Qt WebEngine not found)";
#endif
}

// An address nobody answers is the browser's business, not an error.
TEST_F(BoardWindowTest, AnUnreachableBoardIsNoError) {
#if KAVRO5_HAVE_WEBENGINE
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const QString address = QString("http://127.0.0.1:%1/board").arg(closed.serverPort());
  closed.close();

  TForm3 form(address);
  auto* view = qobject_cast<QWebEngineView*>(form.browser());
  RecordingSink sink;
  EXPECT_TRUE(Guard(sink, [&] { form.Button2Click(); }));
  bool ok = true;
  ASSERT_TRUE(NextLoad(view, &ok));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(sink.messages.empty());
#else
  GTEST_SKIP() << "this build has no embedded browser";
#endif
}

// Addresses the browser cannot be sent to: the click ends in the error box and
// the window stays on the screen at its full size.
TEST_F(BoardWindowTest, AnAddressThatIsNoUrlEndsInTheErrorBox) {
  const char* const kBad[] = {
      "",                              // nothing at all
      "kavro5.example.org/board/",     // no scheme
      "http://kavro5 example.org/",    // a space in the host
      "https://",                      // no host
      "http://[::1/board",             // broken IPv6 literal
  };
  for (const char* address : kBad) {
    SCOPED_TRACE(address);
    TForm3 form(QString::fromUtf8(address));
    RecordingSink sink;
    EXPECT_FALSE(Guard(sink, [&] { form.Button2Click(); }));
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_NE(sink.messages[0].find("アドレスが正しくありません"), std::string::npos) << sink.messages[0];
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.size(), QSize(628, 500));
    form.close();
  }
}

// The main window's lower button, before and after a run changed its caption,
// opens the same board at the same address.
TEST_F(BoardWindowTest, Button2OpensTheSameBoardAfterTheRunChangedItsCaption) {
  QTemporaryDir folder;  // INIT erases leftover work images in the current folder
  ASSERT_TRUE(folder.isValid());
  const QString previous = QDir::currentPath();
  QDir::setCurrent(folder.path());

  Program program;
  QtTimeSource time;
  TscCounter tsc;
  program.time = &time;
  program.tsc = &tsc;
  RecordingSink sink;
  TForm1 form1(program, sink, /*ask_on_close=*/false);
  TForm3 form3(server_.Url("/board"));
  form1.SetButton2Handler([&form3] { form3.Button2Click(); });
  form1.show();

  for (const bool after_run : {false, true}) {
    SCOPED_TRACE(after_run ? "after a run" : "before any run");
    if (after_run) {
      form1.SetText(Control::Button2, ToCp932("計測結果をインターネット上に発表する"));
      EXPECT_EQ(form1.button2()->text(), QString::fromUtf8("計測結果をインターネット上に発表する"));
      form3.close();
    }
#if KAVRO5_HAVE_WEBENGINE
    auto* view = qobject_cast<QWebEngineView*>(form3.browser());
    bool ok = false;
    form1.button2()->click();
    ASSERT_TRUE(NextLoad(view, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(view->url(), QUrl(server_.Url("/board")));
#else
    form1.button2()->click();
    EXPECT_EQ(static_cast<BoardLinkView*>(form3.browser())->url(), QUrl(server_.Url("/board")));
#endif
    EXPECT_TRUE(form3.isVisible());
    EXPECT_EQ(form3.size(), QSize(628, 500));
  }
  EXPECT_TRUE(sink.messages.empty());
  form1.close();
  QDir::setCurrent(previous);
}

#if KAVRO5_HAVE_WEBENGINE
// The real board, started on a free port, reached through KAVRO5_BOARD_URL of
// the environment as a team's own board is: no rebuild, the window's default.
TEST_F(BoardWindowTest, OpensTheLocalBoardNamedByTheEnvironment) {
  if (!*test::kBoardBinary) GTEST_SKIP() << "the board server is not built";
  QTemporaryDir folder;
  QProcess board;
  board.start(test::kBoardBinary, {"--listen", "127.0.0.1:0", "--db", folder.filePath("board.sqlite")});
  ASSERT_TRUE(board.waitForStarted());
  ASSERT_TRUE(WaitUntil([&] { return board.canReadLine(); }));
  const QString line = QString::fromUtf8(board.readLine()).trimmed();
  const QString address = line.mid(line.indexOf("http://"));
  ASSERT_TRUE(address.startsWith("http://127.0.0.1:")) << line.toStdString();

  const QByteArray previous = qgetenv("KAVRO5_BOARD_URL");
  qputenv("KAVRO5_BOARD_URL", address.toUtf8());
  {
    TForm3 form;
    EXPECT_EQ(form.board_url(), address);
    auto* view = qobject_cast<QWebEngineView*>(form.browser());
    ASSERT_NE(view, nullptr);
    bool ok = false;
    form.Button2Click();
    ASSERT_TRUE(NextLoad(view, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(view->url(), QUrl(address));
    EXPECT_TRUE(view->title().contains(QString::fromUtf8("KAVRO5 計測結果掲示板"))) << view->title().toStdString();
  }
  qputenv("KAVRO5_BOARD_URL", previous);
  board.terminate();
  board.waitForFinished(10000);
}
#endif

// Closing the main window ends the program even while the board is open: the
// board window only hides and must not keep the program alive.
TEST_F(BoardWindowTest, ClosingTheMainWindowEndsTheProgramWithTheBoardOpen) {
  QWidget main_window;
  main_window.show();
  TForm3 form(server_.Url("/board"));
  form.Button2Click();
  ASSERT_TRUE(WaitUntil([&] { return form.windowHandle()->isExposed(); }));
  constexpr int kStillRunning = 7;
  QTimer::singleShot(100, &main_window, &QWidget::close);
  QTimer::singleShot(5000, [] { QCoreApplication::exit(kStillRunning); });
  EXPECT_EQ(QApplication::exec(), 0) << "the program went on after its main window closed";
}

}  // namespace
}  // namespace k5
