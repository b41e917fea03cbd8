// The web build writes screenshots with zlib alone (its libraries have no libpng); the same
// encoder interface as apps/window/png_encode.cpp, which the desktop build uses.
#include "apps/window/png_writer.h"

#include <cstring>

#include <zlib.h>

namespace qv::window {

namespace {

// Writes the high byte first, the order PNG uses for its integers: 640 (0x280) goes out as 00 00
// 02 80.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The length field counts only the data, while the checksum covers the type and the data but not
// the length, hence `size + 4`. `data` may be null when `size` is 0, as for IEND.
void put_chunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data,
               std::size_t size) {
    put_u32(out, static_cast<std::uint32_t>(size));
    // An index rather than a pointer, because the inserts below can move the buffer.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, static_cast<uInt>(size + 4));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

// `rgb` must hold width * height * 3 bytes, top row first and with no padding between rows. Each
// row gains one leading byte naming its filter.
std::vector<std::uint8_t> PngWriter::encode(int width, int height, const std::uint8_t* rgb) {
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> filtered;
    filtered.reserve((row + 1) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* cur = rgb + row * static_cast<std::size_t>(y);
        // The first row has no row above it, so `cur - row` would point before the buffer.
        if (y == 0) {
            filtered.push_back(0);  // none
            filtered.insert(filtered.end(), cur, cur + row);
            continue;
        }
        const std::uint8_t* prev = cur - row;
        // The difference wraps modulo 256: 10 under 20 is stored as 246, and a reader gets 10 back
        // from 246 + 20.
        filtered.push_back(2);  // up
        for (std::size_t i = 0; i < row; ++i)
            filtered.push_back(static_cast<std::uint8_t>(cur[i] - prev[i]));
    }

    // The largest size zlib may need for this input; `packed_size` then comes back as the length
    // actually used.
    uLongf packed_size = compressBound(static_cast<uLong>(filtered.size()));
    std::vector<std::uint8_t> packed(packed_size);
    compress2(packed.data(), &packed_size, filtered.data(), static_cast<uLong>(filtered.size()), 6);
    packed.resize(packed_size);

    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filters, no interlace
    put_chunk(out, "IHDR", header.data(), header.size());
    put_chunk(out, "IDAT", packed.data(), packed.size());
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace qv::window
