#include "modalanswer.h"
#include "widgets/colordialog.h"

#include <QColorDialog>
#include <QtTest>

class TestColorDialog : public QObject {
    Q_OBJECT

private slots:
    void remembersThePickedColourUntilACancel();
};

void TestColorDialog::remembersThePickedColourUntilACancel()
{
    // A confirmed pick comes back as 0x00BBGGRR and is where the next showing opens; a cancel
    // returns nothing and makes the showing after it open at the default again.
    QWidget parent;
    ColorDialog dialog;
    QColor opening;
    answerNextModal<QColorDialog>([&](QColorDialog* shown) {
        opening = shown->currentColor();
        shown->setCurrentColor(QColor(0x12, 0x34, 0x56));
        shown->accept();
    });
    QCOMPARE(dialog.execute(&parent), std::optional<int>(0x563412));
    const QColor defaultColor = opening;

    answerNextModal<QColorDialog>([&](QColorDialog* shown) {
        opening = shown->currentColor();
        shown->setCurrentColor(Qt::red);
        shown->reject();
    });
    QCOMPARE(dialog.execute(&parent), std::nullopt);
    QCOMPARE(opening, QColor(0x12, 0x34, 0x56));
    QCOMPARE(dialog.lastColor(), std::nullopt);

    answerNextModal<QColorDialog>([&](QColorDialog* shown) {
        opening = shown->currentColor();
        shown->reject();
    });
    QCOMPARE(dialog.execute(&parent), std::nullopt);
    QCOMPARE(opening, defaultColor);
}

QTEST_MAIN(TestColorDialog)
#include "tst_colordialog.moc"
