#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The texts a row of the file pane shows besides its file name.
struct RowTexts {
    QString sizeText;
    QString lengthText;
};

// Measures a file for its row; nothing when the file does not open and so gets no row.
using RowMeasurer = std::function<std::optional<RowTexts>(const QString& path)>;

// The size of the file at path in bytes, from the file system without reading the file; 0 when it
// cannot be asked (missing, unreadable). 64 bits: a file of 4 GiB or more has its real size.
std::uint64_t FileSizeOf(const QString& path);

// The size text of a row: empty for 0; otherwise the count in GB, MB or KB with two decimals in
// the locale's notation, or in bytes below 1024, each unit after three blanks ("1.50   KB",
// "512   Byte(s)"). The unit is chosen by the count, not by the rounded quotient: 1048575 bytes
// read "1024.00   KB".
QString SizeText(std::uint64_t byteCount);

// Measures a file for its row with the audio library's file measure, which leaves the current
// stream alone: its size text and the length text it shows when it plays. Safe on any thread,
// several at a time.
std::optional<RowTexts> MeasureRow(const QString& path);
