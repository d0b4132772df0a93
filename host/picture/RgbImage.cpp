#include "host/picture/RgbImage.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/picture/PngFile.h"

namespace travenor::host {
namespace {

constexpr int kMaxSide = 8192;

// A coordinate as a pixel index, or nothing when it is not finite or lies outside [low, high].
std::optional<int> PixelIndex(double v, int low, int high) {
    if (!std::isfinite(v)) return std::nullopt;
    const double rounded = std::floor(v + 0.5);
    if (rounded < low || rounded > high) return std::nullopt;
    return static_cast<int>(rounded);
}

}  // namespace

RgbImage::RgbImage(int width, int height, Rgb fill)
    : width_(std::clamp(width, 1, kMaxSide)), height_(std::clamp(height, 1, kMaxSide)),
      pixels_(std::size_t(width_) * height_ * 3) {
    for (std::size_t i = 0; i < pixels_.size(); i += 3) pixels_[i] = fill.r, pixels_[i + 1] = fill.g, pixels_[i + 2] = fill.b;
}

Rgb RgbImage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0};
    const std::uint8_t* p = &pixels_[(std::size_t(y) * width_ + x) * 3];
    return {p[0], p[1], p[2]};
}

void RgbImage::put(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels_[(std::size_t(y) * width_ + x) * 3];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
}

// Clipped to the picture first, so far-off end points cost nothing and every step lands inside.
void RgbImage::line(double x0, double y0, double x1, double y1, Rgb c) {
    if (!clip(x0, y0, x1, y1)) return;
    const int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        auto x = PixelIndex(x0 + (x1 - x0) * t, 0, width_ - 1), y = PixelIndex(y0 + (y1 - y0) * t, 0, height_ - 1);
        if (x && y) put(*x, *y, c);
    }
}

// One span per row: the shape is convex. Rows and spans are cut to the picture before any conversion.
void RgbImage::fillConvex(const std::vector<Vector2F>& outline, Rgb c) {
    if (outline.size() < 3) return;
    double top = outline[0].y, bottom = outline[0].y;
    for (const Vector2F& p : outline) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        top = std::min(top, double(p.y)), bottom = std::max(bottom, double(p.y));
    }
    top = std::max(top, 0.0), bottom = std::min(bottom, double(height_ - 1));
    if (top > bottom) return;
    const int firstRow = static_cast<int>(std::ceil(top)), lastRow = static_cast<int>(std::floor(bottom));
    for (int row = firstRow; row <= lastRow; ++row) {
        const double y = row + 0.0;
        double left = INFINITY, right = -INFINITY;
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const Vector2F a = outline[i], b = outline[(i + 1) % outline.size()];
            if ((a.y <= y && b.y >= y) || (b.y <= y && a.y >= y)) {
                const double x = a.y == b.y ? std::min(a.x, b.x) : a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                const double x2 = a.y == b.y ? std::max(a.x, b.x) : x;
                left = std::min(left, x), right = std::max(right, x2);
            }
        }
        left = std::max(left, 0.0), right = std::min(right, double(width_ - 1));
        if (!(left <= right)) continue;
        for (int x = static_cast<int>(std::ceil(left)), end = static_cast<int>(std::floor(right)); x <= end; ++x)
            put(x, row, c);
    }
}

void RgbImage::flipRows() {
    const std::size_t stride = std::size_t(width_) * 3;
    for (int y = 0; y < height_ / 2; ++y)
        std::swap_ranges(pixels_.begin() + y * stride, pixels_.begin() + (y + 1) * stride,
                         pixels_.begin() + (height_ - 1 - y) * stride);
}

bool RgbImage::writePng(const std::filesystem::path& file) const {
    // One encoder on every platform: the same frame is the same file wherever the host runs.
    return WritePng(file, PngPixels{width_, height_, pixels_});
}

// Liang–Barsky clipping against the picture's rectangle; coordinates come from floats, so their
// differences in double never overflow.
bool RgbImage::clip(double& x0, double& y0, double& x1, double& y1) const {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0, width_ - 1 - x0, y0, height_ - 1 - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
        }
    }
    if (t0 > t1) return false;
    x1 = x0 + t1 * dx, y1 = y0 + t1 * dy;
    x0 = x0 + t0 * dx, y0 = y0 + t0 * dy;
    // Ends far beyond the picture cancel out to nonsense here; such a line is not drawn.
    auto within = [](double v, int size) { return v >= -1 && v <= size; };
    return within(x0, width_) && within(x1, width_) && within(y0, height_) && within(y1, height_);
}

}  // namespace travenor::host
