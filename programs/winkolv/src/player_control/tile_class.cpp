// The class of a map point's terrain for an object: the two tile-map bytes
// under the point are kept for the callers, and the terrain code of the
// second layer picks a byte from one of four class tables, chosen by the
// object's mode and kind (0 = the object can't be sent there). Beside it, a
// test of an object's group against the group of the object under the
// pointer.
#include "player_control/tile_class.h"

#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 second_layer_offset = 0x4000;
constexpr u8 terrain_code_mask = 0x7F;
constexpr u8 mode_with_group_tables = 15;
constexpr u8 kind_with_own_table = 38;
constexpr u8 kind_with_announced_table = 32;
constexpr u8 announced_with_group_table = 15;

// The tables: ordinary objects, mode 15 with an empty group (and kind 32
// announced 15), kind 38, mode 15 with group members that count.
enum ClassTable : u32 { ordinary = 0, empty_group = 1, own_kind = 2, counted_group = 3 };

u32 group_record_of(CpuState& c, u32 object) {
  const u16 offset = static_cast<u16>(rd8(c, object + ObjectRecord::group_index) * GROUP_RECORD_SIZE);
  return Dos::group_table + offset;
}

}  // namespace

template <class L>
void tile_class_for_object(CpuState& c) {
  constexpr recomp::Routine self = L::tile_class_for_object;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::map_point_to_tile_cell, return_point(self, 1));
  const u8 layer1 = rd8(c, c.esi);
  recomp::set_al(c, layer1);
  put(c, L::tile_code_layer1, layer1);
  c.esi += second_layer_offset;
  const u8 layer2 = rd8(c, c.esi);
  put(c, L::tile_code_layer2, layer2);
  c.eax = layer2 & terrain_code_mask;
  put(c, L::tile_code_index, c.eax);

  ClassTable table = ordinary;
  const u32 object = c.ebp;
  if (rd8(c, object + ObjectRecord::mode) == mode_with_group_tables) {
    recomp::push32(c, c.eax);
    GUEST_CALL(c, L::sum_group_member_values, return_point(self, 2));
    table = c.eax == 0 ? empty_group : counted_group;
    c.eax = recomp::pop32(c);
  } else if (const u8 kind = rd8(c, object + ObjectRecord::kind); kind == kind_with_own_table) {
    table = own_kind;
  } else if (kind == kind_with_announced_table &&
             rd8(c, object + ObjectRecord::announced_mode) == announced_with_group_table) {
    table = empty_group;
  }
  // The code is not bounded: codes of 67 and more read into the next table
  // or past the last, as the game's code does.
  c.eax = rd8(c, L::terrain_class_tables + table * terrain_class_table_size + c.eax);
  recomp::guest_return(c);
}

void same_group_as_hovered_object(CpuState& c) {
  recomp::function_entry(c, Dos::same_group_as_hovered_object);
  c.eax = group_record_of(c, c.ebp);
  c.ebx = c.eax;
  c.ebp = get(c, Dos::hovered_object_found);
  c.eax = group_record_of(c, c.ebp);
  recomp::set_compare_flags(c, c.eax, c.ebx, 4);
  c.cf = c.eax != c.ebx;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(tile_class_for_object)

}  // namespace kolv
