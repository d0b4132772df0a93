/*
 * Screens one input line before it runs: WhyRefused gives the first reason it finds (length, a NUL
 * byte, or malformed UTF-8), or nothing. IsValidUtf8 walks the text one sequence at a time; the
 * lead byte sets the sequence length and the allowed range of its first continuation byte.
 */
#include "host/console/LineChecks.h"

#include "host/Limits.h"

namespace travenor::host {

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        unsigned min, max = 0xBF;  // bounds of the first continuation byte
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, min = 0x80;
        } else if (lead == 0xE0) {
            extra = 2, min = 0xA0;  // no overlong three-byte forms
        } else if (lead >= 0xE1 && lead <= 0xEF) {
            extra = 2, min = 0x80, max = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (lead == 0xF0) {
            extra = 3, min = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF4) {
            extra = 3, min = 0x80, max = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
        } else {
            return false;
        }
        // The lead byte and all its continuation bytes must fit: with extra 2 and only 2 bytes
        // left from i, the sequence is cut short.
        if (text.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // Only the first continuation byte has the narrowed range; the others use the general
            // continuation range.
            if (k == 1 ? (next < min || next > max) : (next < 0x80 || next > 0xBF)) return false;
        }
        i += extra + 1;
    }
    return true;
}

std::optional<std::string> WhyRefused(const InputLine& line) {
    // Length is checked first, so an overlong line is refused by size before its content is
    // scanned.
    if (line.tooLong() || line.length > limits::kLineLength)
        return "line refused: " + std::to_string(line.length) + " bytes, at most " +
               std::to_string(limits::kLineLength);
    // NUL is a one-byte sequence that IsValidUtf8 accepts, so it needs its own check.
    if (line.text.find('\0') != std::string::npos) return std::string("line refused: it holds a NUL byte");
    if (!IsValidUtf8(line.text)) return std::string("line refused: it is not valid UTF-8");
    return std::nullopt;
}

}  // namespace travenor::host
