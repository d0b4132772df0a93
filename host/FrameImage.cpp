/*
 * Renders one canvas frame into a PNG. It fills a dark green background, draws the pitch's chalk
 * lines and both nets projected through the canvas's camera, and puts a grey disc on each ball.
 * Then it replays the recorded draw calls as lines in the colour last set. Image keeps RGB bytes
 * row by row, three per pixel. Its put drops any pixel outside the image, and its line is clipped
 * first, so projected points far off screen cost nothing.
 */
#include "host/FrameImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/PngFile.h"
#include "sim/Physics.h"

namespace travenor::host {
namespace {

struct Rgb { std::uint8_t r, g, b; };

class Image {
public:
    // The fill goes through put, one pixel at a time.
    Image(int width, int height, Rgb fill) : width_(width), height_(height), pixels_(std::size_t(width) * height * 3) {
        for (int i = 0; i < width * height; ++i) put(i % width, i / width, fill);
    }

    void put(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        std::uint8_t* p = &pixels_[(std::size_t(y) * width_ + x) * 3];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }

    // A line clipped to the image first, so far-off end points cost nothing.
    void line(double x0, double y0, double x1, double y1, Rgb c) {
        if (!clip(x0, y0, x1, y1)) return;
        // Lines are sampled along their longer axis. From (0,0) to (10,3), steps is 11 and twelve
        // points are placed, both ends included, so no gaps are left. A zero-length line puts its
        // one pixel twice.
        int steps = static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
        for (int i = 0; i <= steps; ++i) {
            double t = double(i) / steps;
            put(static_cast<int>(std::lround(x0 + (x1 - x0) * t)), static_cast<int>(std::lround(y0 + (y1 - y0) * t)), c);
        }
    }

    void disc(double cx, double cy, double radius, Rgb c) {
        // The loop bound is capped at 4000 pixels, so a ball close to the camera cannot make the
        // scan square huge. The distance test still uses the full radius.
        int r = static_cast<int>(std::ceil(std::min(radius, 4000.0)));
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= radius * radius) put(int(cx) + dx, int(cy) + dy, c);
    }

    bool write(const std::filesystem::path& file) const { return WritePng(file, {width_, height_, pixels_}); }

private:
    // Liang–Barsky clipping against the image rectangle.
    bool clip(double& x0, double& y0, double& x1, double& y1) const {
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
        double t0 = 0, t1 = 1, dx = x1 - x0, dy = y1 - y0;
        // The entries are the left, right, top and bottom edges. For x0 = -10, x1 = 10 and width
        // 100, the first entry gives t = -10 / -20 = 0.5, so the start moves to x = 0.
        double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0, width_ - 1 - x0, y0, height_ - 1 - y0};
        for (int i = 0; i < 4; ++i) {
            // A zero p means the segment runs parallel to that edge, and a negative q means it
            // lies wholly outside it.
            if (p[i] == 0) {
                if (q[i] < 0) return false;
            } else {
                double t = q[i] / p[i];
                if (p[i] < 0) t0 = std::max(t0, t);
                else t1 = std::min(t1, t);
            }
        }
        // The segment misses the rectangle.
        if (t0 > t1) return false;
        // The end is moved first because it is computed from the original x0 and y0, which the
        // next line overwrites.
        x1 = x0 + t1 * dx, y1 = y0 + t1 * dy;
        x0 = x0 + t0 * dx, y0 = y0 + t0 * dy;
        return true;
    }

    int width_, height_;
    std::vector<std::uint8_t> pixels_;
};

Rgb ToRgb(LinearColor c) {
    // Each channel is clamped to 0–255 and then truncated.
    auto channel = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
    return {channel(c.R), channel(c.G), channel(c.B)};
}

}  // namespace

bool WriteFramePng(const sim::Canvas& canvas, const sim::Game& game, const std::filesystem::path& file) {
    // Each side is clamped to 1–8192, so the buffer is never empty and stays bounded. A 1920 x
    // 1080 canvas gives 6,220,800 bytes.
    const int width = std::clamp(canvas.size.x, 1, 8192), height = std::clamp(canvas.size.y, 1, 8192);
    Image image(width, height, {24, 64, 32});
    auto worldLine = [&](Vector a, Vector b, Rgb c) {
        // Only what lies in front of the camera; the pitch lines are short enough for that to do.
        if (canvas.projection.depth(a) < 10 || canvas.projection.depth(b) < 10) return;
        Vector2F p = canvas.projection.project(a), q = canvas.projection.project(b);
        image.line(p.x, p.y, q.x, q.y, c);
    };
    using P = sim::Pitch;
    const Rgb chalk{200, 220, 200};
    // Side lines are cut into 256-unit pieces, so the depth test drops only the pieces behind the
    // camera.
    for (float y = -P::kEndWallY; y < P::kEndWallY; y += 256) {
        worldLine({-P::kSideWallX, y, 0}, {-P::kSideWallX, y + 256, 0}, chalk);
        worldLine({P::kSideWallX, y, 0}, {P::kSideWallX, y + 256, 0}, chalk);
    }
    for (float x = -P::kSideWallX; x < P::kSideWallX; x += 256) {
        worldLine({x, -P::kEndWallY, 0}, {x + 256, -P::kEndWallY, 0}, chalk);
        worldLine({x, P::kEndWallY, 0}, {x + 256, P::kEndWallY, 0}, chalk);
        // The halfway line at y = 0.
        worldLine({x, 0, 0}, {x + 256, 0, 0}, chalk);
    }
    for (float end : {-1.0f, 1.0f}) {  // each net's frame: blue at the negative end, orange at the positive
        const Rgb net = end < 0 ? Rgb{90, 120, 255} : Rgb{255, 170, 60};
        const float y = end * P::kEndWallY, back = end * P::kNetBackY, w = P::kNetHalfWidth, h = P::kNetHeight;
        // The two posts and the crossbar on the goal line, then the back bar and both side bars on
        // the ground.
        worldLine({-w, y, 0}, {-w, y, h}, net);
        worldLine({w, y, 0}, {w, y, h}, net);
        worldLine({-w, y, h}, {w, y, h}, net);
        worldLine({-w, back, 0}, {w, back, 0}, net);
        worldLine({-w, y, 0}, {-w, back, 0}, net);
        worldLine({w, y, 0}, {w, back, 0}, net);
    }
    if (game.server) {
        for (auto& ball : game.server->balls) {
            // Empty ball slots and balls less than 10 deep in front of the camera are skipped.
            if (!ball || canvas.projection.depth(ball->location) < 10) continue;
            Vector2F c = canvas.projection.project(ball->location);
            image.disc(c.x, c.y, canvas.projection.apparentRadius(ball->location, ball->radius), {150, 150, 150});
        }
    }
    // Lines drawn before the first SetColor come out white. Every call that is not SetColor is
    // drawn as a line.
    Rgb colour{255, 255, 255};
    for (const sim::DrawCall& call : canvas.calls) {
        if (call.type == sim::DrawCall::Type::SetColor) colour = ToRgb(call.color);
        else image.line(call.start.x, call.start.y, call.end.x, call.end.y, colour);
    }
    return image.write(file);
}

}  // namespace travenor::host
