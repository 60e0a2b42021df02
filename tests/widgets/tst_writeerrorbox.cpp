#include "platform/inifile.h"
#include "widgets/writeerrorbox.h"

#include <QMessageBox>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestWriteErrorBox : public QObject {
    Q_OBJECT

private slots:
    void writeErrorStopsTheCommandWithABox();
    void commandWithoutErrorRunsThrough();
};

void TestWriteErrorBox::writeErrorStopsTheCommandWithABox()
{
    // A refused write stops the command at that step and shows the error's message in the
    // toolkit's error box over the given window.
    QWidget window;
    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QWidget* shownParent = nullptr;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        shownText = box->text();
        shownIcon = box->icon();
        shownParent = box->parentWidget();
        box->accept();
    });
    int steps = 0;
    const bool completed = runCommand(&window, [&] {
        ++steps;
        throw IniWriteError(u"/data/TextFile/Config.ini"_s);
        ++steps;
    });
    QVERIFY(!completed);
    QCOMPARE(steps, 1);
    QCOMPARE(shownText, u"Unable to write to /data/TextFile/Config.ini"_s);
    QCOMPARE(shownIcon, QMessageBox::Critical);
    QCOMPARE(shownParent, &window);
}

void TestWriteErrorBox::commandWithoutErrorRunsThrough()
{
    // A command whose writes succeed runs to its end and shows nothing; other exceptions are not
    // the box's business and pass on.
    int steps = 0;
    QVERIFY(runCommand(nullptr, [&] { steps += 2; }));
    QCOMPARE(steps, 2);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY_THROWS_EXCEPTION(
        std::logic_error, runCommand(nullptr, [] { throw std::logic_error("other"); }));
}

QTEST_MAIN(TestWriteErrorBox)
#include "tst_writeerrorbox.moc"
