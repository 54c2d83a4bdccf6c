// The event log's recording routines and its playback step.
//
// While the log records, each routine appends one entry stamped with the
// game tick and writes the end marker into the slot after it; a full log
// drops further events. While a log plays back, the step applies every entry
// whose tick has come, in file order, through the routines the player's
// actions reached when it was recorded.
#include "ai_tasks/event_log.h"

#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "map/region_record.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

template <class L>
constexpr bool log_bound_follows_entries =
    L::event_log_bound == L::event_log_entries + EVENT_LOG_CAPACITY * EVENT_LOG_ENTRY_SIZE;
static_assert(log_bound_follows_entries<Dos> && log_bound_follows_entries<Win>);

// The structure field of a code-126 entry, when the routine writes one.
struct StructureField {
  bool written;
  u32 offset;
};

// Appends an entry of `code` while the log records; every register is kept.
template <class L>
void record_event(CpuState& c, u8 code, StructureField field) {
  const u8 state = get(c, L::event_log_state);
  recomp::set_compare_flags(c, state, event_log_recording, 1);
  if (state != event_log_recording) return recomp::guest_return(c);
  recomp::push32(c, c.edi);
  recomp::push32(c, c.eax);
  const u32 entry = get(c, L::event_log_pointer);
  recomp::set_compare_flags(c, entry, L::event_log_bound, 4);
  if (static_cast<i32>(entry) < static_cast<i32>(L::event_log_bound)) {
    wr32(c, entry + EventLogEntry::tick, get(c, L::game_tick));
    wr8(c, entry + EventLogEntry::code, code);
    if (field.written) wr32(c, entry + EventLogEntry::record, field.offset);
    recomp::set_add_flags(c, entry, EVENT_LOG_ENTRY_SIZE, 4);
    const u32 next = entry + EVENT_LOG_ENTRY_SIZE;
    put(c, L::event_log_pointer, next);
    wr32(c, next + EventLogEntry::tick, event_log_end_marker);
  }
  c.eax = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  recomp::guest_return(c);
}

// A damaged log's record offsets that name no record of their table.
constexpr bool names_object(u32 offset) {
  return offset < OBJECT_COUNT * OBJECT_RECORD_SIZE && offset % OBJECT_RECORD_SIZE == 0;
}
constexpr bool names_structure(u32 offset) {
  return offset < STRUCTURE_COUNT * STRUCTURE_RECORD_SIZE && offset % STRUCTURE_RECORD_SIZE == 0;
}

// A slot of the log whose 25 bytes are all zero.
bool slot_is_empty(CpuState& c, u32 slot) {
  for (u32 k = 0; k < EVENT_LOG_ENTRY_SIZE; ++k)
    if (rd8(c, slot + k) != 0) return false;
  return true;
}

constexpr u32 scroll_countdown = 40;
constexpr u16 structure_show_frames = 200;
constexpr u32 end_delay_seconds = 10;
constexpr u8 order_kind_stop = 5;
constexpr u8 mode_holding = 2;

enum Site : u32 { panel_action_a = 1, panel_action_b, submit };

}  // namespace

template <class L>
void log_structure_selection(CpuState& c) {
  recomp::function_entry(c, L::log_structure_selection);
  record_event<L>(c, event_code_structure, {true, c.ebp - L::structure_records});
}

template <class L>
void log_event_code126(CpuState& c) {
  recomp::function_entry(c, L::log_event_code126);
  record_event<L>(c, event_code_structure, {true, 0});
}

template <class L>
void log_event_code125(CpuState& c) {
  recomp::function_entry(c, L::log_event_code125);
  record_event<L>(c, event_code_panel_action_a, {false, 0});
}

template <class L>
void log_event_code124(CpuState& c) {
  recomp::function_entry(c, L::log_event_code124);
  record_event<L>(c, event_code_panel_action_b, {false, 0});
}

template <class L>
void replay_due_log_entries(CpuState& c) {
  constexpr recomp::Routine self = L::replay_due_log_entries;
  recomp::function_entry(c, self);
  const auto advance = [&c] {
    c.esi += EVENT_LOG_ENTRY_SIZE;
    put(c, L::event_log_pointer, c.esi);
    recomp::service_check(c);
  };
  for (;;) {
    c.esi = get(c, L::event_log_pointer);
    // The slot after the 2048th holds nothing but an end marker, which a
    // log loaded at its full length lacks: playback ends there, and at a
    // pointer that lies outside the entries.
    const bool inside = c.esi >= L::event_log_entries && c.esi < L::event_log_bound;
    c.eax = inside ? rd32(c, c.esi + EventLogEntry::tick) : event_log_end_marker;
    // The Windows release never records a log and never loads one, so the
    // playback that a reloaded temporary slot arms there finds only slots
    // that nothing wrote: its log ends at the first slot that is all zero,
    // as at an end marker, instead of playing it back as an order.
    if constexpr (!L::is_dos) {
      if (inside && slot_is_empty(c, c.esi)) c.eax = event_log_end_marker;
    }
    if (c.eax == event_log_end_marker) {
      if (get(c, L::event_log_state) != event_log_played) {
        c.ebx = get(c, L::play_time_seconds) + end_delay_seconds;
        put(c, L::playback_end_time, c.ebx);
      }
      c.cf = true;
      return recomp::guest_return(c);
    }
    if (static_cast<i32>(get(c, L::game_tick)) < static_cast<i32>(c.eax)) {
      c.cf = false;
      return recomp::guest_return(c);
    }

    const u8 code = rd8(c, c.esi + EventLogEntry::code);
    recomp::set_al(c, code);
    if (code == event_code_scroll) {
      const u32 x = rd32(c, c.esi + EventLogEntry::scroll_x);
      const u32 y = rd32(c, c.esi + EventLogEntry::scroll_y);
      if (x != 0 || y != 0) {
        put(c, L::scroll_target_x, static_cast<u16>(x));
        put(c, L::scroll_target_y, static_cast<u16>(y));
        put(c, L::director_countdown, scroll_countdown);
      }
      advance();
      continue;
    }
    if (code == event_code_structure && get(c, L::director_follow_flag) == 0) {
      const u32 offset = rd32(c, c.esi + EventLogEntry::record);
      if (!names_structure(offset)) {  // a damaged log: skipped
        advance();
        continue;
      }
      c.ebp = offset == 0 ? 0 : offset + L::structure_records;
      put(c, L::info_panel_subject, c.ebp);
      put(c, L::panel_state_b, 0);
      put(c, L::panel_state_a, 0);
      // The structure's region pointer may be -1 (not looked up yet); the
      // owner byte is then read where the 32-bit sum leads, as the game did.
      if (c.ebp == 0 || rd8(c, rd32(c, c.ebp + StructureRecord::region) + Region::owner) != 0 ||
          static_cast<i32>(get(c, L::engaged_group_count)) >= 2) {
        put(c, L::director_structure_timer, 0);
        put(c, L::info_panel_subject, 0);
      } else {
        put(c, L::director_structure, c.ebp);
        put(c, L::director_structure_timer, structure_show_frames);
      }
      advance();
      continue;
    }
    if (code == event_code_panel_action_a || code == event_code_panel_action_b) {
      recomp::push32(c, get(c, L::panel_hold_timer));
      recomp::push32(c, get(c, L::panel_state_a));
      recomp::push32(c, get(c, L::panel_state_b));
      put(c, L::panel_hold_timer, 0);
      put(c, L::panel_state_a, 0);
      put(c, L::panel_state_b, 0);
      // The panel routines are not relied upon to keep ESI: the step goes on
      // from the entry it applied.
      const u32 applied = c.esi;
      if (code == event_code_panel_action_a) {
        GUEST_CALL(c, L::do_panel_action_a, recomp::return_point(self, panel_action_a));
      } else {
        GUEST_CALL(c, L::do_panel_action_b, recomp::return_point(self, panel_action_b));
      }
      put(c, L::panel_state_b, static_cast<u8>(recomp::pop32(c)));
      put(c, L::panel_state_a, static_cast<u8>(recomp::pop32(c)));
      put(c, L::panel_hold_timer, recomp::pop32(c));
      c.esi = applied;
      advance();
      continue;
    }

    // An order (and a structure entry while the director follows a group).
    const u32 offset = rd32(c, c.esi + EventLogEntry::record);
    if (!names_object(offset)) {  // a damaged log: skipped
      advance();
      continue;
    }
    put(c, L::order_kind, code);
    const u32 object = offset + L::object_table;
    put(c, L::order_object_record, object);
    if (code == order_kind_stop && rd8(c, object + ObjectRecord::mode) == mode_holding) {
      advance();
      continue;
    }
    put(c, L::order_args_x, rd16(c, c.esi + EventLogEntry::point_x));
    put(c, L::order_args_y, rd16(c, c.esi + EventLogEntry::point_y));
    put(c, L::order_args_z, rd16(c, c.esi + EventLogEntry::point_z));
    c.esi += EVENT_LOG_ENTRY_SIZE;
    put(c, L::event_log_pointer, c.esi);
    put(c, L::playback_order_flag, 1);
    GUEST_CALL(c, L::submit_order, recomp::return_point(self, submit));
    put(c, L::playback_order_flag, 0);
    recomp::service_check(c);
  }
}

KOLV_FOR_BOTH_RELEASES(log_structure_selection)
KOLV_FOR_BOTH_RELEASES(log_event_code126)
KOLV_FOR_BOTH_RELEASES(log_event_code125)
KOLV_FOR_BOTH_RELEASES(log_event_code124)
KOLV_FOR_BOTH_RELEASES(replay_due_log_entries)

}  // namespace kolv
