// The computer player's set-up for a level: its rate, the widened setting
// words and the timer divisor, the territory marks, and outside linked games
// the phase countdown, the placing of its units and the first passes of its
// step sequence. The phase countdown is reloaded here and whenever a phase
// of the step sequence runs out.
#include "ai_shared/ai_setup.h"

#include "cpu/instructions.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

enum Site : u32 {
  rate = 1,
  mode_value,
  region_marks,
  phase_countdown,
  placement_list,
  countdowns,
  placement,
  value_pass,
  target_tiles,
  side_units,
  region_steps,
};

constexpr u8 highest_activity_rate = 127;
constexpr u32 countdown_scale = 100;
constexpr u32 countdown_percent_divisor = 10000;
constexpr u8 countdown_mode_adds = 0;
constexpr u8 countdown_mode_subtracts = 2;

// The Windows release's divisor base by the local player number.
constexpr u16 divisor_base_player_2 = 18;
constexpr u16 divisor_base_player_3 = 22;
constexpr u16 divisor_base_others = 23;

}  // namespace

template <class L>
void set_up_computer_player(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_computer_player;
  recomp::function_entry(c, self);
  put(c, L::ai_value_sum, u32{0});
  GUEST_CALL(c, L::set_ai_rate, return_point(self, rate));
  put(c, L::ai_region_steps_enable, u8{1});
  put(c, L::default_production_type_2_4, static_cast<u16>(rd8(c, L::ai_setting_bytes + 0)));
  put(c, L::default_production_type_1, static_cast<u16>(rd8(c, L::ai_setting_bytes + 1)));
  if constexpr (L::is_dos) {
    c.eax = rd8(c, L::ai_setting_bytes + 2);
    wr16(c, L::timer_divisor.address, recomp::ax(c));
  } else {
    c.eax = divisor_base_player_2;
    const u16 player = get(c, L::player_count);
    if (player != 2) {
      recomp::set_al(c, divisor_base_player_3);
      if (player != 3) recomp::set_al(c, divisor_base_others);
    }
    wr8(c, L::ai_setting_bytes + 2, recomp::al(c));
    put(c, L::timer_divisor_base, recomp::ax(c));
    GUEST_CALL(c, L::select_mode_value, return_point(self, mode_value));
  }
  GUEST_CALL(c, L::mark_region_contents, return_point(self, region_marks));
  if (get(c, L::link_game_active) != 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::reset_ai_phase_countdown, return_point(self, phase_countdown));
  put(c, L::ai_unit_event_flag, u8{0});
  GUEST_CALL(c, L::build_placement_list, return_point(self, placement_list));
  GUEST_CALL(c, L::clear_region_countdowns, return_point(self, countdowns));
  GUEST_CALL(c, L::place_computer_units, return_point(self, placement));
  GUEST_CALL(c, L::ai_unit_value_pass, return_point(self, value_pass));
  GUEST_CALL(c, L::test_region_target_tiles, return_point(self, target_tiles));
  GUEST_CALL(c, L::scan_side_units_by_kind, return_point(self, side_units));
  GUEST_CALL(c, L::run_ai_region_steps, return_point(self, region_steps));
  recomp::guest_return(c);
}

// The Windows copy scales the count by the front end's percentage (a
// quotient too wide for AX keeps its low bits) and adds or subtracts it by
// the computer-player setting.
template <class L>
void reset_ai_phase_countdown(CpuState& c) {
  recomp::function_entry(c, L::reset_ai_phase_countdown);
  c.eax = highest_activity_rate;
  recomp::set_al(c, recomp::al(c) ^ get(c, L::ai_activity_rate));
  if constexpr (L::is_dos) {
    recomp::set_add_flags(c, c.eax, c.eax, 4);
    c.eax += c.eax;
    put(c, L::ai_phase_countdown, c.eax);
  } else {
    recomp::push32(c, c.eax);
    c.eax += c.eax;
    c.ebx = countdown_scale;
    u32 product = u32{recomp::ax(c)} * recomp::bx(c);
    recomp::set_ax(c, product);
    recomp::set_dx(c, product >> 16);
    product = u32{recomp::ax(c)} * get(c, L::ai_countdown_percent);
    recomp::set_ax(c, product);
    recomp::set_dx(c, product >> 16);
    c.ebx = countdown_percent_divisor;
    recomp::divide_u16(c, recomp::bx(c));
    c.edx = recomp::pop32(c);
    const u8 mode = get(c, L::ai_countdown_mode);
    if (mode == countdown_mode_subtracts) {
      const u16 left = static_cast<u16>(recomp::dx(c) - recomp::ax(c));
      recomp::set_compare_flags(c, recomp::dx(c), recomp::ax(c), 2);
      recomp::set_dx(c, left);
      if ((left & 0x8000) != 0) c.edx = 0;
    } else if (mode == countdown_mode_adds) {
      recomp::set_add_flags(c, recomp::dx(c), recomp::ax(c), 2);
      recomp::set_dx(c, recomp::dx(c) + recomp::ax(c));
    }
    put(c, L::ai_phase_countdown, c.edx);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_up_computer_player)
KOLV_FOR_BOTH_RELEASES(reset_ai_phase_countdown)

}  // namespace kolv
