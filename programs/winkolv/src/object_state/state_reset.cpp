// Resetting an object's state when it has finished what it was doing: the
// group loses the target of an object that stands for it, the object goes
// idle (outside modes 1 and 2), and a suspended action sequence resumes its
// path, ends, attacks a near enemy or runs again.
//
// The Windows release registers twenty-one more addresses inside this
// routine's bytes, most in the middle of instructions (its accesses through
// EBP carry a DS prefix there). Each runs what the bytes at its address
// decode to, then joins the body at the step it lands on.
#include <utility>

#include "core_services/object_record.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

inline constexpr u32 SEARCH_RANGE = 4;
inline constexpr u32 IDLE_COUNTDOWN = 61;
inline constexpr u32 TURN_TARGET = 64;
inline constexpr u32 TURN_STEP = 65;
inline constexpr u32 IDLE_DELAY = 122;
inline constexpr u32 GROUP_TARGET = 59;
inline constexpr u8 claims_map_item = 0x08;  // `flags135`
inline constexpr u8 stands_for_group = 255;  // `group_link`
inline constexpr u8 no_target = 255;
inline constexpr u8 no_enemy = 255;
inline constexpr u8 ended_by_minus_5 = 0xFB;
inline constexpr u8 idle_state = 1;

// Where the body goes on; the names follow the order of the routine.
enum class Step {
  start,
  mode_jump,           // the jump on ZF of the mode-2 compare
  idle_state,
  idle_countdown,
  draw_step_counter,
  store_step_counter,  // AL as it stands
  turn_target,
  idle_delay_range,    // CX = 64 and the draw, BX as it stands
  sequence_test,
  minus_5_test,
  minus_5_jump,        // the jump on ZF of the -5 compare
  resume_path,
  waypoint_test,       // AL as it stands
  restart_path,
  group_target_test,
  game_mode_jump,      // the jump on ZF of the game-mode compare
  reload_group,
  find_enemy,
  side_test,           // CF as it stands
  resume_sequence,
  done,
  unwound,
};

template <class L>
u32 site(u32 n) {
  return return_point(L::reset_object_state, n);
}

template <class L>
Step run_step(CpuState& c, Step step) {
  const u32 o = c.ebp;
  switch (step) {
    case Step::start:
      wr8(c, o + ObjectRecord::flags135, rd8(c, o + ObjectRecord::flags135) & ~claims_map_item);
      c.ebx = get(c, L::current_group_record);
      if (rd8(c, o + ObjectRecord::group_link) == stands_for_group) wr8(c, c.ebx + GROUP_TARGET, no_target);
      if (rd8(c, o + ObjectRecord::mode) == 1) return Step::sequence_test;
      recomp::set_compare_flags(c, rd8(c, o + ObjectRecord::mode), 2, 1);
      return Step::mode_jump;
    case Step::mode_jump:
      return c.zf ? Step::done : Step::idle_state;
    case Step::idle_state:
      wr8(c, o + ObjectRecord::state, idle_state);
      wr16(c, o + ObjectRecord::frame_counter, 1);
      return Step::idle_countdown;
    case Step::idle_countdown:
      wr8(c, o + IDLE_COUNTDOWN, 8);
      return Step::draw_step_counter;
    case Step::draw_step_counter:
      GUEST_CALL_OR(c, L::random_next, site<L>(1), Step::unwound);
      recomp::set_al(c, recomp::al(c) & 3);
      return Step::store_step_counter;
    case Step::store_step_counter:
      wr8(c, o + ObjectRecord::step_counter, c.eax);
      return Step::turn_target;
    case Step::turn_target:
      recomp::set_al(c, rd8(c, o + ObjectRecord::direction));
      wr8(c, o + TURN_TARGET, c.eax);
      wr8(c, o + TURN_STEP, 0);
      recomp::set_bx(c, 12);
      return Step::idle_delay_range;
    case Step::idle_delay_range:
      recomp::set_cx(c, 64);
      GUEST_CALL_OR(c, L::random_between, site<L>(2), Step::unwound);
      wr8(c, o + IDLE_DELAY, c.eax);
      return Step::sequence_test;
    case Step::sequence_test:
      return static_cast<i8>(rd8(c, o + ObjectRecord::action_sequence)) >= 0 ? Step::done : Step::minus_5_test;
    case Step::minus_5_test:
      recomp::set_compare_flags(c, rd8(c, o + ObjectRecord::action_sequence), ended_by_minus_5, 1);
      return Step::minus_5_jump;
    case Step::minus_5_jump:
      return c.zf ? Step::group_target_test : Step::resume_path;
    case Step::resume_path:
      if (rd32(c, o + ObjectRecord::own_path) == 0) return Step::done;
      GUEST_CALL_OR(c, L::start_object_path, site<L>(3), Step::unwound);
      if (!c.cf) return Step::done;
      GUEST_CALL_OR(c, L::advance_path_waypoint, site<L>(4), Step::unwound);
      return Step::waypoint_test;
    case Step::waypoint_test:
      return recomp::al(c) == 0 ? Step::done : Step::restart_path;
    case Step::restart_path:
      GUEST_CALL_OR(c, L::start_object_path, site<L>(5), Step::unwound);
      return Step::group_target_test;
    case Step::group_target_test:
      c.ebx = get(c, L::current_group_record);
      if (rd8(c, c.ebx + GROUP_TARGET) == no_target) {
        wr8(c, o + ObjectRecord::action_sequence, 0);
        return Step::done;
      }
      recomp::set_compare_flags(c, get(c, L::game_mode_byte), 0, 1);
      return Step::game_mode_jump;
    case Step::game_mode_jump:
      return c.zf ? Step::reload_group : Step::find_enemy;
    case Step::reload_group:
      c.ebx = get(c, L::current_group_record);
      return Step::find_enemy;
    case Step::find_enemy:
      recomp::set_al(c, 0);
      GUEST_CALL_OR(c, L::find_enemy_in_sector, site<L>(6), Step::unwound);
      if (recomp::dh(c) == no_enemy) return Step::resume_sequence;
      recomp::set_dl(c, recomp::dl(c) * 2);
      if (recomp::dl(c) > rd8(c, o + SEARCH_RANGE)) return Step::resume_sequence;
      GUEST_CALL_OR(c, L::compare_object_sides, site<L>(7), Step::unwound);
      return Step::side_test;
    case Step::side_test:
      if (c.cf) return Step::resume_sequence;
      GUEST_CALL_OR(c, L::run_object_order, site<L>(8), Step::unwound);
      return Step::done;
    case Step::resume_sequence:
      wr8(c, o + ObjectRecord::action_sequence, 0u - rd8(c, o + ObjectRecord::action_sequence));
      return Step::done;
    case Step::done:
    case Step::unwound:
      break;
  }
  return Step::unwound;
}

// Runs the body from `step` to its return.
template <class L>
void reset_from(CpuState& c, Step step) {
  while (step != Step::done && step != Step::unwound) step = run_step<L>(c, step);
  if (step == Step::done) recomp::guest_return(c);
}

// The Windows entries inside the routine: the bytes at the address, then
// the step they join.
void reset_entry_at(CpuState& c, recomp::Routine entry, Step step) {
  recomp::function_entry(c, entry);
  reset_from<Win>(c, step);
}

void add_to_dword_at_eax(CpuState& c, u32 value) {
  const u32 old = rd32(c, c.eax);
  recomp::set_add_flags(c, old, value, 4);
  wr32(c, c.eax, old + value);
}

void add_to_byte(CpuState& c, u32 at, u8 value) {
  const u8 old = rd8(c, at);
  recomp::set_add_flags(c, old, value, 1);
  wr8(c, at, old + value);
}

// ADC reg32, value.
u32 add_with_carry(CpuState& c, u32 a, u32 b) {
  const u64 sum = u64{a} + b + (c.cf ? 1 : 0);
  recomp::set_add_flags(c, a, b + (c.cf ? 1 : 0), 4);
  c.cf = sum > 0xFFFFFFFFu;
  return static_cast<u32>(sum);
}

}  // namespace

template <class L>
void reset_object_state(CpuState& c) {
  recomp::function_entry(c, L::reset_object_state);
  reset_from<L>(c, Step::start);
}

KOLV_FOR_BOTH_RELEASES(reset_object_state)

// The jump of the mode-2 compare, on the caller's ZF.
void reset_state_at_mode_jump(CpuState& c) { reset_entry_at(c, Win::reset_state_at_mode_jump, Step::mode_jump); }

// add [eax], eax
void reset_state_at_idle_countdown(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_idle_countdown);
  add_to_dword_at_eax(c, c.eax);
  reset_from<Win>(c, Step::idle_countdown);
}

// cmp eax, 0xc727e808; std; jmp [ebx+eax]
void reset_state_at_table_jump(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_table_jump);
  recomp::set_compare_flags(c, c.eax, 0xC727E808u, 4);
  c.df = 1;
  recomp::call_guest_address(c, rd32(c, c.ebx + c.eax));
}

void reset_state_at_draw_step_counter(CpuState& c) {
  reset_entry_at(c, Win::reset_state_at_draw_step_counter, Step::draw_step_counter);
}

// add edi, [esi]; then the store of AL without its masking.
void reset_state_at_add_edi(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_add_edi);
  const u32 value = rd32(c, c.esi);
  recomp::set_add_flags(c, c.edi, value, 4);
  c.edi += value;
  reset_from<Win>(c, Step::store_step_counter);
}

void reset_state_at_store_step_counter(CpuState& c) {
  reset_entry_at(c, Win::reset_state_at_store_step_counter, Step::store_step_counter);
}

void reset_state_at_unprefixed_store(CpuState& c) {
  reset_entry_at(c, Win::reset_state_at_unprefixed_store, Step::store_step_counter);
}

// inc ebp; cmp al, 0x3e: the rest of the routine works one byte further on.
void reset_state_at_shifted_turn_target(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_shifted_turn_target);
  c.ebp += 1;
  recomp::set_compare_flags(c, recomp::al(c), 0x3E, 1);
  reset_from<Win>(c, Step::turn_target);
}

// inc ebp; inc ecx; add [esi-0x45], ah; or al, 0: the idle delay drawn
// with the caller's BX, one byte further on.
void reset_state_at_shifted_idle_delay(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_shifted_idle_delay);
  c.ebp += 1;
  c.ecx += 1;
  add_to_byte(c, c.esi - 0x45, recomp::ah(c));
  recomp::set_logic_flags(c, recomp::al(c), 1);
  reset_from<Win>(c, Step::idle_delay_range);
}

void reset_state_at_sequence_test(CpuState& c) {
  reset_entry_at(c, Win::reset_state_at_sequence_test, Step::sequence_test);
}

// pop edx; add [ecx+0x6a], bh
void reset_state_at_pop_edx(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_pop_edx);
  c.edx = recomp::pop32(c);
  add_to_byte(c, c.ecx + 0x6A, recomp::bh(c));
  reset_from<Win>(c, Step::minus_5_test);
}

// add [ecx+0x6a], bh
void reset_state_at_minus_5_test(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_minus_5_test);
  add_to_byte(c, c.ecx + 0x6A, recomp::bh(c));
  reset_from<Win>(c, Step::minus_5_test);
}

// jge to the side test on the caller's flags; otherwise sti and the jump of
// the -5 compare on the caller's ZF.
void reset_state_at_signed_jump(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_signed_jump);
  if (c.sf == c.of) return reset_from<Win>(c, Step::side_test);
  c.interrupts_disabled = 0;
  reset_from<Win>(c, Step::minus_5_jump);
}

// push ebp: the routine's return then goes to the address EBP held.
void reset_state_at_push_ebp(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_push_ebp);
  recomp::push32(c, c.ebp);
  GUEST_CALL(c, Win::advance_path_waypoint, site<Win>(4));
  reset_from<Win>(c, Step::waypoint_test);
}

// xchg eax, ecx; cdq; add al, 0
void reset_state_at_exchange(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_exchange);
  std::swap(c.eax, c.ecx);
  c.edx = static_cast<i32>(c.eax) < 0 ? 0xFFFFFFFFu : 0;
  recomp::set_add_flags(c, recomp::al(c), 0, 1);
  reset_from<Win>(c, Step::waypoint_test);
}

void reset_state_at_restart_path(CpuState& c) {
  reset_entry_at(c, Win::reset_state_at_restart_path, Step::restart_path);
}

// adc eax, 0x7500004e; push es
void reset_state_at_push_es(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_push_es);
  c.eax = add_with_carry(c, c.eax, 0x7500004Eu);
  recomp::push32(c, c.selectors[recomp::seg_es]);
  reset_from<Win>(c, Step::reload_group);
}

// add [eax], al; then the jump of the game-mode compare on its flags.
void reset_state_at_game_mode_jump(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_game_mode_jump);
  add_to_byte(c, c.eax, recomp::al(c));
  reset_from<Win>(c, Step::game_mode_jump);
}

// add eax, [eax]; then the side test on its carry.
void reset_state_at_side_test(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_side_test);
  const u32 value = rd32(c, c.eax);
  recomp::set_add_flags(c, c.eax, value, 4);
  c.eax += value;
  reset_from<Win>(c, Step::side_test);
}

// adc esp, [0x3ec30001]; then the negation of the sequence and the return.
void reset_state_at_adjust_esp(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_adjust_esp);
  c.esp = add_with_carry(c, c.esp, rd32(c, 0x3EC30001u));
  reset_from<Win>(c, Step::resume_sequence);
}

// pop edx; ret
void reset_state_at_final_return(CpuState& c) {
  recomp::function_entry(c, Win::reset_state_at_final_return);
  c.edx = recomp::pop32(c);
  recomp::guest_return(c);
}

}  // namespace kolv
