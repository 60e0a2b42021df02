#pragma once

#include <QLabel>
#include <QPixmap>

// A small picture that acts as a button: the title strip's hide, minimise and close images. It
// shows a second picture while the pointer is over it and the "Down" pointing-hand cursor, whose
// picture is loaded the first time the pointer arrives.
class ImageButton : public QLabel {
    Q_OBJECT

public:
    ImageButton(const QString& picture, const QString& hoverPicture, QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
    QString m_hoverPath;
    QPixmap m_hover;
    bool m_pressed = false;
};

// The "Down" cursor: a pointing hand whose hot spot is its top-left corner; the system's pointing
// hand when the picture is missing.
QCursor downCursor();
