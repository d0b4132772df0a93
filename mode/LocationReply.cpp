/*
 * Turns a ball location into the "X,Y,Z" reply text and reads it back. Formatting truncates each
 * component to an int, splitting cuts the text at commas with getline, and parsing reads each
 * field with strtol, sorting failures into Invalid or OutOfRange.
 */
#include "mode/LocationReply.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace {

std::optional<int> TruncateToInt(float value) {
    // Every float in [-2^31, 2^31) truncates to an int; anything else has no conversion.
    if (!std::isfinite(value) || value < -2147483648.0f || value >= 2147483648.0f) return std::nullopt;
    // For example, -2.9f becomes -2 and 812.6f becomes 812.
    return static_cast<int>(value);
}

}  // namespace

std::optional<std::string> FormatLocationReply(Vector location) {
    auto x = TruncateToInt(location.x), y = TruncateToInt(location.y), z = TruncateToInt(location.z);
    if (!x || !y || !z) return std::nullopt;
    return std::to_string(*x) + "," + std::to_string(*y) + "," + std::to_string(*z);
}

std::vector<std::string> SplitReplyFields(const std::string& text) {
    std::vector<std::string> fields;
    std::istringstream in(text);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    return fields;
}

ReplyInt ParseReplyInt(const std::string& field) {
    const char* begin = field.c_str();
    char* end = nullptr;
    // strtol sets errno only on failure, so errno is reset first to keep an earlier error from
    // reading as ERANGE.
    errno = 0;
    long value = std::strtol(begin, &end, 10);
    if (end == begin) return {ReplyInt::Status::Invalid, 0};
    // long may be wider than int, so a value that fits in long is still checked against int's
    // limits: "3000000000" is OutOfRange here.
    if (errno == ERANGE || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return {ReplyInt::Status::OutOfRange, 0};
    return {ReplyInt::Status::Ok, static_cast<int>(value)};
}
