// The table of the marks that bullets leave where they end on the ground:
// its free-record search, its clearing and the adding of a mark where the
// terrain takes one.
#include "shots/ground_marks.h"

#include "map/map_area.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::wr16;
using recomp::wr8;

inline constexpr u16 free_mark = 0xFFFF;
// Terrain codes whose marks use the second animation, in the order tested.
inline constexpr u8 second_animation_terrain[] = {9, 42, 38, 40, 39};
inline constexpr u8 marked_terrain = 22;
inline constexpr u8 last_open_ground = 6;

}  // namespace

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

template <class L>
void add_ground_mark(CpuState& c) {
  constexpr recomp::Routine self = L::add_ground_mark;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::find_free_ground_mark, recomp::return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  const u32 mark = c.edi;
  wr8(c, mark + GroundMark::flags, 0);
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
  takes = takes || code == marked_terrain || code <= last_open_ground;
  if (takes) {
    wr16(c, mark + GroundMark::x, c.eax);
    wr16(c, mark + GroundMark::y, c.ebx);
    wr16(c, mark + GroundMark::frame, 0);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_free_ground_mark)
KOLV_FOR_BOTH_RELEASES(clear_ground_marks)
KOLV_FOR_BOTH_RELEASES(add_ground_mark)

}  // namespace kolv
