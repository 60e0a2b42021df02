/*
 * Derives a row's texts. The length comes from ProbeLengthText, which also decides whether the
 * file gets a row at all; the size comes from the file system, formatted by SizeText.
 */
#include "filerows.h"

#include "playback/engine.h"

#include <QFileInfo>
#include <QLocale>

std::uint64_t FileSizeOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return 0;
    return static_cast<std::uint64_t>(info.size());
}

QString SizeText(std::uint64_t byteCount)
{
    struct Unit {
        std::uint64_t bytes;
        const char16_t* name;
    };
    static constexpr Unit kUnits[]
        = { { 1ULL << 30, u"   GB" }, { 1ULL << 20, u"   MB" }, { 1ULL << 10, u"   KB" } };
    if (byteCount == 0)
        return QString();
    for (const Unit& unit : kUnits) {
        if (byteCount >= unit.bytes) {
            const double quotient
                = static_cast<double>(byteCount) / static_cast<double>(unit.bytes);
            // The locale's decimal separator, but no grouping: "1024.00", not "1,024.00".
            QLocale locale;
            locale.setNumberOptions(QLocale::OmitGroupSeparator);
            return locale.toString(quotient, 'f', 2) + QString::fromUtf16(unit.name);
        }
    }
    // Below 1024 bytes the count is shown whole.
    return QString::number(byteCount) + QStringLiteral("   Byte(s)");
}

std::optional<RowTexts> MeasureRow(const QString& path)
{
    std::optional<QString> length = ProbeLengthText(path);
    // A file without a length gets no row, and its size is never read.
    if (!length)
        return std::nullopt;
    return RowTexts { SizeText(FileSizeOf(path)), std::move(*length) };
}
