#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The text of a mimeapps.list, edited line by line. Only the lines of the [Default Applications]
// sections that an edit touches change; comments, other sections, other types, their order and
// their line ends stay byte for byte as read, because the file belongs to the user and to every
// other program that keeps its defaults there.
class MimeAppsList {
public:
    explicit MimeAppsList(const QByteArray& text = {});

    QByteArray text() const;

    // The desktop entries that the first line for mimeType in a [Default Applications] section
    // names, in order. MIME types are matched without regard to letter case.
    QStringList defaultApplications(const QString& mimeType) const;

    // Makes entry the one default of mimeType: the first line for the type is rewritten and later
    // ones are dropped, since readers disagree on which of several lines wins. Without such a
    // line, one is added at the end of the first [Default Applications] section, or a new section
    // at the end of the file.
    void setDefaultApplication(const QString& mimeType, const QString& entry);

    // Takes entry out of every default line of mimeType, leaving the other entries of the line;
    // a line left empty goes. Returns whether anything changed.
    bool removeDefaultApplication(const QString& mimeType, const QString& entry);

private:
    struct Line {
        QByteArray content; // without its line end
        QByteArray end; // "\n", "\r\n" or nothing for an unterminated last line
    };

    bool isDefaultLineFor(std::size_t index, const QString& mimeType) const;
    std::vector<bool> defaultSectionMask() const;
    QByteArray newLineEnd() const;

    std::vector<Line> m_lines;
};
