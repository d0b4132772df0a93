/*
 * Draws the awkward values that the validator's fuzz tests feed the game, all from one mt19937_64
 * engine. The values produced therefore depend only on the seed and on the order of calls; an
 * extra or reordered draw shifts every later value. Most methods mix a short list of edge values
 * with a uniform ordinary range, picking between them with chance.
 */
#include "validator/Chaos.h"

#include <climits>
#include <cmath>
#include <limits>

namespace travenor::validator {

float Chaos::anyFloat() {
    constexpr float kAwkward[] = {0.0f, -0.0f, 1e-38f, -1e-45f, 1e30f, -1e30f,
                                  std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                  INFINITY, -INFINITY, NAN};
    // Half the draws take a listed edge value, such as a signed zero, a denormal, the float
    // extremes, an infinity or NaN; the other half are uniform in ±1e6.
    if (chance(50)) return kAwkward[below(std::size(kAwkward))];
    return std::uniform_real_distribution<float>(-1e6f, 1e6f)(random_);
}

float Chaos::pitchFloat() {
    // 15 % of draws fall back to anyFloat, so a coordinate is sometimes NaN, infinite or far off
    // the pitch.
    if (chance(15)) return anyFloat();
    return std::uniform_real_distribution<float>(-6000.0f, 6000.0f)(random_);
}

Vector Chaos::anyVector() { return {pitchFloat(), pitchFloat(), pitchFloat()}; }

Rotator Chaos::anyRotator() {
    auto one = [this] {
        constexpr int kAwkward[] = {0, INT_MAX, INT_MIN, 32768, -32768, 65536};
        // Each component independently takes an edge value 20 % of the time; otherwise it is
        // uniform in ±70000, a range wider than ±65536.
        return chance(20) ? kAwkward[below(std::size(kAwkward))] : std::uniform_int_distribution<int>(-70000, 70000)(random_);
    };
    return {one(), one(), one()};
}

float Chaos::anyFov() {
    constexpr float kAwkward[] = {-720, -90, -1e-3f, 0, 1e-3f, 1, 90, 179.99f, 180, 180.01f, 270, 360, 400, NAN, INFINITY};
    if (chance(50)) return kAwkward[below(std::size(kAwkward))];
    return std::uniform_real_distribution<float>(-400.0f, 400.0f)(random_);
}

Vector2 Chaos::anyCanvasSize() {
    constexpr int kAwkward[] = {0, -1, -1920, 1, 2, 1080, 1920, 1 << 20, INT_MAX, INT_MIN};
    // Width and height are drawn independently, so pairs such as 0 x INT_MAX or -1 x 1080 occur.
    if (chance(40)) return {kAwkward[below(std::size(kAwkward))], kAwkward[below(std::size(kAwkward))]};
    // Ordinary sizes run from 1..4000 by 1..3000 and are never zero.
    return {1 + below(4000), 1 + below(3000)};
}

std::string Chaos::anyNumberText() {
    static const char* kTexts[] = {"0", "-0", "1", "-1", "2", "24", "2147483647", "2147483648", "-2147483649",
                                   "99999999999999999999999", "1e309", "-1e309", "nan", "inf", "-inf", "0x10",
                                   "1.5", "  7", "7abc", "", "1,2,3", "-5,1e400,nan"};
    if (chance(70)) return kTexts[below(std::size(kTexts))];
    // Any long long, written in decimal.
    return std::to_string(std::uniform_int_distribution<long long>(LLONG_MIN, LLONG_MAX)(random_));
}

std::string Chaos::anyText(std::size_t most) {
    // The length is 1 to min(most, 64), or 0 when most is 0; the 10 % branch then allows the full
    // most, for example 65536 for most = 1 << 16.
    std::size_t length = most == 0 ? 0 : static_cast<std::size_t>(below(static_cast<int>(std::min<std::size_t>(most, 64))) + 1);
    if (chance(10)) length = most;  // now and then the longest text allowed
    std::string text;
    text.reserve(length);
    static const char* kPieces[] = {"\"", "\\", "[", "]", ",", " ", "\xff", "\xc3", "\xe2\x82", "\xf4\x90\x80\x80",
                                    "ball_loc", "%s%n", "{}", "//", "#", "\n", "\t"};
    while (text.size() < length) {
        const int kind = below(4);
        if (kind == 0) text += static_cast<char>(below(256));
        else if (kind == 1) text += kPieces[below(std::size(kPieces))];
        else if (kind == 2) text.push_back('\0');
        else text += anyNumberText();
    }
    // A piece or number text can overshoot the length, so the result is cut back, possibly
    // splitting a multi-byte piece into further invalid UTF-8.
    text.resize(length);
    return text;
}

}  // namespace travenor::validator
