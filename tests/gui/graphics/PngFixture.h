// Writes small PNG files for the loader's tests: 8-bit RGBA, no filtering,
// the image data in stored (uncompressed) deflate blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pngfixture {

struct Rgba {
    std::uint8_t r, g, b, a;
};

// The bytes of a PNG file of width x height pixels, given row by row.
std::string EncodeRgba(int width, int height, const std::vector<Rgba>& pixels);

}  // namespace pngfixture
