// An independent reader of the 8-bit RGB pictures that the PNG writer makes,
// for the tests that check its files, and a writer of compressed ones for the
// pictures tests compare with.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cpu/types.h"

namespace recomp::test_png {

inline u32 be32(const u8* p) { return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3]; }

// A PNG file as an independent reader sees it: every chunk's CRC checked with
// zlib's, the image data inflated by zlib (which checks the Adler-32 trailer),
// each row's filter undone. Ancillary chunks are passed over; the critical
// ones must be IHDR first, one run of IDAT and IEND last.
struct DecodedPng {
  std::string error;
  u32 width = 0;
  u32 height = 0;
  std::vector<u8> pixels;
};

inline DecodedPng failed(std::string why) {
  DecodedPng png;
  png.error = std::move(why);
  return png;
}

// The predictor of filter 4 (Paeth): whichever of left, above and upper left
// is nearest to left + above - upper left.
inline u8 paeth(u8 left, u8 above, u8 upper_left) {
  const int estimate = left + above - upper_left;
  const int to_left = std::abs(estimate - left), to_above = std::abs(estimate - above);
  const int to_upper_left = std::abs(estimate - upper_left);
  if (to_left <= to_above && to_left <= to_upper_left) return left;
  return to_above <= to_upper_left ? above : upper_left;
}

inline DecodedPng decode_png(const std::vector<u8>& file) {
  DecodedPng png;
  static constexpr u8 signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return failed("no PNG signature");
  std::vector<std::string> critical;
  std::vector<u8> header;
  std::vector<u8> data;
  std::size_t at = 8;
  while (at < file.size()) {
    if (file.size() - at < 12) return failed("a chunk is cut off");
    const u32 length = be32(&file[at]);
    if (file.size() - at - 12 < length) return failed("a chunk's data is cut off");
    const std::string type(file.begin() + at + 4, file.begin() + at + 8);
    const u8* body = &file[at + 8];
    if (crc32(crc32(0, &file[at + 4], 4), body, length) != be32(body + length))
      return failed(type + " has a wrong CRC");
    if (type == "IHDR") header.assign(body, body + length);
    if (type == "IDAT") data.insert(data.end(), body, body + length);
    const bool ancillary = (type[0] & 0x20) != 0;
    if (!ancillary && (critical.empty() || critical.back() != type || type != "IDAT")) critical.push_back(type);
    at += 12 + length;
  }
  if (critical != std::vector<std::string>{"IHDR", "IDAT", "IEND"}) return failed("unexpected chunks");
  if (header.size() != 13) return failed("IHDR isn't 13 bytes");
  png.width = be32(&header[0]);
  png.height = be32(&header[4]);
  if (header[8] != 8 || header[9] != 2 || header[10] != 0 || header[11] != 0 || header[12] != 0)
    return failed("not an 8-bit RGB picture without interlace");

  const std::size_t row = std::size_t{png.width} * 3 + 1;
  std::vector<u8> filtered(row * png.height + 1);  // one byte more shows excess data
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return failed("inflateInit failed");
  z.next_in = data.data();
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = filtered.data();
  z.avail_out = static_cast<uInt>(filtered.size());
  const int result = inflate(&z, Z_FINISH);
  const std::size_t produced = z.total_out;
  inflateEnd(&z);
  if (result != Z_STREAM_END || z.avail_in != 0) return failed("the image data doesn't inflate to one whole stream");
  if (produced != filtered.size() - 1) return failed("the image data has the wrong length");

  const std::size_t width = row - 1;
  png.pixels.resize(width * png.height);
  for (std::size_t r = 0; r < png.height; ++r) {
    const u8 filter = filtered[r * row];
    const u8* in = &filtered[r * row + 1];
    u8* out = &png.pixels[r * width];
    const u8* above = r > 0 ? out - width : nullptr;
    for (std::size_t i = 0; i < width; ++i) {
      const u8 left = i >= 3 ? out[i - 3] : 0;
      const u8 up = above ? above[i] : 0;
      const u8 upper_left = above && i >= 3 ? above[i - 3] : 0;
      u8 predicted = 0;
      switch (filter) {
        case 0: break;
        case 1: predicted = left; break;
        case 2: predicted = up; break;
        case 3: predicted = static_cast<u8>((left + up) / 2); break;
        case 4: predicted = paeth(left, up, upper_left); break;
        default: return failed("a row has an unknown filter type " + std::to_string(filter));
      }
      out[i] = static_cast<u8>(in[i] + predicted);
    }
  }
  return png;
}

// A compressed 8-bit RGB PNG, for pictures that tests keep to compare with.
inline std::vector<u8> encode_compressed_png(u32 width, u32 height, const std::vector<u8>& rgb) {
  std::vector<u8> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const auto put32 = [](std::vector<u8>& out, u32 value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<u8>(value >> shift));
  };
  const auto chunk = [&](const char* type, const std::vector<u8>& body) {
    put32(file, static_cast<u32>(body.size()));
    const std::size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), body.begin(), body.end());
    put32(file, static_cast<u32>(crc32(0, &file[start], static_cast<uInt>(file.size() - start))));
  };
  std::vector<u8> header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  std::vector<u8> rows;
  for (u32 y = 0; y < height; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), rgb.begin() + std::size_t{y} * width * 3, rgb.begin() + std::size_t{y + 1} * width * 3);
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<u8> data(size);
  compress2(data.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 9);
  data.resize(size);
  chunk("IHDR", header);
  chunk("IDAT", data);
  chunk("IEND", {});
  return file;
}

}  // namespace recomp::test_png
