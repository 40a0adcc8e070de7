// Closing the main window: the question, its buttons, what each answer opens,
// and that closing goes ahead whatever the answer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include "core/program.h"
#include "qt/main_window.h"
#include "support/frame_fakes.h"
#include "support/temp_dir.h"

namespace k5 {
namespace {

// Stands in for the desktop's viewer of files: remembers what it was asked to open.
class DesktopViewer : public QObject {
  Q_OBJECT

 public:
  DesktopViewer() { QDesktopServices::setUrlHandler("file", this, "Open"); }
  ~DesktopViewer() override { QDesktopServices::unsetUrlHandler("file"); }
  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened << url; }
};

struct Seen {
  QString title, text;
  QStringList buttons;
  bool question_icon = false;
};

// Answers the question with the button whose text is `answer`, once it shows.
void AnswerWith(const QString& answer, Seen& seen) {
  QTimer::singleShot(0, [answer, &seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr) << "no question was asked";
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.question_icon = box->icon() == QMessageBox::Question;
    QAbstractButton* pick = nullptr;
    for (QAbstractButton* b : box->buttons()) {
      seen.buttons << b->text();
      if (b->text() == answer) pick = b;
    }
    ASSERT_NE(pick, nullptr) << answer.toStdString();
    pick->click();
  });
}

TEST(CloseQuestion, YesOpensTheReportNoOpensNothingAndBothClose) {
  test::TempDir dir;
  test::FakeClock time{DayFraction(8, 0, 0, 0), 0};
  test::FixedCounter tsc;
  test::CollectingErrors errors;
  Program program;
  program.time = &time;
  program.tsc = &tsc;
  DesktopViewer viewer;

  struct Case {
    const char* answer;
    bool opens;
  } const cases[] = {{"はい(&Y)", true}, {"いいえ(&N)", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    viewer.opened.clear();
    TForm1 form(program, errors, /*ask_on_close=*/true);
    form.show();
    Seen seen;
    AnswerWith(QString::fromUtf8(c.answer), seen);
    QCloseEvent event;
    event.ignore();
    QApplication::sendEvent(&form, &event);
    EXPECT_TRUE(event.isAccepted()) << "closing was refused";
    EXPECT_EQ(seen.title, QString::fromUtf8("確認"));
    EXPECT_EQ(seen.text, QString::fromUtf8("計測結果ファイルを開きますか？"));
    EXPECT_TRUE(seen.question_icon);
    seen.buttons.sort();  // the box lays its buttons out by role
    QStringList two{QString::fromUtf8("はい(&Y)"), QString::fromUtf8("いいえ(&N)")};
    two.sort();
    EXPECT_EQ(seen.buttons, two);
    if (c.opens) {
      ASSERT_EQ(viewer.opened.size(), 1);
      EXPECT_EQ(viewer.opened[0], QUrl::fromLocalFile(QDir::current().absoluteFilePath("KAVRO5.TXT")));
    } else {
      EXPECT_TRUE(viewer.opened.isEmpty());
    }
  }
}

}  // namespace
}  // namespace k5

#include "close_question_test.moc"
