// Turning an object to a side where the ground ahead is clear and
// converting it to the kind and mode it waits for, with its group placed
// beside the work point; the block tests of clear ground; and the test of
// the room around an object.
#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
namespace F = ObjectField;

constexpr u32 layer_2 = 0x4000;
namespace G = GroupField;
constexpr u8 placed_state = 64;
constexpr u8 approach_marks = 0x18;  // flags135
constexpr u32 tries = 8;

// CF = 1 at the first cell of the block at ESI (layer 1) whose terrain has
// a level in the default table; a diagonal direction (odd BL) tests a
// block one cell wider.
template <class L>
void test_block(CpuState& c, bool diagonal) {
  c.esi += layer_2;
  static constexpr u32 square[] = {0, 1, 128, 129};
  static constexpr u32 wider[] = {2, 130};
  auto blocked = [&](u32 offset) {
    recomp::set_al(c, rd8(c, c.esi + offset) & 0x7F);
    return rd8(c, L::default_level_table + recomp::al(c)) != 0;
  };
  c.cf = 1;
  for (u32 offset : square)
    if (blocked(offset)) return recomp::guest_return(c);
  if (diagonal) {
    for (u32 offset : wider)
      if (blocked(offset)) return recomp::guest_return(c);
  }
  c.cf = 0;
  recomp::guest_return(c);
}

// Runs the block test for direction BL on the neighbour of the cell at ESI,
// keeping ESI, EBX and ECX. Answers false when the call came back elsewhere.
template <class L>
[[nodiscard]] bool neighbour_block_clear(CpuState& c, u32 return_address, bool& clear) {
  push32(c, c.esi);
  push32(c, c.ebx);
  push32(c, c.ecx);
  c.esi += rd32(c, L::direction_cell_offsets + 4 * c.ebx);
  GUEST_CALL_OR(c, L::test_cell_block_clear, return_address, false);
  clear = !c.cf;
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.esi = pop32(c);
  return true;
}

// The next direction of the search; false after the eighth.
bool next_direction(CpuState& c) {
  recomp::set_bl(c, (recomp::bl(c) + 1) & 7);
  recomp::set_cl(c, recomp::cl(c) - 1);
  if (recomp::cl(c) == 0) return false;
  recomp::service_check(c);
  return true;
}

}  // namespace

template <class L>
void test_cell_block_clear(CpuState& c) {
  recomp::function_entry(c, L::test_cell_block_clear);
  test_block<L>(c, recomp::bl(c) & 1);
}

void test_cell_square_clear(CpuState& c) {
  recomp::function_entry(c, Dos::test_cell_square_clear);
  test_block<Dos>(c, false);
}

template <class L>
void face_clear_side_and_convert(CpuState& c) {
  constexpr recomp::Routine self = L::face_clear_side_and_convert;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  recomp::set_ax(c, rd16(c, o + F::x));
  recomp::set_bx(c, rd16(c, o + F::y));
  GUEST_CALL(c, L::tile_cell_address, return_point(self, 1));
  c.ebx = rd8(c, o + F::direction);
  recomp::set_cx(c, tries);
  for (;;) {
    bool clear = false;
    if (!neighbour_block_clear<L>(c, return_point(self, 2), clear)) return;
    if (clear) {
      recomp::push_all_registers(c);
      recomp::set_ax(c, rd16(c, o + F::x));
      recomp::set_bx(c, rd16(c, o + F::y));
      GUEST_CALL(c, L::find_map_item_at_point_filtered, return_point(self, 3));
      const bool item = c.cf;
      recomp::pop_all_registers(c);
      if (!item) break;
    }
    if (!next_direction(c)) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
  }
  wr8(c, o + F::direction, recomp::bl(c));
  push32(c, c.ebp);
  GUEST_CALL(c, L::convert_object_and_place_group, return_point(self, 4));
  c.ebp = pop32(c);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void convert_object_and_place_group(CpuState& c) {
  constexpr recomp::Routine self = L::convert_object_and_place_group;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  u32 record = rd32(c, o + F::queued_record);
  if constexpr (!L::is_dos) {
    if (record == 0 || record == 0xFFFFFFFFu) record = L::default_queued_record;
  }
  // 32-bit address arithmetic: a DOS pointer of 0 or -1 reads low memory.
  const u8 v = rd8(c, record + 39);
  put(c, L::conversion_cell, c.esi);
  put(c, L::queued_record_apply_flag, 1);
  push32(c, c.ebp);
  c.edi = c.ebp;
  GUEST_CALL(c, L::apply_object_queued_record, return_point(self, 1));
  put(c, L::queued_record_apply_flag, 0);
  c.ebp = pop32(c);
  const u32 work = c.esi;
  wr8(c, o + 113, v);
  wr8(c, o + 4, 2 * v);
  wr8(c, o + F::kind, rd8(c, o + F::saved_kind));
  wr8(c, o + F::mode, rd8(c, o + F::announced_mode));
  wr8(c, o + 157, rd8(c, o + F::announced_mode));
  const u8 d = rd8(c, o + F::direction);
  wr8(c, work + 33, 5 * d);
  if (d == 7 || d == 1 || d == 0) {
    wr8(c, work + 18, 0);
    wr8(c, work + 34, 1);
  }
  const u8 opposite = d ^ 4;
  // Without a group (255) there are no members to place.
  const u8 group = rd8(c, o + F::group_index);
  if (group == G::no_group) return recomp::guest_return(c);
  const u32 g = L::group_table + G::record_size * group;
  wr32(c, g + G::item_pointer, work);
  const u32 offset = L::group_placement_offsets + 4 * opposite;
  u8 start = 5;
  for (u32 slot = 0; slot < G::slot_count; ++slot) {
    const u8 b = rd8(c, g + G::member_slots + slot);
    if (b != G::empty_slot) {
      const u32 m = L::object_table + F::record_size * b;
      wr8(c, m + ObjectRecord::step_counter, start);
      start += 6;
      wr8(c, m + F::state, placed_state);
      wr8(c, m + F::direction, opposite);
      wr8(c, m + F::frame_counter, 0);
      wr8(c, m + F::flags135, rd8(c, m + F::flags135) & ~approach_marks);
      wr16(c, m + F::x, rd16(c, work) + rd16(c, offset));
      wr16(c, m + F::y, rd16(c, work + 2) + rd16(c, offset + 2));
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void test_free_neighbour_direction(CpuState& c) {
  constexpr recomp::Routine self = L::test_free_neighbour_direction;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  recomp::push_all_registers(c);
  auto finish = [&](bool carry) {
    recomp::pop_all_registers(c);
    c.cf = carry;
    recomp::guest_return(c);
  };
  recomp::set_ax(c, rd16(c, o + F::x));
  recomp::set_bx(c, rd16(c, o + F::y));
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::test_point_cells_blocked, return_point(self, 1));
  const bool blocked = c.cf;
  recomp::pop_all_registers(c);
  if (blocked) return finish(true);
  GUEST_CALL(c, L::tile_cell_address, return_point(self, 2));
  c.ebx = rd8(c, o + F::direction);
  recomp::set_cx(c, tries);
  for (;;) {
    bool clear = false;
    if (!neighbour_block_clear<L>(c, return_point(self, 3), clear)) return;
    if (clear) {
      recomp::push_all_registers(c);
      c.eax = rd16(c, o + F::x);
      c.ebx = rd16(c, o + F::y);
      c.ecx = 32;
      c.edx = 32;
      c.ebp = 0xFFFFFFFFu;
      GUEST_CALL(c, L::find_map_item_in_box, return_point(self, 4));
      const bool item = c.cf;
      recomp::pop_all_registers(c);
      if (!item) return finish(false);
    }
    if (!next_direction(c)) return finish(true);
  }
}

KOLV_FOR_BOTH_RELEASES(test_cell_block_clear)
KOLV_FOR_BOTH_RELEASES(face_clear_side_and_convert)
KOLV_FOR_BOTH_RELEASES(convert_object_and_place_group)
KOLV_FOR_BOTH_RELEASES(test_free_neighbour_direction)

}  // namespace kolv
