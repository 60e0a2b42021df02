#pragma once

#include <cstdint>

// A colour as the toolkit keeps it: 0x00BBGGRR, red in the low byte. The pixels of a Bitmap are
// kept in this form, so a colour chosen by the user lands in the frame unchanged.
using ColorRef = std::uint32_t;

constexpr ColorRef rgbColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return ColorRef { red } | (ColorRef { green } << 8) | (ColorRef { blue } << 16);
}

// 0xFFRRGGBB, the layout of QRgb, for showing a colour through Qt.
constexpr std::uint32_t argbFromColorRef(ColorRef color)
{
    return 0xFF000000u | ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

// The inverse of argbFromColorRef; the alpha byte is dropped.
constexpr ColorRef colorRefFromArgb(std::uint32_t argb)
{
    return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
}
