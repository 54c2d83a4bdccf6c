// Proximity searches over the object table by squared distance, the battle
// music's choice of mood and section, the DOS release's music routines and
// the graphic-set table load at level set-up.
#include "core_services/object_record.h"
#include "orders/announcements.h"
#include "orders/sides.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

// Finds objects near a point and uses the answers to choose the battle music. A search takes a
// point in AX and BX, a side in CL and a squared radius in EDX, walks the object table through
// distance_squared and answers in CF. select_battle_music turns those answers, or the count of
// fighting groups, into a mood and then a section number for the music routine. Mood, hold
// countdown, change delay and alarm flag persist between calls, so a choice depends on earlier
// ones. The DOS music routines and the graphic-set load stand apart.
constexpr u32 ZONE_CENTRE = 80;
constexpr u8 MOOD_RAID = 7;
constexpr u8 MOOD_THREAT = 8;
// The number of holding passes before a new section is drawn for an unchanged mood.
constexpr u32 HOLD = 255;
constexpr u32 SECTION_TABLE_SIZE = 16;
constexpr u32 FRAME_WAITS = 60;
constexpr u32 WAIT_FOR_FRAME_SLOT = 25;
constexpr u32 GRAPHIC_SET_FILE_MODE = 3;

// The shared frame of the searches: the point, side and limit, and whether a
// record of the table passes the side test.
template <class L>
void begin_search(CpuState& c) {
  put(c, L::search_point_x, recomp::ax(c));
  put(c, L::search_point_y, recomp::bx(c));
  put(c, L::search_side, recomp::cl(c));
  put(c, L::search_threshold, c.edx);
}

// Measures the record at EDI against (x, y) with distance_squared. Returns
// whether the routine goes on.
template <class L>
[[nodiscard]] bool measure(CpuState& c, recomp::Routine self, u32 site, u16 x, u16 y) {
  // Coordinates are loaded zero-extended, so distance_squared gets true signed differences: 100 -
  // 300 = -200.
  c.eax = rd16(c, c.edi + ObjectRecord::x);
  c.ebx = rd16(c, c.edi + ObjectRecord::y);
  c.ecx = x;
  c.edx = y;
  GUEST_CALL_OR(c, L::distance_squared, return_point(self, site), false);
  return true;
}

// The limit is inclusive and both values are squares: radius 100 gives 10000, which an object
// exactly 100 away still meets.
template <class L>
bool within(CpuState& c) {
  return static_cast<i32>(get(c, L::search_threshold)) >= static_cast<i32>(c.eax);
}

// The walk of find_side_object_near and find_other_side_object_near.
template <class L>
void search_near(CpuState& c, recomp::Routine self, bool same_side) {
  begin_search<L>(c);
  c.edi = L::object_table;
  for (c.ecx = OBJECT_COUNT; c.ecx != 0; c.edi += OBJECT_RECORD_SIZE, --c.ecx, recomp::service_check(c)) {
    const u8 flags = rd8(c, c.edi + ObjectRecord::side_flags);
    if ((flags & present_on_map) == 0) continue;
    const u8 side = flags & side_mask;
    const u8 searched = get(c, L::search_side);
    if ((side == searched) != same_side) continue;
    // The relation table has a row of four bytes per side. In Windows link play a side is passed
    // over when its byte in the searcher's row holds its own number: for searcher 1 and side 2,
    // when byte 6 holds 2.
    if constexpr (!L::is_dos)
      if (!same_side && get(c, L::link_play_flag) != 0 && rd8(c, L::side_relation_table + 4 * searched + side) == side)
        continue;
    // distance_squared overwrites ECX, the loop counter, so it is saved around the measurement.
    push32(c, c.ecx);
    if (!measure<L>(c, self, 1, get(c, L::search_point_x), get(c, L::search_point_y))) return;
    c.ecx = pop32(c);
    if (within<L>(c)) {
      // The first match ends the walk, with EDI still on its record.
      c.cf = 1;
      return recomp::guest_return(c);
    }
  }
  c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace

// Returns (EAX - ECX) squared plus (EBX - EDX) squared in EAX, cut to 32 bits: (10, 10) against
// (7, 6) gives 9 + 16 = 25. ECX and EDX are overwritten, and the flags are those of the final
// addition.
template <class L>
void distance_squared(CpuState& c) {
  recomp::function_entry(c, L::distance_squared);
  const recomp::i64 dx = static_cast<i32>(c.eax - c.ecx);
  u32 sum = static_cast<u32>(dx * dx);
  put(c, L::distance_sum, sum);
  c.ecx = c.edx;
  const recomp::i64 dy = static_cast<i32>(c.ebx - c.ecx);
  const recomp::u64 square = static_cast<recomp::u64>(dy * dy);
  const u32 low = static_cast<u32>(square);
  c.edx = static_cast<u32>(square >> 32);
  sum = get(c, L::distance_sum);
  const u32 total = sum + low;
  c.cf = total < sum;
  c.zf = total == 0;
  c.sf = total >> 31;
  c.of = ((~(sum ^ low) & (sum ^ total)) >> 31) & 1;
  c.last_result = static_cast<u8>(total);
  put(c, L::distance_sum, total);
  c.eax = total;
  recomp::guest_return(c);
}

template <class L>
void find_side_object_near(CpuState& c) {
  recomp::function_entry(c, L::find_side_object_near);
  search_near<L>(c, L::find_side_object_near, true);
}

template <class L>
void find_other_side_object_near(CpuState& c) {
  recomp::function_entry(c, L::find_other_side_object_near);
  search_near<L>(c, L::find_other_side_object_near, false);
}

// Tests objects of the searched side against the zone centres of the sides still in play, not
// against the search point. That point only tells which zone is the caller's own, so that it can
// be left out.
template <class L>
void find_side_object_near_other_zones(CpuState& c) {
  constexpr recomp::Routine self = L::find_side_object_near_other_zones;
  recomp::function_entry(c, self);
  begin_search<L>(c);
  c.edi = L::object_table;
  for (c.ecx = OBJECT_COUNT; c.ecx != 0; c.edi += OBJECT_RECORD_SIZE, --c.ecx, recomp::service_check(c)) {
    const u8 flags = rd8(c, c.edi + ObjectRecord::side_flags);
    if ((flags & present_on_map) == 0 || (flags & side_mask) != get(c, L::search_side)) continue;
    push32(c, c.ecx);
    c.esi = L::home_zone_table;
    for (c.ebp = 1; c.ebp != 5; c.esi += 4, ++c.ebp) {
      push32(c, c.esi);
      c.eax = c.ecx = c.edx = c.ebx = 0;
      const u32 side = c.ebp - 1;
      // EBP counts zones from 1, so with three players zones 1 to 3 can be examined and zone 4 is
      // skipped.
      const bool examined = static_cast<i32>(c.ebp) <= static_cast<i32>(get(c, L::player_count) & 0xFF) &&
                            rd8(c, L::side_present + side) != 0 && rd8(c, L::side_state + side) != 0;
      if (examined) {
        // The table entry leads to a pair of pointers, and these to the x and y words of a corner;
        // adding 80 gives the centre.
        const u32 corners = rd32(c, c.esi);
        const u16 x = rd16(c, rd32(c, corners)) + ZONE_CENTRE;
        const u16 y = rd16(c, rd32(c, corners + 4)) + ZONE_CENTRE;
        c.esi = corners;
        // The zone whose centre is the search point is the caller's own.
        if (x != get(c, L::search_point_x) || y != get(c, L::search_point_y)) {
          if (!measure<L>(c, self, 1, x, y)) return;
          if (within<L>(c)) {
            c.esi = pop32(c);
            c.ecx = pop32(c);
            c.cf = 1;
            return recomp::guest_return(c);
          }
        }
      }
      c.esi = pop32(c);
    }
    c.ecx = pop32(c);
  }
  c.cf = 0;
  recomp::guest_return(c);
}

namespace {

// How the section is drawn: from a mood table, the raid range or the threat range. It stays none
// only when the mood is held.
enum class Change { none, table, raid, threat };

// The section tables T0-T5: T0 at +0x50 down to T5 at +0.
template <class L>
constexpr u32 section_table(u32 k) {
  return L::mood_section_tables + SECTION_TABLE_SIZE * (5 - k);
}

template <class L>
u32 squared_radius(CpuState& c) {
  u32 radius;
  // DOS keeps one radius per level, Windows a single one. It is squared here because the searches
  // compare squares.
  if constexpr (L::is_dos) radius = rd32(c, L::proximity_radius + 4 * get(c, L::current_level_number));
  else radius = rd32(c, L::proximity_radius);
  return radius * radius;
}

// Runs a search with the point (x, y), side and the squared radius. Returns
// whether the routine goes on; `found` is its result.
template <class L>
[[nodiscard]] bool search(CpuState& c, recomp::Routine search, u32 site, u16 x, u16 y, u8 side, bool& found) {
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  recomp::set_cl(c, side);
  c.edx = squared_radius<L>(c);
  GUEST_CALL_OR(c, search, return_point(L::select_battle_music, site), false);
  found = c.cf;
  return true;
}

}  // namespace

template <class L>
void select_battle_music(CpuState& c) {
  constexpr recomp::Routine self = L::select_battle_music;
  recomp::function_entry(c, self);
  if (get(c, L::elimination_counter) != 0) return recomp::guest_return(c);
  // With music off the delay is not counted, so the searches and the base alarm still run.
  if (get(c, L::music_on) != 0 && get(c, L::music_change_delay) != 0) {
    put(c, L::music_change_delay, get(c, L::music_change_delay) - 1);
    return recomp::guest_return(c);
  }

  // Raid or threat found: mood 7 or 8; neither: the fighting count.
  u8 found_mood = 0;
  const u8 local = get(c, L::local_player_side);
  if (get(c, L::link_play_flag) != 0) {
    if (rd8(c, L::side_state + local) != 0) {
      const u32 corners = rd32(c, L::home_zone_table + 4 * local);
      put(c, L::own_zone_centre_x, rd16(c, rd32(c, corners)) + ZONE_CENTRE);
      put(c, L::own_zone_centre_y, rd16(c, rd32(c, corners + 4)) + ZONE_CENTRE);
      const u16 x = get(c, L::own_zone_centre_x), y = get(c, L::own_zone_centre_y);
      bool found = false;
      // In link play the threat search runs first and wins over a raid; the two-sided branch below
      // asks for the raid first.
      if (!search<L>(c, L::find_other_side_object_near, 1, x, y, local, found)) return;
      if (found) {
        found_mood = MOOD_THREAT;
      } else {
        put(c, L::alarm_given, 0);
        if (!search<L>(c, L::find_side_object_near_other_zones, 2, x, y, local, found)) return;
        if (found) found_mood = MOOD_RAID;
      }
    }
  } else {
    // Two sides: the local player is side 0, the opponent side 1.
    const u32 home1 = L::side_home_points, home0 = L::side_home_points + 4;
    bool found = false;
    if (!search<L>(c, L::find_side_object_near, 3, rd16(c, home1) + ZONE_CENTRE, rd16(c, home1 + 2) + ZONE_CENTRE, 0,
                   found))
      return;
    if (found) {
      found_mood = MOOD_RAID;
    } else {
      if (!search<L>(c, L::find_side_object_near, 4, rd16(c, home0) + ZONE_CENTRE, rd16(c, home0 + 2) + ZONE_CENTRE, 1,
                     found))
        return;
      if (found) found_mood = MOOD_THREAT;
    }
  }
  // alarm_given blocks repeats of the alarm until one of the resets in this routine clears it,
  // such as the end of a hold.
  if (found_mood == MOOD_THREAT && get(c, L::alarm_given) == 0) {
    put(c, L::alarm_given, 1);
    GUEST_CALL(c, L::raise_base_alarm, return_point(self, 5));
  }

  const i8 mood = static_cast<i8>(get(c, L::music_mood));
  u32 table = 0;  // the table chosen in this call; the calm table otherwise
  u32 section = 0;
  bool hold = false, keep_mood = false;
  Change change = Change::none;
  if (found_mood != 0) {
    if (mood == static_cast<i8>(found_mood)) {
      hold = true;
      keep_mood = true;
    } else if (mood < 6) {
      // From a mood below 6 even a threat first gets a T5 section and mood 7. On the next full
      // pass mood 7 differs from 8 and is no longer below 6, so the threat range follows.
      table = 5;
      change = Change::table;
      put(c, L::wanted_mood, MOOD_RAID);
    } else {
      change = found_mood == MOOD_RAID ? Change::raid : Change::threat;
    }
  } else {
    put(c, L::alarm_given, 0);
    const i16 fighting = static_cast<i16>(get(c, L::fighting_group_count));
    const bool raised = mood >= 7;
    u8 wanted;
    // A raised mood steps down through mood 4: with mood 7 and no fighting groups this pass takes
    // T3, and the next choice takes T0 and mood 1. Five or more groups keep T5.
    if (fighting >= 5) table = 5, wanted = 7;
    else if (fighting == 3 || (raised && fighting != 5)) table = 3, wanted = 4;
    else if (fighting == 4) table = 4, wanted = 5;
    else if (fighting == 2) table = 2, wanted = 3;
    else if (fighting == 1) table = 1, wanted = 2;
    else table = 0, wanted = 1;
    put(c, L::wanted_mood, wanted);
    if (wanted == get(c, L::music_mood)) hold = true;
    else change = Change::table;
  }

  if (hold) {
    put(c, L::mood_hold_countdown, get(c, L::mood_hold_countdown) - 1);
    // Returning here leaves the playing section and the change delay as they are.
    if (get(c, L::mood_hold_countdown) != 0) return recomp::guest_return(c);
    // Clearing the flag lets a threat that lasts raise the alarm again on the next full pass.
    put(c, L::alarm_given, 0);
    put(c, L::mood_hold_countdown, HOLD);
    if (!keep_mood) put(c, L::music_mood, get(c, L::wanted_mood));
    GUEST_CALL(c, L::random_second_stream, return_point(self, 6));
    // Windows draws the renewed section from T0 whatever the mood; DOS uses the table of the
    // fighting count, or T0 for a held raid or threat.
    section = rd8(c, section_table<L>(L::is_dos ? table : 0) + (c.eax & 15));
  } else if (change == Change::table) {
    put(c, L::mood_hold_countdown, HOLD);
    put(c, L::music_mood, get(c, L::wanted_mood));
    GUEST_CALL(c, L::random_second_stream, return_point(self, 7));
    section = rd8(c, section_table<L>(table) + (c.eax & 15));
  } else {
    put(c, L::music_mood, found_mood);
    put(c, L::mood_hold_countdown, HOLD);
    GUEST_CALL(c, L::random_second_stream, return_point(self, 8));
    // The mask bounds the random part: with base 20 and mask 3 the section lies in 20 to 23.
    section = change == Change::raid ? get(c, L::raid_sections_base) + (c.eax & get(c, L::raid_sections_mask))
                                     : get(c, L::threat_sections_base) + (c.eax & get(c, L::threat_sections_mask));
  }

  put(c, L::music_section, section);
  const u32 mode = get(c, L::section_change_mode) != 0 ? 0xFFFFFFFFu : 0;
  if constexpr (L::is_dos) {
    c.eax = 0;
    c.edx = section;
    c.ebx = mode;
    GUEST_CALL(c, L::select_music_section_dos, return_point(self, 9));
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_CDECL(c, L::select_music_section_win, return_point(self, 9), 0, section, mode);
    recomp::pop_all_registers(c);
  }
  // The low byte becomes 1, so with music on the next call only counts it down and the one after
  // that chooses again.
  put(c, L::music_change_delay, (get(c, L::music_change_delay) & 0xFF00) | 1);
  recomp::guest_return(c);
}

void stop_music_slot_0(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::stop_music_slot_0);
  c.eax = 0;
  GUEST_CALL(c, L::stop_music_sequence_dos, return_point(L::stop_music_slot_0, 1));
  recomp::guest_return(c);
}

void start_fixed_music_and_wait(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::start_fixed_music_and_wait;
  recomp::function_entry(c, self);
  c.eax = 0;
  c.edx = L::fixed_music_name;
  GUEST_CALL(c, L::start_music_sequence_dos, return_point(self, 1));
  c.eax = 0;
  GUEST_CALL(c, L::play_music_sequence_dos, return_point(self, 2));
  for (c.ecx = FRAME_WAITS; c.ecx != 0; --c.ecx, recomp::service_check(c)) {
    // The saved registers include ECX, which counts the 60 waits, so the driver call cannot
    // disturb the loop.
    recomp::push_all_registers(c);
    GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * WAIT_FOR_FRAME_SLOT), return_point(self, 3));
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

template <class L>
void load_graphic_set_table(CpuState& c) {
  constexpr recomp::Routine self = L::load_graphic_set_table;
  recomp::function_entry(c, self);
  c.edx = L::graphic_set_file_name;
  c.ebx = L::graphic_set_table;
  // EBP carries the file mode into open_data_file, so the caller's value is saved around that
  // call.
  push32(c, c.ebp);
  c.ebp = GRAPHIC_SET_FILE_MODE;
  GUEST_CALL(c, L::open_data_file, return_point(self, 1));
  c.ebp = pop32(c);
  put(c, L::panel_state_word_2, 0);
  put(c, L::panel_state_word_1, 0);
  put(c, L::graphics_countdown, 0);
  GUEST_CALL(c, L::clear_event_report_state, return_point(self, 2));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(distance_squared)
KOLV_FOR_BOTH_RELEASES(find_side_object_near)
KOLV_FOR_BOTH_RELEASES(find_other_side_object_near)
KOLV_FOR_BOTH_RELEASES(find_side_object_near_other_zones)
KOLV_FOR_BOTH_RELEASES(select_battle_music)
KOLV_FOR_BOTH_RELEASES(load_graphic_set_table)

}  // namespace kolv
