#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class LanguageTexts;
class TVekLabel;
class QWidget;

// The hint shown over the now-playing line.
struct NowPlayingBalloon {
    QString title; // the file's name followed by " ↓ "
    QString text; // size and length, introduced in the language of the code
};

// The hint for the file at path in the language of code, with the length text lengthText gives
// for that file; nothing when no file exists at path (an empty line, a file deleted while it
// played, a notice in place of a path). The text is empty for a code other than 0 or 1.
std::optional<NowPlayingBalloon> nowPlayingBalloon(const QString& path, quint8 code,
    const std::function<QString(const QString& path)>& lengthText);

// The now-playing line along the bottom of the window: hovering the strip shows the playing
// file's name, size and length; clicking the line shows the file in the file manager. The
// transport sets the line's text and scrolls it; this part only reads the text. GUI thread only.
class NowPlayingLine : public QObject {
    Q_OBJECT

public:
    // lengthText gives the length text of the file at a path. It is asked about the file on the
    // line, not about whatever the engine last opened, which after a playlist was loaded or a
    // folder imported is another file. texts must outlive the line.
    NowPlayingLine(TVekLabel* NameLabel, QWidget* RzPanel, const LanguageTexts& texts,
        std::function<QString(const QString& path)> lengthText, QObject* parent = nullptr);

    // The pointer entered the strip: shows the hint for the file on the line beside the pointer
    // for 5 s, or nothing when the line names no existing file.
    void RzPanelMouseEnter();
    // Shows the file on the line selected in the file manager, when the line names an existing
    // file.
    void NameLabelClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TVekLabel* m_nameLabel;
    QWidget* m_rzPanel;
    const LanguageTexts& m_texts;
    std::function<QString(const QString& path)> m_lengthText;
};
