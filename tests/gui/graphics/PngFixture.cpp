/*
 * Builds small PNG files in memory: the signature, an IHDR header for 8-bit RGBA, one IDAT chunk
 * holding the rows in a zlib stream of stored deflate blocks, and an empty IEND. Each chunk ends
 * with a CRC-32 over its type and data; the zlib stream ends with an Adler-32 of the raw rows. No
 * compression or filtering is done, so the output size follows directly from the pixel count.
 */
#include "PngFixture.h"

#include <algorithm>

namespace pngfixture {
namespace {

// Bitwise reflected CRC-32 as PNG uses it; 0u - (crc & 1) is all ones when the low bit is set, so
// the polynomial is XORed in only then.
std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

// Adler-32 as zlib defines it; both sums are reduced modulo 65521 at every byte, so neither can
// overflow.
std::uint32_t Adler32(const std::string& bytes) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (unsigned char byte : bytes) {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}

// The length counts only the data, while the CRC covers the four type bytes plus the data.
void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    PutBigEndian(out, Crc32(typed));
}

// Cuts the rows into stored blocks of at most 65535 bytes, each led by a final-block flag, its
// length in little-endian and that length's complement. Example: 70000 bytes give a 65535-byte
// block with flag 0, then a 4465-byte block with flag 1. The do-while writes one empty final block
// when raw is empty.
std::string StoredZlib(const std::string& raw) {
    std::string out("\x78\x01", 2);
    size_t offset = 0;
    do {
        const size_t length = std::min<size_t>(raw.size() - offset, 65535);
        const bool last = offset + length == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<char>(length & 0xFF));
        out.push_back(static_cast<char>(length >> 8));
        out.push_back(static_cast<char>(~length & 0xFF));
        out.push_back(static_cast<char>((~length >> 8) & 0xFF));
        out.append(raw, offset, length);
        offset += length;
    } while (offset < raw.size());
    // zlib stores its checksum big-endian, after the last block.
    PutBigEndian(out, Adler32(raw));
    return out;
}

}  // namespace

// pixels must hold width * height entries, row-major; each row gets a leading filter byte then r,
// g, b, a per pixel.
std::string EncodeRgba(int width, int height, const std::vector<Rgba>& pixels) {
    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace

    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter type None
        for (int x = 0; x < width; ++x) {
            const Rgba& p = pixels[static_cast<size_t>(y) * width + x];
            raw.push_back(static_cast<char>(p.r));
            raw.push_back(static_cast<char>(p.g));
            raw.push_back(static_cast<char>(p.b));
            raw.push_back(static_cast<char>(p.a));
        }
    }

    // The fixed PNG signature comes before any chunk.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", StoredZlib(raw));
    PutChunk(png, "IEND", std::string());
    return png;
}

}  // namespace pngfixture
