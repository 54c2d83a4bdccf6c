// Two steps of starting or loading a level: the 16-byte block of the level's
// world type is installed (after the frame-table entries that the previous
// block named are cleared) and the world type's settings applied; and the
// level's map items are made from its item list.
#include "player_control/level_world.h"

#include "cpu/instructions.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 level_world_record_size = 240;
constexpr u32 level_world_type = 0x6e;
constexpr u32 world_block_size = 16;
constexpr u32 level_item_count = 150;
constexpr u32 level_item_size = 10;
constexpr u16 level_item_empty = 0xFFFF;
constexpr u8 level_item_not_placed = 37;

}  // namespace

template <class L>
void select_level_string(CpuState& c) {
  constexpr recomp::Routine self = L::select_level_string;
  recomp::function_entry(c, self);
  c.esi = L::level_id_list;
  GUEST_CALL(c, L::clear_listed_frame_entries, return_point(self, 1));
  c.ebx = rd8(c, L::level_records + get(c, L::current_level_number) * level_world_record_size + level_world_type);
  c.esi = rd32(c, L::world_list_table + 4 * c.ebx);
  c.edi = L::world_list_block;
  for (u32 i = 0; i < world_block_size; ++i) wr8(c, c.edi + i, rd8(c, c.esi + i));
  c.esi += world_block_size;
  c.edi += world_block_size;
  c.ecx = 0;
  GUEST_CALL(c, L::prepare_sequence_steps, return_point(self, 2));
  recomp::guest_return(c);
}

template <class L>
void place_level_map_items(CpuState& c) {
  constexpr recomp::Routine self = L::place_level_map_items;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::copy_level_texts, return_point(self, 1));
  c.esi = L::level_item_list;
  for (c.ecx = level_item_count; c.ecx != 0; --c.ecx) {
    if (rd16(c, c.esi) != level_item_empty) {
      push32(c, c.esi);
      push32(c, c.ecx);
      recomp::set_ax(c, rd16(c, c.esi));
      recomp::set_bx(c, rd16(c, c.esi + 2));
      c.ecx = rd8(c, c.esi + 4);
      if (c.ecx != level_item_not_placed) {
        recomp::set_dl(c, rd8(c, c.esi + 5));
        GUEST_CALL(c, L::create_map_item, return_point(self, 2));
      }
      c.ecx = pop32(c);
      c.esi = pop32(c);
    }
    c.esi += level_item_size;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(select_level_string)
KOLV_FOR_BOTH_RELEASES(place_level_map_items)

}  // namespace kolv
