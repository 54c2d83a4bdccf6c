// Writes the game's IFF pictures for tests: FORM, a form type ("PBM " or
// "ILBM"), BMHD, CMAP and BODY, 320 x 200 in 256 colours, rows raw or in
// ByteRun1, with room for other chunks and for bodies written by hand.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "cpu/types.h"

namespace kolv::testing {

using recomp::u32;
using recomp::u8;

inline constexpr u32 iff_width = 320, iff_height = 200;

struct IffPicture {
  std::string type = "PBM ";
  u8 compression = 0;
  std::vector<u8> palette = std::vector<u8>(768, 0);  // 8-bit components
  std::vector<u8> pixels = std::vector<u8>(iff_width * iff_height, 0);
  // Chunks written between the form type and BMHD.
  std::vector<std::pair<std::string, std::vector<u8>>> extra_chunks;
  bool with_bmhd = true, with_cmap = true, with_body = true;
  // A body written by hand in place of the encoded rows.
  std::vector<u8> body;
};

inline void put_id(std::vector<u8>& out, const std::string& id) { out.insert(out.end(), id.begin(), id.begin() + 4); }
inline void put_be32(std::vector<u8>& out, u32 v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<u8>(v >> shift));
}
inline void put_chunk(std::vector<u8>& out, const std::string& id, const std::vector<u8>& data) {
  put_id(out, id);
  put_be32(out, static_cast<u32>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}

// One row as stored: 320 bytes (PBM) or eight plane rows of 40 bytes.
inline std::vector<u8> iff_row(const IffPicture& p, u32 y) {
  const u8* pixels = p.pixels.data() + iff_width * y;
  if (p.type != "ILBM") return {pixels, pixels + iff_width};
  std::vector<u8> planes(iff_width, 0);
  for (u32 x = 0; x < iff_width; ++x)
    for (u32 plane = 0; plane < 8; ++plane)
      if (pixels[x] >> plane & 1) planes[40 * plane + x / 8] |= static_cast<u8>(0x80 >> (x % 8));
  return planes;
}

// ByteRun1: repeats of 3 or more as runs, the rest as literal runs.
inline std::vector<u8> byte_run1(const std::vector<u8>& row) {
  std::vector<u8> out;
  std::size_t i = 0;
  while (i < row.size()) {
    std::size_t same = 1;
    while (i + same < row.size() && same < 128 && row[i + same] == row[i]) ++same;
    if (same >= 3) {
      out.push_back(static_cast<u8>(257 - same));
      out.push_back(row[i]);
      i += same;
      continue;
    }
    std::size_t literal = 0;
    while (i + literal < row.size() && literal < 128) {
      std::size_t ahead = 1;
      while (i + literal + ahead < row.size() && ahead < 3 && row[i + literal + ahead] == row[i + literal]) ++ahead;
      if (ahead >= 3) break;
      ++literal;
    }
    out.push_back(static_cast<u8>(literal - 1));
    out.insert(out.end(), row.begin() + static_cast<long>(i), row.begin() + static_cast<long>(i + literal));
    i += literal;
  }
  return out;
}

inline std::vector<u8> iff_file(const IffPicture& p) {
  std::vector<u8> inner;
  put_id(inner, p.type);
  for (const auto& [id, data] : p.extra_chunks) put_chunk(inner, id, data);
  if (p.with_bmhd) {
    std::vector<u8> header(20, 0);
    header[0] = 320 >> 8, header[1] = 320 & 0xFF, header[2] = 0, header[3] = 200;
    header[8] = 8;
    header[10] = p.compression;
    put_chunk(inner, "BMHD", header);
  }
  if (p.with_cmap) put_chunk(inner, "CMAP", p.palette);
  if (p.with_body) {
    std::vector<u8> body = p.body;
    if (body.empty())
      for (u32 y = 0; y < iff_height; ++y) {
        const std::vector<u8> row = iff_row(p, y);
        const std::vector<u8> stored = p.compression ? byte_run1(row) : row;
        body.insert(body.end(), stored.begin(), stored.end());
      }
    put_chunk(inner, "BODY", body);
  }
  std::vector<u8> out;
  put_id(out, "FORM");
  put_be32(out, static_cast<u32>(inner.size()));
  out.insert(out.end(), inner.begin(), inner.end());
  return out;
}

}  // namespace kolv::testing
