/*
 * Builds the main window from the control table of MainForm() and ties it to the shared Program.
 * The constructor creates the widgets by name, points the members at them, registers the window as
 * program_.main and then runs INIT. From there the program reads and writes the controls in CP932
 * through Text and SetText, while button clicks and timer ticks go back into it through Guard with
 * the window's error sink. Closing the window may first offer to open the result file.
 */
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
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include "core/clock_meter.h"
#include "core/init.h"
#include "core/main_form.h"
#include "core/program.h"
#include "passes/run_driver.h"
#include "platform/cp932.h"
#include "platform/guard.h"
#include "qt/app_setup.h"

namespace k5 {

namespace {

QColor ToQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

// A design without a family takes the form's whole font, size and style included, and its own
// other fields are ignored.
QFont MakeFont(const FontDesign& design) {
  const FontDesign& f = design.family ? design : MainForm().font;
  QFont font(QString::fromUtf8(f.family));
  font.setPixelSize(f.pixel_height);
  font.setBold(f.bold);
  font.setItalic(f.italic);
  return font;
}

// Labels and panels fill with the Window role, edits and memos with Base, so both roles get the
// same colour and one function serves every kind of control. The text roles are paired likewise.
void Paint(QWidget* w, const QColor& background, const QColor& text) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, background);
  pal.setColor(QPalette::Base, background);
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::Text, text);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

Qt::Alignment AlignmentOf(TextAlign align) {
  switch (align) {
    case TextAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlign::Centre: return Qt::AlignCenter;
    case TextAlign::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

// The close question: a transient of the main window, so that the window
// system keeps it over that window (and places it, under Wayland), standing
// in the middle of the screen where the program may place it.
class CloseQuestion : public QMessageBox {
 public:
  // The box starts with no standard buttons; closeEvent adds its own two before exec().
  explicit CloseQuestion(QWidget* owner)
      : QMessageBox(QMessageBox::Question, QString::fromUtf8("確認"),
                    QString::fromUtf8("計測結果ファイルを開きますか？"), QMessageBox::NoButton, owner) {}

 protected:
  void showEvent(QShowEvent* event) override {
    // The base handler must run first: the centring below needs the final size of the frame.
    QMessageBox::showEvent(event);  // sized, and centred over the owner
    if (const QScreen* s = screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(s->geometry().center());
      move(frame.topLeft());
    }
  }
};

}  // namespace

// The credit block names the tools this very program was built with.
#if defined(__clang__)
#define KAVRO5_COMPILER "Clang " __clang_version__
#elif defined(__GNUC__)
#define KAVRO5_COMPILER "GCC " __VERSION__
#else
#define KAVRO5_COMPILER "C++"
#endif
// Adjacent literals are joined at compile time, so each piece has to expand to a string literal,
// not a variable.
#define KAVRO5_BUILD_TOOLS KAVRO5_COMPILER ", Qt " QT_VERSION_STR ", CMake " KAVRO5_CMAKE_VERSION
#define KAVRO5_EDITION "KAVRO5 for Linux"

// The included text forms the elements of the array, so it must be a comma-separated list of UTF-8
// literals. Nothing is read from disk at run time.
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
  const MainFormDesign& design = MainForm();
  setWindowTitle(QString::fromUtf8(design.caption_start) + KAVRO5_EDITION);
  // Naming the hints one by one leaves the maximise button out.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // The designed outer size less the classic 4-pixel frame and 19-pixel caption.
  resize(design.outer.width - 8, design.outer.height - 27);
  // Sizeable, but no larger than designed: the controls stand where they were
  // designed, and a window manager that offers to maximise whatever the hints
  // say (openbox; Wayland has no way to refuse it) maximises to this size.
  setMaximumSize(size());
  move(design.outer.left, design.outer.top);
  Paint(this, ToQColor(design.background), palette().color(QPalette::WindowText));
  setFont(MakeFont(design.font));

  for (const ControlDesign& c : design.controls) {
    // A parent has to stand before its children in the table, since at() throws for a name not yet
    // entered in controls_.
    QWidget* parent = c.parent ? controls_.at(c.parent) : this;
    QWidget* w = nullptr;
    switch (c.kind) {
      case ControlKind::Label: {
        auto* label = new QLabel(QString::fromUtf8(c.text), parent);
        label->setAlignment(AlignmentOf(c.align));
        w = label;
        break;
      }
      case ControlKind::Button: w = new QPushButton(QString::fromUtf8(c.text), parent); break;
      case ControlKind::Edit: {
        auto* edit = new QLineEdit(QString::fromUtf8(c.text), parent);
        edit->setAlignment(AlignmentOf(c.align));
        edit->setReadOnly(c.read_only);
        edit->setFrame(c.border);
        edit->setTextMargins(0, 0, 0, 0);
        w = edit;
        break;
      }
      case ControlKind::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setReadOnly(c.read_only);
        memo->setVerticalScrollBarPolicy(c.scroll_bar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        memo->setLineWrapMode(c.scroll_bar ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        // A memo whose design has a null text shows the read-me lines instead.
        memo->setPlainText(c.text ? QString::fromUtf8(c.text) : ReadMeLines().join('\n'));
        memo->moveCursor(QTextCursor::Start);
        w = memo;
        break;
      }
      case ControlKind::Panel: {
        auto* panel = new QFrame(parent);
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(1);
        w = panel;
        break;
      }
    }
    // The place is relative to the parent widget, so a panel's controls are measured from the
    // panel's corner.
    w->setGeometry(c.place.left, c.place.top, c.place.width, c.place.height);
    // Without a font of its own the control inherits its parent's.
    if (c.font.family) w->setFont(MakeFont(c.font));
    // The text colour counts only together with a background; a control without one keeps the
    // inherited palette.
    if (c.background)
      Paint(w, ToQColor(*c.background), c.colour ? ToQColor(*c.colour) : palette().color(QPalette::WindowText));
    // Hiding a child explicitly keeps it hidden when the window itself is shown later.
    w->setVisible(c.visible);
    controls_[c.name] = w;
  }
  // The cast is unchecked: the type of the member must match the kind the table gives that name. A
  // name missing from the table makes at() throw.
  auto named = [this]<typename T>(const char* name, T*& member) { member = static_cast<T*>(controls_.at(name)); };
  named("Label1", Label1), named("Label2", Label2), named("Label3", Label3), named("Label4", Label4);
  named("Label5", Label5), named("Label6", Label6), named("Label7", Label7), named("Label8", Label8);
  named("Label9", Label9), named("AT", AT);
  named("TIME1", TIME1), named("TIME2", TIME2), named("TIME3", TIME3), named("TIME4", TIME4);
  named("TIME5", TIME5), named("TIMEALL", TIMEALL), named("FPS", FPS), named("MHZ", MHZ), named("STAT", STAT);
  named("Button1", Button1), named("Button2", Button2), named("Memo1", Memo1);
  named("Panel1", Panel1), named("Panel2", Panel2);

  // Tab order as designed, a panel's controls where the panel stands.
  QWidget* previous = nullptr;
  // The order is chained pair by pair: for A, B, C the calls are (A, B) and then (B, C).
  for (const ControlDesign* c : TabSequence()) {
    QWidget* w = controls_.at(c->name);
    w->setFocusPolicy(Qt::StrongFocus);
    if (previous) setTabOrder(previous, w);
    previous = w;
  }
  Memo1->setTabChangesFocus(true);  // Tab goes on to the next control, as designed

  TIMER = new QTimer(this);
  TIMER->setInterval(1000);
  connect(TIMER, &QTimer::timeout, this, &TForm1::TimerTick);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, [this] {
    // The handler is looked up at each click, so it may be set after construction, as main() does;
    // until then a click does nothing.
    if (button2_handler_) Guard(errors_, button2_handler_);
  });

  // This must follow the binding of the members: once registered, the window can be asked for Text
  // or SetText, which dereference them.
  program_.main = this;
  Guard(errors_, [this] { INIT(program_); });
  // The timer runs from here whatever INIT did through SetTimerEnabled; if it was already running,
  // start() begins the interval anew.
  TIMER->start();
}

// The widgets themselves hold the text; no second copy is kept. A new Control value needs a case
// here and in SetText: without one, this returns empty text and SetText ignores the call.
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
  // CP932 goes to UTF-8 first because QString::fromStdString expects UTF-8.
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
  // repaint() draws at once, whereas setText only schedules painting for the event loop, which
  // cannot run while a pass occupies it. Before show(), as during INIT in the constructor, there
  // is nothing to draw.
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
  // The k5:: is needed, since the plain name would find this member instead of the free function.
  // Qt does not support exceptions that leave a slot, so the call goes through Guard.
  Guard(errors_, [this] { k5::Button1Click(program_); });
}

void TForm1::TimerTick() {
  Guard(errors_, [this] { TIMER_EVENT(program_); });
}

// The answer decides only whether the file is opened; the window closes either way. Without
// ask_on_close_, as in a headless run, no box appears that would wait for a user.
void TForm1::closeEvent(QCloseEvent* event) {
  if (ask_on_close_) {
    CloseQuestion box(this);
    QPushButton* yes = box.addButton(QString::fromUtf8("はい(&Y)"), QMessageBox::YesRole);
    box.addButton(QString::fromUtf8("いいえ(&N)"), QMessageBox::NoRole);
    box.exec();
    // Anything but the yes button, dismissing the box included, leaves the file unopened. The file
    // name is resolved against the process's current folder at this moment.
    if (box.clickedButton() == yes) {
      // The desktop's viewer for text files; what it does is its own affair.
      QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath("KAVRO5.TXT")));
    }
  }
  event->accept();
}

}  // namespace k5
