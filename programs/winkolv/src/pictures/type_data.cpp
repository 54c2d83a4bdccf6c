// The object-type data block and the level's type list. The loader clears
// the block, reads the data file into it, checksums it and applies the
// language's patches. The evaluation takes every entry of the 240-entry
// list and finds its type's best part by the grade of the part's class; the
// grade, a 5-byte summary of that class and, for grade 2, the number of the
// type's parts go into the rows of the grade table.
#include "pictures/type_data.h"

#include "data_files/overrun_guard.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

// Length of a type's part list. Both the best-part search and the slot count go through all 21
// words, so empty words may stand between used ones.
constexpr u32 type_part_words = 21;
constexpr u16 empty_part_word = 0xFFFF;
constexpr u8 no_part_class = 255;
constexpr u32 part_class_grade = 1;
constexpr u32 part_class_word = 2;
constexpr u32 part_class_byte_4 = 4;
constexpr u32 part_class_byte_5 = 5;
constexpr u32 part_class_byte_32 = 32;
constexpr u32 object_type_category = 3;
constexpr u8 counted_grade = 2;

// Relies on type_offset_word, which evaluate_type_list sets for the current entry before it calls
// the routines that work on that type.
template <class L>
u32 type_record(CpuState& c) {
  return get(c, L::object_type_data) + TYPE_RECORDS_OFFSET + get(c, L::type_offset_word);
}

}  // namespace

template <class L>
void load_object_type_data(CpuState& c) {
  constexpr recomp::Routine self = L::load_object_type_data;
  recomp::function_entry(c, self);
  const u32 block = get(c, L::object_type_data);
  recomp::fill_guest(c, block, 0, OBJECT_TYPE_BLOCK_SIZE);
  c.eax = 0;
  c.ecx = 0;
  c.edi = block + OBJECT_TYPE_BLOCK_SIZE;

  // EBP carries the category into the open call, so the caller's value waits on the stack until
  // the call returns.
  push32(c, c.ebp);
  c.edx = L::object_type_file_name;
  c.ebx = block;
  c.ecx = 0xFFFFFFFFu;
  c.ebp = object_type_category;
  const OverrunGuard guard(c, block, OBJECT_TYPE_BLOCK_SIZE, "the object-type data file", "the block");
  GUEST_CALL(c, L::open_data_file, return_point(self, 1));
  c.ebp = pop32(c);
  if (!c.cf) guard.cut(c, get(c, L::data_file_size));

  put(c, L::object_type_data_loaded, 1);
  // The checksum comes before the patches, so it is taken over the block as loaded, without the
  // language's changes.
  GUEST_CALL(c, L::checksum_object_type_data, return_point(self, 2));
  GUEST_CALL(c, L::apply_language_type_patches, return_point(self, 3));
  recomp::guest_return(c);
}

// EDI chooses which half of the list is filled; the other half stays as it was. For level 2 the
// source is 2 * 240 + 0x55 = 565 bytes into the level records. Places 12 to 119 of the half stay
// empty.
template <class L>
void load_level_type_list(CpuState& c) {
  recomp::function_entry(c, L::load_level_type_list);
  const u32 half = c.edi;
  c.esi = L::level_records + LEVEL_RECORD_SIZE * get(c, L::current_level_number) + LEVEL_OFFERED_TYPES;
  recomp::fill_guest(c, half, EMPTY_TYPE_ENTRY, TYPE_LIST_HALF);
  for (u32 k = 0; k < OFFERED_TYPE_COUNT; ++k) wr8(c, half + k, rd8(c, c.esi + k));
  c.esi += OFFERED_TYPE_COUNT;
  c.ecx = 0;
  recomp::guest_return(c);
}

template <class L>
void evaluate_type_list(CpuState& c) {
  constexpr recomp::Routine self = L::evaluate_type_list;
  recomp::function_entry(c, self);
  c.esi = L::level_type_list;
  c.edi = L::type_grade_table;
  for (c.ecx = TYPE_LIST_ENTRIES; c.ecx != 0; --c.ecx, recomp::service_check(c)) {
    recomp::set_al(c, rd8(c, c.esi));
    ++c.esi;
    if (recomp::al(c) != EMPTY_TYPE_ENTRY) {
      put(c, L::type_offset_word, static_cast<u16>(recomp::al(c) * TYPE_RECORD_SIZE));
      // The search uses ESI, EDI and ECX for its own walk. EDI must be back before
      // store_type_summary, which works out its target from it.
      push32(c, c.esi);
      push32(c, c.edi);
      push32(c, c.ecx);
      GUEST_CALL(c, L::find_best_type_part, return_point(self, 1));
      c.ecx = pop32(c);
      c.edi = pop32(c);
      c.esi = pop32(c);
      GUEST_CALL(c, L::store_type_summary, return_point(self, 2));
      // store_type_summary leaves a summary byte in AL, so the grade is fetched again from BL. An
      // empty entry skips all this and stores its own 255 as the grade.
      recomp::set_al(c, recomp::bl(c));
    }
    wr8(c, c.edi, recomp::al(c));
    // In the first half this clears a grade that is yet to be written: entry 5 zeroes byte 125,
    // which entry 125 later fills. The walk must therefore go upwards, or second-half grades would
    // be lost.
    wr8(c, c.edi + TYPE_LIST_HALF, 0);
    wr8(c, c.edi + GRADE_CLEARED_ROW, 0);
    ++c.edi;
    if (recomp::al(c) == counted_grade) GUEST_CALL(c, L::count_type_part_slots, return_point(self, 3));
  }
  recomp::guest_return(c);
}

// Returns the grade in BL and the address of the winning class record in EBP. A type whose record
// starts with 0 returns at once with BL at 255.
template <class L>
void find_best_type_part(CpuState& c) {
  recomp::function_entry(c, L::find_best_type_part);
  const u32 block = get(c, L::object_type_data);
  c.esi = block + get(c, L::type_offset_word);
  recomp::set_bl(c, 0xFF);
  c.ecx = type_part_words;
  if (rd8(c, c.esi + TYPE_RECORDS_OFFSET) == 0) return recomp::guest_return(c);
  c.esi += TYPE_RECORDS_OFFSET + ObjectTypeRecord::part_list;
  for (; c.ecx != 0; --c.ecx, recomp::service_check(c)) {
    recomp::set_ax(c, rd16(c, c.esi));
    c.esi += 2;
    if (recomp::ax(c) == empty_part_word) continue;
    // Part records start at the beginning of the block, and the product is cut to 16 bits before
    // it is added.
    c.edi = block + static_cast<u16>(recomp::ax(c) * PART_RECORD_SIZE);
    const u8 part_class = rd8(c, c.edi + ObjectPartRecord::detail);
    if (part_class == no_part_class) continue;
    const u32 record = block + DETAIL_RECORDS_OFFSET + static_cast<u16>(part_class * DETAIL_RECORD_SIZE);
    const i8 grade = static_cast<i8>(rd8(c, record + part_class_grade));
    // The comparison is signed, so the starting 0xFF counts as -1 and a grade of 0 can win. On a
    // tie the later part wins: grades 1, 3, 3, 2 select the second 3.
    if (grade >= static_cast<i8>(recomp::bl(c))) {
      recomp::set_bl(c, static_cast<u8>(grade));
      c.ebp = record;
    }
  }
  recomp::guest_return(c);
}

template <class L>
void store_type_summary(CpuState& c) {
  recomp::function_entry(c, L::store_type_summary);
  // The entry's summary, 5 * EDI - (4 * R - 720) as the game forms it.
  const u32 summary = 5u * c.edi - (4u * L::type_grade_table - GRADE_SUMMARY_ROW);
  wr8(c, summary, recomp::bl(c));
  // Stored in units of eight, rounded down: 100 becomes 12. Only the low byte of the result is
  // kept.
  wr8(c, summary + 1, static_cast<u8>(rd16(c, c.ebp + part_class_word) >> 3));
  wr8(c, summary + 2, rd8(c, c.ebp + part_class_byte_4));
  wr8(c, summary + 3, rd8(c, c.ebp + part_class_byte_5));
  recomp::set_al(c, rd8(c, c.ebp + part_class_byte_32));
  wr8(c, summary + 4, recomp::al(c));
  recomp::guest_return(c);
}

template <class L>
void count_type_part_slots(CpuState& c) {
  recomp::function_entry(c, L::count_type_part_slots);
  // The caller has already moved EDI to the next entry, hence the extra 1.
  const u32 entry = c.edi - (L::type_grade_table + 1);
  const u32 words = type_record<L>(c) + ObjectTypeRecord::part_list;
  u32 count = 0;
  for (u32 k = 0; k < type_part_words; ++k)
    if (rd16(c, words + 2 * k) != empty_part_word) ++count;
  c.eax = count;
  wr8(c, L::type_grade_table + GRADE_COUNT_ROW + entry, count);
  recomp::guest_return(c);
}

// The header only declares these templates, so a new routine needs its own line here for other
// files to link to it.
KOLV_FOR_BOTH_RELEASES(load_object_type_data)
KOLV_FOR_BOTH_RELEASES(load_level_type_list)
KOLV_FOR_BOTH_RELEASES(evaluate_type_list)
KOLV_FOR_BOTH_RELEASES(find_best_type_part)
KOLV_FOR_BOTH_RELEASES(store_type_summary)
KOLV_FOR_BOTH_RELEASES(count_type_part_slots)

}  // namespace kolv
