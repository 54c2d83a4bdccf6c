// The texture of the shell's texture-mapped drawing: a game image copied
// into 64 rows of 256 texels inside a border of zero texels, and the spans
// drawn from it with 8.8 fixed-point steps. Texel 0 is transparent.
#include "link_play/game_module.h"

namespace kolv {

using recomp::i32;
using recomp::rd32;
using recomp::rd8;
using recomp::stack_argument;
using recomp::wr8;

namespace {

using W = Win;

constexpr u32 texture_border = 2;
constexpr u32 row_flag_translated = 4;

// A row of `count` texels from column 0 of texture row `row`; rows past the
// texture's last are not written.
void write_texture_row(CpuState& c, u32 row, u32 count, const auto& texel) {
  if (row >= texture_rows) return;
  for (u32 i = 0; i < count; ++i) wr8(c, W::TextureBuffer + row * texture_row_bytes + i, texel(i));
}

}  // namespace

// Stack: the image number. The image at texture columns 2.. and rows 2..
// with two zero rows above and at least two below (as many as make the
// square up when the image is wider than tall); EAX = (rows << 16) | width,
// or 0 for an image of 64 or more rows or pixels across, which leaves the
// texture as it was. An image taller than 59 rows has its last rows and
// the border under them cut at the texture's end. Other registers kept.
void load_image_into_texture(CpuState& c) {
  recomp::function_entry(c, W::load_image_into_texture);
  const u32 image = stack_argument(c, 1);
  const u32 data = rd32(c, W::image_data_table + 4 * image);
  const u32 rows = rd8(c, data), width = 8u * rd8(c, data + 1);
  if (rows >= texture_rows || width >= texture_rows) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  const u32 group = rows * width / 4;
  put(c, W::texture_height, rows);
  put(c, W::texture_width, width);
  put(c, W::texture_plane_size, group);
  put(c, W::texture_row_skip, 252 - width);
  const u32 flags = data + 2, pixels = (data + 2 + rows + 3) & ~3u;
  const auto zero = [](u32) -> u8 { return 0; };
  const u32 bordered = width + 2 * texture_border;
  u32 row = 0;
  for (; row < texture_border; ++row) write_texture_row(c, row, bordered, zero);
  put(c, W::texture_rows_left, rows);
  for (u32 r = 0; r < rows; ++r, ++row) {
    const bool translated = (rd8(c, flags + r) & row_flag_translated) != 0;
    const u32 first = pixels + r * (width / 4);
    write_texture_row(c, row, bordered, [&](u32 i) -> u8 {
      if (i < texture_border || i >= texture_border + width) return 0;
      const u32 x = i - texture_border;
      const u8 pixel = rd8(c, first + x / 4 + (x % 4) * group);
      return translated ? rd8(c, W::colour_remap_table + pixel) : pixel;
    });
    put(c, W::texture_rows_left, get(c, W::texture_rows_left) - 1);
    recomp::service_check(c);
  }
  const u32 below = (width > rows ? width - rows : 0) + texture_border;
  for (u32 k = 0; k < below; ++k, ++row) write_texture_row(c, row, bordered, zero);
  c.eax = rows << 16 | width;
  recomp::guest_return(c);
}

// Stack: the first and the last x of the span (inclusive): texels from
// (span u, span v) on, stepped by (du, dv) per pixel, into the span row;
// texels of 0 leave the pixel as it was. u wraps at 256 texels, v at 64
// rows. A last x before the first draws nothing. All registers kept.
void draw_texture_span(CpuState& c) {
  recomp::function_entry(c, W::draw_texture_span);
  const i32 first = static_cast<i32>(stack_argument(c, 1)), last = static_cast<i32>(stack_argument(c, 2));
  if (last < first) return recomp::guest_return(c);
  u32 d = get(c, W::span_row_address) + static_cast<u32>(first);
  u32 u = get(c, W::span_u), v = get(c, W::span_v);
  const u32 du = get(c, W::span_u_step), dv = get(c, W::span_v_step);
  for (u32 count = static_cast<u32>(last) - static_cast<u32>(first) + 1; count != 0; --count) {
    const u8 texel = rd8(c, W::TextureBuffer + ((v >> 8) & 63) * texture_row_bytes + ((u >> 8) & 255));
    if (texel != 0) wr8(c, d, texel);
    ++d;
    u += du;
    v += dv;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

}  // namespace kolv
