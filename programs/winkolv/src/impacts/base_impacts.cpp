// Impacts on the side bases. The point tested is the impact point moved by
// (12, 24); a base's box reaches 160 pixels right and down from its corner
// (16 pixels higher for bases 0 and 3). In single play bases 0 and 1 count
// and a shot only hurts the other side's base; in linked play all four
// count and a shot hurts the first base hit that isn't its side's. An
// impact without attacker spares nobody. A base whose hit value falls
// below zero is handed to its side's end-of-side routine.
#include "impacts/base_impacts.h"

#include "impacts/damage_marks.h"
#include "impacts/impact_at_point.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::get;
using recomp::pop_all_registers;
using recomp::push32;
using recomp::push_all_registers;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u16 base_box_size = 160;
constexpr u32 no_region = 0xFFFFFFFF;
// The region's byte that names the last shooter near base 0.
constexpr u32 region_last_shooter = 21;

// The side each base belongs to, and its end-of-side routine.
constexpr u8 base_side[BASE_COUNT] = {1, 0, 2, 3};

template <class L>
constexpr recomp::Routine end_of_side(u32 base) {
  constexpr recomp::Routine routines[] = {L::update_side_state_2, L::update_side_state_1, L::update_side_state_3,
                                          L::update_side_state_4};
  return routines[base];
}

template <class L>
u32 hit_value(u32 base) {
  return L::base_hit_values + 4 * base;
}

enum Site : u32 { shooter_near_base = 1, first_base_structure, box_test, end_side = box_test + 4 };

// The box test of base i with CX, DX = its corner; CF = 1 on a hit.
template <class L>
[[nodiscard]] bool test_base(CpuState& c, u32 base, bool keeping_edi) {
  const u16 x = rd16(c, L::base_positions + 4 * base);
  const u16 y = rd16(c, L::base_positions + 4 * base + 2);
  recomp::set_cx(c, x);
  recomp::set_dx(c, (base == 0 || base == 3) ? y - 16u : y);
  const recomp::Routine test = keeping_edi ? L::test_base_box_keeping_edi : L::point_in_base_box;
  if (keeping_edi) c.edi = hit_value<L>(base);
  GUEST_CALL_OR(c, test, return_point(L::apply_impact_to_bases, box_test + base), false);
  return true;
}

// Base i loses impact_strength; below zero its side ends.
template <class L>
[[nodiscard]] bool damage_base(CpuState& c, u32 base) {
  const u16 left = static_cast<u16>(rd16(c, hit_value<L>(base)) - rd8(c, L::impact_strength.address));
  wr16(c, hit_value<L>(base), left);
  if ((left & 0x8000) == 0) return true;
  c.eax = 4;
  GUEST_CALL_OR(c, end_of_side<L>(base), return_point(L::apply_impact_to_bases, end_side + base), false);
  return true;
}

// In single play, a shot near base 0 names its shooter in the region of
// the structure standing there.
template <class L>
[[nodiscard]] bool note_shooter_near_first_base(CpuState& c) {
  constexpr recomp::Routine self = L::apply_impact_to_bases;
  push_all_registers(c);
  c.esi = static_cast<u16>(recomp::ax(c) + 16);
  c.edi = static_cast<u16>(recomp::bx(c) + 24);
  c.eax = static_cast<u16>(rd16(c, L::base_positions) - 16);
  c.ebx = static_cast<u16>(rd16(c, L::base_positions + 2) - 16);
  c.ecx = c.eax + 192;
  c.edx = c.ebx + 192;
  GUEST_CALL_OR(c, L::point_in_rectangle, return_point(self, shooter_near_base), false);
  if (c.cf) {
    GUEST_CALL_OR(c, L::find_structure_at_first_base, return_point(self, first_base_structure), false);
    const bool write = L::is_dos || get(c, L::impact_without_attacker) == 0;
    // A structure without a region (-1) has no byte to name the shooter in.
    const u32 region = c.cf ? rd32(c, c.esi + StructureRecord::region) : no_region;
    if (write && region != no_region)
      wr8(c, region + region_last_shooter, rd8(c, c.ebp + ImpactSource::shooter));
  }
  pop_all_registers(c);
  return true;
}

template <class L>
[[nodiscard]] bool single_play_bases(CpuState& c) {
  GUEST_GO_ON_OR(note_shooter_near_first_base<L>(c), false);
  if (!L::is_dos && get(c, L::impact_without_attacker) != 0) {
    for (const u32 base : {0u, 1u}) {
      GUEST_GO_ON_OR(test_base<L>(c, base, false), false);
      if (c.cf) return damage_base<L>(c, base);
    }
    return true;
  }
  const u32 base = (rd8(c, c.ebp + ImpactSource::side) & 3) == 1 ? 1 : 0;
  GUEST_GO_ON_OR(test_base<L>(c, base, false), false);
  if (c.cf) return damage_base<L>(c, base);
  return true;
}

template <class L>
[[nodiscard]] bool linked_play_bases(CpuState& c) {
  const u8 side = rd8(c, c.ebp + ImpactSource::side) & 3;
  put(c, L::working_point_x, side);
  for (u32 base = 0; base < BASE_COUNT; ++base) {
    if (get(c, L::impact_without_attacker) == 0 && side == base_side[base]) continue;
    GUEST_GO_ON_OR(test_base<L>(c, base, true), false);
    if (c.cf) return damage_base<L>(c, base);
  }
  return true;
}

}  // namespace

template <class L>
void apply_impact_to_bases(CpuState& c) {
  recomp::function_entry(c, L::apply_impact_to_bases);
  put(c, L::last_base_impact_x, recomp::ax(c));
  put(c, L::last_base_impact_y, recomp::bx(c));
  push_all_registers(c);
  recomp::set_ax(c, recomp::ax(c) + 12u);
  recomp::set_bx(c, recomp::bx(c) + 24u);
  const bool went_on = get(c, L::linked_play_active) == 0 ? single_play_bases<L>(c) : linked_play_bases<L>(c);
  if (!went_on) return;
  pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void point_in_base_box(CpuState& c) {
  recomp::function_entry(c, L::point_in_base_box);
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ecx);
  push32(c, c.edx);
  const i16 x = static_cast<i16>(c.eax), y = static_cast<i16>(c.ebx);
  const i16 left = static_cast<i16>(c.ecx), top = static_cast<i16>(c.edx);
  const i16 right = static_cast<i16>(left + base_box_size), bottom = static_cast<i16>(top + base_box_size);
  const bool hit = left <= x && top <= y && right >= x && bottom >= y;
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  c.cf = hit;
  recomp::guest_return(c);
}

template <class L>
void test_base_box_keeping_edi(CpuState& c) {
  constexpr recomp::Routine self = L::test_base_box_keeping_edi;
  recomp::function_entry(c, self);
  push32(c, c.edi);
  GUEST_CALL(c, L::point_in_base_box, return_point(self, 1));
  c.edi = recomp::pop32(c);
  recomp::guest_return(c);
}

template <class L>
void find_structure_at_first_base(CpuState& c) {
  constexpr recomp::Routine self = L::find_structure_at_first_base;
  recomp::function_entry(c, self);
  push_all_registers(c);
  recomp::set_ax(c, rd16(c, L::base_positions));
  recomp::set_bx(c, rd16(c, L::base_positions + 2) + 32u);
  put(c, L::structure_search_include_type_2, 1);
  GUEST_CALL(c, L::find_structure_at_point, return_point(self, 1));
  put(c, L::structure_search_include_type_2, 0);
  const bool found = c.cf;
  pop_all_registers(c);
  if (found) c.esi = get(c, L::found_record);
  c.cf = found;
  recomp::guest_return(c);
}

template <class L>
void update_base_damage_marks(CpuState& c) {
  constexpr recomp::Routine self = L::update_base_damage_marks;
  recomp::function_entry(c, self);
  for (u32 base = 0; base < BASE_COUNT; ++base) {
    c.edi = L::base_damage_marks + base * DAMAGE_MARK_TABLE_SIZE;
    c.eax = static_cast<u16>(rd16(c, hit_value<L>(base) + 2) - rd16(c, hit_value<L>(base)));
    GUEST_CALL(c, L::update_damage_marks, return_point(self, 1 + base));
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(apply_impact_to_bases)
KOLV_FOR_BOTH_RELEASES(point_in_base_box)
KOLV_FOR_BOTH_RELEASES(test_base_box_keeping_edi)
KOLV_FOR_BOTH_RELEASES(find_structure_at_first_base)
KOLV_FOR_BOTH_RELEASES(update_base_damage_marks)

}  // namespace kolv
