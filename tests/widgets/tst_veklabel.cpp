#include "platform/desktopshell.h"
#include "widgets/veklabel.h"

#include <QMouseEvent>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A parent that counts the presses that reach it, as a window dragged by its background would
// see them.
class PressCounter : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestVekLabel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { desktopshell::setDesktopOutletsForTesting({}); }
    void newLabelIsAnUnderlinedUrlLink();
    void clickSignalsThenOpensByKind_data();
    void clickSignalsThenOpensByKind();
    void clickNeedsLeftPressAndReleaseOnTheLabel_data();
    void clickNeedsLeftPressAndReleaseOnTheLabel();
    void pointerOverLowersTheLabelOnlyWhileOver();
    void newKindTakesEffectAtTheNextClickWithoutRepaint();

private:
    // What happened, in order: "clicked", "open <url>" or "show <url>".
    QStringList m_log;
};

void TestVekLabel::init()
{
    m_log.clear();
    desktopshell::setDesktopOutletsForTesting({
        [this](const QUrl& url) {
            m_log.append(u"open "_s + url.toString(QUrl::FullyEncoded));
            return true;
        },
        [this](const QUrl& url, std::function<void()>) {
            m_log.append(u"show "_s + url.toString(QUrl::FullyEncoded));
        },
    });
}

void TestVekLabel::newLabelIsAnUnderlinedUrlLink()
{
    // A new label is a web link drawn underlined in light blue until its window sets its own
    // font and colour.
    TVekLabel label(u"Lurimo"_s);
    QCOMPARE(label.LinkType(), TLinkType::URL);
    QVERIFY(label.font().underline());
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(113, 195, 247));
    QCOMPARE(static_cast<int>(TLinkType::None), 3);
}

void TestVekLabel::clickSignalsThenOpensByKind_data()
{
    QTest::addColumn<TLinkType>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("log");

    const QString clicked = u"clicked"_s;
    QTest::newRow("url") << TLinkType::URL << u"example.org/lurimo"_s
                         << QStringList { clicked, u"open http://example.org/lurimo"_s };
    QTest::newRow("url, empty") << TLinkType::URL << QString() << QStringList { clicked };
    QTest::newRow("mail") << TLinkType::MailAddress << u"me@example.org"_s
                          << QStringList { clicked, u"open mailto:me@example.org"_s };
    QTest::newRow("mail, empty") << TLinkType::MailAddress << QString()
                                 << QStringList { clicked, u"open mailto:"_s };
    QTest::newRow("file") << TLinkType::OpenFile << u"/tmp/read me.txt"_s
                          << QStringList { clicked, u"open file:///tmp/read%20me.txt"_s };
    QTest::newRow("file, empty") << TLinkType::OpenFile << QString() << QStringList { clicked };
    QTest::newRow("none") << TLinkType::None << u"/tmp/read me.txt"_s << QStringList { clicked };
    QTest::newRow("none, empty") << TLinkType::None << QString() << QStringList { clicked };
}

void TestVekLabel::clickSignalsThenOpensByKind()
{
    // A click first signals clicked(), then opens the target by the link kind: a URL or a file
    // with the desktop's handler, a mail address as a mailto: URL, and for kind None nothing; an
    // empty web address or file opens nothing.
    QFETCH(TLinkType, kind);
    QFETCH(QString, target);
    QFETCH(QStringList, log);

    TVekLabel label(u"link"_s);
    label.setLinkType(kind);
    label.LPSTR = target;
    connect(&label, &TVekLabel::clicked, this, [this] { m_log.append(u"clicked"_s); });
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QTest::mouseClick(&label, Qt::LeftButton);
    QCOMPARE(m_log, log);
}

void TestVekLabel::clickNeedsLeftPressAndReleaseOnTheLabel_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPoint>("release"); // where the button comes up, relative to the label
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("parentPresses");

    QTest::newRow("left, released on the label") << Qt::LeftButton << QPoint(5, 5) << 1 << 0;
    QTest::newRow("left, released beside it") << Qt::LeftButton << QPoint(-20, 5) << 0 << 0;
    QTest::newRow("right") << Qt::RightButton << QPoint(5, 5) << 0 << 1;
}

void TestVekLabel::clickNeedsLeftPressAndReleaseOnTheLabel()
{
    // Only a left press and release both on the label is a click; the label keeps its left
    // presses to itself, so that a click on the link does not also start whatever the parent
    // does on a press.
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPoint, release);
    QFETCH(int, clicks);
    QFETCH(int, parentPresses);

    PressCounter parent;
    parent.resize(200, 60);
    auto* label = new TVekLabel(u"a link"_s, &parent);
    label->move(40, 20);
    label->LPSTR = u"example.org"_s;
    QSignalSpy clicked(label, &TVekLabel::clicked);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    // Through the window, as the pointer would: the release goes where the press went.
    QWindow* window = parent.windowHandle();
    QTest::mousePress(window, button, {}, label->mapTo(&parent, QPoint(5, 5)));
    QTest::mouseRelease(window, button, {}, label->mapTo(&parent, release));
    QCOMPARE(clicked.size(), clicks);
    QCOMPARE(m_log.size(), clicks);
    QCOMPARE(parent.presses, parentPresses);
}

void TestVekLabel::pointerOverLowersTheLabelOnlyWhileOver()
{
    // The label stands 3 pixels lower while the pointer is over it and goes back when it leaves,
    // even when an enter or a leave comes twice.
    QWidget parent;
    auto* label = new TVekLabel(u"a link"_s, &parent);
    label->move(4, 5);
    const QPointF inside(2, 2);
    QEnterEvent enter(inside, inside, label->mapToGlobal(inside));
    QEvent leave(QEvent::Leave);

    QApplication::sendEvent(label, &enter);
    QCOMPARE(label->pos(), QPoint(4, 8));
    QApplication::sendEvent(label, &enter);
    QCOMPARE(label->pos(), QPoint(4, 8));
    QApplication::sendEvent(label, &leave);
    QCOMPARE(label->pos(), QPoint(4, 5));
    QApplication::sendEvent(label, &leave);
    QCOMPARE(label->pos(), QPoint(4, 5));

    // Moved elsewhere while lowered (the now-playing line scrolls), it still only rises by 3.
    QApplication::sendEvent(label, &enter);
    label->move(100, label->y());
    QApplication::sendEvent(label, &leave);
    QCOMPARE(label->pos(), QPoint(100, 5));
}

void TestVekLabel::newKindTakesEffectAtTheNextClickWithoutRepaint()
{
    // Changing the link kind repaints nothing, and the next click acts by the new kind.
    TVekLabel label(u"a link"_s);
    label.LPSTR = u"me@example.org"_s;
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QCoreApplication::processEvents();
    PaintCounter counter;
    label.installEventFilter(&counter);

    label.setLinkType(TLinkType::MailAddress);
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints, 0);
    QTest::mouseClick(&label, Qt::LeftButton);
    QCOMPARE(m_log, QStringList { u"open mailto:me@example.org"_s });

    label.setLinkType(TLinkType::None);
    QTest::mouseClick(&label, Qt::LeftButton);
    QCOMPARE(m_log.size(), 1);
}

QTEST_MAIN(TestVekLabel)
#include "tst_veklabel.moc"
