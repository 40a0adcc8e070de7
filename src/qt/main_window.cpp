#include "qt/main_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include "core/clock_meter.h"
#include "core/init.h"
#include "core/program.h"
#include "passes/run_driver.h"
#include "platform/cp932.h"
#include "platform/guard.h"
#include "qt/app_setup.h"

namespace k5 {

namespace {

const QColor kMainColour(81, 89, 111);   // 7297361
const QColor kOrange(255, 128, 64);      // 4227327
const QColor kLime(0, 255, 0);
const QColor kAqua(0, 255, 255);
const QColor kSilver(192, 192, 192);

QFont MakeFont(const char* family, int pixel_height, bool bold = false, bool italic = false) {
  QFont font(QString::fromUtf8(family));
  font.setPixelSize(pixel_height);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

void Paint(QWidget* w, const QColor& background, const QColor& text) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, background);
  pal.setColor(QPalette::Base, background);
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::Text, text);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

QLabel* MakeLabel(QWidget* parent, const char* text, QRect geometry, const QFont& font,
                  const QColor& colour, const QColor& background) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setGeometry(geometry);
  label->setFont(font);
  Paint(label, background, colour);
  return label;
}

// A read-out memo: black, right-aligned, read-only.
QLineEdit* MakeReadout(QWidget* parent, QRect geometry, const QFont& font, const QColor& colour) {
  auto* edit = new QLineEdit("0.00", parent);
  edit->setGeometry(geometry);
  edit->setFont(font);
  edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edit->setReadOnly(true);
  edit->setTextMargins(0, 0, 0, 0);
  Paint(edit, Qt::black, colour);
  return edit;
}

}  // namespace

// The credit block names the tools this very program was built with.
#if defined(__clang__)
#define KAVRO5_COMPILER "Clang " __clang_version__
#elif defined(__GNUC__)
#define KAVRO5_COMPILER "GCC " __VERSION__
#else
#define KAVRO5_COMPILER "C++"
#endif
#define KAVRO5_BUILD_TOOLS KAVRO5_COMPILER ", Qt " QT_VERSION_STR ", CMake " KAVRO5_CMAKE_VERSION
#define KAVRO5_EDITION "KAVRO5 for Linux"

QStringList TForm1::ReadMeLines() {
  static const char* const kLines[] = {
#include "core/readme_text.inc"
  };
  QStringList lines;
  for (const char* line : kLines) lines << QString::fromUtf8(line);
  return lines;
}

TForm1::TForm1(Program& program, ErrorSink& errors, bool ask_on_close)
    : QWidget(nullptr), program_(program), errors_(errors), ask_on_close_(ask_on_close) {
  setWindowTitle("KAVRO Version 5.00 / KAVRO5 for Linux");
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // Outer 545 x 309 at (159, -1); the client area is that less the frame and caption.
  resize(537, 282);
  move(159, -1);
  Paint(this, kMainColour, palette().color(QPalette::WindowText));
  setFont(MakeFont(kPGothic, 12));

  Label6 = MakeLabel(this, "Total", {192, 8, 61, 21}, MakeFont(kMincho, 21, true), kLime, kMainColour);
  Label7 = MakeLabel(this, "Sec.", {376, 56, 49, 21}, MakeFont(kMincho, 21, true), kLime, kMainColour);

  Button1 = new QPushButton("START", this);
  Button1->setGeometry(440, 40, 89, 33);
  Button1->setFont(MakeFont(kPGothic, 19, true));

  STAT = new QLineEdit(this);
  STAT->setGeometry(344, 8, 161, 17);
  STAT->setFont(MakeFont(kGothic, 12));
  STAT->hide();

  TIMEALL = MakeReadout(this, {192, 32, 177, 41}, MakeFont(kMincho, 37, true), kAqua);

  Panel1 = new QFrame(this);
  Panel1->setGeometry(8, 80, 521, 65);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(1);
  Paint(Panel1, kMainColour, Qt::black);

  Panel2 = new QFrame(this);
  Panel2->setGeometry(8, 32, 177, 41);
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel2->setLineWidth(1);
  Paint(Panel2, kMainColour, Qt::black);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(8, 152, 521, 89);
  Memo1->setFont(MakeFont(kGothic, 16));
  Paint(Memo1, Qt::black, kSilver);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setPlainText(ReadMeLines().join('\n'));
  Memo1->moveCursor(QTextCursor::Start);

  Button2 = new QPushButton(QString::fromUtf8("インターネット上の計測結果掲示板を見る"), this);
  Button2->setGeometry(136, 248, 273, 25);

  // Inside Panel1.
  const char* pass_labels[] = {"Pass Ⅰ", "Pass Ⅱ", "Pass Ⅲ", "Pass Ⅳ", "Pass Ⅴ"};
  QLabel** labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5};
  QLineEdit** times[] = {&TIME1, &TIME2, &TIME3, &TIME4, &TIME5};
  for (int i = 0; i < 5; ++i) {
    *labels[i] = MakeLabel(Panel1, pass_labels[i], {24 + 88 * i, 10, 62, 15},
                           MakeFont(kGothic, 15, true), kLime, kMainColour);
    *times[i] = MakeReadout(Panel1, {8 + 88 * i, 32, 89, 25}, MakeFont(kGothic, 16, true), kAqua);
  }
  Label9 = MakeLabel(Panel1, "(FPS)", {464, 26, 36, 12}, MakeFont(kGothic, 12, true), kLime, kMainColour);
  FPS = MakeReadout(Panel1, {448, 40, 65, 17}, MakeFont(kGothic, 13, true), kSilver);

  // Inside Panel2: the clock-rate meter.
  AT = MakeLabel(Panel2, "@", {14, 18, 12, 19}, MakeFont(kGothic, 19, true), kOrange, kMainColour);
  Label8 = MakeLabel(Panel2, "CPU Frequency", {40, 2, 104, 15}, MakeFont(kGothic, 15), kLime, kMainColour);
  MHZ = new QLineEdit(Panel2);
  MHZ->setGeometry(32, 18, 137, 22);
  MHZ->setFont(MakeFont(kMincho, 19, true, true));
  MHZ->setFrame(false);
  MHZ->setAlignment(Qt::AlignCenter);
  Paint(MHZ, kMainColour, kOrange);

  // Tab order as designed: START, STAT, TIMEALL, Panel1 (TIME1..5, FPS), Panel2 (MHZ), Memo1, Button2.
  setTabOrder(Button1, STAT);
  setTabOrder(STAT, TIMEALL);
  setTabOrder(TIMEALL, TIME1);
  setTabOrder(TIME1, TIME2);
  setTabOrder(TIME2, TIME3);
  setTabOrder(TIME3, TIME4);
  setTabOrder(TIME4, TIME5);
  setTabOrder(TIME5, FPS);
  setTabOrder(FPS, MHZ);
  setTabOrder(MHZ, Memo1);
  setTabOrder(Memo1, Button2);

  TIMER = new QTimer(this);
  TIMER->setInterval(1000);
  connect(TIMER, &QTimer::timeout, this, &TForm1::TimerTick);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, [this] {
    if (button2_handler_) Guard(errors_, button2_handler_);
  });

  program_.main = this;
  Guard(errors_, [this] { INIT(program_); });
  TIMER->start();
}


std::string TForm1::Text(Control control) const {
  QString text;
  switch (control) {
    case Control::TIME1: text = TIME1->text(); break;
    case Control::TIME2: text = TIME2->text(); break;
    case Control::TIME3: text = TIME3->text(); break;
    case Control::TIME4: text = TIME4->text(); break;
    case Control::TIME5: text = TIME5->text(); break;
    case Control::TIMEALL: text = TIMEALL->text(); break;
    case Control::FPS: text = FPS->text(); break;
    case Control::MHZ: text = MHZ->text(); break;
    case Control::AT: text = AT->text(); break;
    case Control::STAT: text = STAT->text(); break;
    case Control::Button2: text = Button2->text(); break;
  }
  return ToCp932(text.toStdString());
}

void TForm1::SetText(Control control, const std::string& text) {
  QString t = QString::fromStdString(ToUtf8(text));
  switch (control) {
    case Control::TIME1: TIME1->setText(t); break;
    case Control::TIME2: TIME2->setText(t); break;
    case Control::TIME3: TIME3->setText(t); break;
    case Control::TIME4: TIME4->setText(t); break;
    case Control::TIME5: TIME5->setText(t); break;
    case Control::TIMEALL: TIMEALL->setText(t); break;
    case Control::FPS: FPS->setText(t); break;
    case Control::MHZ: MHZ->setText(t); break;
    case Control::AT: AT->setText(t); break;
    case Control::STAT: STAT->setText(t); break;
    case Control::Button2: Button2->setText(t); break;
  }
}

void TForm1::RepaintNow() {
  if (isVisible()) repaint();
}

void TForm1::SetTimerEnabled(bool enabled) {
  if (enabled) {
    TIMER->start();
  } else {
    TIMER->stop();
  }
}

void TForm1::Button1Click() {
  Guard(errors_, [this] { k5::Button1Click(program_); });
}

void TForm1::TimerTick() {
  Guard(errors_, [this] { TIMER_EVENT(program_); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (ask_on_close_) {
    // No parent: the question stands in the middle of the screen, not of the window.
    QMessageBox box(QMessageBox::Question, QString::fromUtf8("確認"),
                    QString::fromUtf8("計測結果ファイルを開きますか？"), QMessageBox::NoButton);
    QPushButton* yes = box.addButton(QString::fromUtf8("はい(&Y)"), QMessageBox::YesRole);
    box.addButton(QString::fromUtf8("いいえ(&N)"), QMessageBox::NoRole);
    box.exec();
    if (box.clickedButton() == yes) {
      // The desktop's viewer for text files; what it does is its own affair.
      QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath("KAVRO5.TXT")));
    }
  }
  event->accept();
}

}  // namespace k5
