#pragma once

#include <QColor>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QVBoxLayout;

// The toolkit's answer codes, as the prompts return them.
enum AnswerCode : int {
    kAnswerCancel = 2, // also the Escape key
    kAnswerYes = 6,
    kAnswerNo = 7,
};

// The balloon itself: a small frameless, always-on-top window in the shape of a speech balloon
// whose pointer touches the control it asks about, with a title, the question icon, the question
// and one button per answer. Shown modally; the result of exec() is an answer code.
class BalloonWindow : public QDialog {
    Q_OBJECT

public:
    enum class Buttons { YesNo, YesNoCancel };

    BalloonWindow(const QString& title, const QString& text, Buttons buttons,
        const QColor& background, const QColor& border, QWidget* parent = nullptr);

    // Places the balloon beside anchor, its pointer on it: below a control when there is room
    // on the screen, above it otherwise; over the middle of a whole window.
    void pointAt(const QWidget* anchor);

    QString title() const;
    QString text() const;
    QColor backgroundColor() const { return m_background; }
    QColor borderColor() const { return m_border; }
    bool pointsUp() const { return m_pointsUp; }
    // The point on the screen the pointer touches.
    QPoint pointerTip() const;
    QAbstractButton* button(AnswerCode answer) const;

    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPainterPath outline() const;
    void setPointer(bool up, int x);
    void place();
    void position();

    QColor m_background;
    QColor m_border;
    QPointer<const QWidget> m_anchor;
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    bool m_pointsUp = true;
    int m_pointerX = 24;
};

// The prompt component the main window owns (`Assistant`): it keeps the title and the balloon's
// colours and asks one question at a time. Nothing of an earlier answer is remembered.
class BalloonPrompt : public QObject {
    Q_OBJECT

public:
    explicit BalloonPrompt(QObject* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color) { m_color = color; }
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color) { m_borderColor = color; }

    // Shows the question modally, pointing at anchor, and returns the answer code; the rest of
    // the application takes no input until then. Asked again while it still waits for its answer,
    // the same question shows no second balloon and the repeat returns kAnswerCancel at once.
    int ask(const QString& text, BalloonWindow::Buttons buttons, QWidget* anchor);

    // The balloon on screen while ask() waits for an answer; null otherwise.
    BalloonWindow* current() const { return m_current; }

private:
    QString m_title;
    QColor m_color;
    QColor m_borderColor;
    QPointer<BalloonWindow> m_current;
    QStringList m_waiting; // the questions on screen, outermost first
};
