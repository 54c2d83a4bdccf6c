// Territory shares and the cues that follow them, and the two series that
// announce a side's units one by one. All timing is in game seconds.
#include "data_files/territory.h"

#include "data_files/common.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
namespace field = object_field;

// Works out what percentage of the used regions a side holds and drives the timed sounds and unit
// announcements that depend on it. Arguments and results travel in CpuState's registers, while
// timers, scan positions and series states live in guest globals, so that work can go on at a
// later call. The two share checks play a cue for a low share or announce the next unit for a high
// one. The two series must be armed first; their steps then resume the object scan from the stored
// position, and a scan that finds no unit sets the state to -1.
constexpr u32 region_size = 30;
constexpr u32 region_count = 64;
constexpr u32 alert_sound = 16;
// Three minutes of game time; until then neither share check acts, however small or large the
// share.
constexpr recomp::i32 first_check_second = 180;
// The object scans examine the 240 records and the record-sized block
// after them; a scan never passes more records than that.
constexpr u32 scan_limit = object_record_count + 1;

template <class L>
u32 object_table_end() {
  return L::object_table + object_record_count * object_record_size;
}

// Times, addresses and states are compared as signed: a state of 0xFFFFFFFF has to read as -1 to
// count as finished.
recomp::i32 signed_of(u32 v) { return static_cast<recomp::i32>(v); }

// A unit of `side` that stands for its group and is visible.
bool matches(CpuState& c, u32 record, u8 side) {
  // Bits 0-1 hold the side and bit 2 the visible mark, so a visible unit of side 1 has 5 in its
  // low three bits. A side above 3 can't match.
  const u8 flags = rd8(c, record + field::side_flags);
  return rd8(c, record + field::group_link) == 0xFF && (flags & 4) && (flags & 3) == side;
}

// Scans from `record` for a unit of `side`, while the next address is at
// most the table's end (signed); gives whether one was found, with EBP
// the record.
template <class L>
bool scan_for_unit(CpuState& c, u32 record, u8 side) {
  c.ebp = record;
  for (u32 k = 0; k < scan_limit; ++k) {
    if (matches(c, c.ebp, side)) return true;
    c.ebp += object_record_size;
    // EBP has already moved on, so after a failed scan it no longer points at a unit and callers
    // must not use it as one.
    if (signed_of(c.ebp) > signed_of(object_table_end<L>())) return false;
    recomp::service_check(c);
  }
  return false;
}

// The side's share of the used regions through side_territory_percent.
template <class L>
[[nodiscard]] bool local_share(CpuState& c, recomp::Routine caller, u32 call_site) {
  // AL carries the side in and AX brings the percentage back. On false the callers return at once,
  // without their own guest_return.
  recomp::set_al(c, get(c, L::local_player_side));
  return recomp::call_guest(c, L::side_territory_percent, recomp::return_point(caller, call_site));
}

template <class L>
bool check_is_due(CpuState& c, recomp::Global<u32> next_check) {
  // ECX keeps the game time for the caller. Both limits are inclusive: with the next check at 200,
  // second 200 is due and 199 isn't.
  c.ecx = get(c, L::game_seconds);
  return signed_of(c.ecx) >= first_check_second && signed_of(c.ecx) >= signed_of(get(c, next_check));
}

}  // namespace

// Takes the side in AL and leaves the percentage, rounded down, in AX. EBP, ESI and EBX are given
// back; ECX and EDX are not.
template <class L>
void side_territory_percent(CpuState& c) {
  recomp::function_entry(c, L::side_territory_percent);
  const u32 ebp = c.ebp, esi = c.esi, ebx = c.ebx;
  const u8 side = recomp::al(c);
  put(c, L::territory_side_count, 0);
  put(c, L::territory_used_count, 0);
  c.esi = L::region_table;
  for (c.ecx = region_count; c.ecx != 0; --c.ecx) {
    // The first word is read as signed, so zero and negative values both mean an unused region,
    // whose side byte is then ignored.
    if (static_cast<recomp::i16>(rd16(c, c.esi)) > 0) {
      put(c, L::territory_used_count, get(c, L::territory_used_count) + 1);
      if (rd8(c, c.esi + 8) == side) put(c, L::territory_side_count, get(c, L::territory_side_count) + 1);
    }
    c.esi += region_size;
    recomp::service_check(c);
  }
  c.eax = get(c, L::territory_side_count);
  // A side without regions skips the division and answers 0. That also covers a table with no used
  // region, where the divisor would be 0.
  if (c.eax != 0) {
    // With 16 of 64 used regions, 16 * 100 = 1600 and 1600 / 64 = 25. The 16-bit division takes
    // its dividend from DX:AX, so both halves are set.
    const u32 product = recomp::ax(c) * 100u;
    recomp::set_ax(c, product);
    recomp::set_dx(c, product >> 16);
    recomp::set_bx(c, get(c, L::territory_used_count));
    recomp::divide_u16(c, recomp::bx(c));
  }
  c.ebp = ebp, c.esi = esi, c.ebx = ebx;
  recomp::guest_return(c);
}

template <class L>
void check_low_territory_cue(CpuState& c) {
  recomp::function_entry(c, L::check_low_territory_cue);
  if (get(c, L::events_blocked_flag) != 0 || !check_is_due<L>(c, L::low_territory_next_check))
    return recomp::guest_return(c);
  if (!local_share<L>(c, L::check_low_territory_cue, 1)) return;
  // The limit itself is silent: outside a linked game a share of 25 plays nothing and 24 plays the
  // cue.
  const recomp::i16 threshold = get(c, L::linked_game_flag) != 0 ? 12 : 25;
  if (static_cast<recomp::i16>(recomp::ax(c)) >= threshold) return recomp::guest_return(c);
  GUEST_CALL(c, L::play_low_territory_cue, recomp::return_point(L::check_low_territory_cue, 2));
  // Only a low share moves the time on. At or above the limit it stays as it was, so the share is
  // worked out again at the next call.
  put(c, L::low_territory_next_check, get(c, L::game_seconds) + 10);
  recomp::guest_return(c);
}

template <class L>
void play_low_territory_cue(CpuState& c) {
  recomp::function_entry(c, L::play_low_territory_cue);
  if constexpr (!L::is_dos) {
    if (get(c, L::cue_off_option) != 0) return recomp::guest_return(c);
  }
  const u32 eax = c.eax, ebx = c.ebx, ebp = c.ebp;
  auto leave = [&] {
    c.eax = eax, c.ebx = ebx, c.ebp = ebp;
    recomp::guest_return(c);
  };
  if (get(c, L::events_blocked_flag) != 0) return leave();
  // 1023 has its ten low bits set, matching the indices 0-9 accepted below; the short set leaves
  // eight bits.
  c.ebp = 1023;
  if constexpr (!L::is_dos) {
    if (get(c, L::short_cue_set_option) != 0) c.ebp = 255;
  }
  recomp::set_bx(c, get(c, L::low_cue_used_mask));
  GUEST_CALL(c, L::pick_unused_random_index, recomp::return_point(L::play_low_territory_cue, 1));
  // The new mask is kept even when sound effects are off, so a silent pick still counts.
  put(c, L::low_cue_used_mask, recomp::bx(c));
  u32 index = c.eax;
  // An index above 9 falls back to the table's first word.
  if (signed_of(index) > 9) index = 0;
  c.eax = rd16(c, L::low_territory_cue_table + 2 * index);
  put(c, L::last_effect_channel, 0xFF);
  if (get(c, L::sound_effects_enabled_setting) != 0)
    GUEST_CALL(c, L::start_player_sound_cue, recomp::return_point(L::play_low_territory_cue, 2));
  leave();
}

template <class L>
void check_high_territory_announcement(CpuState& c) {
  recomp::function_entry(c, L::check_high_territory_announcement);
  if (get(c, L::events_blocked_flag) != 0 || !check_is_due<L>(c, L::high_territory_next_check))
    return recomp::guest_return(c);
  if (!local_share<L>(c, L::check_high_territory_announcement, 1)) return;
  if (static_cast<recomp::i16>(recomp::ax(c)) < 75) return recomp::guest_return(c);
  // Set before the scan, so that a pass finding no unit also waits ten seconds.
  put(c, L::high_territory_next_check, get(c, L::game_seconds) + 10);
  if (scan_for_unit<L>(c, get(c, L::high_territory_scan_record), get(c, L::local_player_side))) {
    // Storing the record after the one found makes the next due check go on to the next unit
    // instead of repeating this one.
    put(c, L::high_territory_scan_record, c.ebp + object_record_size);
    GUEST_CALL(c, L::announce_object_table_event_a, recomp::return_point(L::check_high_territory_announcement, 2));
  } else {
    // Nothing is announced on this pass; the next due check starts again from the top of the
    // table.
    put(c, L::high_territory_scan_record, L::object_table);
  }
  recomp::guest_return(c);
}

// Delays only the high-share announcement. The time is counted from now and replaces the stored
// one, so repeated calls don't add up.
template <class L>
void postpone_territory_announcement(CpuState& c) {
  recomp::function_entry(c, L::postpone_territory_announcement);
  put(c, L::high_territory_next_check, get(c, L::game_seconds) + 60);
  recomp::guest_return(c);
}

// Repeats the alert every ten seconds at most, for as long as the latch is nonzero.
template <class L>
void repeat_alert_cue(CpuState& c) {
  recomp::function_entry(c, L::repeat_alert_cue);
  c.ecx = get(c, L::game_seconds);
  if (get(c, L::events_blocked_flag) != 0 || get(c, L::alert_latch) == 0 ||
      signed_of(c.ecx) < signed_of(get(c, L::alert_next_time)))
    return recomp::guest_return(c);
  put(c, L::alert_next_time, get(c, L::game_seconds) + 10);
  GUEST_CALL(c, L::play_alert_cue, recomp::return_point(L::repeat_alert_cue, 1));
  GUEST_CALL(c, L::start_fixed_panel_notice, recomp::return_point(L::repeat_alert_cue, 2));
  recomp::guest_return(c);
}

// Plays at once, whatever the latch holds. Setting the shared next time keeps repeat_alert_cue
// from sounding again right behind it. The panel notice is started even when the blocked flag
// silences the cue.
template <class L>
void start_alert_cue(CpuState& c) {
  recomp::function_entry(c, L::start_alert_cue);
  put(c, L::alert_next_time, get(c, L::game_seconds) + 10);
  GUEST_CALL(c, L::play_alert_cue, recomp::return_point(L::start_alert_cue, 1));
  GUEST_CALL(c, L::start_fixed_panel_notice, recomp::return_point(L::start_alert_cue, 2));
  recomp::guest_return(c);
}

template <class L>
void play_alert_cue(CpuState& c) {
  recomp::function_entry(c, L::play_alert_cue);
  const u32 eax = c.eax;
  if (get(c, L::events_blocked_flag) == 0) {
    c.eax = alert_sound;
    put(c, L::last_effect_channel, 0xFF);
    if (get(c, L::sound_effects_enabled_setting) != 0)
      GUEST_CALL(c, L::start_player_sound_cue, recomp::return_point(L::play_alert_cue, 1));
  }
  c.eax = eax;
  recomp::guest_return(c);
}

// Takes the side in AL. Only state 0 can be armed: a running series (1) isn't restarted, and a
// finished one (-1) stays finished until the state is 0 again.
template <class L>
void arm_announcement_series(CpuState& c) {
  recomp::function_entry(c, L::arm_announcement_series);
  if (get(c, L::announcement_series_state) == 0) {
    put(c, L::announcement_series_count, 10);
    put(c, L::announcement_series_side, recomp::al(c));
    put(c, L::announcement_series_scan, L::object_table);
    put(c, L::announcement_series_state, 1);
  }
  recomp::guest_return(c);
}

template <class L>
void step_announcement_series(CpuState& c) {
  recomp::function_entry(c, L::step_announcement_series);
  // Small nonzero values of the blocked flag don't hold the series back; only 169 and above do,
  // unlike in the cue checks.
  if (signed_of(get(c, L::events_blocked_flag)) >= 169 || signed_of(get(c, L::announcement_series_state)) <= 0)
    return recomp::guest_return(c);
  const u8 count = get(c, L::announcement_series_count);
  // A count of 0 ends the announcements after ten units, though the state stays 1. A locked panel
  // only delays the step: neither the scan position nor the count changes.
  if (count == 0 || (count & 0x80) || get(c, L::event_panel_lock) != 0) return recomp::guest_return(c);
  if (scan_for_unit<L>(c, get(c, L::announcement_series_scan), get(c, L::announcement_series_side))) {
    put(c, L::announcement_series_scan, c.ebp + object_record_size);
    GUEST_CALL(c, L::announce_object_table_event_b, recomp::return_point(L::step_announcement_series, 1));
    put(c, L::announcement_series_count, get(c, L::announcement_series_count) - 1);
  } else {
    put(c, L::announcement_series_state, 0xFFFFFFFFu);
  }
  recomp::guest_return(c);
}

template <class L>
void arm_order_series(CpuState& c) {
  recomp::function_entry(c, L::arm_order_series);
  if (get(c, L::order_series_state) == 0) {
    put(c, L::order_series_side, recomp::al(c));
    put(c, L::order_series_scan, L::object_table);
    // The extra Windows state 2 marks that no unit has been announced yet.
    put(c, L::order_series_state, L::is_dos ? 1 : 2);
    // Counting down from 1 takes two steps to pass below zero, so the second step after arming is
    // the first to act.
    put(c, L::order_series_countdown, 1);
  }
  recomp::guest_return(c);
}

template <class L>
void step_order_series(CpuState& c) {
  recomp::function_entry(c, L::step_order_series);
  auto at = [](u32 call_site) { return recomp::return_point(L::step_order_series, call_site); };
  if (signed_of(get(c, L::events_blocked_flag)) >= 169 || signed_of(get(c, L::order_series_state)) <= 0)
    return recomp::guest_return(c);
  const u8 countdown = static_cast<u8>(get(c, L::order_series_countdown) - 1);
  put(c, L::order_series_countdown, countdown);
  // The byte wraps from 0 to 0xFF, and bit 7 marks that moment. Reloaded with 17, it reaches 0
  // after 17 steps, so the series acts on every 18th step that gets this far.
  if (!(countdown & 0x80)) return recomp::guest_return(c);
  put(c, L::order_series_countdown, 17);
  c.eax = get(c, L::order_series_side_word);
  GUEST_CALL(c, L::step_side_object_orders, at(1));
  // The side's orders have been stepped by now; a locked panel holds back just the unit part,
  // which waits for the next full countdown.
  if (get(c, L::event_panel_lock) != 0) return recomp::guest_return(c);

  const u8 side = get(c, L::order_series_side);
  c.ebp = get(c, L::order_series_scan);
  if constexpr (L::is_dos) {
    const u8 flags = rd8(c, c.ebp + field::side_flags);
    if (rd8(c, c.ebp + field::group_link) == 0xFF && (flags & 4) && get(c, L::linked_game_flag) == 0) {
      GUEST_CALL(c, L::step_object_orders_saving_registers, at(2));
      c.ebp = get(c, L::order_series_scan);
    }
  } else {
    // On the first acting step the scan position is still the table's start, with no record before
    // it. Later the record before it is the unit announced last, and its group is stepped before
    // the scan goes on.
    if (get(c, L::order_series_state) == 2) {
      put(c, L::order_series_state, 1);
    } else if (matches(c, c.ebp - object_record_size, side) && get(c, L::linked_game_flag) == 0) {
      c.ebp -= object_record_size;
      GUEST_CALL(c, Win::step_group_orders, at(3));
      // The scan has to start from the stored position, not from the record stepped back to above.
      c.ebp = get(c, L::order_series_scan);
    }
  }
  if (scan_for_unit<L>(c, c.ebp, side)) {
    put(c, L::order_series_scan, c.ebp + object_record_size);
    GUEST_CALL(c, L::announce_object_table_event_c, at(4));
  } else {
    put(c, L::order_series_state, 0xFFFFFFFFu);
  }
  recomp::guest_return(c);
}

// Takes a unit's record in EBP, goes through the member slots of its group, and steps the unit
// itself last, even when the group is empty.
void step_group_orders(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::step_group_orders);
  auto at = [](u32 call_site) { return recomp::return_point(L::step_group_orders, call_site); };
  recomp::push_all_registers(c);
  c.eax = static_cast<u16>(rd8(c, c.ebp + field::group_index) * group_record_size);
  c.esi = L::group_table + c.eax;
  if (rd8(c, c.esi + group_field::member_count) != 0 && rd8(c, c.esi + group_field::members) != 0xFF) {
    recomp::set_cl(c, rd8(c, c.esi + group_field::member_count));
    // Passes over the first member slot.
    c.esi += 1;
    for (;;) {
      recomp::set_cl(c, recomp::cl(c) - 1);
      if (recomp::cl(c) == 0) break;
      recomp::service_check(c);
      bool stepped = false;
      for (;;) {
        recomp::set_ch(c, recomp::ch(c) - 1);
        if (recomp::ch(c) == 0) break;
        const u8 member = rd8(c, c.esi + group_field::members);
        if (member == 0xFF) {
          c.esi += 1;
          recomp::service_check(c);
          continue;
        }
        c.ebp = L::object_table + member * object_record_size;
        // The registers hold the loop's counters and slot address, so they are saved around the
        // call.
        recomp::push_all_registers(c);
        GUEST_CALL(c, L::step_object_orders_saving_registers, at(1));
        recomp::pop_all_registers(c);
        stepped = true;
        break;
      }
      if (!stepped) break;
    }
  }
  // Brings back the caller's EBP for the final step and balances the push at the top.
  recomp::pop_all_registers(c);
  GUEST_CALL(c, L::step_object_orders_saving_registers, at(2));
  recomp::guest_return(c);
}

// The templates are defined in this source, so both layouts must be instantiated here for other
// sources to link to them.
template void side_territory_percent<Dos>(CpuState&);
template void side_territory_percent<Win>(CpuState&);
template void check_low_territory_cue<Dos>(CpuState&);
template void check_low_territory_cue<Win>(CpuState&);
template void play_low_territory_cue<Dos>(CpuState&);
template void play_low_territory_cue<Win>(CpuState&);
template void check_high_territory_announcement<Dos>(CpuState&);
template void check_high_territory_announcement<Win>(CpuState&);
template void postpone_territory_announcement<Dos>(CpuState&);
template void postpone_territory_announcement<Win>(CpuState&);
template void repeat_alert_cue<Dos>(CpuState&);
template void repeat_alert_cue<Win>(CpuState&);
template void start_alert_cue<Dos>(CpuState&);
template void start_alert_cue<Win>(CpuState&);
template void play_alert_cue<Dos>(CpuState&);
template void play_alert_cue<Win>(CpuState&);
template void arm_announcement_series<Dos>(CpuState&);
template void arm_announcement_series<Win>(CpuState&);
template void step_announcement_series<Dos>(CpuState&);
template void step_announcement_series<Win>(CpuState&);
template void arm_order_series<Dos>(CpuState&);
template void arm_order_series<Win>(CpuState&);
template void step_order_series<Dos>(CpuState&);
template void step_order_series<Win>(CpuState&);

}  // namespace kolv
