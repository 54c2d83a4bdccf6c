// The table of group detail records: 240 group sets, each a leading group
// and a list of member groups in any order, with holes.
#include "orders/group_details.h"

#include "core_services/object_record.h"

namespace kolv {

using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

// Looks up, shrinks and clears records in which 255 marks both a hole and a free record.
// find_group_detail_record is the base: it leaves the record in ESI and the group's offset inside
// it in ECX, with carry set when there is no match. remove_id_from_list needs ESI at a record and
// keeps two rules: a leading group that leaves is replaced, and a set of fewer than two groups is
// wiped.
template <class L>
void clear_group_detail_table(CpuState& c) {
  recomp::function_entry(c, L::clear_group_detail_table);
  c.edi = L::group_detail_table;
  c.ecx = GROUP_DETAIL_COUNT * GROUP_DETAIL_SIZE;
  recomp::set_al(c, NO_GROUP_ENTRY);
  recomp::store_string(c, 1, 1);
  recomp::guest_return(c);
}

template <class L>
void find_group_detail_record(CpuState& c) {
  recomp::function_entry(c, L::find_group_detail_record);
  const u8 group = recomp::al(c);
  // 255 must be turned away here, as the scan below would match the first hole of a record in use.
  if (group == NO_GROUP_ENTRY) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  c.esi = L::group_detail_table;
  for (recomp::set_dl(c, GROUP_DETAIL_COUNT); recomp::dl(c) != 0;
       c.esi += GROUP_DETAIL_SIZE, recomp::set_dl(c, recomp::dl(c) - 1), recomp::service_check(c)) {
    const u8 leading = rd8(c, c.esi);
    if (leading == NO_GROUP_ENTRY) continue;
    c.ecx = GROUP_DETAIL_MEMBERS;
    if (leading != group) {
      c.edi = c.esi + 1;
      recomp::scan_string(c, 1, 2);
      if (!c.zf) continue;
    }
    // ECX becomes the group's offset in the record. A leading match skips the scan, so 240 - 240 =
    // 0; a match in member slot 3 leaves a count of 237, so 240 - 237 = 3.
    c.ecx = static_cast<u8>(GROUP_DETAIL_MEMBERS - c.ecx);
    c.cf = 0;
    c.zf = 1;
    return recomp::guest_return(c);
  }
  c.cf = 1;
  recomp::guest_return(c);
}

template <class L>
void remove_id_from_list(CpuState& c) {
  recomp::function_entry(c, L::remove_id_from_list);
  const u32 record = c.esi;
  const u8 group = recomp::al(c);
  c.edi = record + 1;
  c.ecx = GROUP_DETAIL_MEMBERS;
  recomp::scan_string(c, 1, 2);
  if (!c.zf) {
    recomp::set_ah(c, NO_GROUP_ENTRY);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  wr8(c, c.edi - 1, NO_GROUP_ENTRY);
  if (rd8(c, record) == group) {
    wr8(c, record, NO_GROUP_ENTRY);
    recomp::set_al(c, NO_GROUP_ENTRY);
    c.edi = record + 1;
    c.ecx = GROUP_DETAIL_MEMBERS;
    // This scan runs on while bytes equal 255, so it stops just past the first group still listed,
    // which then leads.
    recomp::scan_string(c, 1, 1);
    if (!c.zf) {
      recomp::set_al(c, rd8(c, c.edi - 1));
      wr8(c, record, recomp::al(c));
    }
  }
  u8 left = 0;
  for (u32 k = 1; k <= GROUP_DETAIL_MEMBERS; ++k)
    if (rd8(c, record + k) != NO_GROUP_ENTRY) ++left;
  recomp::set_dl(c, left);
  recomp::set_dh(c, 0xFF);
  // One group is no set: with 7 and 9 listed, removing 7 leaves 9 in AH, 1 in DL and 241 bytes of
  // 255.
  if (left < 2) {
    if (left == 1) recomp::set_ah(c, rd8(c, record));
    recomp::fill_guest(c, record, NO_GROUP_ENTRY, GROUP_DETAIL_MEMBERS + 1);
  }
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void dissolve_group_detail_record(CpuState& c) {
  constexpr recomp::Routine self = L::dissolve_group_detail_record;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::find_group_detail_record, return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  c.edi = c.esi + 1;
  for (c.ecx = GROUP_DETAIL_MEMBERS; c.ecx != 0; ++c.edi, --c.ecx, recomp::service_check(c)) {
    const u8 group = rd8(c, c.edi);
    if (group == NO_GROUP_ENTRY) continue;
    recomp::set_al(c, group);
    // remove_id_from_list moves EDI and ECX with its scans, so the walk keeps its place on the
    // stack. Once a single group remains the record is wiped, and the rest of the walk meets only
    // holes.
    recomp::push32(c, c.esi);
    recomp::push32(c, c.edi);
    recomp::push32(c, c.ecx);
    GUEST_CALL(c, L::remove_id_from_list, return_point(self, 2));
    c.ecx = recomp::pop32(c);
    c.edi = recomp::pop32(c);
    c.esi = recomp::pop32(c);
  }
  recomp::guest_return(c);
}

template <class L>
void find_group_detail_record_of_object(CpuState& c) {
  constexpr recomp::Routine self = L::find_group_detail_record_of_object;
  recomp::function_entry(c, self);
  const u8 link = rd8(c, c.ebp + ObjectRecord::group_link);
  if (link != 0xFF) {
    // CMP byte, 255
    c.cf = 1;
    c.zf = 0;
    c.sf = static_cast<u8>(link + 1) >> 7;
    c.of = link == 0x7F;
    c.last_result = static_cast<u8>(link + 1);
    return recomp::guest_return(c);
  }
  recomp::set_al(c, rd8(c, c.ebp + ObjectRecord::group_index));
  GUEST_CALL(c, L::find_group_detail_record, return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  // CX is the offset from the lookup, so the object's own group becomes the leading one; at offset
  // 0 nothing changes.
  recomp::set_al(c, rd8(c, c.esi + recomp::cx(c)));
  wr8(c, c.esi, recomp::al(c));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(clear_group_detail_table)
KOLV_FOR_BOTH_RELEASES(find_group_detail_record)
KOLV_FOR_BOTH_RELEASES(remove_id_from_list)
KOLV_FOR_BOTH_RELEASES(dissolve_group_detail_record)
KOLV_FOR_BOTH_RELEASES(find_group_detail_record_of_object)

}  // namespace kolv
