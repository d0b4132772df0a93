/*
 * Encodes and decodes 8-bit RGB PNG files with stb, moving the bytes through C++ file streams
 * instead of letting stb open paths. The writer sends encoded chunks out through a callback, and
 * the reader loads the whole file into memory and decodes it from there.
 */
#include "host/picture/PngFile.h"

#include <fstream>
#include <iterator>

// Private copies of stb's coders: no symbol of them leaves this file, so a process that holds
// another copy (Dear ImGui's fonts use the same library) sees no clash.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <stb_image_write.h>

namespace travenor::host {

bool WritePng(const std::filesystem::path& file, const PngPixels& image) {
    // The buffer must hold exactly three bytes per pixel, so a 4 by 2 image needs 24.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 3)
        return false;
    std::ofstream out(file, std::ios::binary);
    if (!out) return false;
    auto put = [](void* stream, void* data, int size) {
        static_cast<std::ofstream*>(stream)->write(static_cast<const char*>(data), size);
    };
    bool encoded = stbi_write_png_to_func(put, &out, image.width, image.height, 3, image.pixels.data(),
                                          image.width * 3) != 0;
    // Closed before the check so that a failed final flush also makes the call return false.
    out.close();
    return encoded && out.good();
}

bool ReadPng(const std::filesystem::path& file, PngPixels& image) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // stb takes the length as an int, so larger files are refused here.
    if (bytes.empty() || bytes.size() > 0x7fffffff) return false;
    int width = 0, height = 0, channels = 0;
    unsigned char* decoded =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 3);
    if (!decoded) return false;
    image.width = width;
    image.height = height;
    image.pixels.assign(decoded, decoded + std::size_t(width) * std::size_t(height) * 3);
    stbi_image_free(decoded);
    return true;
}

}  // namespace travenor::host
