// The mover pass: every mover in use takes one turn of its steps. Once per
// steering cycle a mover turns towards its target or at random, and the turn
// searches a heading whose tile ahead it may enter near its target; a mover
// that arrives rests or, in mode 1, ends with a follow-up mover and its event
// routine.
#include "map/map_area.h"
#include "map/record_pools.h"
#include "movers/mover_pass.h"
#include "movers/mover_record.h"
#include "movers/mover_steps.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

inline constexpr u8 ends_on_arrival_mode = 1;
inline constexpr u8 no_random_turn_mode = 5;
inline constexpr u8 probes_until_freed = 10;
inline constexpr u16 probe_distance = 16;
inline constexpr u16 target_reach = 80;
inline constexpr u16 turn_widening = 32;
inline constexpr u16 quarter_turn = 32;
inline constexpr u16 rest_base = 160;
inline constexpr u16 follow_up_delay_low = 32;
inline constexpr u16 follow_up_delay_high = 64;
inline constexpr u8 heading_home = mover_flags::heads_for_target | mover_flags::half_delay;
inline constexpr u8 second_entry_ended = 0x10;
inline constexpr u8 not_struck_states = 0x30;
inline constexpr u32 roamer_near_square = 4096;
inline constexpr u16 point_reach = 24;

// The call sites of a turn, in the order of the turn.
enum class Site : u32 {
  draw = 1,
  stop,
  timer,
  images,
  event_age,
  animation,
  one_shot,
  walk,
  map_sprite,
  cycle,
  spot,
  target_vector,
  next_direction,
  sense,
  roamer,
  random_turn,
  pause,
  probe,
  rest,
  follow_up_delay,
  follow_up,
  event,
  spot_choice,
};

// Where a turn goes on; `end` returns to the pass, `unwound` means a call
// came back elsewhere on the guest stack.
enum class Step { active, walk, steering, sense, random_turn, search, arrival, end_of_mode_1, end, unwound };

template <class L>
constexpr u32 at(Site s) {
  return recomp::return_point(L::update_mover_record, static_cast<u32>(s));
}

// Calls a step of the turn; false when the call came back elsewhere.
template <class L>
[[nodiscard]] bool call(CpuState& c, recomp::Routine r, Site s) {
  return recomp::call_guest(c, r, at<L>(s));
}

u8 state(CpuState& c, u32 m) { return rd8(c, m + Mover::state_flags); }
void set_state(CpuState& c, u32 m, u8 v) { wr8(c, m + Mover::state_flags, v); }

// The turn of a steering step in AX as a magnitude, its sense in bit 1.
void set_turn(CpuState& c, u32 m, i16 turn) {
  u8 flags = state(c, m) & ~mover_state::turns_down;
  if (turn < 0) {
    turn = static_cast<i16>(-turn);
    flags |= mover_state::turns_down;
  }
  set_state(c, m, flags);
  recomp::set_ax(c, static_cast<u16>(turn));
}

// Drawing, pacing, images, the countdown, the event at an age and the
// animation.
template <class L>
Step active_steps(CpuState& c) {
  const u32 m = c.esi;
  if (!call<L>(c, L::add_mover_to_draw_list, Site::draw)) return Step::unwound;
  wr8(c, m + Mover::pass_counter, 0);
  if (state(c, m) & mover_state::stopped) return Step::end;
  if (!call<L>(c, L::stop_mover_at_object, Site::stop)) return Step::unwound;
  if (!call<L>(c, L::count_down_step_timer, Site::timer)) return Step::unwound;
  if (c.cf) return Step::end;
  if (state(c, m) & mover_state::standing) return Step::walk;
  if (!call<L>(c, L::set_mover_direction_images, Site::images)) return Step::unwound;
  wr8(c, m + Mover::direction, rd8(c, m + Mover::next_direction));
  set_state(c, m, state(c, m) & ~mover_state::no_standing);
  if (const u8 left = rd8(c, m + Mover::countdown); left != 0) {
    wr8(c, m + Mover::countdown, left - 1);
    return left == 1 ? Step::random_turn : Step::end;
  }
  if (!call<L>(c, L::run_mover_event_at_age, Site::event_age)) return Step::unwound;
  if (!call<L>(c, L::advance_mover_animation, Site::animation)) return Step::unwound;
  if (c.cf) return Step::end;
  if (!call<L>(c, L::count_down_one_shot_mover, Site::one_shot)) return Step::unwound;
  return c.cf ? Step::end : Step::walk;
}

// Walking, the change into a map sprite, the cycle and the spot test.
template <class L>
Step walking_steps(CpuState& c) {
  const u32 m = c.esi;
  if (!call<L>(c, L::step_mover_along_direction, Site::walk)) return Step::unwound;
  if (c.cf) return Step::end;
  if (!call<L>(c, L::replace_mover_with_map_sprite, Site::map_sprite)) return Step::unwound;
  if (c.cf) return Step::end;
  if (!call<L>(c, L::count_mover_cycle, Site::cycle)) return Step::unwound;
  if (!call<L>(c, L::test_mover_on_spot, Site::spot)) return Step::unwound;
  if (c.cf) return Step::arrival;
  return rd8(c, m + Mover::byte_57) == mover_cycle_length ? Step::steering : Step::end;
}

// A mover heading home turns towards its target.
template <class L>
Step steering(CpuState& c) {
  const u32 m = c.esi;
  set_state(c, m, state(c, m) & ~mover_state::standing);
  wr8(c, m + Mover::frame, 0);
  if (!(rd8(c, m + Mover::flags) & mover_flags::heads_for_target)) return Step::sense;
  if (!call<L>(c, L::mover_target_vector, Site::target_vector)) return Step::unwound;
  if (c.cf) return Step::arrival;
  if (!call<L>(c, L::set_next_direction_from_vector, Site::next_direction)) return Step::unwound;
  if (c.cf) return Step::arrival;
  const i8 turn = static_cast<i8>(rd8(c, m + Mover::next_direction) - rd8(c, m + Mover::direction));
  set_turn(c, m, turn);
  return Step::search;
}

// Objects or a roamer near the mover send it home.
template <class L>
Step sensing(CpuState& c) {
  const u32 m = c.esi;
  if (!call<L>(c, L::sense_objects_near_mover, Site::sense)) return Step::unwound;
  if (c.cf) {
    wr8(c, m + Mover::flags, rd8(c, m + Mover::flags) | heading_home);
    return Step::steering;
  }
  if (!call<L>(c, L::check_roamer_near_mover, Site::roamer)) return Step::unwound;
  return c.cf ? Step::steering : Step::random_turn;
}

template <class L>
Step random_turn(CpuState& c) {
  const u32 m = c.esi;
  if (rd8(c, m + Mover::mode) == no_random_turn_mode) return Step::end;
  if (!call<L>(c, L::random_next, Site::random_turn)) return Step::unwound;
  switch (recomp::ax(c) & 3) {
    case 1:
      set_turn(c, m, -static_cast<i16>(quarter_turn));
      return Step::search;
    case 3:
      set_turn(c, m, quarter_turn);
      return Step::search;
    default:
      recomp::set_ax(c, 0);
      if (!call<L>(c, L::choose_mover_pause, Site::pause)) return Step::unwound;
      return c.cf ? Step::end : Step::search;
  }
}

// Turns the heading by AL until the tile 16 steps ahead may be entered and
// lies near the target; the tenth try frees the record. The turn and EDI
// stay on the stack while the search probes.
template <class L>
Step heading_search(CpuState& c) {
  const u32 m = c.esi;
  recomp::push32(c, c.eax);
  recomp::push32(c, c.edi);
  c.edi = L::direction_step_table;
  const auto done = [&c](Step s) {
    c.edi = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    return s;
  };
  for (;;) {
    const u8 probes = static_cast<u8>(rd8(c, m + Mover::pass_counter) + 1);
    wr8(c, m + Mover::pass_counter, probes);
    if (probes == probes_until_freed) {
      wr16(c, m + Mover::x, free_record);
      return done(Step::end);
    }
    const u8 direction = rd8(c, m + Mover::direction);
    const u8 h = (state(c, m) & mover_state::turns_down) ? static_cast<u8>(direction - recomp::al(c))
                                                         : static_cast<u8>(direction + recomp::al(c));
    wr8(c, m + Mover::next_direction, h);
    wr8(c, m + Mover::direction, h);
    const u32 d = h >> 4;
    const u16 px = static_cast<u16>(rd16(c, m + Mover::x) + probe_distance * static_cast<i8>(rd8(c, c.edi + d)));
    const u16 py = static_cast<u16>(rd16(c, m + Mover::y) + probe_distance * static_cast<i8>(rd8(c, c.edi + d + 1)));
    const u32 saved[] = {c.eax, c.ebx, c.ecx, c.esi};
    for (u32 r : saved) recomp::push32(c, r);
    recomp::set_ax(c, px);
    recomp::set_bx(c, py);
    if (!call<L>(c, L::tile_cell_address, Site::probe)) return Step::unwound;
    const u8 code = terrain_code(c, c.esi + MAP_LAYER_SIZE);
    c.esi = recomp::pop32(c);
    c.ecx = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    const bool open_ground = rd8(c, m + Mover::mode) == map_sprite_mode &&
                             (code == map_sprite_codes[0] || code == map_sprite_codes[1]);
    recomp::service_check(c);
    if (!open_ground && rd8(c, L::mover_terrain_table + code) != 0) continue;
    if (static_cast<i16>(coordinate_distance(px, rd16(c, m + Mover::target_x))) >= static_cast<i16>(target_reach) ||
        static_cast<i16>(coordinate_distance(py, rd16(c, m + Mover::target_y))) >= static_cast<i16>(target_reach)) {
      recomp::set_ax(c, recomp::ax(c) + turn_widening);
      continue;
    }
    return done(Step::end);
  }
}

// An arrived mover rests for 160 to 287 passes, or ends in mode 1.
template <class L>
Step arrival(CpuState& c) {
  const u32 m = c.esi;
  if (rd8(c, m + Mover::mode) == ends_on_arrival_mode) return Step::end_of_mode_1;
  wr8(c, m + Mover::flags, rd8(c, m + Mover::flags) & ~heading_home);
  if (!call<L>(c, L::random_next, Site::rest)) return Step::unwound;
  const u16 r = recomp::ax(c);
  wr16(c, m + Mover::delay, rest_base + (r & 127));
  wr16(c, m + Mover::step_counter, r & 15);
  return Step::end;
}

// The follow-up mover is asked for while the slot is still held; then the
// slot is freed and the event routine runs.
template <class L>
Step end_of_mode_1(CpuState& c) {
  const u32 m = c.esi;
  recomp::push_all_registers(c);
  recomp::set_bx(c, follow_up_delay_low);
  recomp::set_cx(c, follow_up_delay_high);
  if (!call<L>(c, L::random_between, Site::follow_up_delay)) return Step::unwound;
  const u16 delay = recomp::ax(c);
  c.eax = rd16(c, m + Mover::x);
  recomp::set_bx(c, rd16(c, m + Mover::y));
  recomp::set_cx(c, delay);
  if (!call<L>(c, L::spawn_follow_up_mover, Site::follow_up)) return Step::unwound;
  recomp::pop_all_registers(c);
  recomp::set_ax(c, rd16(c, m + Mover::x));
  wr16(c, m + Mover::x, free_record);
  recomp::set_bx(c, rd16(c, m + Mover::y));
  c.ecx = rd8(c, m + Mover::direction);
  if (!recomp::call_guest_indirect(c, recomp::rd32(c, m + Mover::event_routine), at<L>(Site::event)))
    return Step::unwound;
  return Step::end;
}

// Runs the turn from `next` until it ends; the end returns to the pass and
// removes `popped` bytes that the entry found on the stack.
template <class L>
void run_turn(CpuState& c, Step next, u32 popped) {
  for (;;) {
    switch (next) {
      case Step::active: next = active_steps<L>(c); break;
      case Step::walk: next = walking_steps<L>(c); break;
      case Step::steering: next = steering<L>(c); break;
      case Step::sense: next = sensing<L>(c); break;
      case Step::random_turn: next = random_turn<L>(c); break;
      case Step::search: next = heading_search<L>(c); break;
      case Step::arrival: next = arrival<L>(c); break;
      case Step::end_of_mode_1: next = end_of_mode_1<L>(c); break;
      case Step::end: return recomp::guest_return(c, popped);
      case Step::unwound: return;
    }
  }
}

}  // namespace

template <class L>
void update_movers(CpuState& c) {
  constexpr recomp::Routine self = L::update_movers;
  recomp::function_entry(c, self);
  if (!pass_over_records(c, L::sprite_draw_list_end.address, L::mover_pool, MOVER_COUNT, MOVER_RECORD_SIZE,
                         L::update_mover_record.address, recomp::return_point(self, 1)))
    return;
  recomp::guest_return(c);
}

template <class L>
void update_mover_record(CpuState& c) {
  recomp::function_entry(c, L::update_mover_record);
  const u32 m = c.esi;
  const u16 x = rd16(c, m + Mover::x), y = rd16(c, m + Mover::y);
  wr16(c, m + Mover::cell, (x >> 7) + (y >> 7) * 16);
  if (const u16 delay = rd16(c, m + Mover::delay); delay != 0) {
    wr16(c, m + Mover::delay, delay - 1);
    return recomp::guest_return(c);
  }
  run_turn<L>(c, Step::active, 0);
}

// Reached by a call whose caller pushed the turn and then EDI, as the
// heading search keeps them: they lie above the return address, and the end
// of the turn removes them.
void update_mover_record_after_spot_choice(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::update_mover_record_after_spot_choice);
  const u32 m = c.esi;
  for (u32 r : {c.eax, c.ebx, c.ecx, c.edx}) recomp::push32(c, r);
  recomp::set_ax(c, rd16(c, m + Mover::x));
  recomp::set_bx(c, rd16(c, m + Mover::y));
  recomp::set_cx(c, rd16(c, m + Mover::target_x));
  recomp::set_dx(c, rd16(c, m + Mover::target_y));
  GUEST_CALL(c, L::choose_next_mover_spot, at<L>(Site::spot_choice));
  const bool none = c.cf;
  const u16 spot_x = recomp::ax(c), spot_y = recomp::bx(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  constexpr u32 kept_bytes = 8;
  c.edi = recomp::rd32(c, c.esp + 4);
  c.eax = recomp::rd32(c, c.esp + 8);
  if (none) {
    set_state(c, m, state(c, m) | second_entry_ended);
    return recomp::guest_return(c, kept_bytes);
  }
  wr16(c, m + Mover::target_x, spot_x);
  wr16(c, m + Mover::target_y, spot_y);
  run_turn<L>(c, Step::steering, kept_bytes);
}

template <class L>
void check_roamer_near_mover(CpuState& c) {
  recomp::function_entry(c, L::check_roamer_near_mover);
  const u32 m = c.esi;
  c.cf = 0;
  // Only a mover at the end of its steering cycle looks for roamers.
  if (rd8(c, m + Mover::byte_57) >= mover_cycle_length) return recomp::guest_return(c);
  if (!(rd16(c, m + Mover::kind_word_14) & 0x8000) || (rd8(c, m + Mover::flags) & mover_flags::heads_for_target))
    return recomp::guest_return(c);
  const u16 x = rd16(c, m + Mover::x), y = rd16(c, m + Mover::y);
  for (u32 k = 0; k < ROAMER_COUNT; ++k) {
    const u32 r = roamer_record<L>(k);
    if (rd16(c, r + Roamer::x) == free_record) continue;
    const i32 dx = static_cast<i16>(x - rd16(c, r + Roamer::x));
    const i32 dy = static_cast<i16>(y - rd16(c, r + Roamer::y));
    if (static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy) <= roamer_near_square) {
      wr8(c, m + Mover::flags, rd8(c, m + Mover::flags) | heading_home);
      c.cf = 1;
      break;
    }
  }
  recomp::guest_return(c);
}

void find_mover_at_point(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::find_mover_at_point);
  const u16 x = recomp::ax(c), y = recomp::bx(c);
  c.cf = 0;
  for (u32 k = 0; k < MOVER_COUNT; ++k) {
    const u32 m = mover_record<L>(k);
    if (rd16(c, m + Mover::x) == free_record || rd8(c, m + Mover::delay) != 0 ||
        (state(c, m) & not_struck_states) != 0)
      continue;
    if (coordinate_distance(rd16(c, m + Mover::x), x) <= point_reach &&
        coordinate_distance(rd16(c, m + Mover::y), y) <= point_reach) {
      put(c, L::found_record_scratch, m);
      c.esi = get(c, L::found_record_scratch);
      c.cf = 1;
      break;
    }
  }
  recomp::guest_return(c);
}

void step_mover_on_timer(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::step_mover_on_timer);
  const u32 m = c.esi;
  c.cf = 0;
  if (rd8(c, m + Mover::flags) & mover_flags::heads_for_target) return recomp::guest_return(c);
  recomp::set_al(c, rd8(c, m + Mover::step_delay));
  if (rd8(c, m + Mover::step_timer) != recomp::al(c)) return recomp::guest_return(c);
  const u8 next = rd8(c, m + Mover::next_direction);
  wr8(c, m + Mover::direction, next);
  const u32 d = (next & 0xF0u) >> 4;
  u16 dx = static_cast<u16>(static_cast<i8>(rd8(c, L::direction_step_table + d)));
  u16 dy = static_cast<u16>(static_cast<i8>(rd8(c, L::direction_step_table + d + 1)));
  if (rd8(c, m + Mover::byte_55) & 1) dx = static_cast<u16>(dx * 2), dy = static_cast<u16>(dy * 2);
  recomp::set_bx(c, dx);
  recomp::set_cx(c, dy);
  wr16(c, m + Mover::x, rd16(c, m + Mover::x) + dx);
  wr16(c, m + Mover::y, rd16(c, m + Mover::y) + dy);
  c.eax = d;
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_movers)
KOLV_FOR_BOTH_RELEASES(update_mover_record)
KOLV_FOR_BOTH_RELEASES(check_roamer_near_mover)

}  // namespace kolv
