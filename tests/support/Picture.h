// A PNG read back for pixel checks, and the check that a ball on it is drawn as the rim the camera
// really shows: ball inside the rim, field outside it.
#pragma once
#if defined(_WIN32)
#include "host/picture/PngFile.h"
#else
#include <png.h>
#endif

#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "host/picture/SceneView.h"

namespace testing_support {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    bool read(const std::filesystem::path& file) {
#if defined(_WIN32)
        // libpng is not part of the Windows build; elsewhere a decoder other than the writer's reads.
        travenor::host::PngPixels image;
        if (!travenor::host::ReadPng(file, image)) return false;
        width = image.width, height = image.height;
        rgb = std::move(image.pixels);
        return true;
#else
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
        image.format = PNG_FORMAT_RGB;
        width = image.width, height = image.height;
        rgb.resize(PNG_IMAGE_SIZE(image));
        return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
#endif
    }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    travenor::host::Rgb at(int x, int y) const {
        const unsigned char* p = &rgb[(std::size_t(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // Pixels within `tolerance` of that colour, in each channel, within a square around (x, y).
    int count(float x, float y, int half, travenor::host::Rgb c, int tolerance = 0) const {
        int n = 0;
        for (int py = int(y) - half; py <= int(y) + half; ++py)
            for (int px = int(x) - half; px <= int(x) + half; ++px)
                if (inside(px, py) && near(at(px, py), c, tolerance)) ++n;
        return n;
    }
    static bool near(travenor::host::Rgb a, travenor::host::Rgb b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }
};

struct RimCheck { int ballInside = 0, fieldOutside = 0, points = 0; };

// Walks the rim: `step` pixels toward the rim's middle should be ball (anything but the field's
// colour), `step` pixels away from it should be field or lines (anything but the ball's grey).
inline RimCheck CheckRim(const Picture& picture, const std::vector<Vector2F>& rim, float step, travenor::host::Rgb field,
                         travenor::host::Rgb ballGrey) {
    double mx = 0, my = 0;
    for (auto p : rim) mx += p.x, my += p.y;
    mx /= rim.size(), my /= rim.size();
    RimCheck check;
    for (auto p : rim) {
        const double dx = p.x - mx, dy = p.y - my, length = std::hypot(dx, dy);
        if (length < 1) continue;
        const int ix = int(std::lround(p.x - dx / length * step)), iy = int(std::lround(p.y - dy / length * step));
        const int ox = int(std::lround(p.x + dx / length * step)), oy = int(std::lround(p.y + dy / length * step));
        if (!picture.inside(ix, iy) || !picture.inside(ox, oy)) continue;
        ++check.points;
        check.ballInside += !Picture::near(picture.at(ix, iy), field, 2);
        check.fieldOutside += !Picture::near(picture.at(ox, oy), ballGrey, 2);
    }
    return check;
}

}  // namespace testing_support
