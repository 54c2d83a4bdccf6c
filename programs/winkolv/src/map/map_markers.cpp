// The map markers of each frame: the territory markers, with their short
// animation after a change, and one marker for each side in play, each a
// base and a top sprite on the sprite draw list; and the debugging overlay
// of the computer player's rating over every visible map item.
#include "map/map_markers.h"

#include <algorithm>
#include <iterator>

#include "effects/draw_list.h"
#include "map/region_record.h"
#include "object_geometry/map_item_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

inline constexpr u16 free_marker = 0xFFFF;
inline constexpr u8 still = 0;
inline constexpr u8 sequence_over = 255;
// The phase is raised before it is compared, so a run stored as 1 shows phases 2 to 10 and one
// stored as 11 shows 12 to 17.
inline constexpr u8 first_sequence_end = 11;
inline constexpr u8 second_sequence_end = 18;

// Past this value of the side-change counter no marker is shown.
inline constexpr i32 markers_hidden = 16;
inline constexpr u32 SIDE_COUNT = 4;
inline constexpr u16 side_marker_dx = 83;
inline constexpr u16 side_marker_dy = 27;
// As the x of a side's point it means no marker; add_side_markers writes it for sides 2 and 3
// only.
inline constexpr u16 side_left_of_start = 0xFFFF;

// A draw-list entry: view position, sprite, flags and shading.
struct Sprite {
  u16 x, y, image;
  u8 flags, shading;
};

// Room for a pair of entries at `end`, else the overflow flag is raised.
// False when nothing may be added.
template <class L>
bool room_for_pair(CpuState& c, u32 end) {
  // The flag refuses all further pairs once it is up; nothing here lowers it.
  if (get(c, L::draw_list_full_flag) != 0) return false;
  // Both sprites of a marker are checked for together, so a base is not added without its top.
  if (end + 2 * SpriteDrawEntry::size > L::sprite_draw_list_limit ||
      get(c, L::sprite_part_area_end) >= L::sprite_part_area_limit) {
    put(c, L::draw_list_full_flag, 1);
    return false;
  }
  return true;
}

// Moves only the caller's `end`; add_map_markers_to_draw_list stores the list's own end once,
// after all pairs.
void append(CpuState& c, u32& end, const Sprite& s) {
  wr16(c, end + SpriteDrawEntry::x, s.x);
  wr16(c, end + SpriteDrawEntry::y, s.y);
  wr16(c, end + SpriteDrawEntry::image, s.image);
  wr8(c, end + SpriteDrawEntry::attributes, s.flags);
  wr8(c, end + SpriteDrawEntry::attributes + 1, s.shading);
  end += SpriteDrawEntry::size;
}

// Compares as signed values because a view edge may lie left of or above the map: camera x 5 gives
// a left edge of 5 - 16 = 65525, read as -11. Both limits are included.
bool within(u16 v, u16 low, u16 high) {
  return static_cast<i16>(low) <= static_cast<i16>(v) && static_cast<i16>(v) <= static_cast<i16>(high);
}

template <class L>
void add_territory_markers(CpuState& c, u32& end) {
  const u16 cx = get(c, L::camera_x), cy = get(c, L::camera_y);
  const u16 left = cx - 16, top = cy - 16;
  const u16 right = cx + get(c, L::view_width), bottom = cy + get(c, L::view_height);
  for (u32 slot = 0; slot < L::region_count; ++slot) {
    recomp::service_check(c);
    const u32 m = region_marker<L>(slot);
    const u16 x = rd16(c, m + Marker::x), y = rd16(c, m + Marker::y);
    if (x == free_marker) continue;
    u8 phase = rd8(c, m + Marker::phase);
    // The phase moves on before the view and room tests, so a marker out of view or refused by a
    // full list still finishes its run.
    if (phase != still && phase != sequence_over) {
      ++phase;
      if (phase == first_sequence_end || phase == second_sequence_end) phase = sequence_over;
      wr8(c, m + Marker::phase, phase);
    }
    if (!within(x, left, right) || !within(y, top, bottom) || !room_for_pair<L>(c, end)) continue;
    const bool sequence = phase != still && phase != sequence_over;
    // During a run the marker's own phase picks the image; before and after it the shared
    // anim_phase does. The top sprite lies 4 images further on in both cases.
    const u16 base = sequence ? L::marker_sequence_image + phase : get(c, L::anim_phase) + L::marker_still_image;
    const u8 code = rd8(c, m + Marker::code);
    // Code 3 stays 3 and code 5 becomes 9; the signed test leaves codes from 0x80 up unchanged.
    const u8 flags = static_cast<i8>(code) <= 3 ? code : static_cast<u8>(code + 4);
    const u16 sx = x - cx;
    append(c, end, {sx, static_cast<u16>(y - cy + 32), base, flags, 0xE0});
    append(c, end, {sx, static_cast<u16>(y - cy - 16), static_cast<u16>(base + 4), flags, 0x10});
  }
}

template <class L>
void add_side_markers(CpuState& c, u32& end) {
  // Side 0 stands by start point 1 and side 1 by start point 0.
  static constexpr u32 start_of_side[SIDE_COUNT] = {1, 0, 2, 3};
  const auto point = [](u32 side) { return L::side_marker_points + 4 * side; };
  for (u32 side = 0; side < SIDE_COUNT; ++side) {
    // Written on each call before the count is tested: with three sides, side 2 gets a point and
    // side 3 keeps 0xFFFF. Sides 0 and 1 get a point whatever the count.
    if (side >= 2) wr16(c, point(side), side_left_of_start);
    if (side >= 2 && get(c, L::side_count) < side + 1) continue;
    const u32 start = L::side_start_points + 4 * start_of_side[side];
    // A start point of (200, 100) puts the marker at (283, 127).
    wr16(c, point(side), rd16(c, start) + side_marker_dx);
    wr16(c, point(side) + 2, rd16(c, start + 2) + side_marker_dy);
  }
  static constexpr u16 side_images[SIDE_COUNT] = {L::side_0_marker_image, L::side_1_marker_image,
                                                  L::side_2_marker_image, L::side_3_marker_image};
  const u16 cx = get(c, L::camera_x), cy = get(c, L::camera_y);
  const u16 left = cx - 32, top = cy - 16;
  const u16 right = cx + get(c, L::view_width), bottom = cy + get(c, L::view_height);
  for (u32 side = 0; side < SIDE_COUNT; ++side) {
    // The room test comes first, so a full list raises the flag even if this side is not in play
    // or its marker is out of view.
    if (!room_for_pair<L>(c, end) || rd8(c, L::side_state + side) == 0) continue;
    const u16 px = rd16(c, point(side)), py = rd16(c, point(side) + 2);
    if (side >= 2 && px == side_left_of_start) continue;
    if (!within(px, left, right) || !within(py, top, bottom)) continue;
    const u16 phase = get(c, L::anim_phase);
    append(c, end, {static_cast<u16>(px - cx), static_cast<u16>(py - cy), static_cast<u16>(side_images[side] + phase),
                    0, 0});
    append(c, end, {static_cast<u16>(px - cx), static_cast<u16>(py - cy - 35),
                    static_cast<u16>(L::side_marker_top_image + phase), 0, 0x30});
  }
}

// The kinds of map item whose rating is shown, in the order they are
// tested.
inline constexpr u8 rated_kinds[] = {5, 21, 22, 23, 24, 8, 26, 31, 33, 35, 37, 29};
inline constexpr u16 free_item_bit = 0x8000;
inline constexpr u32 rating_digits = 6;
// The number's width on the screen, and its height.
inline constexpr i16 rating_width = 48;
inline constexpr i16 rating_height = 8;
inline constexpr u8 rating_text_colour = 255;

}  // namespace

template <class L>
void add_map_markers_to_draw_list(CpuState& c) {
  recomp::function_entry(c, L::add_map_markers_to_draw_list);
  const i32 counter = static_cast<i32>(get(c, L::side_change_counter));
  // A counter of 0 shows both kinds of marker and 1 to 15 the side markers alone; from 16 on the
  // list and EDI stay untouched.
  if (counter >= markers_hidden) return recomp::guest_return(c);
  u32 end = get(c, L::sprite_draw_list_end);
  if (counter == 0) add_territory_markers<L>(c, end);
  add_side_markers<L>(c, end);
  put(c, L::sprite_draw_list_end, end);
  c.edi = end;
  recomp::guest_return(c);
}

// Works through the items one by one: the kind comes from the descriptor pointer, then the item is
// rated, the rating turned into text and the text drawn at the item's place in the view.
template <class L>
void draw_map_item_values(CpuState& c) {
  constexpr recomp::Routine self = L::draw_map_item_values;
  recomp::function_entry(c, self);
  if (get(c, L::debug_values_flag) == 0) return recomp::guest_return(c);
  for (u32 index = 0; index < MAP_ITEM_COUNT; ++index) {
    recomp::service_check(c);
    const u32 item = map_item_record<L>(index);
    if (rd16(c, item + MapItem::x) & free_item_bit) continue;
    // The subtraction is unsigned, so a pointer below the table wraps to a huge offset and fails
    // the range test as well.
    const u32 offset = recomp::rd32(c, item + MapItem::descriptor) - L::map_item_descriptors;
    // A descriptor pointer outside the first 256 descriptors names no kind.
    if (offset >= 256 * MAP_ITEM_DESCRIPTOR_SIZE) continue;
    // The division leaves the descriptor's index in AL; the limit of 256 descriptors keeps that
    // quotient within 8 bits.
    c.eax = offset;
    recomp::divide_u8(c, MAP_ITEM_DESCRIPTOR_SIZE);
    if (std::find(std::begin(rated_kinds), std::end(rated_kinds), recomp::al(c)) == std::end(rated_kinds)) continue;
    c.edi = item;
    GUEST_CALL(c, L::rate_map_item, recomp::return_point(self, 1));
    // The rating comes back in EAX, while the formatting takes its number in EDX and the digit
    // count in CX.
    c.edx = c.eax;
    recomp::set_cx(c, rating_digits);
    GUEST_CALL(c, L::format_signed_decimal, recomp::return_point(self, 2));
    // The position is tested only after the rating, so rated kinds out of view go through
    // rate_map_item too.
    const u16 sx = rd16(c, item + MapItem::x) - get(c, L::camera_x);
    const u16 sy = rd16(c, item + MapItem::y) - get(c, L::camera_y);
    // The whole number has to fit in the view: with a width of 320 the last x drawn is 271, as 320
    // - 48 = 272 is already refused.
    if (static_cast<i16>(sx) < 0 || static_cast<i16>(sy) < 0 ||
        static_cast<i16>(sx) >= static_cast<i16>(get(c, L::view_width) - rating_width) ||
        static_cast<i16>(sy) >= static_cast<i16>(get(c, L::view_height) - rating_height))
      continue;
    recomp::set_ax(c, sx);
    recomp::set_bx(c, sy);
    c.esi = L::number_text;
    // CX held the digit count for the formatting, so the colour can go into CH only now.
    recomp::set_ch(c, rating_text_colour);
    GUEST_CALL(c, L::draw_text_line_at, recomp::return_point(self, 3));
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(add_map_markers_to_draw_list)
KOLV_FOR_BOTH_RELEASES(draw_map_item_values)

}  // namespace kolv
