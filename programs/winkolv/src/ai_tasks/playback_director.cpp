// The playback director: while a log plays back it moves the view to what
// is worth seeing (a unit under attack, a unit on a marked spot or in a
// marked structure, a structure the log selected, or in turn units of two
// kinds), runs the playback step, and ends the game for one side a fixed
// time after the log has ended. Outside playback it only empties the marked
// point table each frame.
#include "ai_tasks/event_log.h"

#include "cpu/instructions.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd8;
using recomp::wr32;

namespace {

constexpr u32 MARKED_POINT_COUNT = 128;
constexpr u32 MARKED_POINT_SIZE = 8;

constexpr u32 look_frames = 40;
constexpr u32 idle_pause_frames = 48;
constexpr u32 follow_hold_frames = 150;
constexpr u16 panel_hold_extra = 20;
constexpr u16 scroll_back_x = 64;
constexpr u16 scroll_back_y = 32;
constexpr u8 turns_per_phase = 4;

// What the director shows (`director_step`).
enum Shown : u32 {
  shows_nothing = 0,
  shows_engaged_group = 1,
  shows_marked_terrain_unit = 2,
  shows_marked_structure_unit = 3,
  shows_logged_structure = 4,
  shows_pending_group = 5,
  shows_mode_a_unit = 6,
  shows_mode_b_unit = 7,
};

enum class Step {
  structure_marked,  // the unit in a marked structure
  terrain_marked,    // the unit on marked terrain
  logged_structure,  // the structure the log selected
  collectors,        // the mode-A and mode-B turns
  countdowns,
  replay,
  unwound,
};

enum Site : u32 {
  empty_outside = 1,
  black_background,
  end_delay,
  empty_at_end,
  waiting_background,
  engaged_group,
  marked_structure,
  marked_terrain,
  panel_subject,
  scroll_to_structure,
  log_released_structure,
  collectors_call,
  replay_step,
  empty_after_replay,
  pending_select,
};

constexpr u32 at(recomp::Routine self, Site site) { return recomp::return_point(self, site); }

// Runs a selection routine with the director's flag set around it; false
// when the call came back elsewhere. The routine's CF (1 = nothing selected)
// is left in c.cf.
template <class L>
[[nodiscard]] bool select_as_director(CpuState& c, recomp::Routine callee, u32 site) {
  put(c, L::director_select_flag, 1);
  GUEST_CALL_OR(c, callee, site, false);
  put(c, L::director_select_flag, 0);
  return true;
}

template <class L>
[[nodiscard]] bool set_background(CpuState& c, u8 red, u8 green, u8 blue, u32 site) {
  recomp::push_all_registers(c);
  recomp::set_al(c, 0);
  recomp::set_bh(c, red);
  recomp::set_bl(c, green);
  recomp::set_cl(c, blue);
  GUEST_CALL_OR(c, L::set_background_colour, site, false);
  recomp::pop_all_registers(c);
  return true;
}

// The director's steps from the engaged-unit test to the end of the frame.
template <class L>
struct Director {
  CpuState& c;
  recomp::Routine self;

  Step engaged_unit() {
    if (get(c, L::engaged_unit_found) == 0) {
      if (get(c, L::director_step) != shows_nothing) {
        put(c, L::director_countdown, idle_pause_frames);
        put(c, L::director_step, shows_nothing);
        return Step::replay;
      }
      put(c, L::director_step, shows_nothing);
      const u32 countdown = get(c, L::director_countdown);
      if (countdown == 0) return Step::structure_marked;
      put(c, L::director_countdown, countdown - 1);
      if constexpr (!L::is_dos) return Step::structure_marked;
      if (!set_background<L>(c, 60, 0, 60, at(self, waiting_background))) return Step::unwound;
      return Step::replay;
    }
    const u32 engaged = get(c, L::first_engaged_unit);
    if (get(c, L::director_step) == shows_engaged_group) {
      if (engaged == get(c, L::followed_unit)) return Step::countdowns;
      const u32 hold = get(c, L::follow_hold);
      if (hold != 0) {
        put(c, L::follow_hold, hold - 1);
        return Step::countdowns;
      }
    }
    put(c, L::followed_unit, engaged);
    put(c, L::follow_hold, follow_hold_frames);
    if (!select_as_director<L>(c, L::select_next_engaged_group, at(self, engaged_group))) return Step::unwound;
    if (c.cf) return Step::structure_marked;
    put(c, L::director_step, shows_engaged_group);
    put(c, L::director_follow_flag, 1);
    put(c, L::director_countdown, look_frames);
    return Step::countdowns;
  }

  Step marked(Shown shown, recomp::Routine select, Site site, Step next) {
    if (get(c, L::director_step) == shown) return Step::countdowns;
    if (!select_as_director<L>(c, select, at(self, site))) return Step::unwound;
    if (c.cf) return next;
    put(c, L::director_step, shown);
    put(c, L::director_countdown, look_frames);
    return Step::countdowns;
  }

  Step logged_structure() {
    if (get(c, L::director_structure_timer) == 0) return Step::collectors;
    if (get(c, L::director_step) != shows_logged_structure) {
      c.ebp = get(c, L::director_structure);
      if constexpr (!L::is_dos) put(c, L::structure_select_byte, 0);
      GUEST_CALL_OR(c, L::select_info_panel_subject, at(self, panel_subject), Step::unwound);
      GUEST_CALL_OR(c, L::start_scroll_to_point, at(self, scroll_to_structure), Step::unwound);
      put(c, L::scroll_target_x, static_cast<u16>(get(c, L::scroll_target_x) - scroll_back_x));
      put(c, L::scroll_target_y, static_cast<u16>(get(c, L::scroll_target_y) - scroll_back_y));
      put(c, L::panel_hold_timer, u32{static_cast<u16>(get(c, L::director_structure_timer) + panel_hold_extra)});
      put(c, L::director_step, shows_logged_structure);
      put(c, L::director_countdown, look_frames);
    }
    if (static_cast<i16>(get(c, L::director_structure_timer)) >= 2) return Step::countdowns;
    // Shown long enough: the panel lets it go.
    put(c, L::info_panel_subject, 0);
    GUEST_CALL_OR(c, L::log_event_code126, at(self, log_released_structure), Step::unwound);
    put(c, L::director_step, shows_nothing);
    return Step::collectors;
  }

  Step collectors() {
    GUEST_CALL_OR(c, L::cycle_director_collectors, at(self, collectors_call), Step::unwound);
    return Step::countdowns;
  }

  Step countdowns() {
    const u32 countdown = get(c, L::director_countdown);
    if (countdown != 0) put(c, L::director_countdown, countdown - 1);
    const u16 timer = get(c, L::director_structure_timer);
    if (timer != 0) put(c, L::director_structure_timer, static_cast<u16>(timer - 1));
    return Step::replay;
  }

  // The end of every frame of the playback: the log's due entries, then the
  // marked-point table emptied; the routine's return.
  void replay() {
    GUEST_CALL(c, L::replay_due_log_entries, at(self, replay_step));
    if (c.cf) put(c, L::event_log_state, event_log_played);
    GUEST_CALL(c, L::empty_marked_point_table, at(self, empty_after_replay));
    recomp::guest_return(c);
  }

  void run(Step step) {
    for (;;) {
      switch (step) {
        case Step::structure_marked:
          step = marked(shows_marked_structure_unit, L::select_next_marked_structure_object, marked_structure,
                        Step::terrain_marked);
          break;
        case Step::terrain_marked:
          step = marked(shows_marked_terrain_unit, L::select_next_marked_terrain_object, marked_terrain,
                        Step::logged_structure);
          break;
        case Step::logged_structure:
          step = logged_structure();
          break;
        case Step::collectors:
          step = collectors();
          break;
        case Step::countdowns:
          step = countdowns();
          break;
        case Step::replay:
          return replay();
        case Step::unwound:
          return;
      }
    }
  }
};

}  // namespace

template <class L>
void run_playback_director(CpuState& c) {
  constexpr recomp::Routine self = L::run_playback_director;
  recomp::function_entry(c, self);
  if (get(c, L::event_log_state) < event_log_playing || get(c, L::game_end_flag) != 0) {
    GUEST_CALL(c, L::empty_marked_point_table, at(self, empty_outside));
    return recomp::guest_return(c);
  }
  if (!set_background<L>(c, 0, 0, 0, at(self, black_background))) return;
  GUEST_CALL(c, L::check_playback_end_delay, at(self, end_delay));
  if (c.cf) {
    GUEST_CALL(c, L::empty_marked_point_table, at(self, empty_at_end));
    return recomp::guest_return(c);
  }
  Director<L> director{c, self};
  const Step next = director.engaged_unit();
  director.run(next);
}

// The DOS copy's second entry: the first member of the pending group is
// selected (once per group), then the frame ends as the first entry's does.
void run_playback_director_pending_group(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::run_playback_director_pending_group;
  recomp::function_entry(c, self);
  Director<L> director{c, L::run_playback_director};
  if (get(c, L::director_step) == shows_pending_group) return director.run(Step::collectors);
  const u32 group = get(c, L::pending_group);
  if (group == 0 || static_cast<i8>(rd8(c, group + GroupRecord::member_count)) <= 0)
    return director.run(Step::collectors);
  recomp::set_ax(c, static_cast<u16>(rd8(c, group + GroupRecord::first_member) + 1u));
  if (!select_as_director<L>(c, L::select_object, at(self, pending_select))) return;
  put(c, L::pending_group, 0);
  put(c, L::director_step, shows_pending_group);
  put(c, L::director_countdown, look_frames);
  director.run(Step::countdowns);
}

template <class L>
void empty_marked_point_table(CpuState& c) {
  recomp::function_entry(c, L::empty_marked_point_table);
  put(c, L::marked_point_append, L::marked_point_table);
  c.esi = L::marked_point_table;
  for (c.ecx = MARKED_POINT_COUNT; c.ecx != 0; --c.ecx) {
    wr32(c, c.esi, 0);
    wr32(c, c.esi + 4, 0);
    c.esi += MARKED_POINT_SIZE;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void cycle_director_collectors(CpuState& c) {
  constexpr recomp::Routine self = L::cycle_director_collectors;
  recomp::function_entry(c, self);
  if (get(c, L::director_countdown) != 0) return recomp::guest_return(c);
  if (get(c, L::cycle_phase) == 3) {
    put(c, L::cycle_phase, 0);
    put(c, L::cycle_count, 0);
  }
  struct Phase {
    u8 phase;
    u8 next_phase;
    recomp::Routine select;
    Shown shown;
  };
  const Phase phases[] = {{0, 1, L::select_next_mode_a_object, shows_mode_a_unit},
                          {1, 0, L::select_next_mode_b_object, shows_mode_b_unit}};
  for (u32 i = 0; i < 2; ++i) {
    const Phase& p = phases[i];
    if (get(c, L::cycle_phase) != p.phase) continue;
    const u8 count = static_cast<u8>(get(c, L::cycle_count) + 1);
    put(c, L::cycle_count, count);
    if (count == turns_per_phase) {
      put(c, L::cycle_phase, p.next_phase);
      put(c, L::cycle_count, 0);
      continue;  // mode A hands over to mode B at once; mode B ends the call
    }
    if (!select_as_director<L>(c, p.select, recomp::return_point(self, i + 1))) return;
    const bool selected = !c.cf;
    put(c, L::director_step, p.shown);
    put(c, L::director_follow_flag, 0);
    if (selected) {
      put(c, L::director_countdown, look_frames);
      return recomp::guest_return(c);
    }
  }
  recomp::guest_return(c);
}

template <class L>
void check_playback_end_delay(CpuState& c) {
  constexpr recomp::Routine self = L::check_playback_end_delay;
  recomp::function_entry(c, self);
  if (static_cast<i32>(get(c, L::play_time_seconds)) < static_cast<i32>(get(c, L::playback_end_time))) {
    c.cf = false;
    return recomp::guest_return(c);
  }
  bool side_one;  // which side's state routine ends the game
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
    side_one = (c.eax & 1) == 0;
  } else {
    c.ebx = 1;
    c.ecx = 100;
    GUEST_CALL(c, L::random_between, recomp::return_point(self, 1));
    side_one = recomp::ax(c) >= 50;
    // No side is picked more than twice in a row: a third pick goes to the
    // other branch, which clears this one's run.
    for (;;) {
      if (side_one) {
        put(c, L::side_pick_run_2, 0);
        if (get(c, L::side_pick_run_1) == 2) {
          side_one = false;
          continue;
        }
        put(c, L::side_pick_run_1, static_cast<u8>(get(c, L::side_pick_run_1) + 1));
      } else {
        put(c, L::side_pick_run_1, 0);
        if (get(c, L::side_pick_run_2) == 2) {
          side_one = true;
          continue;
        }
        put(c, L::side_pick_run_2, static_cast<u8>(get(c, L::side_pick_run_2) + 1));
      }
      break;
    }
  }
  if (side_one) {
    c.eax = 1;
    GUEST_CALL(c, L::update_side_state_1, recomp::return_point(self, 2));
  } else {
    c.eax = 0;
    GUEST_CALL(c, L::update_side_state_2, recomp::return_point(self, 3));
  }
  put(c, L::region_scan_enable, 1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_playback_director)
KOLV_FOR_BOTH_RELEASES(empty_marked_point_table)
KOLV_FOR_BOTH_RELEASES(cycle_director_collectors)
KOLV_FOR_BOTH_RELEASES(check_playback_end_delay)

}  // namespace kolv
