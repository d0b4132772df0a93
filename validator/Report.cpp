/*
 * Summarizes a run's results as counts and writes them as a JUnit XML file. Count sorts results by
 * verdict. XmlText escapes markup and turns control bytes and broken UTF-8 into "?". WriteJUnit
 * uses XmlText on every plugin-supplied string before placing it in an attribute or element.
 */
#include "validator/Report.h"

#include <cstdio>
#include <fstream>

namespace travenor::validator {

Tally Count(const std::vector<TestResult>& results) {
    Tally tally;
    for (auto& result : results)
        ++(result.outcome.verdict == Verdict::Pass   ? tally.passed
           : result.outcome.verdict == Verdict::Fail ? tally.failed
                                                     : tally.skipped);
    return tally;
}

std::string XmlText(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else if (c == '\'') out += "&apos;";
        else if (c == '\n' || c == '\t') out += c == '\n' ? "&#10;" : "&#9;";
        else if (c < 0x20 || c == 0x7f) out += "?";
        else if (c < 0x80) out += static_cast<char>(c);
        else {
            // A whole, valid UTF-8 sequence is kept; any other byte becomes "?".
            const int length = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
            bool whole = length > 0 && i + length <= text.size() && !(c >= 0xe0 && length == 2);
            for (int k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
            if (whole && length == 3) {
                const auto second = static_cast<unsigned char>(text[i + 1]);
                // E0 needs a second byte of at least A0 to rule out overlong forms, and ED needs
                // one below A0 to rule out surrogates.
                whole = !(c == 0xe0 && second < 0xa0) && !(c == 0xed && second >= 0xa0);
            }
            if (whole && length == 4) {
                const auto second = static_cast<unsigned char>(text[i + 1]);
                // F0 needs a second byte of at least 90 (no overlong form), and F4 needs one below
                // 90 (nothing above U+10FFFF).
                whole = !(c == 0xf0 && second < 0x90) && !(c == 0xf4 && second >= 0x90);
            }
            if (!whole) {
                out += "?";
                // Only the bad lead byte is consumed, so each following byte is judged on its own.
                ++i;
                continue;
            }
            out.append(text, i, static_cast<std::size_t>(length));
            i += static_cast<std::size_t>(length);
            continue;
        }
        ++i;
    }
    return out;
}

bool WriteJUnit(const std::filesystem::path& file, const std::string& plugin, const std::vector<TestResult>& results) {
    const Tally tally = Count(results);
    double total = 0;
    for (auto& result : results) total += result.seconds;
    // The file is truncated, so an earlier report at the same path is replaced, not extended.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    auto seconds = [](double value) {
        char text[32];
        // Times are written with three decimals; for example, 1.23456 seconds becomes "1.235".
        std::snprintf(text, sizeof text, "%.3f", value);
        return std::string(text);
    };
    // The outer and inner suites carry the same totals, and errors is always 0 because every
    // non-passing outcome is a failure or a skip.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<testsuites tests=\"" << results.size() << "\" failures=\"" << tally.failed << "\" errors=\"0\" skipped=\""
        << tally.skipped << "\" time=\"" << seconds(total) << "\">\n"
        << "  <testsuite name=\"travenor-validate " << XmlText(plugin) << "\" tests=\"" << results.size()
        << "\" failures=\"" << tally.failed << "\" errors=\"0\" skipped=\"" << tally.skipped << "\" time=\""
        << seconds(total) << "\">\n";
    for (auto& result : results) {
        out << "    <testcase classname=\"" << XmlText(plugin) << "\" name=\"" << XmlText(result.name) << "\" time=\""
            << seconds(result.seconds) << "\"";
        const std::string sentence = XmlText(result.outcome.sentence);
        if (result.outcome.verdict == Verdict::Pass) {
            out << ">\n      <system-out>" << sentence << "</system-out>\n    </testcase>\n";
        } else if (result.outcome.verdict == Verdict::Skip) {
            out << ">\n      <skipped message=\"" << sentence << "\"/>\n    </testcase>\n";
        } else {
            // The sentence goes both into the message attribute and into the element body, where
            // backtrace frames follow on separate lines.
            out << ">\n      <failure message=\"" << sentence << "\">" << sentence;
            for (auto& frame : result.backtrace) out << "&#10;    " << XmlText(frame);
            out << "</failure>\n    </testcase>\n";
        }
    }
    out << "  </testsuite>\n</testsuites>\n";
    // The result is the stream's state after flushing, so a file that could not be opened or
    // written gives false.
    return static_cast<bool>(out.flush());
}

}  // namespace travenor::validator
