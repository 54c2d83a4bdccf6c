// The ambient sound loops. Loop A plays while the world's ambient terrain
// byte was in view when the triggers were last reset; loops B, C and D follow
// trigger bytes that object, combat and effect code writes every frame. Each
// frame a loop starts when its trigger is set and it isn't playing, stops
// when the trigger falls to 0, and loops C and D restart on another trigger
// value; loop C's level follows its level word every frame, loop D's is set
// when it starts. Nothing starts while effect sounds are off.
#include "player_control/ambient_loops.h"

#include "cpu/instructions.h"
#include "data_files/common.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 ambient_terrain_world = 3;
constexpr u8 ambient_terrain_byte_world_3 = 40;
constexpr u8 ambient_terrain_byte = 157;
constexpr u32 terrain_layer = 0x4000;
constexpr u32 cells_per_row = 128;
constexpr u32 loop_a_sound_world_3 = 118, loop_a_sound = 120;
constexpr u32 loop_b_sound_1 = 45, loop_b_sound = 47;
constexpr u8 no_channel = 255;
constexpr u8 no_loop_channel = 42;  // loops C and D: no level is set for it
constexpr u16 highest_level = 255;

// The codes the DOS copy writes in a channel's trace byte before it stops it.
enum TraceCode : u8 { stop_a = 1, stop_b = 2, stop_c = 3, restart_c = 4, stop_d = 5, restart_d = 6 };

// The call sites of `update_ambient_loops`, in source order.
enum Site : u32 {
  site_stop_a = 1,
  site_start_a,
  site_stop_b,
  site_start_b,
  site_stop_c,
  site_restart_c,
  site_start_c,
  site_level_c,
  site_stop_d,
  site_restart_d,
  site_start_d,
  site_level_d,
};

template <class L>
[[nodiscard]] bool stop_loop(CpuState& c, Site site, u8 channel, TraceCode code) {
  constexpr recomp::Routine self = L::update_ambient_loops;
  if constexpr (L::is_dos) {
    wr8(c, L::effect_channel_states + channel, code);
    recomp::set_al(c, channel);
    GUEST_CALL_OR(c, L::stop_sound_effect_dos, return_point(self, site), false);
  } else {
    (void)code;
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::stop_sound_effect_win, {channel}, return_point(self, site)), false);
    recomp::pop_all_registers(c);
  }
  return true;
}

// Starts `sound`; AL is then its channel, 255 when none was started.
template <class L>
[[nodiscard]] bool start_loop(CpuState& c, Site site, u32 sound) {
  constexpr recomp::Routine self = L::update_ambient_loops;
  if constexpr (L::is_dos) {
    c.eax = sound;
    GUEST_CALL_OR(c, L::play_sound_effect_dos, return_point(self, site), false);
  } else {
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::play_sound_effect_win, {sound}, return_point(self, site)), false);
    put(c, L::ambient_sound_handle, c.eax);
    recomp::pop_all_registers(c);
    c.eax = get(c, L::ambient_sound_handle);
  }
  return true;
}

// Hands the loop's level word to the channel, at most 255: the DOS copy
// compares signed, so a word with bit 15 set goes on unchanged; the Windows
// copy compares unsigned and passes it as 255.
template <class L>
[[nodiscard]] bool set_loop_level(CpuState& c, Site site, recomp::Global<u16> level, u8 channel) {
  constexpr recomp::Routine self = L::update_ambient_loops;
  u16 value = get(c, level);
  if constexpr (L::is_dos) {
    if (static_cast<i16>(value) > static_cast<i16>(highest_level)) value = highest_level;
  } else {
    if (value > highest_level) value = highest_level;
  }
  recomp::set_dx(c, value);
  put(c, L::sound_pan_word, static_cast<i16>(value));
  recomp::set_al(c, channel);
  GUEST_CALL_OR(c, L::set_channel_sound_level, return_point(self, site), false);
  return true;
}

template <class L>
bool sounds_on(CpuState& c) {
  return get(c, L::effect_sounds_enabled) != 0;
}

// Loop A, the ambient terrain in view.
template <class L>
[[nodiscard]] bool terrain_loop(CpuState& c) {
  if (get(c, L::terrain_sound_trigger) == 0) {
    if (get(c, L::looping_sound_2_playing) != 0) {
      GUEST_GO_ON_OR(stop_loop<L>(c, site_stop_a, get(c, L::looping_sound_2_channel), stop_a), false);
      put(c, L::looping_sound_2_playing, u8{0});
    }
    return true;
  }
  if (get(c, L::looping_sound_2_playing) != 0 || !sounds_on<L>(c)) return true;
  const u32 sound = current_world_type<L>(c) == ambient_terrain_world ? loop_a_sound_world_3 : loop_a_sound;
  GUEST_GO_ON_OR(start_loop<L>(c, site_start_a, sound), false);
  const u8 channel = recomp::al(c);
  if (channel != no_channel) {
    put(c, L::looping_sound_2_channel, channel);
    put(c, L::looping_sound_2_playing, u8{1});
  }
  return true;
}

// Loop B: a later change of its trigger value doesn't restart it.
template <class L>
[[nodiscard]] bool choice_loop(CpuState& c) {
  const u8 trigger = get(c, L::ambient_sound_choice);
  if (trigger == 0) {
    if (get(c, L::looping_sound_1_playing) != 0) {
      GUEST_GO_ON_OR(stop_loop<L>(c, site_stop_b, get(c, L::looping_sound_1_channel), stop_b), false);
      put(c, L::looping_sound_1_playing, u8{0});
    }
    return true;
  }
  if (get(c, L::looping_sound_1_playing) != 0 || !sounds_on<L>(c)) return true;
  GUEST_GO_ON_OR(start_loop<L>(c, site_start_b, trigger == 1 ? loop_b_sound_1 : loop_b_sound), false);
  const u8 channel = recomp::al(c);
  if (channel != no_channel) {
    put(c, L::looping_sound_1_channel, channel);
    put(c, L::looping_sound_1_playing, trigger);
  }
  return true;
}

// Loop C: restarts on another trigger value; its level follows the level
// word on every frame it plays.
template <class L>
[[nodiscard]] bool indexed_loop(CpuState& c) {
  const u8 trigger = get(c, L::ambient_sound_index);
  const auto stop = [&c](Site site, TraceCode code) {
    GUEST_GO_ON_OR(stop_loop<L>(c, site, get(c, L::looping_sound_3_channel), code), false);
    put(c, L::looping_sound_3_playing, u8{0});
    put(c, L::looping_sound_3_channel, no_loop_channel);
    return true;
  };
  if (trigger == 0) {
    if (get(c, L::looping_sound_3_playing) != 0) GUEST_GO_ON_OR(stop(site_stop_c, stop_c), false);
    return true;
  }
  const u8 playing = get(c, L::looping_sound_3_playing);
  if (playing != 0 && playing != trigger) GUEST_GO_ON_OR(stop(site_restart_c, restart_c), false);
  if (get(c, L::looping_sound_3_playing) == 0) {
    if (!sounds_on<L>(c)) return true;
    GUEST_GO_ON_OR(start_loop<L>(c, site_start_c, rd32(c, L::ambient_loop_c_sounds + 4u * trigger)), false);
    const u8 channel = recomp::al(c);
    if (channel == no_channel) return true;
    put(c, L::looping_sound_3_channel, channel);
    put(c, L::looping_sound_3_playing, trigger);
  }
  const u8 channel = get(c, L::looping_sound_3_channel);
  if (channel == no_loop_channel) return true;
  return set_loop_level<L>(c, site_level_c, L::ambient_loop_c_level, channel);
}

// Loop D: restarts on another trigger value; its level is set only when it
// starts.
template <class L>
[[nodiscard]] bool second_indexed_loop(CpuState& c) {
  const u8 trigger = get(c, L::ambient_sound_index_2);
  const u8 playing = get(c, L::looping_sound_4_playing);
  if (trigger == 0) {
    if (playing != 0) {
      GUEST_GO_ON_OR(stop_loop<L>(c, site_stop_d, get(c, L::looping_sound_4_channel), stop_d), false);
      put(c, L::looping_sound_4_playing, u8{0});
    }
    return true;
  }
  if (playing == trigger) return true;
  // The playing byte keeps the old value until a new sound starts.
  if (playing != 0)
    GUEST_GO_ON_OR(stop_loop<L>(c, site_restart_d, get(c, L::looping_sound_4_channel), restart_d), false);
  if (!sounds_on<L>(c)) return true;
  GUEST_GO_ON_OR(start_loop<L>(c, site_start_d, rd32(c, L::ambient_loop_d_sounds + 4u * trigger)), false);
  const u8 channel = recomp::al(c);
  if (channel == no_channel) return true;
  put(c, L::looping_sound_4_channel, channel);
  put(c, L::looping_sound_4_playing, trigger);
  if (channel == no_loop_channel) return true;
  return set_loop_level<L>(c, site_level_d, L::ambient_loop_d_level, channel);
}

}  // namespace

template <class L>
void reset_ambient_triggers(CpuState& c) {
  constexpr recomp::Routine self = L::reset_ambient_triggers;
  recomp::function_entry(c, self);
  put(c, L::ambient_sound_index_2, u8{0});
  put(c, L::ambient_sound_index, u8{0});
  put(c, L::terrain_sound_trigger, u8{0});
  put(c, L::spare_ambient_trigger, u8{0});
  put(c, L::ambient_sound_choice, u8{0});
  GUEST_CALL(c, L::find_ambient_tile_in_view, return_point(self, 1));
  recomp::guest_return(c);
}

template <class L>
void find_ambient_tile_in_view(CpuState& c) {
  constexpr recomp::Routine self = L::find_ambient_tile_in_view;
  recomp::function_entry(c, self);
  recomp::set_ax(c, get(c, L::camera_x));
  recomp::set_bx(c, get(c, L::camera_y));
  GUEST_CALL(c, L::tile_cell_address, return_point(self, 1));
  u32 row = c.esi + terrain_layer;
  const u32 rows = get(c, L::view_height) >> 4;
  const u32 columns = get(c, L::view_width) >> 4;
  const u8 wanted =
      current_world_type<L>(c) == ambient_terrain_world ? ambient_terrain_byte_world_3 : ambient_terrain_byte;
  recomp::set_al(c, wanted);
  // Whole cells from the top-left one: a partly visible column or row at the
  // right or bottom edge isn't looked at.
  for (u32 r = 0; r < rows; ++r, row += cells_per_row) {
    if (r != 0) recomp::service_check(c);
    for (u32 column = 0; column < columns; ++column) {
      if (rd8(c, row + column) == wanted) {
        c.edi = row + column + 1;
        c.ecx = columns - column - 1;
        put(c, L::terrain_sound_trigger, u8{1});
        return recomp::guest_return(c);
      }
    }
  }
  c.edi = row;
  c.ecx = 0;
  put(c, L::terrain_sound_trigger, u8{0});
  recomp::guest_return(c);
}

template <class L>
void update_ambient_loops(CpuState& c) {
  recomp::function_entry(c, L::update_ambient_loops);
  if (!terrain_loop<L>(c)) return;
  if (!choice_loop<L>(c)) return;
  if (!indexed_loop<L>(c)) return;
  if (!second_indexed_loop<L>(c)) return;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(reset_ambient_triggers)
KOLV_FOR_BOTH_RELEASES(find_ambient_tile_in_view)
KOLV_FOR_BOTH_RELEASES(update_ambient_loops)

}  // namespace kolv
