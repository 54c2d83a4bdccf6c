// The nearest-first cycle lists: the local player's units by mode, the
// engaged groups (one unit standing for each), the own structures, and the
// units that were found on marked terrain or at a structure. A builder takes
// the candidates in table order with their squared distance from the
// pointer's map point and sorts them nearest first; the group markers tell
// which groups the engaged group list holds.
#include "player_control/cycle_lists.h"

#include <utility>
#include <vector>

#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_geometry/structure_record.h"
#include "player_control/cycle_list_slots.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u8 engaged_flag = 0x80;        // ObjectRecord +103
constexpr u8 stands_for_group = 0x80;    // ObjectRecord +92
// A marker byte holds 255 while its group isn't in the engaged group list and 0 once it is.
constexpr u8 unlisted_group = 255;
constexpr u8 type_excluded = 8;
// A structure of type 0 is listed only while its work_left dword is non-zero.
constexpr u8 type_needing_work = 0;
constexpr u8 no_owner = 4;
constexpr u32 region_owner = 8;
constexpr u32 marked_point_x = 4;
constexpr u32 marked_point_y = 6;
constexpr u32 terrain_layer = 0x4000;
constexpr u8 terrain_code_mask = 0x7F;
constexpr u8 marked_terrain_a = 18, marked_terrain_b = 2;
// A unit's mode puts it in at most one of the three mode lists: 1 in list B, 2 in list C, and 0,
// 3, 15 or 16 in list A. A unit in another mode is in none of them.
constexpr u8 mode_idle = 0, mode_b = 1, mode_c = 2, mode_a_3 = 3, mode_a_15 = 15, mode_a_16 = 16;
// The two marked builders' calls, and the engaged group builder's.
enum Site : u32 { site_markers = 1, site_marker_test, site_tile, site_structure };

// dx and dy are taken in 16 bits, their squares summed in 32.
template <class L>
u32 squared_distance(CpuState& c, u16 x, u16 y) {
  // The difference wraps in 16 bits and is then read as signed. With the unit at x 100 and the
  // reference at 130 it is 0xFFE2, that is -30; with a dy of 40 the result is 900 + 1600 = 2500.
  const i32 dx = static_cast<i16>(static_cast<u16>(x - static_cast<u16>(get(c, L::distance_reference_x))));
  const i32 dy = static_cast<i16>(static_cast<u16>(y - static_cast<u16>(get(c, L::distance_reference_y))));
  // A square is at most 2^30, so neither product overflows an i32, and the sum fits in a u32.
  return static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
}

template <class L>
bool of_local_side(CpuState& c, u32 object) {
  const u8 flags = rd8(c, object + ObjectRecord::side_flags);
  return (flags & side_mask) == get(c, L::local_player_side) && (flags & present_on_map) != 0;
}

// Adds the group_link bit to the side and presence tests, so a unit of the local side without that
// bit is left out of the mode lists and the marked lists.
template <class L>
bool own_unit(CpuState& c, u32 object) {
  return of_local_side<L>(c, object) && (rd8(c, object + ObjectRecord::group_link) & stands_for_group) != 0;
}

// Doesn't look at the group_link bit, so several members of one group can pass;
// build_engaged_group_list uses the group markers to keep just one of them.
template <class L>
bool engaged_own_unit(CpuState& c, u32 object) {
  return of_local_side<L>(c, object) && (rd8(c, object + ObjectRecord::flags103) & engaged_flag) != 0;
}

// The write position of a list being built.
struct ListWriter {
  // Guest address of the next entry to write. After the last add it is the address just past the
  // list, which finish_list stores as the list's end.
  u32 position;
  u32 count = 0;
  void add(CpuState& c, u32 record, u32 distance) {
    wr32(c, position, record);
    wr32(c, position + 4, distance);
    position += CYCLE_LIST_ENTRY_SIZE;
    ++count;
  }
};

// Count passes over count - 1 neighbouring pairs; a pair whose first
// distance is not below the second (signed) is exchanged, equal ones too.
void sort_entries(CpuState& c, u32 start, u32 count) {
  // The entries are sorted in a host copy and written back afterwards. The fixed number of passes
  // and the exchange of equal pairs decide how ties come out: two equal entries A, B alone are
  // exchanged twice and keep their order, but A, B followed by a nearer C end as C, B, A. A
  // library sort or an early exit would change that order.
  std::vector<std::pair<u32, u32>> entries(count);
  for (u32 i = 0; i < count; ++i)
    entries[i] = {rd32(c, start + i * CYCLE_LIST_ENTRY_SIZE), rd32(c, start + i * CYCLE_LIST_ENTRY_SIZE + 4)};
  for (u32 pass = 0; pass < count; ++pass)
    for (u32 i = 0; i + 1 < count; ++i)
      if (static_cast<i32>(entries[i].second) >= static_cast<i32>(entries[i + 1].second))
        std::swap(entries[i], entries[i + 1]);
  for (u32 i = 0; i < count; ++i) {
    wr32(c, start + i * CYCLE_LIST_ENTRY_SIZE, entries[i].first);
    wr32(c, start + i * CYCLE_LIST_ENTRY_SIZE + 4, entries[i].second);
  }
}

// Closes a list the same way for all builders. The cursor first goes to the first entry and is
// replaced by CYCLE_LIST_EMPTY when nothing was added; the end is then equal to the storage
// address. With three entries the end is storage + 24. A single entry needs no sort.
template <class L>
void finish_list(CpuState& c, const CycleListSlot& s, const ListWriter& w, recomp::Global<u8> count) {
  put(c, count, static_cast<u8>(w.count));
  put(c, s.cursor, s.storage);
  put(c, s.stale, u8{0});
  put(c, s.end, w.position);
  const u8 n = get(c, count);
  if (n == 0) put(c, s.cursor, CYCLE_LIST_EMPTY);
  else if (n > 1) sort_entries(c, s.storage, n);
  recomp::service_check(c);
}

// Scans the object table from its start, so candidates enter in table order, which matters for
// ties in the sort. The count goes to cycle_list_count, which the engaged group and own structure
// builders also write; it therefore describes whichever of these lists was built last.
template <class L, class ModeTest>
void build_from_objects(CpuState& c, const CycleListSlot& s, ModeTest mode_test) {
  put(c, L::cycle_list_count, u8{0});
  ListWriter w{s.storage};
  for (u32 n = 0; n < OBJECT_COUNT; ++n) {
    const u32 object = object_record<L>(n);
    if (!own_unit<L>(c, object) || !mode_test(rd8(c, object + ObjectRecord::mode))) continue;
    w.add(c, object,
          squared_distance<L>(c, rd16(c, object + ObjectRecord::x), rd16(c, object + ObjectRecord::y)));
  }
  finish_list<L>(c, s, w, L::cycle_list_count);
}

}  // namespace

template <class L>
void build_mode_list_a(CpuState& c) {
  recomp::function_entry(c, L::build_mode_list_a);
  build_from_objects<L>(c, cycle_list_slot<L>(CycleList::mode_a), [](u8 mode) {
    return mode == mode_idle || mode == mode_a_3 || mode == mode_a_15 || mode == mode_a_16;
  });
  recomp::guest_return(c);
}

template <class L>
void build_mode_list_b(CpuState& c) {
  recomp::function_entry(c, L::build_mode_list_b);
  build_from_objects<L>(c, cycle_list_slot<L>(CycleList::mode_b), [](u8 mode) { return mode == mode_b; });
  recomp::guest_return(c);
}

template <class L>
void build_mode_list_c(CpuState& c) {
  recomp::function_entry(c, L::build_mode_list_c);
  build_from_objects<L>(c, cycle_list_slot<L>(CycleList::mode_c), [](u8 mode) { return mode == mode_c; });
  recomp::guest_return(c);
}

template <class L>
void build_engaged_group_list(CpuState& c) {
  constexpr recomp::Routine self = L::build_engaged_group_list;
  recomp::function_entry(c, self);
  const CycleListSlot s = cycle_list_slot<L>(CycleList::engaged_groups);
  put(c, L::cycle_list_count, u8{0});
  put(c, L::engaged_group_count, 0u);
  // The markers must be reset before the scan, because a 0 left from an earlier build would make
  // its group count as listed already.
  GUEST_CALL(c, L::reset_group_markers, return_point(self, site_markers));
  ListWriter w{s.storage};
  for (u32 n = 0; n < OBJECT_COUNT; ++n) {
    const u32 object = object_record<L>(n);
    if (!engaged_own_unit<L>(c, object)) continue;
    // Only AL is replaced; the upper bytes of EAX stay as the previous call left them.
    c.eax = (c.eax & 0xFFFFFF00u) | rd8(c, object + ObjectRecord::group_index);
    GUEST_CALL(c, L::is_group_marker_free, return_point(self, site_marker_test));
    // Carry set means the unit has no group or its group is already listed. For engaged units of
    // groups 7, 7, none and 3, the first and the last are added, markers 7 and 3 become 0 and the
    // count is 2.
    if (c.cf) continue;
    // Each group is listed once, by its first member in table order.
    wr8(c, L::group_marker_table + static_cast<u8>(c.eax), 0);
    w.add(c, object,
          squared_distance<L>(c, rd16(c, object + ObjectRecord::x), rd16(c, object + ObjectRecord::y)));
    put(c, L::engaged_group_count, get(c, L::engaged_group_count) + 1);
  }
  finish_list<L>(c, s, w, L::cycle_list_count);
  recomp::guest_return(c);
}

template <class L>
void build_own_structure_list(CpuState& c) {
  recomp::function_entry(c, L::build_own_structure_list);
  const CycleListSlot s = cycle_list_slot<L>(CycleList::structures);
  put(c, L::cycle_list_count, u8{0});
  ListWriter w{s.storage};
  const u8 side = get(c, L::local_player_side);
  for (u32 n = 0; n < STRUCTURE_COUNT; ++n) {
    const u32 structure = L::structure_records + n * STRUCTURE_RECORD_SIZE;
    const u8 type = rd8(c, structure + StructureRecord::type_index);
    if (type == free_structure || type == type_excluded) continue;
    if (type == type_needing_work && rd32(c, structure + StructureRecord::work_left) == 0) continue;
    const u32 region = rd32(c, structure + StructureRecord::region);
    // All ones in the region dword means no region. It has to be ruled out before the dword is
    // used as an address for the owner byte.
    if (region == CYCLE_LIST_EMPTY) continue;
    const u8 owner = rd8(c, region + region_owner);
    if constexpr (L::is_dos) {
      // The DOS branch tests the whole byte for no_owner first and then compares only the
      // side_mask bits; the Windows branch compares the whole byte with the local side.
      if (owner == no_owner || (owner & side_mask) != side) continue;
    } else {
      if (owner != side) continue;
    }
    if (rd16(c, structure + StructureRecord::active) == 0) continue;
    w.add(c, structure,
          squared_distance<L>(c, rd16(c, structure + StructureRecord::x), rd16(c, structure + StructureRecord::y)));
  }
  finish_list<L>(c, s, w, L::cycle_list_count);
  recomp::guest_return(c);
}

// Lists units, not structures, yet fills the same storage, cursor, end and stale byte as
// build_own_structure_list. The two replace each other's entries, and only the count is kept
// apart.
template <class L>
void build_marked_structure_list(CpuState& c) {
  constexpr recomp::Routine self = L::build_marked_structure_list;
  recomp::function_entry(c, self);
  const CycleListSlot s = cycle_list_slot<L>(CycleList::structures);
  put(c, L::marked_structure_list_count, u8{0});
  ListWriter w{s.storage};
  for (u32 i = 0; i < MARKED_POINT_COUNT; ++i) {
    const u32 entry = L::marked_point_table + i * MARKED_POINT_SIZE;
    const u32 object = rd32(c, entry);
    // A zero object ends the marked point table before its 128 entries are used up.
    if (object == 0) break;
    if (!own_unit<L>(c, object)) continue;
    recomp::push_all_registers(c);
    // The hit test uses the point stored in the table entry, while the distance below uses the
    // unit's present position.
    recomp::set_ax(c, rd16(c, entry + marked_point_x));
    recomp::set_bx(c, rd16(c, entry + marked_point_y));
    GUEST_CALL(c, L::find_structure_at_point, return_point(self, site_structure));
    const bool hit = c.cf;
    recomp::pop_all_registers(c);
    if (!hit) continue;
    w.add(c, object,
          squared_distance<L>(c, rd16(c, object + ObjectRecord::x), rd16(c, object + ObjectRecord::y)));
  }
  finish_list<L>(c, s, w, L::marked_structure_list_count);
  recomp::guest_return(c);
}

template <class L>
void build_marked_terrain_list(CpuState& c) {
  constexpr recomp::Routine self = L::build_marked_terrain_list;
  recomp::function_entry(c, self);
  const CycleListSlot s = cycle_list_slot<L>(CycleList::marked_terrain);
  put(c, L::marked_terrain_list_count, u8{0});
  ListWriter w{s.storage};
  for (u32 i = 0; i < MARKED_POINT_COUNT; ++i) {
    const u32 entry = L::marked_point_table + i * MARKED_POINT_SIZE;
    const u32 object = rd32(c, entry);
    if (object == 0) break;
    if (!own_unit<L>(c, object)) continue;
    recomp::set_ax(c, rd16(c, entry + marked_point_x));
    recomp::set_bx(c, rd16(c, entry + marked_point_y));
    GUEST_CALL(c, L::tile_cell_address, return_point(self, site_tile));
    // The call leaves the cell's address in ESI. Bit 7 of the layer 2 byte isn't part of the
    // terrain code: a byte of 146 gives 18 and is accepted.
    const u8 code = rd8(c, c.esi + terrain_layer) & terrain_code_mask;
    if (code != marked_terrain_a && code != marked_terrain_b) continue;
    w.add(c, object,
          squared_distance<L>(c, rd16(c, object + ObjectRecord::x), rd16(c, object + ObjectRecord::y)));
  }
  finish_list<L>(c, s, w, L::marked_terrain_list_count);
  recomp::guest_return(c);
}

template <class L>
void reset_group_markers(CpuState& c) {
  recomp::function_entry(c, L::reset_group_markers);
  for (u32 i = 0; i < GROUP_MARKER_COUNT; ++i) wr8(c, L::group_marker_table + i, unlisted_group);
  // Callers get EAX all ones, ECX 0 and EDI just past the table; the engaged group builder carries
  // the upper bytes of EAX into its first marker test.
  c.eax = 0xFFFFFFFFu;
  c.ecx = 0;
  c.edi = L::group_marker_table + GROUP_MARKER_COUNT;
  recomp::guest_return(c);
}

// Takes the group in AL and answers in the carry flag: clear when the group can still be listed,
// set when it is listed or there is no group. EAX is widened to the group number, except for
// no_group, where it stays as it was.
template <class L>
void is_group_marker_free(CpuState& c) {
  recomp::function_entry(c, L::is_group_marker_free);
  const u8 group = static_cast<u8>(c.eax);
  if (group == no_group) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  c.eax = group;
  c.cf = rd8(c, L::group_marker_table + group) == 0;
  recomp::guest_return(c);
}

// Makes the same test for the object in EBP and leaves EAX alone. Carry is also set for an object
// without a group, so it doesn't prove that the list has an entry for it.
template <class L>
void is_object_group_listed(CpuState& c) {
  recomp::function_entry(c, L::is_object_group_listed);
  const u8 group = rd8(c, c.ebp + ObjectRecord::group_index);
  c.cf = group == no_group || rd8(c, L::group_marker_table + group) == 0;
  recomp::guest_return(c);
}

// When no unit qualifies, first_engaged_unit keeps its earlier value, so engaged_unit_found has to
// be read first.
template <class L>
void find_first_engaged_own_unit(CpuState& c) {
  recomp::function_entry(c, L::find_first_engaged_own_unit);
  put(c, L::engaged_unit_found, u8{0});
  for (u32 n = 0; n < OBJECT_COUNT; ++n) {
    const u32 object = object_record<L>(n);
    if (!engaged_own_unit<L>(c, object)) continue;
    put(c, L::engaged_unit_found, u8{1});
    put(c, L::first_engaged_unit, object);
    break;
  }
  recomp::guest_return(c);
}

// Marks every cycle list stale except the one whose number is in EAX: 3 spares the structure list
// and marks the other five. The value 10 marks none, and any other number outside 1 to 6 marks all
// six.
void set_mode_flag_bytes(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::set_mode_flag_bytes);
  if (c.eax != CYCLE_LIST_MARK_NONE) {
    for (u32 number = 1; number <= CYCLE_LIST_COUNT; ++number)
      if (c.eax != number) put(c, windows_list_stale(number), u8{1});
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(build_mode_list_a)
KOLV_FOR_BOTH_RELEASES(build_mode_list_b)
KOLV_FOR_BOTH_RELEASES(build_mode_list_c)
KOLV_FOR_BOTH_RELEASES(build_engaged_group_list)
KOLV_FOR_BOTH_RELEASES(build_own_structure_list)
KOLV_FOR_BOTH_RELEASES(build_marked_structure_list)
KOLV_FOR_BOTH_RELEASES(build_marked_terrain_list)
KOLV_FOR_BOTH_RELEASES(reset_group_markers)
KOLV_FOR_BOTH_RELEASES(is_group_marker_free)
KOLV_FOR_BOTH_RELEASES(is_object_group_listed)
KOLV_FOR_BOTH_RELEASES(find_first_engaged_own_unit)

}  // namespace kolv
