// The sector scans: among the things in the candidate list, the nearest one
// in the chosen sector around the looking object (EBP) that passes the
// scan's filters and that it can see. Each scan jumps, per candidate, to the
// sector test named by `sector_test_address`; the test rejects the
// candidate or comes back with AX for the distance step. Result: DH = the
// index of the thing chosen (255 = none), DL = its distance in units of 8
// pixels (255 = none). Of equally near candidates the last one wins.
#include "core_services/object_record.h"
#include "object_state/object_state.h"
#include "object_state/sector_search.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

inline constexpr u8 END_OF_CANDIDATES = 255;
inline constexpr u32 MAP_ITEM_RECORD_SIZE = 40;
inline constexpr u32 MOVER_RECORD_SIZE = 64;
inline constexpr u32 DISTANCE_TABLE_SIZE = 1024;
inline constexpr u8 FAR_DISTANCE = 48;
inline constexpr u8 vanishing_state = 18;
inline constexpr u8 untargetable_flag = 0x40;  // candidate's `flags103`
inline constexpr u8 looks_for_enemies = 0x04;  // looker's `flags103`
inline constexpr u32 SCAN_BLOCK = 147;         // looker's byte: 16 or more blocks the enemy scan
inline constexpr u32 UNTARGETABLE_COUNTDOWN = 165;
inline constexpr u32 MAP_ITEM_DESCRIPTOR = 4;
inline constexpr u32 MAP_ITEM_OWNER = 8;
inline constexpr u32 MAP_ITEM_SIDE_MASK = 19;
inline constexpr u32 MOVER_FLAGS_53 = 53;
inline constexpr u32 MOVER_FLAGS_54 = 54;
inline constexpr u32 MOVER_STATE = 61;

enum class Kind { enemy, map_item, mover };

inline i16 s(u32 v) { return static_cast<i16>(v); }
inline u16 magnitude(u16 v) { return s(v) < 0 ? static_cast<u16>(-v) : v; }

// The labels of a scan's eight sector tests.
template <class L, Kind K>
constexpr u32 sector_tests[] = {
    K == Kind::enemy ? L::enemy_sector_test_1 : K == Kind::map_item ? L::map_item_sector_test_1 : L::mover_sector_test_1,
    K == Kind::enemy ? L::enemy_sector_test_2 : K == Kind::map_item ? L::map_item_sector_test_2 : L::mover_sector_test_2,
    K == Kind::enemy ? L::enemy_sector_test_3 : K == Kind::map_item ? L::map_item_sector_test_3 : L::mover_sector_test_3,
    K == Kind::enemy ? L::enemy_sector_test_4 : K == Kind::map_item ? L::map_item_sector_test_4 : L::mover_sector_test_4,
    K == Kind::enemy ? L::enemy_sector_test_5 : K == Kind::map_item ? L::map_item_sector_test_5 : L::mover_sector_test_5,
    K == Kind::enemy ? L::enemy_sector_test_6 : K == Kind::map_item ? L::map_item_sector_test_6 : L::mover_sector_test_6,
    K == Kind::enemy ? L::enemy_sector_test_7 : K == Kind::map_item ? L::map_item_sector_test_7 : L::mover_sector_test_7,
    K == Kind::enemy ? L::enemy_sector_test_8 : K == Kind::map_item ? L::map_item_sector_test_8 : L::mover_sector_test_8,
};

// Sector test `test` (0-7) on dx in AX and dy in CX: whether the candidate
// lies in the sector, with AX and CX as the test leaves them.
bool sector_test(CpuState& c, int test) {
  const u16 dx = recomp::ax(c);
  const u16 dy = recomp::cx(c);
  switch (test) {
    case 0:  // up quarter
      recomp::set_ax(c, magnitude(dx));
      recomp::set_cx(c, static_cast<u16>(-dy));
      return s(recomp::ax(c)) <= s(recomp::cx(c));
    case 1:  // down quarter
      recomp::set_ax(c, magnitude(dx));
      return s(recomp::ax(c)) <= s(dy);
    case 2:  // right quarter
      recomp::set_cx(c, magnitude(dy));
      return s(dx) >= s(recomp::cx(c));
    case 3:  // left quarter
      recomp::set_ax(c, static_cast<u16>(-dx));
      recomp::set_cx(c, magnitude(dy));
      return s(recomp::ax(c)) >= s(recomp::cx(c));
    case 4:
      return s(dx) >= 0 && s(dy) < 0;
    case 5:
      return s(dx) >= 0 && s(dy) >= 0;
    case 6:
      return s(dx) < 0 && s(dy) < 0;
    default:
      return s(dx) < 0 && s(dy) >= 0;
  }
}

// The square of (v >> 3) taken as a signed byte.
u32 eighth_squared(u16 v) {
  const i8 a = static_cast<i8>(s(v) >> 3);
  return static_cast<u32>(a * a);
}

template <class L>
u32 side_of(CpuState& c, u32 object) {
  return rd8(c, object + ObjectRecord::side_flags) & side_mask;
}

// The filters of each scan before the sector test: whether the candidate at
// `record` is passed over.
template <class L, Kind K>
bool passed_over(CpuState& c, u32 record) {
  const u32 looker = c.ebp;
  if constexpr (K == Kind::enemy) {
    const u32 own = side_of<L>(c, looker);
    const u32 other = side_of<L>(c, record);
    if (own == other) return true;
    if constexpr (!L::is_dos) {
      if (get(c, L::game_mode_byte) != 0 && rd8(c, L::side_relation_table + own * 4 + other) == other) return true;
    }
    return rd8(c, record + UNTARGETABLE_COUNTDOWN) != 0 || (rd8(c, record + ObjectRecord::flags103) & untargetable_flag) != 0 ||
           static_cast<i8>(rd8(c, looker + SCAN_BLOCK)) >= 16 ||
           (rd8(c, looker + ObjectRecord::flags103) & looks_for_enemies) == 0 ||
           rd8(c, record + ObjectRecord::state) == vanishing_state;
  } else if constexpr (K == Kind::map_item) {
    if constexpr (!L::is_dos) {
      if (get(c, L::game_mode_byte) != 0 && rd32(c, record + MAP_ITEM_DESCRIPTOR) == L::owned_map_item_descriptor) {
        const u8 owner = rd8(c, rd32(c, record + MAP_ITEM_OWNER) + 8);
        if (static_cast<i8>(owner) <= 3) {
          const u32 own = side_of<L>(c, looker);
          if (rd8(c, L::side_relation_table + own * 4 + (owner & 3)) == (owner & 3)) return true;
        }
      }
    }
    return (rd8(c, record + MAP_ITEM_SIDE_MASK) & get(c, L::scan_side_mask)) == 0;
  } else {
    if ((rd8(c, record + MOVER_FLAGS_53) & 0x0A) != 0) return true;
    if ((rd8(c, record + MOVER_FLAGS_54) & 0x34) != 0) return true;
    const u8 state = rd8(c, record + MOVER_STATE);
    return state == 5 || state == 6 || state == 4;
  }
}

template <class L, Kind K>
void scan_candidates(CpuState& c, recomp::Routine self) {
  constexpr u32 table = K == Kind::enemy ? L::object_table : K == Kind::map_item ? L::map_item_records : L::mover_pool;
  constexpr u32 size = K == Kind::enemy ? OBJECT_RECORD_SIZE : K == Kind::map_item ? MAP_ITEM_RECORD_SIZE : MOVER_RECORD_SIZE;
  constexpr recomp::Routine sight = K == Kind::enemy      ? L::check_sight_between_objects
                                    : K == Kind::map_item ? L::check_sight_to_map_item
                                                          : L::check_sight_to_mover;
  const u32 looker = c.ebp;
  if constexpr (K != Kind::enemy) {
    c.ecx = (c.ecx & ~0xFFu) | side_of<L>(c, looker);
    recomp::set_al(c, 1u << (c.ecx & 0xFF));
    put(c, L::scan_side_mask, static_cast<u8>(c.eax));
  }
  c.esi = L::candidate_list;
  recomp::set_dx(c, 0xFFFF);
  // The list ends at its terminator; one without it ends at the list's end.
  for (; c.esi < L::candidate_list + CANDIDATE_LIST_BYTES; recomp::service_check(c)) {
    const u8 index = rd8(c, c.esi);
    if (index == END_OF_CANDIDATES) break;
    c.eax = static_cast<u16>(index * size);
    ++c.esi;
    c.edi = table + c.eax;
    const u32 record = c.edi;
    if (passed_over<L, K>(c, record)) continue;
    const u32 x_at = K == Kind::enemy ? ObjectRecord::x : 0;
    const u32 y_at = K == Kind::enemy ? ObjectRecord::y : 2;
    recomp::set_ax(c, rd16(c, record + x_at) - rd16(c, looker + ObjectRecord::x));
    recomp::set_cx(c, rd16(c, record + y_at) - rd16(c, looker + ObjectRecord::y));
    const recomp::SwitchTarget test = recomp::switch_target(c, L::sector_test_address.address, 0, sector_tests<L, K>);
    if (test.label < 0) return recomp::call_guest_address(c, test.address);
    if (!sector_test(c, test.label)) continue;

    c.ebx = eighth_squared(recomp::ax(c));
    recomp::set_ax(c, rd16(c, record + y_at) - rd16(c, looker + ObjectRecord::y));
    recomp::set_ax(c, eighth_squared(recomp::ax(c)));
    c.ebx += recomp::ax(c);
    const u8 distance = c.ebx >= DISTANCE_TABLE_SIZE ? FAR_DISTANCE : rd8(c, get(c, L::distance_table_pointer) + c.ebx);
    recomp::set_al(c, distance);
    if (distance > recomp::dl(c)) continue;

    recomp::push32(c, c.eax);
    recomp::set_al(c, get(c, L::object_pass_index));  // the looking object
    recomp::set_ah(c, index);
    GUEST_CALL(c, sight, return_point(self, 1));
    c.eax = recomp::pop32(c);
    if (c.cf) continue;
    recomp::set_dl(c, distance);
    recomp::set_dh(c, index);
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void scan_candidates_for_enemy(CpuState& c) {
  recomp::function_entry(c, L::scan_candidates_for_enemy);
  scan_candidates<L, Kind::enemy>(c, L::scan_candidates_for_enemy);
}

template <class L>
void scan_candidates_for_map_item(CpuState& c) {
  recomp::function_entry(c, L::scan_candidates_for_map_item);
  scan_candidates<L, Kind::map_item>(c, L::scan_candidates_for_map_item);
}

template <class L>
void scan_candidates_for_mover(CpuState& c) {
  recomp::function_entry(c, L::scan_candidates_for_mover);
  scan_candidates<L, Kind::mover>(c, L::scan_candidates_for_mover);
}

template <class L>
void find_mover_in_sector(CpuState& c) {
  constexpr recomp::Routine self = L::find_mover_in_sector;
  recomp::function_entry(c, self);
  if (searches_nothing(c)) {
    recomp::set_dh(c, 0xFF);
    return recomp::guest_return(c);
  }
  c.eax = (recomp::al(c) + rd8(c, c.ebp + ObjectRecord::direction)) & 7;
  if (!gather_and_scan<L>(c, self, L::gather_cell_movers, L::mover_sector_tests, L::scan_candidates_for_mover)) return;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(scan_candidates_for_enemy)
KOLV_FOR_BOTH_RELEASES(scan_candidates_for_map_item)
KOLV_FOR_BOTH_RELEASES(scan_candidates_for_mover)
KOLV_FOR_BOTH_RELEASES(find_mover_in_sector)

}  // namespace kolv
