#include "playerbackend.h"
#include "testsupport.h"
#include "ui/playform.h"
#include "ui/playformlayout.h"
#include "ui/programobjects.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

// Run on a 1600 × 1200 screen at twice the scale: 800 × 600 logical pixels, where the window's
// start place would leave its bottom off the screen.
class TestSmallScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testsupport::usePlayerBackend(); }

    void windowStartsWhollyOnTheScreen()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(area.size(), QSize(800, 600));

        testsupport::DataFolder folder;
        ProgramObjects objects(folder.root());
        TPlayForm form(objects);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QVERIFY2(area.contains(form.frameGeometry()),
            qPrintable(QStringLiteral("window at %1,%2 %3×%4")
                           .arg(form.x())
                           .arg(form.y())
                           .arg(form.width())
                           .arg(form.height())));
        // Moved only as far as it must: the start place's left edge stays.
        QCOMPARE(form.x(), PlayFormGeometry::kInitialLeft);
        QCOMPARE(form.frameGeometry().bottom(), area.bottom());
    }
};

QTEST_MAIN(TestSmallScreen)
#include "tst_smallscreen.moc"
