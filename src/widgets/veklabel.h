#pragma once

#include <QLabel>

// What a link label opens when clicked.
enum class TLinkType {
    URL = 0, // a web address (or anything else the desktop opens as a URL)
    MailAddress = 1, // a mail address, handed on as a "mailto:" URL
    OpenFile = 2, // a local file, opened with the application its type is associated with
    None = 3, // nothing: only the clicked() signal acts
};

// A text label that behaves like a hyperlink: drawn underlined, 3 pixels lower while the pointer
// is over it, and on a click opens its target according to its link kind.
class TVekLabel : public QLabel {
    Q_OBJECT

public:
    explicit TVekLabel(QWidget* parent = nullptr);
    explicit TVekLabel(const QString& text, QWidget* parent = nullptr);

    // Kept with the label for whoever places it; the program never reads it.
    QString About;
    // The link target: a web address, a mail address or a file path, by the link kind.
    QString LPSTR;

    TLinkType LinkType() const { return m_linkType; }
    // Only stores the kind: what the label shows does not depend on it, so nothing is redrawn.
    void setLinkType(TLinkType linkType) { m_linkType = linkType; }

    // Emits clicked(), then opens LPSTR by the link kind. A target that cannot be opened (an empty
    // address, a file without a handler) fails without a message.
    void Click();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    TLinkType m_linkType = TLinkType::URL;
    bool m_pressed = false;
    // Whether the label stands 3 pixels low; an enter without a leave (or the reverse) would
    // otherwise walk the label off its place.
    bool m_lowered = false;
};
