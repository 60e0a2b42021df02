#include "platform/inifile.h"
#include "shownwatcher.h"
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
    void repeatedErrorShowsOneBox();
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

void TestWriteErrorBox::repeatedErrorShowsOneBox()
{
    // While the box of a refused write is open, the same refusal again (300 files handed over
    // by the media controls while the playlist file is read-only) stops its command without a
    // second box; another error still gets its own box, and once the box is closed the same
    // refusal shows one again.
    const QString playlist = u"/data/TextFile/MusicList.ini"_s;
    const QString settings = u"/data/TextFile/Config.ini"_s;
    QWidget window;
    int ran = 0;
    int completed = 0;
    const auto refuse = [&ran](const QString& path) {
        return [&ran, path] {
            ++ran;
            throw IniWriteError(path);
        };
    };
    QStringList shown;
    ShownWatcher<QMessageBox> boxes([&](QMessageBox* box) {
        shown.append(box->text());
        if (shown.size() == 1) {
            for (int i = 0; i < 300; ++i)
                completed += runCommand(&window, refuse(playlist));
            runCommand(&window, refuse(settings));
        }
        box->accept();
    });

    QVERIFY(!runCommand(&window, refuse(playlist)));
    QCOMPARE(ran, 302);
    QCOMPARE(completed, 0);
    QCOMPARE(shown,
        QStringList({ u"Unable to write to "_s + playlist, u"Unable to write to "_s + settings }));
    QVERIFY(!runCommand(&window, refuse(playlist)));
    QCOMPARE(shown.size(), 3);
}

QTEST_MAIN(TestWriteErrorBox)
#include "tst_writeerrorbox.moc"
