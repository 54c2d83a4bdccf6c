// The panel monitor's modes: the shade tables, the two channels of state,
// the dispatcher of the current mode, the graphic sets with their sound,
// the two band sweeps and the interference levels.
#include "level_graphics/panel_monitor.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

// Held by monitor_set when no graphic set is active; any other value is the guest address of a set
// record, which draw_monitor_frame reads its frame words from.
constexpr u32 no_set = 0xFFFFFFFFu;
// Stands for no channel in monitor_sound_channel, and also for no sound in the sound byte of a
// graphic set choice.
constexpr u8 no_channel = 255;
constexpr u8 channel_being_stopped = 33;
// Rows in the table of interference levels; select_monitor_levels ignores a higher row number.
constexpr u32 level_rows = 10;
// A sweep has one colour for each of ticks 0 to 15; later ticks keep the last one.
constexpr u32 sweep_steps = 16;

// EDX:EAX = value, divided through the runtime's helper; the quotient.
u32 divide(CpuState& c, u32 value, u32 divisor) {
  c.eax = value;
  // EDX is the high half of the dividend, so a leftover value here would change the quotient.
  c.edx = 0;
  recomp::divide_u32(c, divisor);
  return c.eax;
}

}  // namespace

// ESI points at 256 colours of three bytes each. Every colour is reduced to a weighted brightness,
// whose quarter picks one of 16 shades: 0x30 to 0x3F in the first table, 0x50 to 0x5F in the
// second. A colour of 40, 40, 40 gives 240 / 6 = 40, then 10, so 0x3A, and likewise 0x5A. A
// brightness of 64 or more wraps round through the mask.
template <class L>
void build_palette_shade_tables(CpuState& c) {
  recomp::function_entry(c, L::build_palette_shade_tables);
  // Each divide overwrites EAX and EDX, so both are kept here and put back before the return.
  const u32 eax = c.eax, edx = c.edx;
  for (u32 i = 0; i < 256; ++i) {
    const u32 r = rd8(c, c.esi + 3 * i), g = rd8(c, c.esi + 3 * i + 1), b = rd8(c, c.esi + 3 * i + 2);
    const u32 first = divide(c, 2 * r + 3 * g + b, 6);
    wr8(c, L::shade_table_1 + i, 0x30 | ((first >> 2) & 15));
    const u32 second = divide(c, 2 * r + g + b, 4);
    wr8(c, L::shade_table_2 + i, 0x50 | ((second >> 2) & 15));
    if (i != 255) recomp::service_check(c);
  }
  c.eax = eax;
  c.edx = edx;
  recomp::guest_return(c);
}

// Exchanges the live state with the stored one in place, byte by byte. A second call undoes the
// first, so it has to run exactly once for each change of channel.
template <class L>
void swap_monitor_states(CpuState& c) {
  recomp::function_entry(c, L::swap_monitor_states);
  for (u32 k = 0; k < monitor_state_size; ++k) {
    const u8 live = rd8(c, L::monitor_state + k);
    wr8(c, L::monitor_state + k, rd8(c, L::stored_monitor_state + k));
    wr8(c, L::stored_monitor_state + k, live);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Shared body of the two switches; self gives each its own entry and return point. Asking for the
// channel that is already current must not swap, or the other channel's state would become live
// under this channel's number.
template <class L>
static void switch_to_monitor_channel(CpuState& c, recomp::Routine self, u32 channel) {
  recomp::function_entry(c, self);
  if (get(c, L::monitor_channel) != channel) {
    put(c, L::monitor_channel, channel);
    GUEST_CALL(c, L::swap_monitor_states, return_point(self, 1));
  }
  recomp::guest_return(c);
}

// Channel 1 is the one that takes its parts from the main picture banks, may start a set's sound
// and has its rows drawn.
template <class L>
void switch_to_monitor_channel_1(CpuState& c) {
  switch_to_monitor_channel<L>(c, L::switch_to_monitor_channel_1, 1);
}

// On channel 0 draw_monitor_frame stops once the picture is composed, so no rows reach the panel.
template <class L>
void switch_to_monitor_channel_0(CpuState& c) {
  switch_to_monitor_channel<L>(c, L::switch_to_monitor_channel_0, 0);
}

// Prepares the current mode's routine and calls it with EAX the mode, EBX the bank index, ESI the
// first picture byte to show and EDI the place in the side panel picture. The caller's registers
// are restored afterwards, so a mode routine may change them freely.
template <class L>
void select_render_mode_and_dispatch(CpuState& c) {
  constexpr recomp::Routine self = L::select_render_mode_and_dispatch;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 channel = get(c, L::monitor_channel);
  const u32 bank_index = get(c, L::monitor_bank_index);
  if (channel == 1) {
    wr8(c, L::panel_refresh_counters + monitor_refresh_area, 3);
    // The bank addresses start at the table's second dword: index 0 reads at +4, index 2 at +12.
    // draw_monitor_part later takes the bank from the variable stored here.
    c.ecx = rd32(c, L::main_picture_banks.address + 4 + 4 * bank_index);
    put(c, L::monitor_part_bank_1, c.ecx);
  } else {
    c.ecx = rd32(c, L::low_resolution_picture_banks.address + 4 + 4 * bank_index);
    put(c, L::monitor_part_bank_0, c.ecx);
  }
  c.ebx = bank_index;
  const bool high = high_resolution<L>(c);
  c.esi = channel != 0 ? get(c, L::monitor_picture_1) : get(c, L::monitor_picture_0);
  // Stored before the source offset is added: the parts are placed from the picture's first byte,
  // while the rows are read from the offset position in ESI.
  put(c, L::monitor_picture, c.esi);
  c.esi += high ? monitor_source_offset_high : monitor_source_offset_low;
  c.edi = get(c, L::side_panel_picture) + (high ? monitor_panel_offset_high : monitor_panel_offset_low);
  c.eax = get(c, L::monitor_mode);
  // The mode routine table is game data: the closing return that it names
  // for mode 0 is this routine's own; any other entry is called.
  static constexpr u32 labels[] = {L::select_render_mode_and_dispatch_return.address};
  const recomp::SwitchTarget target = recomp::switch_target(c, L::monitor_mode_routines, c.eax, labels);
  if (target.label < 0) GUEST_CALL_INDIRECT(c, target.address, return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// The closing return as an entry of its own, so that a mode table entry naming this address has a
// routine behind it.
template <class L>
void select_render_mode_and_dispatch_return(CpuState& c) {
  recomp::function_entry(c, L::select_render_mode_and_dispatch_return);
  recomp::guest_return(c);
}

// Stops the monitor's previous sound, starts the one in monitor_sound and remembers its channel.
// The DOS branch passes values in registers and leaves them changed, which select_graphic_set
// covers by saving all of its own; the Windows branch saves them around each call.
template <class L>
void start_graphic_set_sound(CpuState& c) {
  constexpr recomp::Routine self = L::start_graphic_set_sound;
  recomp::function_entry(c, self);
  // Other channels are silent: they neither start a sound nor stop the one playing.
  if (get(c, L::monitor_channel) != 1) return recomp::guest_return(c);
  const u32 caller_eax = c.eax;
  const u8 playing = get(c, L::monitor_sound_channel);
  if (playing != no_channel) {
    if constexpr (L::is_dos) {
      // The channel's state is marked before the stop routine is called for it.
      wr8(c, L::effect_channel_states + playing, channel_being_stopped);
      c.eax = playing;
      GUEST_CALL(c, L::stop_sound_effect_dos, return_point(self, 1));
    } else {
      recomp::push_all_registers(c);
      GUEST_CALL_CDECL(c, L::stop_sound_effect_win, return_point(self, 1), playing);
      recomp::pop_all_registers(c);
    }
    put(c, L::monitor_sound_channel, no_channel);
  }
  u8 channel;
  if constexpr (L::is_dos) {
    c.eax = 0;
    c.edx = get(c, L::monitor_sound);
    GUEST_CALL(c, L::play_sound_on_channel_dos, return_point(self, 2));
    channel = static_cast<u8>(c.eax);
  } else {
    recomp::push_all_registers(c);
    // When select_graphic_set is the caller, EAX already holds the sound number, so both arguments
    // are the same value.
    GUEST_CALL_CDECL(c, L::play_sound_on_channel_win, return_point(self, 2), caller_eax, get(c, L::monitor_sound));
    // The result has to be taken before the registers are restored, because that brings back the
    // old EAX.
    channel = static_cast<u8>(c.eax);
    recomp::pop_all_registers(c);
  }
  put(c, L::monitor_sound_channel, channel);
  // The monitor's sound has taken the channel of any of these.
  auto release = [&](recomp::Global<u8> looping_channel, recomp::Global<u8> looping_playing) {
    if (get(c, looping_channel) == channel) put(c, looping_playing, 0);
  };
  release(L::looping_sound_1_channel, L::looping_sound_1_playing);
  if constexpr (L::is_dos) {
    release(L::looping_sound_2_channel, L::looping_sound_2_playing);
    release(L::looping_sound_3_channel, L::looping_sound_3_playing);
  } else {
    release(L::looping_sound_2_channel, L::level_byte_59d9d9);
    release(L::looping_sound_3_channel, L::level_byte_59d9d8);
  }
  release(L::looping_sound_4_channel, L::looping_sound_4_playing);
  (void)caller_eax;
  recomp::guest_return(c);
}

// Enters the mode in EAX and restarts its clock. For mode 4 the low byte of EBX picks the graphic
// set to play. Modes 0 to 3 leave monitor_set alone, so a set that must end is ended through
// stop_graphic_set first, as both sweeps do.
template <class L>
void select_graphic_set(CpuState& c) {
  constexpr recomp::Routine self = L::select_graphic_set;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.ebx &= 0xFF;
  // Mode numbers from 5 up become mode 0 and drop the set.
  if (c.eax >= 5) {
    c.eax = 0;
    put(c, L::monitor_set, no_set);
  }
  put(c, L::monitor_mode, c.eax);
  put(c, L::monitor_mode_ticks, 0);
  // Kept in 16 bits to match the 16-bit subtraction in sweep_ticks.
  put(c, L::monitor_mode_start, static_cast<u16>(game_tick<L>(c)));
  if (c.eax == 4) {
    // A choice is four bytes: the record number, the sound and the countdown are read from the
    // first three. Choice 3 starts at +12.
    const u32 choice = L::graphic_set_choices + 4 * c.ebx;
    const u32 set = L::graphic_set_records + graphic_set_record_size * rd8(c, choice);
    put(c, L::monitor_set, set);
    const u32 frames = rd32(c, set + 4);
    // A set without frames cannot play, so the monitor goes to mode 3 with no set and no sound is
    // started.
    if (frames == 0) {
      put(c, L::monitor_mode, 3);
      put(c, L::monitor_set, no_set);
    } else {
      put(c, L::monitor_frame_count, frames);
      put(c, monitor_frame_index_of<L>(), 0);
      put(c, L::monitor_sound, rd8(c, choice + 1));
      put(c, L::graphic_set_countdown, rd8(c, choice + 2));
      // A choice without a sound leaves whatever the monitor is already playing untouched.
      if (get(c, L::monitor_sound) != no_channel) {
        c.eax = get(c, L::monitor_sound);
        GUEST_CALL(c, L::start_graphic_set_sound, return_point(self, 1));
      }
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Ends the set and any roll, black line or sideways shift in progress. The mode and the sound are
// not touched; changing the mode is up to the caller.
template <class L>
void stop_graphic_set(CpuState& c) {
  recomp::function_entry(c, L::stop_graphic_set);
  put(c, L::monitor_roll_row, -1);
  put(c, L::monitor_row_shift, 0);
  put(c, L::monitor_line_row, -1);
  // Only an active set has its last frame replaced. Word 15 decodes in compose_monitor_picture to
  // value 0 for parts 1, 2 and 3 and to no part 5.
  if (get(c, L::monitor_set) != no_set) put(c, L::monitor_frame_word, 15);
  put(c, L::monitor_set, no_set);
  recomp::guest_return(c);
}

// The ticks since the mode was selected, stored as the mode's tick count.
template <class L>
static u32 sweep_ticks(CpuState& c) {
  // The 16-bit difference stays right when the tick counter wraps: a start of 65530 and a present
  // tick of 4 give 10.
  const u32 ticks = static_cast<u16>(static_cast<u16>(game_tick<L>(c)) - get(c, L::monitor_mode_start));
  put(c, L::monitor_mode_ticks, ticks);
  return ticks;
}

// The closing sweep: the colour falls from 95 to 80 while the band step falls from 15 to 0. Tick 5
// gives colour 90 and step 10. EDI must point at the monitor's first row in the panel.
template <class L>
void run_monitor_sweep_to_mode_0(CpuState& c) {
  constexpr recomp::Routine self = L::run_monitor_sweep_to_mode_0;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::stop_graphic_set, return_point(self, 1));
  const u32 ticks = sweep_ticks<L>(c);
  c.eax = 95 - (ticks < sweep_steps ? ticks : sweep_steps - 1);
  const i32 band = 15 - static_cast<i32>(ticks);
  c.ebp = band < 0 ? 0 : static_cast<u32>(band);
  GUEST_CALL(c, L::draw_monitor_bands, return_point(self, 2));
  // Tested after the draw, so the call that leaves for mode 0 still paints its bands.
  if (get(c, L::monitor_mode_ticks) >= 17) {
    c.eax = 0;
    GUEST_CALL(c, L::select_graphic_set, return_point(self, 3));
  }
  recomp::guest_return(c);
}

// The opposite sweep: the colour rises from 80 to 95 and the band step rises with the ticks, so
// tick 5 gives colour 85 and step 5. From tick 16 on, mode 3 is selected after the draw.
template <class L>
void run_monitor_sweep_to_mode_3(CpuState& c) {
  constexpr recomp::Routine self = L::run_monitor_sweep_to_mode_3;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::stop_graphic_set, return_point(self, 1));
  const u32 ticks = sweep_ticks<L>(c);
  c.eax = 80 + (ticks < sweep_steps ? ticks : sweep_steps - 1);
  c.ebp = ticks;
  GUEST_CALL(c, L::draw_monitor_bands, return_point(self, 2));
  if (get(c, L::monitor_mode_ticks) >= 16) {
    c.eax = 3;
    GUEST_CALL(c, L::select_graphic_set, return_point(self, 3));
  }
  recomp::guest_return(c);
}

// Loads the five levels that draw_monitor_frame uses as chances, from the five-byte row in EAX;
// row 3 is read at +15 to +19. A row number outside the table keeps the present levels.
template <class L>
void select_monitor_levels(CpuState& c) {
  recomp::function_entry(c, L::select_monitor_levels);
  if (c.eax < level_rows) {
    const u32 row = L::monitor_level_rows + 5 * c.eax;
    put(c, L::monitor_roll_level, rd8(c, row));
    put(c, L::monitor_noise_level, rd8(c, row + 1));
    put(c, L::monitor_hold_level, rd8(c, row + 2));
    put(c, L::monitor_line_level, rd8(c, row + 3));
    put(c, L::monitor_jitter_level, rd8(c, row + 4));
  }
  recomp::guest_return(c);
}

// The template bodies are in this file alone, so a routine missing from this list would have no
// instantiation for other files to link with. The static helpers need no entry.
KOLV_FOR_BOTH_RELEASES(build_palette_shade_tables)
KOLV_FOR_BOTH_RELEASES(swap_monitor_states)
KOLV_FOR_BOTH_RELEASES(switch_to_monitor_channel_1)
KOLV_FOR_BOTH_RELEASES(switch_to_monitor_channel_0)
KOLV_FOR_BOTH_RELEASES(select_render_mode_and_dispatch)
KOLV_FOR_BOTH_RELEASES(select_render_mode_and_dispatch_return)
KOLV_FOR_BOTH_RELEASES(start_graphic_set_sound)
KOLV_FOR_BOTH_RELEASES(select_graphic_set)
KOLV_FOR_BOTH_RELEASES(stop_graphic_set)
KOLV_FOR_BOTH_RELEASES(run_monitor_sweep_to_mode_0)
KOLV_FOR_BOTH_RELEASES(run_monitor_sweep_to_mode_3)
KOLV_FOR_BOTH_RELEASES(select_monitor_levels)

}  // namespace kolv
