// The monitor picture: a background and up to six part images, chosen by
// the current frame word and placed by the bank index, drawn into the
// picture the monitor shows.
#include "level_graphics/panel_monitor.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

// Larger than every bound the part numbers are tested against, so the range test that rejects
// unused numbers skips an absent part too.
constexpr u32 none = 0xFFFFFFFFu;

// The part clip box (right and bottom inclusive) and the picture's stride.
struct PartBox {
  u32 left, right, top, bottom, stride;
};
// Columns 2 to 45 and rows 2 to 39, both ends drawn.
constexpr PartBox box_low{2, 45, 2, 39, 48};
// Not the low box doubled: twice 45 and 39 would be 90 and 78, while the right edge here is 94.
constexpr PartBox box_high{4, 94, 4, 78, 96};

// The position tables, in the order the parts use them.
constexpr u32 part_1_positions = 0;
// The table order differs from the part numbers: part 4 has the second table.
constexpr u32 part_4_positions = 1;
constexpr u32 part_2_positions = 2;
constexpr u32 part_3_positions = 3;
constexpr u32 part_5_positions = 4;

// Copies every byte, zeros included, and ignores the clip box.
constexpr u32 opaque = 0;
// Clips to the box and skips zero bytes, so the parts beneath show through.
constexpr u32 transparent = 1;

}  // namespace

// Decodes the frame word into part numbers and draws them from back to front. Word 0x2114 has part
// 1 = 0, part 2 = 2, part 3 = 1 and part 5 = 1, which gives images 1, 6, 21, 0 and 32 in drawing
// order. Nothing is drawn while the background, bank index and frame word are unchanged.
template <class L>
void compose_monitor_picture(CpuState& c) {
  constexpr recomp::Routine self = L::compose_monitor_picture;
  recomp::function_entry(c, self);
  const u32 background = get(c, L::monitor_background);
  const u32 bank_index = get(c, L::monitor_bank_index);
  const u16 w = get(c, L::monitor_frame_word);
  // Only the low bytes of the background and the bank index enter the key, above the 16 bits of
  // the frame word.
  const u32 key = (background & 0xFF) << 24 | (bank_index & 0xFF) << 16 | w;
  if (key == static_cast<u32>(get(c, L::monitor_composed_key))) return recomp::guest_return(c);
  put(c, L::monitor_composed_key, static_cast<i32>(key));

  // The frame with its seven locals, and the registers kept around the work.
  recomp::push32(c, c.ebp);
  c.ebp = c.esp;
  c.esp -= 28;
  recomp::push_all_registers(c);

  const bool high = get(c, L::high_resolution_flag) != 0;
  // Bits 0 and 1 lower part 5 in steps of four. The high resolution factor comes on top of the
  // doubling in draw_monitor_part, so one step is 4 rows in low resolution and 16 in high.
  const u32 part_5_offset = (w & 3) * 4 * (high ? 2 : 1);
  u32 part_5 = (w >> 2) & 3;
  const u32 common_offset = ((w >> 4) & 3) * (high ? 2 : 1);
  u32 part_1 = (w >> 6) & 3;
  u32 extra = none;
  // Value 3 is not an image but a switch: the low four bits then number an extra part instead of
  // steering part 5, and part 1 falls back to 0. Word 0x00C5 selects extra part 5.
  if (part_1 == 3) {
    part_1 = 0;
    extra = w & 15;
    part_5 = none;
  }
  u32 part_3 = (w >> 8) & 15;
  u32 part_2 = (w >> 12) & 15;
  // Images 1 and 2 of part 1 are shown without parts 2 and 3. The switch value 3 has become 0 by
  // now and keeps them.
  if (part_1 == 1 || part_1 == 2) part_2 = part_3 = none;

  // Each table holds five x, y pairs, one per bank index. An index of 5 would read the next
  // table's first pair.
  const auto position = [&](u32 table) { return L::monitor_part_positions + 10 * table + 2 * bank_index; };
  // One part through draw_monitor_part, at its call site.
  const auto draw = [&](u32 site, u32 image, u32 x, u32 y, u32 mode) {
    c.eax = image;
    c.ebx = x;
    c.ecx = y;
    c.edx = mode;
    return recomp::call_guest(c, L::draw_monitor_part, return_point(self, site));
  };
  const auto at_table = [&](u32 site, u32 image, u32 table, u32 offset, u32 mode) {
    const u32 p = position(table);
    return draw(site, image, rd8(c, p), rd8(c, p + 1) + offset, mode);
  };

  // Background numbers from 6 up leave the old background in place. As with every part below, a
  // false result ends the routine at once without touching the guest stack again.
  if (background < 6 && !draw(1, background + background_image_base, 0, 0, opaque)) return;
  if (!at_table(2, 1 + part_1, part_1_positions, common_offset, transparent)) return;
  if (part_2 < 16 && !at_table(3, 4 + part_2, part_2_positions, common_offset, opaque)) return;
  // Values 11 to 15 mean that part 3 is absent, as 2 and 3 do for part 5.
  if (part_3 < 11 && !at_table(4, 20 + part_3, part_3_positions, common_offset, transparent)) return;
  if (!at_table(5, 0, part_4_positions, 0, transparent)) return;
  if (part_5 < 2 && !at_table(6, 31 + part_5, part_5_positions, part_5_offset, transparent)) return;
  if (extra < 16) {
    // An extra part brings its own three bytes, image, x and y, and takes no offset from the frame
    // word.
    const u32 e = L::monitor_extra_parts + 3 * extra;
    if (!draw(7, rd8(c, e) + 33, rd8(c, e + 1), rd8(c, e + 2), transparent)) return;
  }

  // Undoes the entry in reverse. The saved EBP is the frame pointer, so setting ESP from it drops
  // the 28 bytes of locals and uncovers the caller's EBP.
  recomp::pop_all_registers(c);
  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  recomp::guest_return(c);
}

// Draws image EAX at column EBX and row ECX in the mode of EDX. Coordinates are given in low
// resolution units and doubled for high resolution.
template <class L>
void draw_monitor_part(CpuState& c) {
  recomp::function_entry(c, L::draw_monitor_part);
  const bool high = get(c, L::high_resolution_flag) != 0;
  const PartBox& box = high ? box_high : box_low;
  i32 x = static_cast<i32>(high ? 2 * c.ebx : c.ebx);
  i32 y = static_cast<i32>(high ? 2 * c.ecx : c.ecx);
  put(c, L::part_clip_left, box.left);
  put(c, L::part_clip_right, box.right);
  put(c, L::part_clip_top, box.top);
  put(c, L::part_clip_bottom, box.bottom);
  put(c, L::part_stride, box.stride);

  const bool channel_1 = get(c, L::monitor_channel) == 1;
  u32 image = c.eax;
  u32 bank;
  // Numbers from background_image_base up are counted from 0 in the extra picture file; lower ones
  // come from the part bank that select_render_mode_and_dispatch stored for the channel.
  if (image < background_image_base) {
    bank = channel_1 ? get(c, L::monitor_part_bank_1) : get(c, L::monitor_part_bank_0);
  } else {
    bank = channel_1 ? get(c, L::extra_picture_file) : get(c, L::low_resolution_extra_picture_file);
    image -= background_image_base;
  }
  // The word at +2 is the bank's image count; a number beyond it draws nothing.
  if (static_cast<u16>(image) >= rd16(c, bank + 2)) return recomp::guest_return(c);
  // Directory entries are eight bytes: the offset from the bank's start, the rows and the bytes
  // per row. Image 6 has its entry at +52.
  const u32 entry = bank + 4 + 8 * image;
  u32 source = bank + rd32(c, entry);
  const u32 rows_of_image = rd16(c, entry + 4);
  const u32 bytes_per_row = rd16(c, entry + 6);
  i32 h = static_cast<i32>(rows_of_image);
  i32 wd = static_cast<i32>(bytes_per_row);
  // An image of no rows or no columns draws nothing.
  if (h == 0 || wd == 0) return recomp::guest_return(c);
  const u32 stride = get(c, L::part_stride);

  // No clipping happens on this path, so the image and its position must fit the picture.
  if (c.edx == opaque) {
    u32 to = get(c, L::monitor_picture) + static_cast<u32>(y) * stride + static_cast<u32>(x);
    for (i32 row = 0;;) {
      for (i32 i = 0; i < wd; ++i) wr8(c, to + i, rd8(c, source + i));
      source += bytes_per_row;
      to += stride;
      if (++row == h) break;
      recomp::service_check(c);
    }
    return recomp::guest_return(c);
  }

  const i32 left = static_cast<i32>(get(c, L::part_clip_left)), right = static_cast<i32>(get(c, L::part_clip_right));
  const i32 top = static_cast<i32>(get(c, L::part_clip_top)), bottom = static_cast<i32>(get(c, L::part_clip_bottom));
  // An image wholly outside must leave here: the loops below test their counts only after the
  // first byte and rely on at least one row and column.
  if (x > right || x + wd <= left || y > bottom || y + h <= top) return recomp::guest_return(c);
  // With left at 2, an image at x = 0 that is 10 wide skips two source bytes and draws 8 from
  // column 2.
  if (x < left) {
    wd -= left - x;
    source += static_cast<u32>(left - x);
    x = left;
  }
  // The right edge is inclusive: at x = 40 with right at 45, a width of 10 becomes 6.
  if (x + wd > right + 1) wd = right + 1 - x;
  if (y < top) {
    h -= top - y;
    source += static_cast<u32>(top - y) * bytes_per_row;
    y = top;
  }
  if (y + h > bottom + 1) h = bottom + 1 - y;
  u32 to = get(c, L::monitor_picture) + static_cast<u32>(y) * stride + static_cast<u32>(x);
  for (i32 row = 0;;) {
    for (i32 i = 0;;) {
      const u8 b = rd8(c, source + i);
      if (b != 0) wr8(c, to + i, b);
      if (++i == wd) break;
      recomp::service_check(c);
    }
    // Steps by the full image width, not the clipped one, to stay on the same source column.
    source += bytes_per_row;
    to += stride;
    if (++row == h) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(compose_monitor_picture)
KOLV_FOR_BOTH_RELEASES(draw_monitor_part)

}  // namespace kolv
