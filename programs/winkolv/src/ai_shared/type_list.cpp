// The object types a structure can produce at its development value, of the
// classes in a list, kept in the order of their cost ratings.
#include "ai_shared/production_choice.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

// The record of type `t`, as the rating calls are given it.
template <class L>
u32 rated_type_record(CpuState& c, u8 t) {
  return recomp::get(c, L::object_type_data) + TYPE_RECORDS_OFFSET + t * TYPE_RECORD_SIZE;
}

// A level is stored in one byte, so no type can match a pass above this value.
constexpr u32 highest_level_value = 255 * PRODUCTION_LEVEL_STEP;

}  // namespace

// Takes the structure in EBP, the class list in ESI and, in EBX, the offset of the level byte
// within a type record. One pass is made per level, so types of lower levels are appended first.
// Each new entry may then move one place forward by its cost rating. Returns the list in EDI and
// its length in ECX. The development value is tested after a pass, so level 1 is always listed,
// even for a structure with a value of 0.
template <class L>
void build_producible_type_list(CpuState& c) {
  constexpr recomp::Routine self = L::build_producible_type_list;
  recomp::function_entry(c, self);
  c.edi = L::producible_type_list;
  put(c, L::type_list_count, 0);
  c.edx = PRODUCTION_LEVEL_STEP;
  for (;;) {
    c.ecx = PRODUCIBLE_TYPE_COUNT;  // CL counts down, CH is the type
    do {
      push32(c, c.ebx);
      const u8 t = recomp::ch(c);
      const u32 record = get(c, L::object_type_data) + TYPE_RECORDS_OFFSET + t * TYPE_RECORD_SIZE;
      c.eax = c.ebx;
      c.ebx = record;
      c.eax = rd8(c, record + c.eax);
      // Level 0 means that the type cannot be produced here. Any other level matches exactly one
      // pass, so no type is listed twice.
      if (c.eax != 0 && c.eax * PRODUCTION_LEVEL_STEP == c.edx && rd8(c, record + ObjectTypeRecord::defined) != 0 &&
          recomp::rd16(c, record + ObjectTypeRecord::part_list) != 0xFFFF) {
        const u32 block = get(c, L::object_type_data);
        // The class is not in the type record itself: the first part of the type leads to a detail
        // record, and that holds the class.
        const u8 part = rd8(c, record + ObjectTypeRecord::part_list);
        const u8 detail = rd8(c, block + static_cast<u16>(part * PART_RECORD_SIZE) + ObjectPartRecord::detail);
        c.eax = block + static_cast<u16>(detail * DETAIL_RECORD_SIZE);
        c.ebx = c.eax + DETAIL_RECORDS_OFFSET;
        recomp::set_al(c, rd8(c, c.ebx + PartDetailRecord::type_class));
        GUEST_CALL(c, L::find_byte_in_class_list, return_point(self, 1));
        if (!c.cf) {
          wr8(c, c.edi, recomp::ch(c));
          ++c.edi;
          wr8(c, L::type_list_count.address, rd8(c, L::type_list_count.address) + 1u);
          GUEST_CALL(c, L::bubble_last_type_entry, return_point(self, 2));
        }
      }
      // EBX was reused for record addresses; the next type needs the level offset again.
      c.ebx = pop32(c);
      recomp::set_ch(c, recomp::ch(c) + 1u);
      recomp::set_cl(c, recomp::cl(c) - 1u);
      recomp::service_check(c);
    } while (recomp::cl(c) != 0);
    const u32 next = c.edx + PRODUCTION_LEVEL_STEP;
    // A development value within a step of 2^32 ends at the wrap.
    const bool wrapped = next < c.edx;
    c.edx = next;
    const u32 development = rd32(c, c.ebp + StructureRecord::value);
    if (wrapped || c.edx > development) break;
    // No type has a level above 255: the passes beyond it list nothing, and
    // the loop ends at the first step above the value (or at the wrap).
    if (c.edx > highest_level_value) {
      // Gives EDX the value that the skipped passes would have ended on: a development of 300
      // steps and a bit more gives 301 steps.
      c.edx = development / PRODUCTION_LEVEL_STEP * PRODUCTION_LEVEL_STEP + PRODUCTION_LEVEL_STEP;
      break;
    }
    recomp::service_check(c);
  }
  c.edi = L::producible_type_list;
  c.ecx = get(c, L::type_list_count);
  recomp::guest_return(c);
}

// Expects EDI just past the last entry. Only the last two entries are compared, so the list is not
// fully sorted: ratings 30 and 50 followed by 20 become 30, 20, 50. Equal ratings stay as they
// are.
template <class L>
void bubble_last_type_entry(CpuState& c) {
  constexpr recomp::Routine self = L::bubble_last_type_entry;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (get(c, L::type_list_count) > 1) {
    u32 rating[2];
    for (u32 k = 0; k < 2; ++k) {
      push32(c, c.edi);
      push32(c, c.edx);
      c.eax = rated_type_record<L>(c, rd8(c, c.edi - 1 - k));
      GUEST_CALL(c, L::scan_record28_table, return_point(self, 1 + k));
      rating[k] = c.eax;
      c.edx = pop32(c);
      c.edi = pop32(c);
    }
    if (rating[0] < rating[1]) {
      const u8 last = rd8(c, c.edi - 1);
      wr8(c, c.edi - 1, rd8(c, c.edi - 2));
      wr8(c, c.edi - 2, last);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Sorts the CL entries at EDI by rising cost rating and hands EDI and ECX back unchanged, ready
// for the pick. The count is read as a signed byte, so only 2 to 127 entries are sorted.
template <class L>
void sort_type_list_by_cost(CpuState& c) {
  constexpr recomp::Routine self = L::sort_type_list_by_cost;
  recomp::function_entry(c, self);
  if (static_cast<i8>(recomp::cl(c)) <= 1) return recomp::guest_return(c);
  push32(c, c.edi);
  push32(c, c.ecx);
  const u32 n = recomp::cl(c);
  for (u32 i = 0; i < n; ++i) {
    push32(c, c.esi);
    push32(c, c.edi);
    push32(c, c.ecx);
    c.eax = rated_type_record<L>(c, rd8(c, c.edi + i));
    GUEST_CALL(c, L::scan_record28_table, return_point(self, 1));
    c.ecx = pop32(c);
    c.edi = pop32(c);
    c.esi = pop32(c);
    // Ratings are fetched once per entry and kept beside the list, so each swap below must move
    // both the rating and the type byte.
    wr32(c, L::type_cost_scratch + 4 * i, c.eax);
    recomp::service_check(c);
  }
  recomp::set_bl(c, n - 1);
  for (u32 pass = 0; pass < n; ++pass) {
    for (u32 i = 0; i + 1 < n; ++i) {
      const u32 a = rd32(c, L::type_cost_scratch + 4 * i);
      const u32 b = rd32(c, L::type_cost_scratch + 4 * (i + 1));
      // The strict comparison leaves types of equal cost in their listed order. Ratings 50, 20, 30
      // become 20, 30, 50 in the first pass, and the remaining passes change nothing.
      if (b < a) {
        wr32(c, L::type_cost_scratch + 4 * i, b);
        wr32(c, L::type_cost_scratch + 4 * (i + 1), a);
        const u8 first = rd8(c, c.edi + i);
        wr8(c, c.edi + i, rd8(c, c.edi + i + 1));
        wr8(c, c.edi + i + 1, first);
      }
    }
    recomp::service_check(c);
  }
  c.ecx = pop32(c);
  c.edi = pop32(c);
  recomp::guest_return(c);
}

// A list without its end is searched as far as CLASS_LIST_LIMIT bytes.
template <class L>
void find_byte_in_class_list(CpuState& c) {
  recomp::function_entry(c, L::find_byte_in_class_list);
  c.cf = 1;
  for (u32 i = 0; i < CLASS_LIST_LIMIT; ++i) {
    const u8 v = rd8(c, c.esi + i);
    // The end mark is tested before the match, so a search for the end mark's own value fails with
    // carry set.
    if (v == class_list_end) break;
    if (v == recomp::al(c)) {
      c.cf = 0;
      break;
    }
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(build_producible_type_list)
KOLV_FOR_BOTH_RELEASES(bubble_last_type_entry)
KOLV_FOR_BOTH_RELEASES(sort_type_list_by_cost)
KOLV_FOR_BOTH_RELEASES(find_byte_in_class_list)

}  // namespace kolv
