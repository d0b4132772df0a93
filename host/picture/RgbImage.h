// An RGB picture in memory that takes shapes with coordinates of any size: nothing outside it, not
// finite or beyond an int ever reaches a pixel index. Written out as PNG.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/picture/SceneView.h"

namespace travenor::host {

class RgbImage {
public:
    RgbImage(int width, int height, Rgb fill);               // sizes clamped to 1..8192

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const;                              // black outside the picture
    void put(int x, int y, Rgb c);                           // ignored outside the picture
    void line(double x0, double y0, double x1, double y1, Rgb c);
    void fillConvex(const std::vector<Vector2F>& outline, Rgb c);
    std::uint8_t* rows() { return pixels_.data(); }          // top row first, 3 bytes a pixel
    void flipRows();                                         // for pictures read bottom row first
    bool writePng(const std::filesystem::path& file) const;

private:
    bool clip(double& x0, double& y0, double& x1, double& y1) const;

    int width_, height_;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace travenor::host
