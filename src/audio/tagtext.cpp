/*
 * Turns a tag's stored bytes into display text: tagText cuts them at the first NUL, passes the
 * rest through utf8OrLatin1 and trims blanks, tabs and line breaks at both ends. utf8OrLatin1
 * returns input that isValidUtf8 accepts unchanged, and otherwise re-encodes every byte as the
 * Latin-1 character of that value.
 */
#include "audio/tagtext.h"

#include <cstdint>

namespace audio {

namespace {

    bool isContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

    // Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
    bool isValidUtf8(std::string_view text)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t size = text.size();
        std::size_t i = 0;
        while (i < size) {
            const unsigned char lead = bytes[i];
            std::size_t extra = 0;
            std::uint32_t code = 0;
            if (lead < 0x80U) {
                ++i;
                continue;
            } else if ((lead & 0xE0U) == 0xC0U) {
                extra = 1;
                code = lead & 0x1FU;
            } else if ((lead & 0xF0U) == 0xE0U) {
                extra = 2;
                code = lead & 0x0FU;
            } else if ((lead & 0xF8U) == 0xF0U) {
                extra = 3;
                code = lead & 0x07U;
            } else {
                return false;
            }
            // The lead byte and its continuation bytes need extra + 1 bytes; a lead of 0xE2 with
            // only two bytes left fails here.
            if (size - i <= extra)
                return false;
            for (std::size_t k = 1; k <= extra; ++k) {
                if (!isContinuation(bytes[i + k]))
                    return false;
                code = (code << 6) | (bytes[i + k] & 0x3FU);
            }
            // The smallest code point each length may carry: C0 80 decodes to 0, below 0x80, so
            // that overlong form is rejected.
            constexpr std::uint32_t kSmallest[] = { 0, 0x80, 0x800, 0x10000 };
            if (code < kSmallest[extra] || code > 0x10FFFFU || (code >= 0xD800U && code <= 0xDFFFU))
                return false;
            i += extra + 1;
        }
        return true;
    }

} // namespace

std::string utf8OrLatin1(std::string_view text)
{
    if (isValidUtf8(text))
        return std::string(text);
    std::string converted;
    // Room for the worst case, where every byte is 0x80 or above and becomes two.
    converted.reserve(text.size() * 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80U) {
            converted.push_back(c);
        } else {
            // Each byte from 0x80 up becomes two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then
            // 0x80 | 0x29 = 0xA9.
            converted.push_back(static_cast<char>(0xC0U | (byte >> 6)));
            converted.push_back(static_cast<char>(0x80U | (byte & 0x3FU)));
        }
    }
    return converted;
}

std::string tagText(std::string_view bytes)
{
    if (const std::size_t nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    const std::string text = utf8OrLatin1(bytes);
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && blank(text[start]))
        ++start;
    // Bounded by start, so an all-blank text gives an empty result.
    while (end > start && blank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

} // namespace audio
