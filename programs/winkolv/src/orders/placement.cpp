// The map point of the next object created: a request's own point, the next
// entry of the side's placement list, a lettered point of the level, or the
// second side's placement record.
#include "orders/creation.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;

namespace {

constexpr u32 LETTERS_PER_LEVEL = 6;
constexpr u32 CODE_TABLE_DISTANCE = 6;
constexpr u32 SECOND_SIDE_RECORD_SIZE = 10;

bool special_class(u8 code) { return code == 4 || code == 5 || code == 6; }

template <class L>
void set_placement_offset(CpuState& c, i16 x, i16 y) {
  put(c, L::placement_offset_x, static_cast<u16>(x));
  put(c, L::placement_offset_y, static_cast<u16>(y));
}

// The next entry of the placement list, from the side's base point.
template <class L>
void listed_point(CpuState& c) {
  const u32 entry = get(c, L::placement_list_cursor);
  recomp::set_ax(c, rd16(c, entry) + get(c, L::side_base_point_x));
  recomp::set_bx(c, rd16(c, entry + 2) + get(c, L::side_base_point_y));
}

}  // namespace

template <class L>
void compute_placement_point(CpuState& c) {
  recomp::function_entry(c, L::compute_placement_point);
  if (get(c, L::creation_request_flag) != 0) {
    recomp::set_ax(c, get(c, L::creation_point_x));
    recomp::set_bx(c, get(c, L::creation_point_y));
    return recomp::guest_return(c);
  }
  set_placement_offset<L>(c, 0, 0);
  const u8 position = static_cast<u8>(~get(c, L::creation_position_code));
  const u8 slot = creation_slot<L>(c);
  c.esi = slot;
  const u8 code = rd8(c, L::slot_class_table + slot);
  const bool link = get(c, L::link_play_flag) != 0;

  if (!link && get(c, L::creation_block_start) == SECOND_SIDE_BLOCK) {
    set_placement_offset<L>(c, 0, special_class(code) ? -8 : 0);
    const u32 record = L::second_side_placements + SECOND_SIDE_RECORD_SIZE * position;
    recomp::set_ax(c, rd16(c, record + 2) + get(c, L::placement_offset_x));
    recomp::set_bx(c, rd16(c, record + 4) + get(c, L::placement_offset_y));
    return recomp::guest_return(c);
  }
  if (code != 2) {
    set_placement_offset<L>(c, -2, -8);
    if (!special_class(code)) {
      set_placement_offset<L>(c, 0, 0);
      listed_point<L>(c);
      return recomp::guest_return(c);
    }
  }
  // A lettered point; the Windows release's fixed lists take their next
  // entry instead.
  if constexpr (!L::is_dos) {
    if (get(c, L::fixed_placement_flag) != 0) {
      listed_point<L>(c);
      return recomp::guest_return(c);
    }
  }
  const u8 side = get(c, L::creation_side);
  const u32 codes = L::placement_code_tables + (link && side != 0 && side != 2 ? CODE_TABLE_DISTANCE : 0);
  const u32 level_letters = LETTERS_PER_LEVEL * get(c, L::current_level_number);
  const u8 letter = rd8(c, L::level_placement_letters + level_letters + get(c, L::lettered_placement_count));
  const u8 point_code = rd8(c, codes + static_cast<u8>(letter - 'A'));
  const u32 point = L::placement_points + (level_letters & ~0xFFu) + static_cast<u8>((point_code - 'A') * 4);
  put(c, L::lettered_placement_count, get(c, L::lettered_placement_count) + 1);
  recomp::set_ax(c, rd16(c, point) + get(c, L::side_base_point_x) + get(c, L::placement_offset_x));
  recomp::set_bx(c, rd16(c, point + 2) + get(c, L::side_base_point_y) + get(c, L::placement_offset_y));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(compute_placement_point)

}  // namespace kolv
