/*
 * Edits the text of a MIME applications list while keeping every line it does not change byte for
 * byte. The constructor splits the text into lines that each remember their own line end, and
 * text() joins them back. Queries and edits touch only lines of the [Default Applications]
 * section, found by defaultSectionMask, and match MIME types without regard to letter case.
 * setDefaultApplication makes the type's first line there name one entry and drops later lines for
 * the type; removeDefaultApplication takes an entry out of every such line.
 */
#include "mimeappslist.h"

namespace {

const QByteArray kDefaultSection = QByteArrayLiteral("[Default Applications]");

// Any line whose first non-blank character is '[' starts a section, so a later header ends the
// defaults section.
bool isSectionHeader(const QByteArray& content) { return content.trimmed().startsWith('['); }

// The key of a "key=value" line, or nothing for blank lines, comments and headers.
QByteArray keyOf(const QByteArray& content)
{
    const QByteArray trimmed = content.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#') || trimmed.startsWith('['))
        return {};
    // Example: "  text/plain = a.desktop;" gives "text/plain"; a line without '=' gives an empty
    // key, which matches no non-empty type.
    const qsizetype equals = trimmed.indexOf('=');
    return equals < 0 ? QByteArray() : trimmed.left(equals).trimmed();
}

QByteArray valueOf(const QByteArray& content)
{
    const qsizetype equals = content.indexOf('=');
    return equals < 0 ? QByteArray() : content.mid(equals + 1).trimmed();
}

QStringList entriesOf(const QByteArray& value)
{
    QStringList entries;
    // Example: "a.desktop;;b.desktop;" gives a.desktop and b.desktop; empty parts between or after
    // semicolons are dropped.
    for (const QByteArray& part : value.split(';')) {
        const QByteArray entry = part.trimmed();
        if (!entry.isEmpty())
            entries.append(QString::fromUtf8(entry));
    }
    return entries;
}

QByteArray defaultLine(const QString& mimeType, const QStringList& entries)
{
    // Example: text/plain with a.desktop and b.desktop gives "text/plain=a.desktop;b.desktop;".
    return mimeType.toUtf8() + '=' + entries.join(u';').toUtf8() + ';';
}

} // namespace

// A last line with no newline keeps an empty end, so text() reproduces a file without a final
// newline. An empty text gives no lines at all.
MimeAppsList::MimeAppsList(const QByteArray& text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype newline = text.indexOf('\n', start);
        if (newline < 0) {
            m_lines.push_back({ text.mid(start), {} });
            break;
        }
        QByteArray content = text.mid(start, newline - start);
        if (content.endsWith('\r')) {
            content.chop(1);
            m_lines.push_back({ content, QByteArrayLiteral("\r\n") });
        } else {
            m_lines.push_back({ content, QByteArrayLiteral("\n") });
        }
        start = newline + 1;
    }
}

QByteArray MimeAppsList::text() const
{
    QByteArray text;
    for (const Line& line : m_lines)
        text += line.content + line.end;
    return text;
}

std::vector<bool> MimeAppsList::defaultSectionMask() const
{
    std::vector<bool> mask(m_lines.size(), false);
    bool inDefaults = false;
    // Header lines are never marked, and lines before the first header are outside. A repeated
    // [Default Applications] header marks its lines too.
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (isSectionHeader(m_lines[i].content))
            inDefaults = m_lines[i].content.trimmed() == kDefaultSection;
        else
            mask[i] = inDefaults;
    }
    return mask;
}

bool MimeAppsList::isDefaultLineFor(std::size_t index, const QString& mimeType) const
{
    return QString::fromUtf8(keyOf(m_lines[index].content)).compare(mimeType, Qt::CaseInsensitive)
        == 0;
}

// A line added to a file that uses CRLF line ends gets one too, so the file stays uniform.
QByteArray MimeAppsList::newLineEnd() const
{
    // The first line end found decides; a file with no line ends at all gets "\n".
    for (const Line& line : m_lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QByteArrayLiteral("\n");
}

QStringList MimeAppsList::defaultApplications(const QString& mimeType) const
{
    const std::vector<bool> inDefaults = defaultSectionMask();
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (inDefaults[i] && isDefaultLineFor(i, mimeType))
            return entriesOf(valueOf(m_lines[i].content));
    }
    return {};
}

void MimeAppsList::setDefaultApplication(const QString& mimeType, const QString& entry)
{
    const QByteArray wanted = defaultLine(mimeType, { entry });
    const std::vector<bool> inDefaults = defaultSectionMask();
    bool written = false;
    std::vector<Line> kept;
    kept.reserve(m_lines.size() + 3);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (inDefaults[i] && isDefaultLineFor(i, mimeType)) {
            // Later lines for the same type are dropped, so the section keeps one.
            if (written)
                continue;
            // An unchanged line keeps its own spelling, so that a second registration writes
            // the same bytes as the first.
            if (entriesOf(valueOf(m_lines[i].content)) != QStringList { entry })
                m_lines[i].content = wanted;
            written = true;
        }
        kept.push_back(m_lines[i]);
    }
    m_lines = std::move(kept);
    if (written)
        return;

    const QByteArray end = newLineEnd();
    // Recomputed because dropping lines above has shifted the indices.
    const std::vector<bool> mask = defaultSectionMask();
    std::size_t header = m_lines.size();
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].content.trimmed() == kDefaultSection) {
            header = i;
            break;
        }
    }
    // No section yet: the last line gets a line end if it lacks one, a blank line separates the
    // new section from non-blank content, and header and line are appended. Example: "x=y" becomes
    // "x=y\n\n[Default Applications]\ntype=entry;\n".
    if (header == m_lines.size()) {
        if (!m_lines.empty() && m_lines.back().end.isEmpty())
            m_lines.back().end = end;
        if (!m_lines.empty() && !m_lines.back().content.trimmed().isEmpty())
            m_lines.push_back({ {}, end });
        m_lines.push_back({ kDefaultSection, end });
        m_lines.push_back({ wanted, end });
        return;
    }
    // After the section's last non-blank line, so that blank lines before the next section stay
    // where they separate it.
    std::size_t last = header;
    // The section's lines end at the next header, where the mask turns false.
    for (std::size_t i = header + 1; i < m_lines.size() && mask[i]; ++i) {
        if (!m_lines[i].content.trimmed().isEmpty())
            last = i;
    }
    // The section's last line may be the file's last line, which can lack a line end.
    if (m_lines[last].end.isEmpty())
        m_lines[last].end = end;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(last + 1), Line { wanted, end });
}

bool MimeAppsList::removeDefaultApplication(const QString& mimeType, const QString& entry)
{
    const std::vector<bool> inDefaults = defaultSectionMask();
    bool changed = false;
    std::vector<Line> kept;
    kept.reserve(m_lines.size());
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (inDefaults[i] && isDefaultLineFor(i, mimeType)) {
            QStringList entries = entriesOf(valueOf(m_lines[i].content));
            // Lines that do not name the entry are kept untouched, spelling included.
            if (entries.removeAll(entry) > 0) {
                changed = true;
                if (entries.isEmpty())
                    continue;
                // The key keeps its spelling from the file; only the list of entries is rewritten.
                m_lines[i].content
                    = defaultLine(QString::fromUtf8(keyOf(m_lines[i].content)), entries);
            }
        }
        kept.push_back(m_lines[i]);
    }
    m_lines = std::move(kept);
    return changed;
}
