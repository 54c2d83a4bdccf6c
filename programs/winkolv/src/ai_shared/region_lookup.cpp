// The region that holds a map point, the computer player's region flag test
// of a unit, and the region that holds the point a unit's group is ordered to.
#include "ai_shared/ai_units.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;

// An unused table record carries this value in its left column, so the lookup below has to test
// for it before comparing columns.
inline constexpr u16 region_not_in_use = 0xFFFF;
inline constexpr u8 mode_follows_target = 1;
inline constexpr u8 state_moving = 2;
inline constexpr u8 target_kind_point = 1;
inline constexpr u8 side_holds_position = 0x10;  // ObjectRecord::side_flags

}  // namespace

// Takes a map point in AX and BX and answers through carry: clear with ESI on the region's record,
// set when no region holds the point. The table is walked in order, so where rectangles overlap
// the earlier record wins.
template <class L>
void find_region_at_point(CpuState& c) {
  recomp::function_entry(c, L::find_region_at_point);
  // Region bounds are kept in tiles of 16 map units, so x = 100 is compared as column 6.
  const u16 column = static_cast<u16>(recomp::ax(c) >> 4);
  const u16 row = static_cast<u16>(recomp::bx(c) >> 4);
  c.esi = L::region_table;
  for (u32 left = REGION_COUNT; left != 0; --left) {
    // The rectangle is half open: left and top belong to the region, right and bottom do not. With
    // left 6 and right 10, columns 6 to 9 match.
    const u16 first_column = rd16(c, c.esi + Region::left);
    const bool holds = first_column != region_not_in_use && column >= first_column &&
                       static_cast<i16>(column) < static_cast<i16>(rd16(c, c.esi + Region::right)) &&
                       row >= rd16(c, c.esi + Region::top) &&
                       static_cast<i16>(row) < static_cast<i16>(rd16(c, c.esi + Region::bottom));
    if (holds) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
    c.esi += REGION_RECORD_SIZE;
  }
  // After a miss ESI has run one record past the table, so it names a region only when carry is
  // clear.
  c.cf = 1;
  recomp::guest_return(c);
}

// Takes the unit in EBP and answers in carry alone, since the caller's registers are restored
// before carry is set. A running link game fails the test outright.
template <class L>
void unit_region_flag_test(CpuState& c) {
  constexpr recomp::Routine self = L::unit_region_flag_test;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  bool holds = false;
  const u8 index = rd8(c, c.ebp + ObjectRecord::group_index);
  // A group index past the table (an object in no group) fails the test.
  if (get(c, L::link_game_active) == 0 && index < AI_GROUP_COUNT) {
    const u32 record = ai_group_address<L>(index);
    if (rd8(c, record + AiGroupRecord::active) != 0 && (rd8(c, record + AiGroupRecord::flags) & ai_group_bound) != 0) {
      recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
      recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y));
      GUEST_CALL(c, L::find_region_at_point, recomp::return_point(self, 1));
      // Carry is tested first because ESI points at a region only after a hit. The last flag is
      // read through current_group_record, not through `record`, so that global has to be set
      // before the call.
      holds = !c.cf && (rd8(c, c.esi + Region::flags24) & ai_units_region_bit1) != 0 &&
              rd8(c, get(c, L::current_group_record) + ai_units_group_flag61) != 0;
    }
  }
  recomp::pop_all_registers(c);
  c.cf = holds;
  recomp::guest_return(c);
}

template <class L>
void find_group_point_region(CpuState& c) {
  constexpr recomp::Routine self = L::find_group_point_region;
  recomp::function_entry(c, self);
  // EAX is left out of the saved registers because it carries the region back to the caller.
  for (const u32 r : {c.ebx, c.ecx, c.edx, c.ebp, c.esi, c.edi}) push32(c, r);
  const u32 unit = c.ebp;
  bool found = false;
  // Only a unit whose group_link is leader_link can name a point; any other unit ends with carry
  // set.
  if (rd8(c, unit + ObjectRecord::group_link) == leader_link) {
    const u8 index = rd8(c, unit + ObjectRecord::group_index);
    c.eax = group_record<L>(index);
    const u32 group = c.eax;
    bool qualifies;
    // In mode 1 the group's target must be a point and the unit must not hold its position. In any
    // other mode it is enough that the unit is in the moving state.
    if (rd8(c, unit + ObjectRecord::mode) == mode_follows_target)
      qualifies = (rd8(c, unit + ObjectRecord::side_flags) & side_holds_position) == 0 &&
                  rd8(c, group + GroupRecord::target_set) == target_kind_point;
    else
      qualifies = rd8(c, unit + ObjectRecord::state) == state_moving;
    // A group index past the table names no group.
    if (qualifies && index < GROUP_COUNT) {
      recomp::set_ax(c, rd16(c, group + ai_units_group_target_x));
      recomp::set_bx(c, rd16(c, group + ai_units_group_target_y));
      // cell_claimed_by_ai_group reads the point from these two words after a successful call.
      // They are written only for a qualifying unit, so with carry set they may still hold an
      // earlier unit's point.
      wr16(c, L::group_point_words, recomp::ax(c));
      wr16(c, L::group_point_words + 2, recomp::bx(c));
      GUEST_CALL(c, L::find_region_at_point, recomp::return_point(self, 1));
      if (!c.cf) {
        c.eax = c.esi;
        found = true;
      }
    }
  }
  c.edi = pop32(c);
  c.esi = pop32(c);
  c.ebp = pop32(c);
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.cf = !found;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_region_at_point)
KOLV_FOR_BOTH_RELEASES(unit_region_flag_test)
KOLV_FOR_BOTH_RELEASES(find_group_point_region)

}  // namespace kolv
