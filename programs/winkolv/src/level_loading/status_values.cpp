// The status panel's values: the subject's kind, mode and bar, its group's
// members, the sides' totals and the elapsed game time; and the maxima of
// the type data that scale the bar.
#include "level_loading/status_values.h"

#include "core_services/object_record.h"
#include "level_loading/range_circles.h"
#include "object_actions/group_record.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 part_entries = 256, part_value = 32;
constexpr u32 detail_entries = 64, detail_value = 5, detail_value_factor = 25;

// Subject fields.
constexpr u32 bar_current = 58, bar_maximum = 59;
constexpr u32 readiness = 117;  // s8
constexpr u32 extra_field = 161;
constexpr u32 part_entry = 94;
constexpr u8 member_kind = 4;  // a kind whose bar and mode come from the object itself
constexpr i8 ready_threshold = 92;
constexpr u8 ready_mode = 18;
constexpr u16 windows_member_scale = 300;
// Queued-record words of the other kinds' bar.
constexpr u32 queued_current = 8, queued_maximum = 10;
constexpr u32 part_entry_field = 2;
constexpr u32 side_count = 4;

// The largest value over the entries of one table, from the last entry to
// the first; the value of entry i is `value(address)` for a used entry.
template <class Value>
void largest_value(CpuState& c, u32 entries, u32 base, u32 entry_size, Value value, u32 result) {
  // DI carries the running maximum and starts at 0, so a table with no used entry stores 0. The
  // comparison is unsigned on 16 bits, so the values must fit a word.
  c.edi = 0;
  for (c.ecx = entries; c.ecx != 0; --c.ecx) {
    // The offset is cut to 16 bits before the base is added, so an entry is reached only while its
    // offset stays below 65,536.
    c.esi = base + static_cast<u16>((c.ecx - 1) * entry_size);
    c.eax = 0;
    // A zero first byte marks an unused entry; its value stays 0 and cannot raise the maximum.
    if (rd8(c, c.esi) != 0) c.eax = value(c.esi);
    if (recomp::ax(c) >= recomp::di(c)) recomp::set_di(c, recomp::ax(c));
    recomp::service_check(c);
  }
  wr16(c, result, recomp::di(c));
}

// The kind's values of the subject in EBP; whether the routine goes on.
template <class L>
[[nodiscard]] bool subject_kind_values(CpuState& c, recomp::Routine self, u32 site) {
  const u32 values = L::status_values_record;
  const u8 kind = rd8(c, c.ebp + ObjectRecord::kind);
  wr8(c, values + StatusValues::kind, kind);
  if (kind == member_kind) {
    wr16(c, values + StatusValues::scale, L::is_dos ? get(c, L::largest_entry44_byte32) : windows_member_scale);
    // A false result makes the caller leave at once, without its own guest return; the kind and
    // scale written above stay in the record.
    GUEST_CALL_OR(c, L::sum_group_member_values, return_point(self, site), false);
    wr8(c, values + StatusValues::member_sum, recomp::al(c));
    u8 mode = rd8(c, c.ebp + ObjectRecord::mode);
    // The byte is compared as signed: with mode 0, a readiness of 92 shows mode 18, 91 leaves 0,
    // and 200 reads as -56 and also leaves 0. A mode other than 0 is kept.
    if (mode == 0 && static_cast<i8>(rd8(c, c.ebp + readiness)) >= ready_threshold) mode = ready_mode;
    recomp::set_al(c, mode);
    wr8(c, values + StatusValues::mode, mode);
    const u8 maximum = rd8(c, c.ebp + bar_maximum);
    wr16(c, values + StatusValues::maximum, maximum == 0 ? 1 : maximum);
    wr16(c, values + StatusValues::current, rd8(c, c.ebp + bar_current));
    return true;
  }
  wr16(c, values + StatusValues::scale, get(c, L::largest_entry42_byte5_x25));
  c.edi = queued_record_read<L>(rd32(c, c.ebp + ObjectRecord::queued_record));
  const u16 current = rd16(c, c.edi + queued_current);
  wr16(c, values + StatusValues::current, current);
  u16 maximum = rd16(c, c.edi + queued_maximum);
  // The maximum is raised to the current value, so the bar never exceeds full: current 50 and
  // maximum 30 store 50 and 50. If both are 0, the maximum becomes 1. The comparison is signed.
  if (static_cast<i16>(maximum) < static_cast<i16>(current)) maximum = current;
  wr16(c, values + StatusValues::maximum, maximum == 0 ? 1 : maximum);
  return true;
}

}  // namespace

// Needs the object type data pointer set beforehand. Only the DOS copy uses the result as the
// scale for the member kind.
template <class L>
void find_largest_entry44_value(CpuState& c) {
  recomp::function_entry(c, L::find_largest_entry44_value);
  largest_value(c, part_entries, get(c, L::object_type_data), PART_RECORD_SIZE,
                [&c](u32 entry) -> u32 { return rd8(c, entry + part_value); }, L::largest_entry44_byte32.address);
  recomp::guest_return(c);
}

// The byte times 25 is at most 6,375, which fits the 16-bit comparison. The result scales the bar
// of the kinds other than 4, so it must be found before a status update reads it.
template <class L>
void find_largest_entry42_value(CpuState& c) {
  recomp::function_entry(c, L::find_largest_entry42_value);
  largest_value(c, detail_entries, get(c, L::object_type_data) + DETAIL_RECORDS_OFFSET, DETAIL_RECORD_SIZE,
                [&c](u32 entry) -> u32 { return rd8(c, entry + detail_value) * detail_value_factor; },
                L::largest_entry42_byte5_x25.address);
  recomp::guest_return(c);
}

// Expects the subject in EBP. The DOS copy runs the same steps inside its update routine instead
// of through a call.
void fill_subject_kind_values(CpuState& c) {
  constexpr recomp::Routine self = Win::fill_subject_kind_values;
  recomp::function_entry(c, self);
  if (!subject_kind_values<Win>(c, self, 1)) return;
  recomp::guest_return(c);
}

// With no subject only the kind is set to 0; the other subject values keep what they last held,
// and the game time is refreshed either way.
template <class L>
void update_status_values(CpuState& c) {
  constexpr recomp::Routine self = L::update_status_values;
  recomp::function_entry(c, self);
  const u32 values = L::status_values_record;
  c.ebp = get(c, L::status_subject);
  if (c.ebp != 0) {
    // ESI and EBP must survive the step that fills the kind's values, since the group and the
    // subject are read through them afterwards.
    c.esi = L::group_table + GROUP_RECORD_SIZE * rd8(c, c.ebp + ObjectRecord::group_index);
    for (u32 k : {8u, 4u, 0u}) wr32(c, L::status_cleared_dwords + k, 0);
    if constexpr (L::is_dos) {
      if (!subject_kind_values<L>(c, self, 1)) return;
    } else {
      GUEST_CALL(c, L::fill_subject_kind_values, return_point(self, 1));
    }
    // The address of the field is stored, not its value.
    put(c, L::status_subject_extra, c.ebp + extra_field);
    c.ebx = static_cast<u16>(OBJECT_RECORD_SIZE * rd8(c, c.esi + GroupRecord::first_member));
    const u8 entry = rd8(c, L::object_table + c.ebx + part_entry);
    put(c, L::status_group_entry,
        get(c, L::object_type_data) + static_cast<u16>(entry * PART_RECORD_SIZE) + part_entry_field);
    wr16(c, values + StatusValues::member_count, rd8(c, c.esi + GroupRecord::member_count));
    // The search starts from the stored maximum, so it never falls here: with 500 stored and
    // totals of 120, 300, 80 and 40, it stays 500. All four sides count, though only the totals of
    // sides 0 and 1 are copied below.
    c.eax = get(c, L::largest_side_total);
    for (u32 side = 0; side < side_count; ++side) {
      const u32 total = rd32(c, L::side_strength_totals + 4 * side);
      if (static_cast<i32>(c.eax) < static_cast<i32>(total)) c.eax = total;
    }
    put(c, L::largest_side_total, c.eax);
    wr32(c, L::status_side_totals + 8, c.eax);
    wr32(c, L::status_side_totals + 0, rd32(c, L::side_strength_totals + 0));
    wr32(c, L::status_side_totals + 4, rd32(c, L::side_strength_totals + 4));
  } else {
    wr8(c, values + StatusValues::kind, 0);
  }
  c.ecx = get(c, L::play_time_seconds);
  GUEST_CALL(c, L::split_seconds_hms, return_point(self, 2));
  wr8(c, values + StatusValues::minutes, recomp::al(c));
  wr8(c, values + StatusValues::seconds, recomp::bl(c));
  wr8(c, values + StatusValues::hours, recomp::cl(c));
  recomp::guest_return(c);
}

// The routine that fills the kind's values is no template and exists for Windows alone, so it is
// not listed here.
KOLV_FOR_BOTH_RELEASES(find_largest_entry44_value)
KOLV_FOR_BOTH_RELEASES(find_largest_entry42_value)
KOLV_FOR_BOTH_RELEASES(update_status_values)

}  // namespace kolv
