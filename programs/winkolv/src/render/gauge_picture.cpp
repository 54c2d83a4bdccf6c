// The gauge picture: a 136-byte image of 4 rows of 32 pixels. Column 0 is
// the left edge, columns 1-30 the steps, the column after the last filled
// step the right edge. The steps' colours come from two images of the
// level's graphics block: the first segment's from image 62, the second's
// from image 63.
#include "render/gauge_picture.h"

#include "render/graphics_blocks.h"

namespace kolv {

using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 gauge_steps = 30;
constexpr u32 picture_header = 8;
constexpr u32 picture_row = 32;
constexpr u32 picture_rows = 4;
constexpr u8 frame_colour = 80;
constexpr u32 first_segment_image = 62;
constexpr u32 second_segment_image = 63;
// The colour rows read from the segment images: rows 2 and 3 (37 bytes
// apart) from column 4 on.
constexpr u32 upper_colours = 78;
constexpr u32 lower_colours = 115;

// amount x 30 / total. A total of 0 (a saved game can hold one) with an
// amount fills the gauge, as an amount at or above the total does.
u32 scaled_end(CpuState& c, u32 amount, u32 total) {
  if (total == 0) return gauge_steps;
  const u64 product = u64{amount} * gauge_steps;
  c.eax = static_cast<u32>(product);
  c.edx = static_cast<u32>(product >> 32);
  recomp::divide_u32(c, total);
  return c.eax;
}

void frame_column(CpuState& c, u32 at) {
  for (u32 row = 0; row < picture_rows; ++row) wr8(c, at + row * picture_row, frame_colour);
}

}  // namespace

void build_gauge_image(CpuState& c) {
  recomp::function_entry(c, Win::build_gauge_image);
  const u32 picture = get(c, Win::gauge_image_address);
  wr32(c, picture, 0x02020404);
  wr32(c, picture + 4, 0x00000202);
  for (u32 row = 0; row < picture_rows; ++row) {
    const u32 at = picture + picture_header + row * picture_row;
    wr8(c, at, frame_colour);
    for (u32 x = 1; x < picture_row; ++x) wr8(c, at + x, 0);
  }
  c.esi = c.edx;
  i32 first_end = 1;
  if (c.ebx != 0) {
    const u32 q = scaled_end(c, c.ebx, c.esi);
    first_end = q == 0 ? 1 : static_cast<i32>(q);
  }
  put(c, Win::gauge_first_end, first_end);
  i32 second_end = -1;
  if (c.ecx != 0) second_end = static_cast<i32>(scaled_end(c, c.ecx, c.esi));
  put(c, Win::gauge_second_end, second_end);

  const u32 block = get(c, Win::level_graphics_base);
  const u32 first_colours = block + graphics_image_offset(c, block, first_segment_image);
  const u32 second_colours = block + graphics_image_offset(c, block, second_segment_image);
  c.edi = picture + picture_header + 1;
  for (u32 k = 0; k < gauge_steps; ++k) {
    const i32 step = static_cast<i32>(k);
    u32 colours;
    if (step <= get(c, Win::gauge_first_end))
      colours = first_colours;
    else if (step <= get(c, Win::gauge_second_end))
      colours = second_colours;
    else
      break;
    wr8(c, c.edi, frame_colour);
    wr8(c, c.edi + picture_row, rd8(c, colours + upper_colours + k));
    wr8(c, c.edi + 2 * picture_row, rd8(c, colours + lower_colours + k));
    wr8(c, c.edi + 3 * picture_row, frame_colour);
    ++c.edi;
    if (k + 1 < gauge_steps) recomp::service_check(c);
  }
  recomp::set_al(c, frame_colour);
  frame_column(c, c.edi);
  recomp::guest_return(c);
}

}  // namespace kolv
