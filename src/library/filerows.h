#pragma once

#include <QString>

#include <cstdint>

// The size of the file at path in bytes, from the file system without reading the file; 0 when it
// cannot be asked (missing, unreadable). 64 bits: a file of 4 GiB or more has its real size.
std::uint64_t FileSizeOf(const QString& path);

// The size text of a row: empty for 0; otherwise the count in GB, MB or KB with two decimals in
// the locale's notation, or in bytes below 1024, each unit after three blanks ("1.50   KB",
// "512   Byte(s)"). The unit is chosen by the count, not by the rounded quotient: 1048575 bytes
// read "1024.00   KB".
QString SizeText(std::uint64_t byteCount);
