/*
 * Turns console words into checked numbers and joined text, and reports each rejection as one
 * console line through Say. ParseNumber requires the whole word to be a finite double.
 * NumberArgument and WholeArgument add the range check and the message, and NumberArguments
 * applies NumberArgument across a run of words, stopping at the first bad one.
 */
#include "host/console/Arguments.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace travenor::host {
namespace {

std::string Bound(double value) {
    char text[32];
    // %.17g prints enough digits to read the same double back, so a bound of 0.1 shows as
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

void SayOutOfRange(const std::string& text, const std::string& what, const char* kind, double min, double max) {
    Say(what + " must be " + kind + " from " + Bound(min) + " to " + Bound(max) + ", not \"" + text + "\"");
}

}  // namespace

Outcome Refuse(const std::string& line) {
    Say(line);
    return Outcome::Failed;
}

std::optional<double> ParseNumber(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // strtod must consume every character, so "12abc" fails; "inf" and "nan" parse but fail the
    // finite check.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<double> NumberArgument(const std::string& text, const std::string& what, double min, double max) {
    auto value = ParseNumber(text);
    if (!value || *value < min || *value > max) {
        SayOutOfRange(text, what, "a number", min, max);
        return std::nullopt;
    }
    return value;
}

std::optional<int> WholeArgument(const std::string& text, const std::string& what, int min, int max) {
    auto value = ParseNumber(text);
    // Range first: only a value known to fit may become an int.
    if (!value || *value < min || *value > max || *value != std::floor(*value)) {
        SayOutOfRange(text, what, "a whole number", min, max);
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

bool NumberArguments(const Args& args, std::size_t from, std::size_t count, double* out, const std::string& what,
                     double min, double max) {
    for (std::size_t i = 0; i < count; ++i) {
        // at() throws if the words run out, so callers check the word count first.
        auto value = NumberArgument(args.at(from + i), what, min, max);
        if (!value) return false;
        out[i] = *value;
    }
    return true;
}

std::string JoinWords(const Args& args, std::size_t from) {
    std::string text;
    // No space goes before the first word: ["x", "a", "b"] from 1 gives "a b".
    for (std::size_t i = from; i < args.size(); ++i) text += (i > from ? " " : "") + args[i];
    return text;
}

}  // namespace travenor::host
