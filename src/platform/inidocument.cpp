#include "inidocument.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");

QString folded(const QString& name) { return name.trimmed().toCaseFolded(); }

bool isHeaderText(const QString& trimmedText)
{
    return trimmedText.size() >= 2 && trimmedText.front() == u'[' && trimmedText.back() == u']';
}

bool fitsOnOneLine(const QString& text)
{
    return !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(QChar(0));
}

// A value with blanks at either end, or one that is itself enclosed in quotes, is written in double
// quotes, so that reading it back (blanks dropped, one pair of quotes taken off) gives the same
// text.
QString quotedIfNeeded(const QString& value)
{
    if (value.isEmpty())
        return value;
    const bool blankAtEnd = value.front().isSpace() || value.back().isSpace();
    const bool quoted = value.size() >= 2 && value.front() == value.back()
        && (value.front() == u'"' || value.front() == u'\'');
    return blankAtEnd || quoted ? u'"' + value + u'"' : value;
}

QString withoutLineBreak(QString text)
{
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

} // namespace

void IniDocument::Section::reindex()
{
    entryIndex.clear();
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        if (lines[size_t(i)].kind != Line::Kind::Entry)
            continue;
        const QString key = folded(lines[size_t(i)].name);
        if (!entryIndex.contains(key)) // the first of duplicates counts
            entryIndex.insert(key, i);
    }
}

IniDocument IniDocument::parse(const QByteArray& bytes)
{
    IniDocument doc;
    doc.m_sections.push_back(Section { true, {}, {}, {} });

    if (bytes.startsWith(kUtf16LeBom)) {
        doc.m_encoding = Encoding::Utf16LeBom;
        // The mark was taken off above; a U+FEFF starting a line after it belongs to a name.
        QStringDecoder decode(QStringDecoder::Utf16LE, QStringDecoder::Flag::ConvertInitialBom);
        qsizetype start = kUtf16LeBom.size();
        while (start < bytes.size()) {
            qsizetype end = start;
            while (end + 1 < bytes.size() && !(bytes[end] == '\n' && bytes[end + 1] == 0))
                end += 2;
            end = std::min(end + 2, bytes.size());
            QByteArray raw = bytes.mid(start, end - start);
            doc.addParsedLine(raw, withoutLineBreak(decode(raw)));
            start = end;
        }
    } else {
        const bool bom = bytes.startsWith(kUtf8Bom);
        doc.m_encoding = bom ? Encoding::Utf8Bom : Encoding::Utf8;
        qsizetype start = bom ? kUtf8Bom.size() : 0;
        // QString::fromUtf8 drops a U+FEFF at the start of every line it is given, which would
        // rename a key whose file name begins with one at each restart.
        QStringDecoder decode(QStringDecoder::Utf8,
            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        while (start < bytes.size()) {
            const qsizetype newline = bytes.indexOf('\n', start);
            const qsizetype end = newline < 0 ? bytes.size() : newline + 1;
            QByteArray raw = bytes.mid(start, end - start);
            doc.addParsedLine(raw, withoutLineBreak(decode(raw)));
            start = end;
        }
    }

    const Section& preamble = doc.m_sections.front();
    const Line* first = preamble.lines.empty() ? nullptr : &preamble.lines.front();
    if (first == nullptr && doc.m_sections.size() > 1)
        first = &doc.m_sections[1].lines.front();
    if (first != nullptr && first->raw.endsWith(doc.encode(QStringLiteral("\r\n"))))
        doc.m_lineBreak = QStringLiteral("\r\n");
    doc.reindexSections();
    return doc;
}

IniDocument::Line IniDocument::parseLine(QByteArray raw, const QString& text)
{
    Line line { std::move(raw), Line::Kind::Other, {}, {} };
    const QString trimmed = text.trimmed();
    if (isHeaderText(trimmed)) {
        line.kind = Line::Kind::Header;
        line.name = trimmed.mid(1, trimmed.size() - 2).trimmed();
    } else if (const qsizetype equals = text.indexOf(u'='); equals >= 0) {
        line.kind = Line::Kind::Entry;
        line.name = text.left(equals).trimmed();
        line.value = text.mid(equals + 1);
    }
    return line;
}

void IniDocument::addParsedLine(QByteArray raw, const QString& text)
{
    Line line = parseLine(std::move(raw), text);
    if (line.kind == Line::Kind::Header)
        m_sections.push_back(Section { false, folded(line.name), {}, {} });
    m_sections.back().lines.push_back(std::move(line));
}

QByteArray IniDocument::serialize() const
{
    qsizetype total = kUtf8Bom.size();
    for (const Section& section : m_sections) {
        for (const Line& line : section.lines)
            total += line.raw.size();
    }
    QByteArray bytes;
    bytes.reserve(total);
    if (m_encoding == Encoding::Utf8Bom)
        bytes += kUtf8Bom;
    else if (m_encoding == Encoding::Utf16LeBom)
        bytes += kUtf16LeBom;
    for (const Section& section : m_sections) {
        for (const Line& line : section.lines)
            bytes += line.raw;
    }
    return bytes;
}

QStringList IniDocument::keys(const QString& section) const
{
    QStringList result;
    for (auto& entry : entries(section))
        result.append(std::move(entry.first));
    return result;
}

std::vector<std::pair<QString, QString>> IniDocument::entries(const QString& section) const
{
    std::vector<std::pair<QString, QString>> result;
    const Section* found = find(section);
    if (found == nullptr)
        return result;
    result.reserve(size_t(found->entryIndex.size()));
    for (qsizetype i = 0; i < qsizetype(found->lines.size()); ++i) {
        const Line& line = found->lines[size_t(i)];
        if (line.kind == Line::Kind::Entry && found->entryIndex.value(folded(line.name)) == i)
            result.emplace_back(line.name, line.value);
    }
    return result;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const Section* found = find(section);
    if (found == nullptr)
        return std::nullopt;
    const auto entry = found->entryIndex.constFind(folded(key));
    if (entry == found->entryIndex.cend())
        return std::nullopt;
    return found->lines[size_t(*entry)].value;
}

std::optional<QByteArray> IniDocument::setValue(
    const QString& section, const QString& key, const QString& value)
{
    if (!fitsOnOneLine(section) || !fitsOnOneLine(key) || !fitsOnOneLine(value))
        return std::nullopt;
    // The line is kept as a fresh parse of the file would see it: a key holding "=" reads back
    // split.
    const QString text = key.trimmed() + u'=' + quotedIfNeeded(value);
    Line line = parseLine(encode(text + m_lineBreak), text);
    if (line.kind != Line::Kind::Entry)
        return std::nullopt;

    QByteArray tail; // what was added at the end of the file, when nothing else changed
    bool onlyAppended = true;
    Section* target = find(section);
    if (target == nullptr) {
        onlyAppended = !breakLastLine();
        const QString name = section.trimmed();
        Section added { false, folded(name), {}, {} };
        const QString headerText = u'[' + name + u']';
        added.lines.push_back(parseLine(encode(headerText + m_lineBreak), headerText));
        tail = added.lines.back().raw;
        m_sections.push_back(std::move(added));
        m_sectionIndex.insert(m_sections.back().foldedName, qsizetype(m_sections.size()) - 1);
        target = &m_sections.back();
    }

    if (const auto entry = target->entryIndex.constFind(folded(key));
        entry != target->entryIndex.cend()) {
        target->lines[size_t(*entry)] = std::move(line);
        return QByteArray();
    }

    // After the last entry, so that blank lines or comments before the next header stay there.
    qsizetype at = target->isPreamble ? 0 : 1;
    for (qsizetype i = qsizetype(target->lines.size()) - 1; i >= 0; --i) {
        if (target->lines[size_t(i)].kind == Line::Kind::Entry) {
            at = i + 1;
            break;
        }
    }
    if (at > 0 && endWithLineBreak(target->lines[size_t(at - 1)].raw))
        onlyAppended = false;
    onlyAppended
        = onlyAppended && target == &m_sections.back() && at == qsizetype(target->lines.size());
    tail += line.raw;
    const QString readBackKey = folded(line.name);
    target->lines.insert(target->lines.begin() + at, std::move(line));
    if (!target->entryIndex.contains(readBackKey)) // lines after the last entry are no entries
        target->entryIndex.insert(readBackKey, at);
    return onlyAppended ? tail : QByteArray();
}

bool IniDocument::removeKey(const QString& section, const QString& key)
{
    Section* target = find(section);
    if (target == nullptr || !target->entryIndex.contains(folded(key)))
        return false;
    const QString foldedKey = folded(key);
    std::erase_if(target->lines, [&](const Line& line) {
        return line.kind == Line::Kind::Entry && folded(line.name) == foldedKey;
    });
    target->reindex();
    return true;
}

bool IniDocument::removeSection(const QString& section)
{
    const QString foldedName = folded(section);
    const auto removed = std::erase_if(
        m_sections, [&](const Section& s) { return !s.isPreamble && s.foldedName == foldedName; });
    if (removed == 0)
        return false;
    reindexSections();
    return true;
}

QByteArray IniDocument::encode(const QString& text) const
{
    if (m_encoding == Encoding::Utf16LeBom) {
        QStringEncoder encoder(QStringEncoder::Utf16LE);
        return encoder(text);
    }
    return text.toUtf8();
}

// Only the last line of a file may lack its line break; anything put after it needs one.
bool IniDocument::endWithLineBreak(QByteArray& raw) const
{
    // A UTF-16 file of odd length ends in a stray byte (an "echo >>" leaves one). The parse never
    // read it as text, and kept before a new line it would shift every later byte off the
    // two-byte grid, so it goes.
    const bool stray = m_encoding == Encoding::Utf16LeBom && raw.size() % 2 != 0;
    if (stray)
        raw.chop(1);
    const bool broken = m_encoding == Encoding::Utf16LeBom ? raw.endsWith(QByteArray("\n\0", 2))
                                                           : raw.endsWith('\n');
    // A lone carriage return at the very end already reads as the line's break: completing it to
    // CR LF keeps it out of the value, where another break after it would put it.
    const bool carriageReturn = m_encoding == Encoding::Utf16LeBom
        ? raw.endsWith(QByteArray("\r\0", 2))
        : raw.endsWith('\r');
    if (!broken)
        raw += encode(carriageReturn ? QStringLiteral("\n") : m_lineBreak);
    return stray || !broken;
}

bool IniDocument::breakLastLine()
{
    for (auto section = m_sections.rbegin(); section != m_sections.rend(); ++section) {
        if (!section->lines.empty())
            return endWithLineBreak(section->lines.back().raw);
    }
    return false;
}

IniDocument::Section* IniDocument::find(const QString& section)
{
    const auto found = m_sectionIndex.constFind(folded(section));
    return found == m_sectionIndex.cend() ? nullptr : &m_sections[size_t(*found)];
}

const IniDocument::Section* IniDocument::find(const QString& section) const
{
    const auto found = m_sectionIndex.constFind(folded(section));
    return found == m_sectionIndex.cend() ? nullptr : &m_sections[size_t(*found)];
}

void IniDocument::reindexSections()
{
    m_sectionIndex.clear();
    for (qsizetype i = 0; i < qsizetype(m_sections.size()); ++i) {
        Section& section = m_sections[size_t(i)];
        if (!section.isPreamble && !m_sectionIndex.contains(section.foldedName))
            m_sectionIndex.insert(section.foldedName, i);
        section.reindex();
    }
}
