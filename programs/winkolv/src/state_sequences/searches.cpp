// Chance tests, fixed-point scaling, the scatter of an aimed point, the
// nearest member of a group, the point ahead of an object and the objects
// filed per coarse cell.
#include "cpu/instructions.h"
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;
namespace F = ObjectField;

constexpr u32 chance_byte_62 = 62;
constexpr u32 flags103 = 103;
// The largest i32, so the first candidate's squared distance is accepted as the best so far.
constexpr i32 nothing_found = 0x7FFFFFFF;

// One draw of 0..127 against threshold `t`: CF = 0 (success) when t >= d.
template <class L>
void chance_draw(CpuState& c, recomp::Routine self, u8 threshold) {
  // The threshold is passed by value because the draw overwrites AL. A threshold of 0 succeeds on
  // one of the 128 values, one of 127 or more on all of them. The guest return is done here too,
  // so callers must not add their own.
  GUEST_CALL(c, L::random_next, return_point(self, 1));
  recomp::set_al(c, recomp::al(c) & 0x7F);
  c.cf = threshold < recomp::al(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void test_skill_chance(CpuState& c) {
  recomp::function_entry(c, L::test_skill_chance);
  chance_draw<L>(c, L::test_skill_chance, rd8(c, c.ebp + F::skill_level));
}

template <class L>
void test_chance_byte62(CpuState& c) {
  recomp::function_entry(c, L::test_chance_byte62);
  chance_draw<L>(c, L::test_chance_byte62, rd8(c, c.ebp + chance_byte_62));
}

// Raises the skill by a quarter before the draw, unless bit 0x80 of byte 103 is set; then the
// plain skill is used.
template <class L>
void test_boosted_skill_chance(CpuState& c) {
  constexpr recomp::Routine self = L::test_boosted_skill_chance;
  recomp::function_entry(c, self);
  const u8 skill = rd8(c, c.ebp + F::skill_level);
  if (rd8(c, c.ebp + flags103) & 0x80) return chance_draw<L>(c, self, skill);
  const u8 boosted = skill + (skill >> 2);
  c.eax = boosted;
  // From 128 on no draw of 0..127 could fail, so success is returned without drawing: 103 + 25 =
  // 128 ends here, while 102 + 25 = 127 still draws. The random sequence advances only in the
  // second case.
  if (boosted & 0x80) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  recomp::push32(c, c.ebx);
  recomp::set_bl(c, boosted);
  // Return point 2, since chance_draw uses point 1 of the same routine on the unboosted path.
  GUEST_CALL(c, L::random_next, return_point(self, 2));
  recomp::set_al(c, recomp::al(c) & 0x7F);
  c.cf = recomp::bl(c) < recomp::al(c);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

// Takes a signed product in DX:AX. The shift rounds towards minus infinity, so -1 stays -1. CF is
// the last bit shifted out: 300000 gives 292 with 992 left over, bit 9 of that is set, and CF = 1.
// EDX gets the full result, AX its low word.
template <class L>
void scale_product_down_1024(CpuState& c) {
  recomp::function_entry(c, L::scale_product_down_1024);
  const auto value = static_cast<i32>((recomp::dx(c) << 16) | recomp::ax(c));
  const auto scaled = static_cast<u32>(value >> 10);
  c.cf = (recomp::ax(c) >> 9) & 1;
  c.edx = scaled;
  recomp::set_ax(c, scaled);
  c.sf = scaled >> 31;
  c.zf = scaled == 0;
  c.of = 0;
  recomp::guest_return(c);
}

// Cells are 128 units wide and high, 16 to a row. The point (300, 700) lies in column 2 and row 5,
// so BX returns 80 and AX 82. The largest possible sum is 8687, which is why SF can be 0 without a
// test.
template <class L>
void coarse_cell_of_point(CpuState& c) {
  recomp::function_entry(c, L::coarse_cell_of_point);
  const u16 row_start = static_cast<u16>((recomp::bx(c) >> 7) << 4);
  const u16 cell = static_cast<u16>((recomp::ax(c) >> 7) + row_start);
  recomp::set_bx(c, row_start);
  recomp::set_ax(c, cell);
  c.cf = 0;
  c.of = 0;
  c.sf = 0;
  c.zf = cell == 0;
  recomp::guest_return(c);
}

// Moves the target in CX, DX by a random length in a random direction, with DI as the wanted
// radius. AX and BX hold the other point and come back with their upper halves cleared; SI and DI
// are overwritten.
template <class L>
void scatter_target_point(CpuState& c) {
  constexpr recomp::Routine self = L::scatter_target_point;
  recomp::function_entry(c, self);
  c.eax &= 0xFFFF;
  c.ebx &= 0xFFFF;
  c.ecx &= 0xFFFF;
  c.edx &= 0xFFFF;
  recomp::push32(c, c.eax);
  GUEST_CALL(c, L::approximate_point_distance, return_point(self, 1));
  // A target closer than 7 is left where it is. Only EAX is on the stack yet, so only EAX is
  // popped.
  if (c.eax < 7) {
    c.eax = recomp::pop32(c);
    return recomp::guest_return(c);
  }
  c.eax = rd32(c, c.esp);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  // A radius of 0 becomes 1 to keep it from being a divisor of 0.
  const u16 radius = recomp::di(c) == 0 ? 1 : recomp::di(c);
  recomp::set_cx(c, radius);
  recomp::set_ax(c, 0xFFFF);
  recomp::set_dx(c, 0);
  recomp::divide_u16(c, radius);
  const u16 step = recomp::ax(c) == 0 ? 1 : recomp::ax(c);
  recomp::set_cx(c, step);
  GUEST_CALL(c, L::random_next, return_point(self, 2));
  recomp::set_dx(c, 0);
  // Dividing the draw by 65535 / radius brings it into about 0..radius: a radius of 100 gives a
  // step of 655 and at most 100, one of 1000 a step of 65 and at most 1008. DX is cleared first
  // because it is the high half of the dividend.
  recomp::divide_u16(c, step);
  recomp::set_bx(c, recomp::ax(c));
  GUEST_CALL(c, L::random_next, return_point(self, 3));
  // The mask leaves an even byte offset of 0..1022, one of 512 words. With the second read 256
  // bytes further on, the table must be readable for 1280 bytes.
  c.eax = recomp::ax(c) & 0x3FE;
  c.esi = c.eax + get(c, L::sine_table_pointer);
  // x, then y (128 words further): the sine word times the length, / 1024.
  for (u32 part = 0; part < 2; ++part) {
    const u32 product = static_cast<u32>(static_cast<i32>(static_cast<int16_t>(rd16(c, c.esi + 256 * part))) *
                                         static_cast<int16_t>(recomp::bx(c)));
    recomp::set_ax(c, product);
    recomp::set_dx(c, product >> 16);
    GUEST_CALL(c, L::scale_product_down_1024, return_point(self, 4 + part));
    if (part == 0)
      recomp::set_di(c, recomp::ax(c));
    else
      recomp::set_si(c, recomp::ax(c));
  }
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::set_cx(c, recomp::cx(c) + recomp::di(c));
  const u16 dy = recomp::si(c);
  const u16 y = recomp::dx(c);
  recomp::set_dx(c, y + dy);
  recomp::set_add_flags(c, y, dy, 2);
  recomp::guest_return(c);
}

// ESI is the group's record on entry. On success CF = 0 and ESI is the nearest member's record;
// with none found CF = 1 and ESI is left 40 bytes on, behind the slots.
template <class L>
void find_nearest_group_member(CpuState& c) {
  recomp::function_entry(c, L::find_nearest_group_member);
  for (u32 r : {c.eax, c.ebx, c.ecx, c.edx, c.edi}) recomp::push32(c, r);
  put(c, L::nearest_best_distance, nothing_found);
  const u32 asker = c.ebp;
  c.esi += 19;
  for (u32 slot = 0; slot < 21; ++slot) {
    const u8 index = rd8(c, c.esi);
    c.esi += 1;
    if (index != 255) {
      // Slots hold object indexes, 255 meaning empty. The asker itself and objects without bit 4
      // in side_flags are passed over.
      const u32 member = L::object_table + F::record_size * index;
      if (member != asker && (rd8(c, member + F::side_flags) & 4)) {
        const i32 dx = static_cast<int16_t>(rd16(c, member + F::x) - rd16(c, asker + F::x));
        const i32 dy = static_cast<int16_t>(rd16(c, member + F::y) - rd16(c, asker + F::y));
        const i32 d = static_cast<i32>(static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy));
        // Squared distances are enough for comparing, so no root is taken. On a tie the later slot
        // wins.
        if (d <= get(c, L::nearest_best_distance)) {
          put(c, L::nearest_best_distance, d);
          put(c, L::nearest_best_record, member);
        }
      }
    }
    if (slot < 20) recomp::service_check(c);
  }
  c.edi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  if (get(c, L::nearest_best_distance) == nothing_found) {
    c.cf = 1;
  } else {
    c.esi = get(c, L::nearest_best_record);
    c.cf = 0;
  }
  recomp::guest_return(c);
}

// AX, BX return the object's position plus the offset pair of its direction; direction 3 reads the
// pair at table offset 12. CX, DX return two words of the queued record.
template <class L>
void offset_point_by_direction(CpuState& c) {
  recomp::function_entry(c, L::offset_point_by_direction);
  c.edi = rd32(c, c.ebp + F::queued_record);
  if constexpr (!L::is_dos) {
    if (c.edi == 0 || c.edi == 0xFFFFFFFFu) c.edi = L::default_queued_record;
  }
  c.esi = L::direction_offset_table + 4 * rd8(c, c.ebp + F::direction);
  const u16 x_offset = rd16(c, c.esi);
  const u16 y_offset = rd16(c, c.esi + 2);
  c.esi += 4;
  recomp::set_ax(c, x_offset + rd16(c, c.ebp + F::x));
  c.ebx = static_cast<u16>(y_offset + rd16(c, c.ebp + F::y));
  // 32-bit address arithmetic: a pointer of -1 reads from low guest memory.
  recomp::set_cx(c, rd16(c, c.edi + 14));
  recomp::set_dx(c, rd16(c, c.edi + 16));
  recomp::guest_return(c);
}

// Files the index of each qualifying object under its coarse cell. EBP is used to walk the table
// and ends up behind the last record, so a caller that needs it must save it.
template <class L>
void build_cell_object_lists(CpuState& c) {
  recomp::function_entry(c, L::build_cell_object_lists);
  c.esi = c.edi = L::cell_object_counts;
  c.eax = 0;
  c.ecx = 64;
  // Clears 64 dwords, the 256 byte counts. The lists keep old entries, so a reader must stop at
  // the cell's count.
  recomp::store_string(c, 4, 1);
  c.ebp = L::object_table;
  c.edi = L::cell_object_lists;
  recomp::set_ah(c, 0);
  for (u32 index = 0; index < 240; ++index) {
    c.ecx = 240 - index;
    recomp::set_dl(c, index);
    recomp::set_dh(c, 4);
    const u8 group = rd8(c, c.ebp + F::group_index);
    recomp::set_bl(c, group);
    // Group 255 is ruled out before the group table is read, so it is never used as an index
    // there.
    if ((rd8(c, c.ebp + F::side_flags) & 4) && group != 255 && !(rd8(c, L::group_table + 72 * group + 9) & 0x20)) {
      const u8 cell = rd8(c, c.ebp + F::coarse_cell);
      const u8 count = rd8(c, L::cell_object_counts + cell);
      recomp::set_al(c, count);
      // A cell's list has 32 places; further objects are left out, so the lower indexes win. With
      // 3 objects already in cell 82, the next goes to list offset 32 * 82 + 3 = 2627.
      if (count != 32) {
        wr8(c, L::cell_object_counts + cell, count + 1);
        wr8(c, L::cell_object_lists + 32 * cell + count, index);
      }
    }
    c.ebp += F::record_size;
    if (index < 239) recomp::service_check(c);
  }
  c.ecx = 0;
  recomp::set_dl(c, 240);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(test_skill_chance)
KOLV_FOR_BOTH_RELEASES(test_chance_byte62)
KOLV_FOR_BOTH_RELEASES(test_boosted_skill_chance)
KOLV_FOR_BOTH_RELEASES(scale_product_down_1024)
KOLV_FOR_BOTH_RELEASES(coarse_cell_of_point)
KOLV_FOR_BOTH_RELEASES(scatter_target_point)
KOLV_FOR_BOTH_RELEASES(find_nearest_group_member)
KOLV_FOR_BOTH_RELEASES(offset_point_by_direction)
KOLV_FOR_BOTH_RELEASES(build_cell_object_lists)

}  // namespace kolv
