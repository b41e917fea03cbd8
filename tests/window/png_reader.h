#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

namespace qv::window::testing {

// Reads back the 8-bit RGB pictures the window writes (every filter type, CRCs checked), so the
// tests look at the pixels a player would see.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* at(int x, int y) const {
        return rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x)) *
                                3;
    }
};

inline std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

inline std::optional<Picture> decode_png(const std::vector<std::uint8_t>& f, std::string& err) {
    static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (f.size() < 8 || !std::equal(sig, sig + 8, f.begin())) {
        err = "not a PNG";
        return std::nullopt;
    }
    Picture pic;
    std::vector<std::uint8_t> idat;
    std::size_t pos = 8;
    bool ended = false;
    while (pos + 12 <= f.size() && !ended) {
        const std::uint32_t len = be32(&f[pos]);
        if (pos + 12 + len > f.size()) {
            err = "chunk runs past the end";
            return std::nullopt;
        }
        const std::string type(reinterpret_cast<const char*>(&f[pos + 4]), 4);
        const std::uint8_t* data = &f[pos + 8];
        uLong crc = crc32(0L, Z_NULL, 0);
        crc = crc32(crc, &f[pos + 4], len + 4);
        if (crc != be32(data + len)) {
            err = "bad CRC in " + type;
            return std::nullopt;
        }
        if (type == "IHDR") {
            pic.width = static_cast<int>(be32(data));
            pic.height = static_cast<int>(be32(data + 4));
            if (data[8] != 8 || data[9] != 2 || data[12] != 0) {
                err = "not 8-bit RGB without interlace";
                return std::nullopt;
            }
        } else if (type == "IDAT") {
            idat.insert(idat.end(), data, data + len);
        } else if (type == "IEND") {
            ended = true;
        }
        pos += 12 + len;
    }
    if (!ended || pic.width <= 0 || pic.height <= 0) {
        err = "no IEND or no size";
        return std::nullopt;
    }
    const std::size_t row = static_cast<std::size_t>(pic.width) * 3;
    std::vector<std::uint8_t> raw((row + 1) * static_cast<std::size_t>(pic.height));
    uLongf raw_len = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &raw_len, idat.data(), static_cast<uLong>(idat.size())) != Z_OK ||
        raw_len != raw.size()) {
        err = "the picture data does not inflate to its size";
        return std::nullopt;
    }
    pic.rgb.resize(row * static_cast<std::size_t>(pic.height));
    for (int y = 0; y < pic.height; ++y) {
        const std::uint8_t* in = &raw[static_cast<std::size_t>(y) * (row + 1)];
        std::uint8_t* out = &pic.rgb[static_cast<std::size_t>(y) * row];
        const std::uint8_t* prev = y ? out - row : nullptr;
        for (std::size_t i = 0; i < row; ++i) {
            const int a = i >= 3 ? out[i - 3] : 0, b = prev ? prev[i] : 0,
                      c = prev && i >= 3 ? prev[i - 3] : 0;
            int v = in[1 + i];
            switch (in[0]) {
                case 0:
                    break;
                case 1:
                    v += a;
                    break;
                case 2:
                    v += b;
                    break;
                case 3:
                    v += (a + b) / 2;
                    break;
                case 4: {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                              pc = std::abs(p - c);
                    v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default:
                    err = "unknown filter";
                    return std::nullopt;
            }
            out[i] = static_cast<std::uint8_t>(v);
        }
    }
    return pic;
}

inline std::optional<Picture> read_png(const std::filesystem::path& file, std::string& err) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err = "cannot read " + file.string();
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    return decode_png(bytes, err);
}

}  // namespace qv::window::testing
