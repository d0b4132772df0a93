// PNG files of 8-bit RGB pixels, read and written through streams so that any path the platform
// can name works, whatever its characters.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace travenor::host {

struct PngPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows top to bottom, 3 bytes a pixel
};

bool WritePng(const std::filesystem::path& file, const PngPixels& image);
bool ReadPng(const std::filesystem::path& file, PngPixels& image);  // false: missing or not an RGB-convertible PNG

}  // namespace travenor::host
