#include "shownwatcher.h"
#include "testsupport.h"
#include "ui/playform.h"
#include "ui/programobjects.h"
#include "widgets/balloonprompt.h"
#include "widgets/gradientpanel.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

enum class Answer { ClickYes, ClickNo, ClickCancel, Return, Escape };

// Answers the balloon that the next prompt opens, after check has looked at it.
void answerNextBalloon(
    Answer answer, const std::function<void(BalloonWindow*)>& check = [](BalloonWindow*) {})
{
    QTimer::singleShot(0, [answer, check] {
        auto* balloon = qobject_cast<BalloonWindow*>(QApplication::activeModalWidget());
        QVERIFY(balloon);
        check(balloon);
        switch (answer) {
        case Answer::ClickYes:
            QTest::mouseClick(balloon->button(kAnswerYes), Qt::LeftButton);
            break;
        case Answer::ClickNo:
            QTest::mouseClick(balloon->button(kAnswerNo), Qt::LeftButton);
            break;
        case Answer::ClickCancel:
            QTest::mouseClick(balloon->button(kAnswerCancel), Qt::LeftButton);
            break;
        case Answer::Return:
            QTest::keyClick(balloon, Qt::Key_Return);
            break;
        case Answer::Escape:
            QTest::keyClick(balloon, Qt::Key_Escape);
            break;
        }
    });
}

QColor pixelInsideBody(BalloonWindow* balloon)
{
    const QImage image = balloon->grab().toImage();
    // Left of the title, below the pointer's base: inside the body, clear of text and border.
    const int y = balloon->pointsUp() ? 14 + 4 : 4;
    return image.pixelColor(4, y);
}

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestBalloonPrompt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answers_data();
    void answers();
    void balloonShowsTitleQuestionAndButtons();
    void coloursFollowTheTheme();
    void pointerTouchesTheAnchor();
    void questionWaitingForItsAnswerIsNotAskedAgain();

private:
    std::unique_ptr<testsupport::DataFolder> m_folder;
    std::unique_ptr<ProgramObjects> m_objects;
    std::unique_ptr<TPlayForm> m_form;
};

void TestBalloonPrompt::initTestCase()
{
    m_folder = std::make_unique<testsupport::DataFolder>();
    m_objects = std::make_unique<ProgramObjects>(m_folder->root());
    m_form = std::make_unique<TPlayForm>(*m_objects);
    m_form->move(100, 50);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestBalloonPrompt::cleanupTestCase()
{
    m_form.reset();
    m_objects.reset();
}

void TestBalloonPrompt::answers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<int>("code");

    QTest::newRow("yes/no: Yes") << Answer::ClickYes << false << 6;
    QTest::newRow("yes/no: No") << Answer::ClickNo << false << 7;
    QTest::newRow("yes/no: Return takes Yes") << Answer::Return << false << 6;
    QTest::newRow("yes/no: Escape") << Answer::Escape << false << 2;
    QTest::newRow("yes/no/cancel: Yes") << Answer::ClickYes << true << 6;
    QTest::newRow("yes/no/cancel: No") << Answer::ClickNo << true << 7;
    QTest::newRow("yes/no/cancel: Cancel") << Answer::ClickCancel << true << 2;
    QTest::newRow("yes/no/cancel: Escape") << Answer::Escape << true << 2;
}

void TestBalloonPrompt::answers()
{
    // Each way of answering gives its code; the Yes/No question is true only for Yes, and both
    // return only once the balloon is gone.
    QFETCH(Answer, answer);
    QFETCH(bool, withCancel);
    QFETCH(int, code);

    answerNextBalloon(answer, [withCancel](BalloonWindow* balloon) {
        QCOMPARE(balloon->button(kAnswerCancel) != nullptr, withCancel);
    });
    if (withCancel)
        QCOMPARE(m_form->AskYesNoCancel(u"Keep the playlist?"_s, m_form.get()), code);
    else
        QCOMPARE(
            m_form->AskYesNo(u"New playlist?"_s, m_form->layout().Toolbar), code == kAnswerYes);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!m_form->Assistant()->current());
}

void TestBalloonPrompt::balloonShowsTitleQuestionAndButtons()
{
    // The balloon is a modal, frameless, always-on-top window with the title "Lurimo ", the
    // question and the Yes/No buttons.
    answerNextBalloon(Answer::Escape, [](BalloonWindow* balloon) {
        QVERIFY(balloon->isModal());
        QVERIFY(balloon->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(balloon->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(balloon->title(), u"Lurimo "_s);
        QCOMPARE(balloon->text(), u"把当前列表设为启动列表吗?"_s);
        QVERIFY(balloon->button(kAnswerYes)->isVisible());
        QVERIFY(balloon->button(kAnswerNo)->isVisible());
        const auto* text = balloon->findChild<QLabel*>(u"BalloonText"_s);
        QVERIFY(text->isVisible());
    });
    QVERIFY(!m_form->AskYesNo(u"把当前列表设为启动列表吗?"_s, m_form->layout().Toolbar));
}

void TestBalloonPrompt::coloursFollowTheTheme()
{
    // Before any choice the balloon is light yellow with a black border; once the theme sets
    // the interface and frame colours, the next balloon is painted in them.
    QColor background;
    QColor border;
    QColor painted;
    const auto look = [&](BalloonWindow* balloon) {
        background = balloon->backgroundColor();
        border = balloon->borderColor();
        painted = pixelInsideBody(balloon);
    };
    answerNextBalloon(Answer::Escape, look);
    m_form->AskYesNo(u"?"_s, m_form->layout().Toolbar);
    QCOMPARE(background, QColor(255, 255, 192));
    QCOMPARE(border, QColor(Qt::black));
    QCOMPARE(painted, QColor(255, 255, 192));

    m_form->Assistant()->setColor(QColor(200, 120, 40));
    m_form->Assistant()->setBorderColor(QColor(10, 90, 30));
    answerNextBalloon(Answer::Escape, look);
    m_form->AskYesNoCancel(u"?"_s, m_form.get());
    QCOMPARE(background, QColor(200, 120, 40));
    QCOMPARE(border, QColor(10, 90, 30));
    QCOMPARE(painted, QColor(200, 120, 40));
    m_form->Assistant()->setColor(QColor(255, 255, 192));
    m_form->Assistant()->setBorderColor(Qt::black);
}

void TestBalloonPrompt::pointerTouchesTheAnchor()
{
    // The pointer touches the bottom middle of a control with room below it, the top middle of
    // one near the bottom of the screen, and the middle of a whole window.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget lowWindow;
    lowWindow.setWindowFlags(Qt::FramelessWindowHint);
    lowWindow.setGeometry(screen.left() + 100, screen.bottom() - 40, 60, 20);
    auto* low = new QWidget(&lowWindow);
    low->setGeometry(0, 0, 60, 20);
    lowWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lowWindow));

    struct Case {
        QWidget* anchor;
        QPoint tip;
        bool up;
    };
    const QRect toolbar(
        m_form->layout().Toolbar->mapToGlobal(QPoint(0, 0)), m_form->layout().Toolbar->size());
    const QRect lowArea(low->mapToGlobal(QPoint(0, 0)), low->size());
    const Case cases[] = {
        { m_form->layout().Toolbar, QPoint(toolbar.center().x(), toolbar.bottom()), true },
        { low, QPoint(lowArea.center().x(), lowArea.top()), false },
        { m_form.get(), m_form->frameGeometry().center(), true },
    };
    for (const Case& c : cases) {
        QPoint tip;
        bool up = false;
        QRect balloonArea;
        answerNextBalloon(Answer::Escape, [&](BalloonWindow* balloon) {
            tip = balloon->pointerTip();
            up = balloon->pointsUp();
            balloonArea = balloon->frameGeometry();
        });
        m_form->AskYesNo(u"?"_s, c.anchor);
        QCOMPARE(up, c.up);
        QVERIFY2((tip - c.tip).manhattanLength() <= 1,
            qPrintable(u"tip %1,%2 wanted %3,%4"_s.arg(tip.x()).arg(tip.y()).arg(c.tip.x()).arg(
                c.tip.y())));
        QVERIFY(screen.contains(balloonArea));
    }
}

void TestBalloonPrompt::questionWaitingForItsAnswerIsNotAskedAgain()
{
    // While a question waits for its answer, asking it again (5,000 Quit calls of the media
    // controls while the exit question is open) shows no second balloon and cancels each repeat
    // at once; the first still gets the user's answer, and once answered the question is asked
    // again as usual.
    BalloonPrompt prompt;
    const QString question = u"Keep the playlist?"_s;
    QList<int> repeats;
    qint64 repeatsMs = -1;
    ShownWatcher<BalloonWindow> balloons([&](BalloonWindow* balloon) {
        if (balloons.count() == 1) {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < 5000; ++i)
                repeats.append(prompt.ask(question, BalloonWindow::Buttons::YesNoCancel, nullptr));
            repeatsMs = timer.elapsed();
            QCOMPARE(prompt.current(), balloon);
            balloon->button(kAnswerYes)->click();
        } else {
            balloon->reject();
        }
    });

    QCOMPARE(
        prompt.ask(question, BalloonWindow::Buttons::YesNoCancel, m_form.get()), int(kAnswerYes));
    QCOMPARE(balloons.count(), 1);
    QCOMPARE(repeats, QList<int>(5000, kAnswerCancel));
    QVERIFY2(repeatsMs < 1000, qPrintable(u"%1 ms"_s.arg(repeatsMs)));
    QVERIFY(!prompt.current());

    QCOMPARE(prompt.ask(question, BalloonWindow::Buttons::YesNoCancel, m_form.get()),
        int(kAnswerCancel));
    QCOMPARE(balloons.count(), 2);
}

QTEST_MAIN(TestBalloonPrompt)
#include "tst_balloonprompt.moc"
