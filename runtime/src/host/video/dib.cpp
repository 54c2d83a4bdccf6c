/*
 * Converts a guest DIB to RGB565 in steps: check the header, convert the colour table, then copy
 * the visible rows into a fresh vector. That vector replaces the machine's picture only at the
 * end, after the last check that can return 0.
 */
#include "host/video/dib.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "cpu/guest_memory.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

constexpr i64 max_dib_side = 4096;

u16 pack_565(u8 red, u8 green, u8 blue) {
  return static_cast<u16>((red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
}

}  // namespace

u32 draw_dib_picture(CpuState& c, u32 header, u32 bits) {
  const u32 header_size = rd32(c, header);
  const i64 width = static_cast<i32>(rd32(c, header + 4));
  const i64 height = static_cast<i32>(rd32(c, header + 8));
  const u32 bit_count = rd16(c, header + 14);
  const u32 colours_used = rd32(c, header + 32);
  if (bit_count != 8 && bit_count != 24) return 0;
  if (width < 1 || width > max_dib_side || height == 0 || std::abs(height) > max_dib_side) return 0;

  // The colour table of an 8-bit DIB; indices past its entries are black.
  std::array<u16, 256> palette{};
  u64 table_bytes = 0;
  if (bit_count == 8) {
    // A count of 0 stands for a full table; larger counts are cut to 256, so the copy can't
    // overrun quads.
    const u32 entries = colours_used == 0 ? 256 : std::min(colours_used, 256u);
    table_bytes = u64{entries} * 4;
    // Summed in 64 bits, because a 32-bit sum near the top of the address range could wrap and
    // pass the check.
    const u64 table = u64{header} + header_size;
    if (table + table_bytes > guest_space_size) return 0;
    std::array<u8, 256 * 4> quads{};
    copy_from_guest(c, static_cast<u32>(table), quads.data(), table_bytes);
    for (u32 i = 0; i < entries; ++i) palette[i] = pack_565(quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]);
  }

  const u64 source = bits != 0 ? u64{bits} : u64{header} + header_size + table_bytes;
  // Rows are padded to 4 bytes: 5 pixels at 24 bits take 15 bytes, and 18 & ~3 gives 16.
  const u64 stride = (static_cast<u64>(width) * bit_count / 8 + 3) & ~u64{3};
  const u64 rows = static_cast<u64>(std::abs(height));
  // Bits that would pass the end of the guest space can't be a picture.
  if (source + stride * rows > guest_space_size) return 0;

  std::vector<u16> picture(dib_picture_width * dib_picture_height);
  const u32 shown_rows = static_cast<u32>(std::min<u64>(rows, dib_picture_height));
  const u32 shown_columns = static_cast<u32>(std::min<i64>(width, dib_picture_width));
  const bool bottom_up = height > 0;
  const u8* const memory = c.memory;
  for (u32 y = 0; y < shown_rows; ++y) {
    // A positive height stores the bottom row first: with 100 rows, y = 0 reads stored row 99.
    const u64 source_row = bottom_up ? rows - 1 - y : y;
    const u8* row = memory + source + source_row * stride;
    u16* out = picture.data() + u64{y} * dib_picture_width;
    if (bit_count == 8) {
      for (u32 x = 0; x < shown_columns; ++x) out[x] = palette[row[x]];
    } else {
      for (u32 x = 0; x < shown_columns; ++x) out[x] = pack_565(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
  }
  c.machine->dib_picture = std::move(picture);
  // The presentation's count of frames shown joins here with the display
  // layer's statistics.
  return 1;
}

}  // namespace recomp
