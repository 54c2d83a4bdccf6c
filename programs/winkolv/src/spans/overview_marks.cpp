// Structure marks, region-marker blink and the pointer label of the
// overview.
#include "spans/overview_marks.h"

#include "spans/overview_lists.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

// Zero could not serve as the end mark, since offset 0 is the image's first pixel.
constexpr u32 end_of_list = 0xFFFFFFFFu;
// One less than the list's 36 entries, the last of which is room for the end mark.
constexpr u32 structure_marks_visited = 35;
constexpr u32 structure_kind = 4;
constexpr u32 structure_region = 30;
constexpr u32 region_owner = 8;
constexpr u32 marker_code = 4;
constexpr u32 phase_one_colours = 5;
// One byte holds both: the low two bits count calls, bit 7 is the colour phase.
constexpr u8 blink_call_bits = 0x03, blink_phase_bit = 0x80;
constexpr u32 flash_colour_index = 4;
constexpr u8 no_label = 0xFF;
// Label codes with pictures of their own: the first and the third of the
// language's list (every other code takes the second).
constexpr u8 first_picture_label = 4, third_picture_label = 0xFE;

template <class L>
u32 image_size(CpuState& c) {
  // Zero for the thinnest maps, whose short side rounds down to nothing; every offset then fails
  // the size tests below and nothing is painted.
  return static_cast<u32>(get(c, L::overview_width)) * static_cast<u32>(get(c, L::overview_height));
}

// The marker offsets from ESI up to the end mark (at most the list's 65
// entries), each painted in `colour_of(marker entry)` at EBX + o and
// ECX + o; offsets at or past the image's end are dropped.
template <class L, class ColourOf>
void paint_marker_offsets(CpuState& c, ColourOf colour_of) {
  const u32 size = image_size<L>(c);
  for (u32 n = 0; n < overview_marker_entries; ++n) {
    const u32 o = rd32(c, c.esi);
    c.esi += 4;
    if (o == end_of_list) break;
    // ESI has already moved on, so the entry's own address is ESI - 4. The colour is looked up
    // even for an offset that is then dropped.
    const u8 colour = colour_of(c, c.esi - 4);
    if (o < size) {
      wr8(c, c.ebx + o, colour);
      wr8(c, c.ecx + o, colour);
    }
    recomp::service_check(c);
  }
}

}  // namespace

template <class L>
void update_overview_blink_marks(CpuState& c) {
  constexpr recomp::Routine self = L::update_overview_blink_marks;
  recomp::function_entry(c, self);
  // Runs on each call, before the early returns, so structure marks are repainted even when no
  // blink is due, and a due blink paints over them.
  GUEST_CALL(c, L::draw_overview_structure_marks, recomp::return_point(self, 1));
  if (get(c, L::overview_markers_ready) == 0) return recomp::guest_return(c);
  c.ebx = get(c, L::overview_marks_image);
  c.ecx = get(c, L::overview_terrain_image);
  c.esi = L::overview_marker_list;
  c.edi = L::marker_colours;
  // From 0x00 the calls store 1, 2, 3; the fourth gives 4 & 0x83 = 0, and the flip below makes it
  // 0x80. Four calls later 0x84 & 0x83 = 0x80 flips back to 0x00, so a full blink takes eight
  // calls.
  const u8 calls = (get(c, L::marker_blink_counter) + 1) & (blink_call_bits | blink_phase_bit);
  put(c, L::marker_blink_counter, calls);
  if ((calls & blink_call_bits) != 0) return recomp::guest_return(c);
  const u8 phase = calls ^ blink_phase_bit;
  put(c, L::marker_blink_counter, phase);
  if ((phase & blink_phase_bit) != 0) c.edi += phase_one_colours;
  // The marker's ref lies 65 dwords past its offset, in the second half of the same list. Byte 4
  // of that record picks the colour within the run EDI points at.
  paint_marker_offsets<L>(c, [](CpuState& s, u32 entry) {
    const u32 marker = rd32(s, entry + 4 * overview_marker_entries);
    return rd8(s, s.edi + rd8(s, marker + marker_code));
  });
  recomp::guest_return(c);
}

// ESI, EBX and ECX (the list and the two images) must be set by the caller; only DL is loaded
// here.
void paint_overview_markers_one_colour(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::paint_overview_markers_one_colour);
  recomp::set_dl(c, get(c, L::overview_marker_colour));
  paint_marker_offsets<L>(c, [](CpuState& s, u32) { return recomp::dl(s); });
  recomp::guest_return(c);
}

template <class L>
void draw_overview_structure_marks(CpuState& c) {
  recomp::function_entry(c, L::draw_overview_structure_marks);
  const u32 width = static_cast<u32>(get(c, L::overview_width));
  const u32 size = image_size<L>(c);
  c.esi = L::overview_structure_list;
  for (u32 n = 0; n < structure_marks_visited; ++n, c.esi += 4) {
    const u32 o = rd32(c, c.esi);
    if (o == end_of_list) break;
    const u32 record = rd32(c, c.esi + 4 * overview_structure_entries);
    // The side is two steps away: the record holds a pointer at byte 30, and byte 8 of what it
    // points to is the side.
    const u8 side = rd8(c, rd32(c, record + structure_region) + region_owner);
    u32 colour_index = side;
    if constexpr (!L::is_dos) {
      // The local side's selected structure flashes three counts in four.
      if (side == get(c, L::local_player_side) && record == get(c, L::selected_structure) &&
          (get(c, L::session_counter) & 3) != 0)
        colour_index = flash_colour_index;
    }
    const u8 kind = rd8(c, record + structure_kind);
    u32 rows = 3, columns = 2;
    u32 colours = L::structure_mark_colours;
    // Kind 2 is a 4 x 4 mark with its own colour table, kind 8 is 2 x 2, and the rest are 3 rows
    // of 2.
    if (kind == 2) {
      rows = columns = 4;
      colours = L::kind2_structure_mark_colours;
    } else if (kind == 8) {
      rows = 2;
    }
    const u8 colour = rd8(c, colours + colour_index);
    // Rows at or past the image's height are dropped (a mark on the last
    // rows would reach past the images' end).
    if (o < size) {
      const u32 terrain = get(c, L::overview_terrain_image), marks = get(c, L::overview_marks_image);
      const u32 structures = get(c, L::overview_structure_map);
      for (u32 r = 0; r < rows; ++r)
        for (u32 k = 0; k < columns; ++k) {
          // In a 43 x 52 image (2236 pixels), a mark at o = 2203 in the last row keeps pixels 2203
          // and 2204; its next row would start at 2246 and is skipped.
          const u32 p = o + r * width + k;
          if (p >= size) continue;
          wr8(c, terrain + p, colour);
          wr8(c, marks + p, colour);
          // The kind is stored, not the colour, so that the pointer label can tell what lies under
          // the pointer. Pixels without a structure keep the 0xFF that
          // build_overview_structure_list fills in, which equals no_label.
          wr8(c, structures + p, kind);
        }
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void draw_overview_pointer_label(CpuState& c) {
  constexpr recomp::Routine self = L::draw_overview_pointer_label;
  recomp::function_entry(c, self);
  const bool high = get(c, L::high_resolution_flag) != 0;
  i32 x = static_cast<i32>(get(c, L::pointer_x)) - (high ? side_panel_screen_column_high : side_panel_screen_column_low);
  if (x < 0) return recomp::guest_return(c);
  x -= get(c, L::overview_left);
  if (x < 0) return recomp::guest_return(c);
  i32 y = static_cast<i32>(get(c, L::pointer_y)) - get(c, L::overview_top);
  if (y < 0) return recomp::guest_return(c);
  const i32 width = get(c, L::overview_width), height = get(c, L::overview_height);
  // With the tests for negative values above, this keeps o below width * height for both map
  // reads.
  if (width <= x || height <= y) return recomp::guest_return(c);
  const u32 o = static_cast<u32>(y * width + x);

  const u32 file = get(c, L::level_graphics_file);
  // Entry n of the file's table is 8 bytes, and its second dword is the picture's offset from the
  // file's start: n = 3 reads it at file + 28.
  auto picture = [&](u8 n) { return file + rd32(c, file + 8 * u32{n} + 4); };
  const u32 language = get(c, L::game_language);
  i32 label_width;
  const u8 structure = rd8(c, get(c, L::overview_structure_map) + o);
  if (structure != no_label) {
    // Two picture numbers per kind. The mask keeps k even and at most 30, so kind 17 gives 34 &
    // 0x1E = 2, the same pair as kind 1.
    const u32 k = (u32{structure} * 2) & 0x1E;
    const u32 list = rd32(c, L::structure_label_shapes + 4 * language);
    c.esi = picture(rd8(c, list + k));
    c.edx = picture(rd8(c, list + k + 1));
    label_width = high ? 16 : 8;
  } else {
    const u8 code = rd8(c, get(c, L::overview_label_map) + o);
    if (code == no_label) return recomp::guest_return(c);
    const u32 list = rd32(c, L::mark_label_shapes + 4 * language);
    const u32 entry = code == first_picture_label ? 0 : code == third_picture_label ? 2 : 1;
    c.esi = picture(rd8(c, list + entry));
    // This label has one picture, so EDX is zero and the width is half that of a structure's pair.
    c.edx = 0;
    label_width = high ? 8 : 4;
  }
  // Just above the pointer, and not past the image's right edge.
  y -= high ? 10 : 5;
  if (y < 0) y = 0;
  // With a width of 43 and a label of 8, a pointer at x = 40 puts the label at 35.
  if (x > width - label_width) x = width - label_width;
  c.eax = static_cast<u32>(x);
  c.ebx = static_cast<u32>(y);
  GUEST_CALL(c, L::draw_label_shapes, recomp::return_point(self, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_overview_blink_marks)
KOLV_FOR_BOTH_RELEASES(draw_overview_structure_marks)
KOLV_FOR_BOTH_RELEASES(draw_overview_pointer_label)

}  // namespace kolv
