// The table of the marks that bullets leave where they end on the ground:
// its free-record search, its clearing, the adding of a mark where the
// terrain takes one, and the pass that draws the marks into the sprite draw
// list and ages them.
#include "shots/ground_marks.h"

#include "map/map_area.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::wr16;
using recomp::wr8;

// Held in a mark's x field. Searching, clearing and drawing all decide by this field alone whether
// a record is in use.
inline constexpr u16 free_mark = 0xFFFF;
// Terrain codes whose marks use the second animation, in the order tested.
inline constexpr u8 second_animation_terrain[] = {9, 42, 38, 40, 39};
// Takes a mark with the first animation, as do the codes from 0 to last_open_ground.
inline constexpr u8 marked_terrain = 22;
inline constexpr u8 last_open_ground = 6;
inline constexpr u16 mark_attributes = 255;
inline constexpr u32 draw_entry_size = 8;

}  // namespace

// Returns CF clear with EDI at the first free record. With the table full, CF stays set and EDI
// points just past the last record.
template <class L>
void find_free_ground_mark(CpuState& c) {
  recomp::function_entry(c, L::find_free_ground_mark);
  c.edi = L::ground_mark_table;
  c.cf = true;
  for (c.ecx = GROUND_MARK_COUNT; c.ecx != 0; --c.ecx, c.edi += GROUND_MARK_RECORD_SIZE) {
    if (rd16(c, c.edi + GroundMark::x) == free_mark) {
      c.cf = false;
      break;
    }
  }
  recomp::guest_return(c);
}

template <class L>
void clear_ground_marks(CpuState& c) {
  recomp::function_entry(c, L::clear_ground_marks);
  c.eax = (c.eax & 0xFFFF0000u) | free_mark;
  c.ebp = L::ground_mark_table;
  for (c.ecx = GROUND_MARK_COUNT; c.ecx != 0; --c.ecx, c.ebp += GROUND_MARK_RECORD_SIZE)
    wr16(c, c.ebp + GroundMark::x, free_mark);
  recomp::guest_return(c);
}

// Takes the point in AX and BX. With a full table or on terrain that takes no mark, it returns
// without adding one.
template <class L>
void add_ground_mark(CpuState& c) {
  constexpr recomp::Routine self = L::add_ground_mark;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::find_free_ground_mark, recomp::return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  const u32 mark = c.edi;
  // Written before the terrain is known. That is no conflict, as the record still counts as free
  // until its x is filled in below.
  wr8(c, mark + GroundMark::flags, 0);
  // The look-up takes the point in these registers, and the same values are needed afterwards for
  // the record's x and y.
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  GUEST_CALL(c, L::tile_cell_address, recomp::return_point(self, 2));
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  const u8 code = terrain_code(c, c.esi + MAP_LAYER_SIZE);
  bool takes = false;
  for (const u8 k : second_animation_terrain) {
    if (code == k) {
      wr8(c, mark + GroundMark::flags, 1);
      takes = true;
      break;
    }
  }
  // Code 9 was accepted above with flag 1. Code 4 passes here and keeps flag 0, while code 10
  // matches nothing and leaves the record free.
  takes = takes || code == marked_terrain || code <= last_open_ground;
  if (takes) {
    wr16(c, mark + GroundMark::x, c.eax);
    wr16(c, mark + GroundMark::y, c.ebx);
    wr16(c, mark + GroundMark::frame, 0);
  }
  recomp::guest_return(c);
}

// One live mark: its draw-list entry at EDI when it is in view and the
// lists have room, then a frame older unless the parity byte is set.
template <class L>
void update_ground_mark(CpuState& c) {
  recomp::function_entry(c, L::update_ground_mark);
  const u32 mark = c.ebp;
  const bool second = (recomp::rd8(c, mark + GroundMark::flags) & 1) != 0;
  const i16 sx = static_cast<i16>(rd16(c, mark + GroundMark::x) - get(c, L::camera_x));
  const i16 sy = static_cast<i16>(rd16(c, mark + GroundMark::y) - get(c, L::camera_y));
  const bool in_view = sx >= -8 && sx < static_cast<i16>(get(c, L::view_width)) && sy > -8 &&
                       sy < static_cast<i16>(get(c, L::view_height));
  // Once the full flag is set, no further mark is added while it stays set, but marks out of view
  // or without room still age below.
  if (in_view && get(c, L::draw_list_full_flag) == 0) {
    // Two limits apply: the end of the draw list itself and the end of the sprite part area.
    if (c.edi >= L::sprite_draw_list_limit ||
        static_cast<i32>(get(c, L::sprite_part_area_end)) >= static_cast<i32>(L::sprite_part_area_limit)) {
      put(c, L::draw_list_full_flag, 1);
    } else {
      put(c, L::working_point_x, static_cast<u16>(sx));
      put(c, L::working_point_y, static_cast<u16>(sy));
      const u16 first = second ? get(c, L::ground_mark_first_image_second) : get(c, L::ground_mark_first_image_first);
      wr16(c, c.edi, static_cast<u16>(sx));
      wr16(c, c.edi + 2, static_cast<u16>(sy));
      // The image is the mark's frame added to the first image of its animation.
      wr16(c, c.edi + 4, rd16(c, mark + GroundMark::frame) + first);
      wr16(c, c.edi + 6, mark_attributes);
      c.edi += draw_entry_size;
    }
  }
  // Marks age only in passes where the parity is zero.
  if (get(c, L::frame_parity) != 0) return recomp::guest_return(c);
  const u8 age = recomp::rd8(c, mark + GroundMark::frame) + 1;
  wr8(c, mark + GroundMark::frame, age);
  const u8 frames = static_cast<u8>(second ? get(c, L::ground_mark_frames_second) : get(c, L::ground_mark_frames_first));
  // With 6 frames, ages 0 to 5 remain live and reaching 6 frees the record.
  if (static_cast<i8>(age) >= static_cast<i8>(frames)) wr16(c, mark + GroundMark::x, free_mark);
  recomp::guest_return(c);
}

template <class L>
void update_ground_marks(CpuState& c) {
  constexpr recomp::Routine self = L::update_ground_marks;
  recomp::function_entry(c, self);
  c.ebp = L::ground_mark_table;
  // EDI runs as the end of the draw list through all the calls. Each drawn mark advances it by one
  // entry, so it must not be saved and restored with EBP and ECX.
  c.edi = get(c, L::sprite_draw_list_end);
  for (c.ecx = GROUND_MARK_COUNT; c.ecx != 0; --c.ecx, c.ebp += GROUND_MARK_RECORD_SIZE) {
    if (rd16(c, c.ebp + GroundMark::x) == free_mark) continue;
    recomp::push32(c, c.ebp);
    recomp::push32(c, c.ecx);
    GUEST_CALL(c, L::update_ground_mark, recomp::return_point(self, 1));
    c.ecx = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
  }
  // Only this store adds the new entries to the list for whoever reads its end next.
  put(c, L::sprite_draw_list_end, c.edi);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_free_ground_mark)
KOLV_FOR_BOTH_RELEASES(clear_ground_marks)
KOLV_FOR_BOTH_RELEASES(add_ground_mark)
KOLV_FOR_BOTH_RELEASES(update_ground_mark)
KOLV_FOR_BOTH_RELEASES(update_ground_marks)

}  // namespace kolv
