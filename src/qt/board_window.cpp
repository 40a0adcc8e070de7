#include "qt/board_window.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#if KAVRO5_HAVE_WEBENGINE
#include <QWebEngineView>
#endif

#include "platform/errors.h"
#include "qt/app_setup.h"

namespace k5 {

namespace {

// The classic window frame: 4 pixels each side and a 19-pixel caption. The
// design place and centring count the outer size; Qt sizes the client area.
constexpr int kFrameWidth = 2 * 4;
constexpr int kFrameHeight = 2 * 4 + 19;

constexpr int kDesignLeft = 400;
constexpr int kDesignTop = 405;
constexpr int kDesignOuterWidth = 308;
constexpr int kDesignOuterHeight = 177;

constexpr int kBoardHeight = 500;
constexpr int kBoardWidth = 628;

}  // namespace

void PrepareBoardBrowser() {
#if KAVRO5_HAVE_WEBENGINE
  // The browser draws through OpenGL contexts shared with the widgets; Qt can
  // only arrange that before the application object exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Chromium will not start its sandbox as root, and without the sandbox
  // switched off its helper processes abort. Only root needs this.
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Left alone, the engine calls out to update and telemetry services at every
  // start; on closed networks that stalls it. The board is all we show.
  if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--disable-background-networking --disable-component-update --no-first-run");
  }
#endif
}

BoardLinkView::BoardLinkView(QWidget* parent) : QWidget(parent) {
  note_ = new QLabel(QString::fromUtf8("このビルドには組み込みの Web ブラウザーが含まれていません。"
                                       "下のアドレスをクリックすると、デスクトップのブラウザーで開きます。"),
                     this);
  note_->setWordWrap(true);
  link_ = new QLabel(this);
  link_->setTextFormat(Qt::RichText);
  link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(link_, &QLabel::linkActivated, this,
          [](const QString& address) { QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode)); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(note_);
  layout->addWidget(link_);
  layout->addStretch(1);
}

void BoardLinkView::Load(const QUrl& url) {
  url_ = url;
  const QString address = url.toString(QUrl::FullyEncoded);
  link_->setText(QString("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), address.toHtmlEscaped()));
}

QString BoardUrl() {
  const QString from_environment = qEnvironmentVariable("KAVRO5_BOARD_URL").trimmed();
  return from_environment.isEmpty() ? QString::fromUtf8(KAVRO5_BOARD_URL) : from_environment;
}

TForm3::TForm3(const QString& board_url) : QWidget(nullptr), board_url_(board_url) {
  setWindowTitle(QString::fromUtf8("KAVRO結果掲示板"));
  // Only the main window's closing ends the program; this one merely hides.
  setAttribute(Qt::WA_QuitOnClose, false);
  QFont font(QString::fromUtf8(kPGothic));
  font.setPixelSize(12);
  setFont(font);

#if KAVRO5_HAVE_WEBENGINE
  WWW = new QWebEngineView(this);
#else
  WWW = new BoardLinkView(this);
#endif
  WWW->setGeometry(0, 0, kDesignOuterWidth - kFrameWidth, kDesignOuterHeight - kFrameHeight);
  FitToBrowser();
  move(kDesignLeft, kDesignTop);
}

void TForm3::Button2Click() {
  // Centred at the size the window has now: the design size on the first
  // click, which then grows to the right and downwards.
  CentreOnDesktop();
  show();
  raise();
  activateWindow();
  SetBrowserClientHeight(kBoardHeight);
  SetBrowserClientWidth(kBoardWidth);
  Navigate(board_url_);
}

void TForm3::Navigate(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  const bool needs_host = url.scheme() == "http" || url.scheme() == "https";
  if (!url.isValid() || url.isRelative() || (needs_host && url.host().isEmpty())) {
    throw Error("アドレスが正しくありません: " + address.toStdString());
  }
#if KAVRO5_HAVE_WEBENGINE
  static_cast<QWebEngineView*>(WWW)->load(url);
#else
  static_cast<BoardLinkView*>(WWW)->Load(url);
#endif
}

void TForm3::CentreOnDesktop() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect desktop = screen->virtualGeometry();
  const int outer_width = width() + kFrameWidth;
  const int outer_height = height() + kFrameHeight;
  move(desktop.left() + (desktop.width() - outer_width) / 2,
       desktop.top() + (desktop.height() - outer_height) / 2);
}

void TForm3::SetBrowserClientHeight(int height) {
  WWW->resize(WWW->width(), height);
  FitToBrowser();
}

void TForm3::SetBrowserClientWidth(int width) {
  WWW->resize(width, WWW->height());
  FitToBrowser();
}

// The window sizes itself around its one control and keeps its top-left corner;
// the user cannot size it otherwise.
void TForm3::FitToBrowser() { setFixedSize(WWW->size()); }

}  // namespace k5
