// Parses any bytes as an INI document, reads every key, writes one key and parses the result again:
// a write must leave every other key reading as it did, and a refused write must change nothing.
#include "fuzzcheck.h"
#include "platform/inidocument.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

using Values = std::map<std::pair<QString, QString>, std::optional<QString>>;

// The document has no list of its sections, so the names are found as its parser finds them:
// lines whose trimmed text is enclosed in brackets. A name that is not a section only reads as
// nothing, which the comparison below accepts.
QStringList sectionNames(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        const QByteArray body = bytes.mid(2);
        text = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    } else {
        text = QString::fromUtf8(bytes);
    }
    QStringList names { QString() };
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.size() >= 2 && trimmed.front() == u'[' && trimmed.back() == u']')
            names.append(trimmed.mid(1, trimmed.size() - 2).trimmed());
    }
    return names;
}

Values readAll(const IniDocument& doc, const QStringList& sections)
{
    Values values;
    for (const QString& section : sections) {
        const std::vector<std::pair<QString, QString>> entries = doc.entries(section);
        const QStringList keys = doc.keys(section);
        FUZZ_CHECK(qsizetype(entries.size()) == keys.size());
        for (const QString& key : keys)
            values[{ section, key }] = doc.value(section, key);
    }
    return values;
}

// Writes value under section/key into a copy of doc and checks what the document promises.
void writeAndCompare(const IniDocument& doc, const Values& before, const QStringList& sections,
    const QString& section, const QString& key)
{
    const QString value = QStringLiteral("fuzzed value");
    const QByteArray original = doc.serialize();
    IniDocument changed = doc;
    const std::optional<QByteArray> appended = changed.setValue(section, key, value);
    const QByteArray written = changed.serialize();
    if (!appended) {
        FUZZ_CHECK(written == original);
        return;
    }
    if (!appended->isEmpty())
        FUZZ_CHECK(written == original + *appended);

    const IniDocument reparsed = IniDocument::parse(written);
    FUZZ_CHECK(reparsed.value(section, key) == value);
    const Values after = readAll(reparsed, sections);
    const QString foldedSection = section.trimmed().toCaseFolded();
    const QString foldedKey = key.trimmed().toCaseFolded();
    for (const auto& [name, oldValue] : before) {
        if (name.first.trimmed().toCaseFolded() == foldedSection
            && name.second.trimmed().toCaseFolded() == foldedKey)
            continue;
        const auto found = after.find(name);
        FUZZ_CHECK(found != after.end() && found->second == oldValue);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const IniDocument doc = IniDocument::parse(bytes);
    const QStringList sections = sectionNames(bytes);
    const Values before = readAll(doc, sections);

    // A document that was not changed is written back byte for byte.
    FUZZ_CHECK(doc.serialize() == bytes);

    // One write over an existing key, one of a new key in an existing section, one of a new
    // section.
    if (!before.empty()) {
        const auto& [section, key] = before.begin()->first;
        writeAndCompare(doc, before, sections, section, key);
        writeAndCompare(doc, before, sections, section, QStringLiteral("FuzzNewKey"));
    }
    writeAndCompare(doc, before, sections, QStringLiteral("FuzzNewSection"), QStringLiteral("Key"));
    return 0;
}
