#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The parsed text of an INI file. Every line keeps the bytes it had in the file, so lines that are
// not changed are written back exactly; new lines take the file's encoding and line break.
class IniDocument {
public:
    enum class Encoding { Utf8, Utf8Bom, Utf16LeBom };

    static IniDocument parse(const QByteArray& bytes);
    QByteArray serialize() const;

    QStringList keys(const QString& section) const;
    // Each key of the section with its raw value, in file order, each key once.
    std::vector<std::pair<QString, QString>> entries(const QString& section) const;
    // The raw value: the text after the first "=", blanks and quotes still on it.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // Replaces the entry in place or appends it after the last entry of its section, appending the
    // section at the end of the document when missing. Returns nothing, changing nothing, for names
    // or a value that cannot be stored on one line; otherwise the bytes added at the end of the
    // serialized document when that is all that changed, else an empty array.
    std::optional<QByteArray> setValue(
        const QString& section, const QString& key, const QString& value);
    // Both return whether anything was removed. Every entry of that key and every section of that
    // name go, so a hand-edited duplicate does not reappear after a removal.
    bool removeKey(const QString& section, const QString& key);
    bool removeSection(const QString& section);

private:
    struct Line {
        enum class Kind { Other, Header, Entry };
        QByteArray raw; // as in the file, line break included
        Kind kind = Kind::Other;
        QString name; // section name or key, blanks dropped
        QString value; // entries: the text after the first "="
    };
    struct Section {
        bool isPreamble = false; // the lines before the first header
        QString foldedName;
        std::vector<Line> lines; // the header line first
        QHash<QString, qsizetype> entryIndex; // folded key -> first line holding it
        void reindex();
    };

    static Line parseLine(QByteArray raw, const QString& text);
    void addParsedLine(QByteArray raw, const QString& text);
    QByteArray encode(const QString& text) const;
    bool endWithLineBreak(QByteArray& raw) const; // true when the line changed
    bool breakLastLine();
    Section* find(const QString& section);
    const Section* find(const QString& section) const;
    void reindexSections();

    Encoding m_encoding = Encoding::Utf8;
    QString m_lineBreak = QStringLiteral("\n");
    std::vector<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // folded name -> first section of that name
};
