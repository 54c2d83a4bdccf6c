// The terrain pass tables: the choice of an object's level and pass tables,
// and the facing variant that stands in for a base pass table.
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;

// Sets the pass table and level table pointers in the object record at EBP. select_terrain_tables
// picks both by side, mode and kind, and select_facing_pass_table replaces a base pass table with
// its variant for the facing. The replacement recognises base tables only, so a base table must be
// in place first, and repeating the call on a variant changes nothing.
constexpr u32 pass_table_size = 68;
constexpr u32 side_set_size = 20;

// Set n (1-8) of the side pointer tables, entry s.
template <class L>
u32 side_table(CpuState& c, u32 set, u32 side) {
  // Sets count from 1 and hold five 4-byte pointers: set 6, side 2 is at 20 * 5 + 8 = 108.
  return rd32(c, L::side_terrain_table_pointers + side_set_size * (set - 1) + 4 * side);
}

}  // namespace

template <class L>
void select_facing_pass_table(CpuState& c) {
  recomp::function_entry(c, L::select_facing_pass_table);
  const u8 facing = rd8(c, c.ebp + ObjectField::direction);
  const bool towards_greater_y = facing == 3 || facing == 4 || facing == 5;
  const bool towards_smaller_y = facing == 7 || facing == 0 || facing == 1;
  // CF ends set after a swap towards smaller y, or when no base table matched; otherwise it ends
  // clear.
  bool carry = false;
  if (towards_greater_y || towards_smaller_y) {
    carry = true;
    const u32 table = rd32(c, c.ebp + ObjectField::pass_table);
    for (u32 group : {L::pass_table_group_2, L::pass_table_group_1, L::pass_table_group_3}) {
      for (u32 k = 0; k < 5; ++k) {
        if (table != group + pass_table_size * k) continue;
        // Each group holds five base tables, then five for each y direction: base 2 with facing 4
        // becomes table 7, at byte 476.
        wr32(c, c.ebp + ObjectField::pass_table, group + pass_table_size * (k + (towards_greater_y ? 5 : 10)));
        carry = towards_smaller_y;
      }
    }
  }
  c.cf = carry;
  recomp::guest_return(c);
}

template <class L>
void select_terrain_tables(CpuState& c) {
  recomp::function_entry(c, L::select_terrain_tables);
  const u32 o = c.ebp;
  const u32 side = rd8(c, o + ObjectField::side_flags) & 3;
  const u8 kind = rd8(c, o + ObjectField::kind);
  if (rd8(c, o + ObjectField::mode) == 1) {
    wr32(c, o + ObjectField::pass_table, side_table<L>(c, 6, side));
    u32 level_set = 1;
    if (kind == 32) {
      level_set = rd8(c, o + ObjectField::announced_mode) == 3 ? 1 : 2;
    } else if (kind == 34) {
      level_set = 2;
    } else if (kind == 36) {
      // Kind 36 replaces the pass table stored just above.
      wr32(c, o + ObjectField::pass_table, side_table<L>(c, 7, side));
      level_set = 3;
    }
    wr32(c, o + ObjectField::level_table, side_table<L>(c, level_set, side));
  } else {
    wr32(c, o + ObjectField::pass_table, side_table<L>(c, 8, side));
    wr32(c, o + ObjectField::level_table, side_table<L>(c, 4, side));
    if (rd8(c, o + ObjectField::mode) == 3 && rd8(c, o + ObjectField::group_link) == 0)
      wr32(c, o + ObjectField::level_table, side_table<L>(c, 5, side));
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(select_facing_pass_table)
KOLV_FOR_BOTH_RELEASES(select_terrain_tables)

}  // namespace kolv
