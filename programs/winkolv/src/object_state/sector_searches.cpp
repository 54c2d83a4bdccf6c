// The searches of one of the eight sectors around an object for the
// nearest enemy or map item: the sector is the facing plus the caller's
// offset, or, every second search, a sector that turns one step further
// each time; the candidates of the sector's nine coarse cells are gathered
// and scanned.
#include "core_services/object_record.h"
#include "object_state/object_state.h"
#include "object_state/sector_search.h"

namespace kolv {

using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

inline constexpr u8 no_enemy_search = 0x40;    // `flags103`
inline constexpr u8 group_not_searching = 0x20;  // the group's byte +9
inline constexpr u8 rotating_sector = 0x08;    // `flags111`
inline constexpr u8 item_search_toggle = 0x40;  // `flags152`
inline constexpr u8 stands_for_group = 0x80;   // `group_link`
inline constexpr u32 FLAGS111 = 111;
inline constexpr u32 ENEMY_SCAN_SECTOR = 116;
inline constexpr u32 UNTARGETABLE_COUNTDOWN = 165;
inline constexpr u32 LAST_MAP_ITEM = 153;
inline constexpr u32 ITEM_SCAN_SECTOR = 160;
inline constexpr u32 GROUP_FLAGS = 9;

// AL is the caller's offset from the facing, and the sum wraps within 0-7: direction 6 with offset
// 3 gives sector 1.
u8 facing_sector(CpuState& c) { return (recomp::al(c) + rd8(c, c.ebp + ObjectRecord::direction)) & 7; }

// The next rotating sector in the byte at `at`.
u8 turn_sector(CpuState& c, u32 at) {
  // The stored byte is the sector used last, so it is stepped before use; 7 turns to 0.
  const u8 sector = (rd8(c, at) + 1) & 7;
  wr8(c, at, sector);
  return sector;
}


}  // namespace

template <class L>
void find_enemy_in_sector(CpuState& c) {
  constexpr recomp::Routine self = L::find_enemy_in_sector;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  bool refused = (rd8(c, o + ObjectRecord::flags103) & no_enemy_search) != 0 || rd8(c, o + UNTARGETABLE_COUNTDOWN) != 0 ||
                 searches_nothing(c);
  if (!refused) {
    c.ebx = get(c, L::current_group_record);
    refused = (rd8(c, c.ebx + GROUP_FLAGS) & group_not_searching) != 0;
  }
  // DL is left as it was, so callers have to test DH before they trust the distance.
  if (refused) {
    recomp::set_dh(c, 0xFF);
    return recomp::guest_return(c);
  }
  recomp::push32(c, c.edi);
  const u8 mode = rd8(c, o + ObjectRecord::mode);
  if (mode == 1 || mode == 2) {
    c.eax = facing_sector(c);
  } else {
    // Flipping the bit alternates the searches: 0x00 becomes 0x08 and the turning sector is taken,
    // then 0x08 becomes 0x00 and the facing is used. Modes 1 and 2 skip this and keep to the
    // facing.
    const u8 flags = rd8(c, o + FLAGS111) ^ rotating_sector;
    wr8(c, o + FLAGS111, flags);
    c.eax = (flags & rotating_sector) != 0 ? turn_sector(c, o + ENEMY_SCAN_SECTOR) : facing_sector(c);
  }
  c.esi = rd32(c, L::sector_cell_offsets + 4 * c.eax);
  recomp::push32(c, c.eax);
  c.edx = rd8(c, o + ObjectRecord::coarse_cell);
  recomp::push32(c, c.ecx);
  GUEST_CALL(c, L::gather_cell_objects, return_point(self, 1));
  c.ecx = recomp::pop32(c);
  // The sector number pushed before ECX comes back in ESI, to index the table of tests.
  c.esi = recomp::pop32(c);
  c.eax = rd32(c, L::enemy_sector_tests + 4 * c.esi);
  // This has to be stored before the scan, which reads the address for each candidate.
  put(c, L::sector_test_address, c.eax);
  recomp::push32(c, c.ecx);
  GUEST_CALL(c, L::scan_candidates_for_enemy, return_point(self, 2));
  c.ecx = recomp::pop32(c);
  // Distances from 128 up are cut to 127, so the doubling in reset_object_state fits a byte (254).
  // DH alone still tells that nothing was found.
  if ((recomp::dl(c) & 0x80) != 0) recomp::set_dl(c, 127);
  c.edi = recomp::pop32(c);
  recomp::guest_return(c);
}

template <class L>
void find_map_item_in_sector(CpuState& c) {
  constexpr recomp::Routine self = L::find_map_item_in_sector;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if (searches_nothing(c)) {
    recomp::set_dh(c, 0xFF);
    return recomp::guest_return(c);
  }
  wr8(c, o + ObjectRecord::flags152, rd8(c, o + ObjectRecord::flags152) ^ item_search_toggle);
  // The bit is only read here; find_enemy_in_sector flips it. The item sector has its own byte, so
  // the two sweeps turn independently.
  c.eax = (rd8(c, o + FLAGS111) & rotating_sector) != 0 ? turn_sector(c, o + ITEM_SCAN_SECTOR) : facing_sector(c);
  if (!gather_and_scan<L>(c, self, L::gather_cell_map_items, L::map_item_sector_tests, L::scan_candidates_for_map_item))
    return;
  recomp::guest_return(c);
}

// DH holds the item found; CF clear accepts it. Objects without bit 7 in group_link accept any
// item.
template <class L>
void accept_found_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::accept_found_map_item;
  recomp::function_entry(c, self);
  if ((rd8(c, c.ebp + ObjectRecord::group_link) & stands_for_group) == 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::check_group_destination, return_point(self, 1));
  if (c.cf) {
    if (static_cast<i32>(c.eax) < 0) return recomp::guest_return(c);  // a region marker: refused (CF set)
    // The group's own destination is accepted even if it was the last item.
    if (recomp::al(c) == recomp::dh(c)) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
  }
  // Otherwise only a repeat is refused: with 12 stored, DH = 12 sets CF and 13 clears it.
  c.cf = recomp::dh(c) == rd8(c, c.ebp + LAST_MAP_ITEM);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_enemy_in_sector)
KOLV_FOR_BOTH_RELEASES(find_map_item_in_sector)
KOLV_FOR_BOTH_RELEASES(accept_found_map_item)

}  // namespace kolv
