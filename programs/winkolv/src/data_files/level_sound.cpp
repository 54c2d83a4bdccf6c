// Level music, level sounds and the game's sound start-up. The module is the
// same in both releases; below it the DOS release has its sound layer
// (register arguments) and the Windows release its sound entries (stack
// arguments, and empty hooks where the platform needs no call).
#include "data_files/level_sound.h"

#include "data_files/common.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

// The count is fixed, so after a shorter name the bytes that follow it in memory are copied as
// well.
constexpr u32 music_name_bytes = 13;
constexpr u32 frame_wait_slot = 25;

// The 13 bytes of a music name into the request after its prefix character
// (a byte string move: ESI and EDI end past the copy, ECX at 0).
template <class L>
void copy_music_name(CpuState& c, u32 name) {
  c.esi = name;
  c.edi = L::level_music_request + 1;
  c.ecx = music_name_bytes;
  recomp::move_string(c, 1, 1);
}

// Selects the request into music slot 0 without playing it.
template <class L>
[[nodiscard]] bool select_request(CpuState& c, u32 call_site) {
  // The return point belongs to select_level_music, so this helper serves that function alone, and
  // the number passed must be one that its other calls do not use.
  const u32 at = recomp::return_point(L::select_level_music, call_site);
  if constexpr (L::is_dos) {
    c.eax = 0;
    c.edx = L::level_music_request;
    return recomp::call_guest(c, L::start_music_sequence_dos, at);
  } else {
    // The same two arguments as in the DOS branch, slot 0 and the request's address, but on the
    // stack instead of in EAX and EDX.
    return recomp::call_guest_cdecl(c, L::select_music_file_win, {0, L::level_music_request}, at);
  }
}

}  // namespace

// Starts the sound once; later calls find the started flag and return with carry clear. Carry set
// reports a failed start, which only the DOS branch can give. The flag then stays 0, so another
// call tries again.
template <class L>
void start_up_game_sound(CpuState& c) {
  recomp::function_entry(c, L::start_up_game_sound);
  if (get(c, L::game_sound_started) != 0) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  const u32 area = get(c, L::sample_memory_address), length = get(c, L::sample_memory_length);
  if constexpr (L::is_dos) {
    c.eax = area, c.edx = length;
    GUEST_CALL(c, L::init_sound_manager_dos, recomp::return_point(L::start_up_game_sound, 1));
    // The timer tick goes over as a far address, with its offset in EBX and the code selector in
    // CX.
    c.eax = 11025, c.edx = 70, c.ebx = sound_timer_tick_address<L>();
    recomp::set_cx(c, c.selectors[recomp::seg_cs]);
    GUEST_CALL(c, L::start_up_sound_dos, recomp::return_point(L::start_up_game_sound, 2));
    if (static_cast<recomp::i32>(c.eax) < 0) {
      // EAX is 2 after a failure and after a success alike, so a caller has to look at the carry
      // flag.
      c.eax = 2;
      c.cf = 1;
      return recomp::guest_return(c);
    }
  } else {
    // The saved registers keep the stack calls from changing what the caller holds. If a call
    // returns false, the function leaves at once without popping them.
    recomp::push_all_registers(c);
    if (!recomp::call_guest_cdecl(c, L::empty_hook, {area, length}, recomp::return_point(L::start_up_game_sound, 1)))
      return;
    // Only the low 16 bits are set, so the fourth argument keeps whatever the upper half of ECX
    // held.
    recomp::set_cx(c, 0x2B);
    if (!recomp::call_guest_cdecl(c, L::return_zero_stub, {11025, 70, sound_timer_tick_address<L>(), c.ecx},
                                  recomp::return_point(L::start_up_game_sound, 2)))
      return;
    recomp::pop_all_registers(c);
  }
  // Set only once the start has succeeded, and before the volumes and the channel count are passed
  // on.
  put(c, L::game_sound_started, 1);
  GUEST_CALL(c, L::apply_volume_settings, recomp::return_point(L::start_up_game_sound, 3));
  c.eax = 2;
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::set_sound_channel_count_dos, recomp::return_point(L::start_up_game_sound, 4));
  } else {
    recomp::push_all_registers(c);
    if (!recomp::call_guest_cdecl(c, L::empty_hook, {2}, recomp::return_point(L::start_up_game_sound, 4))) return;
    recomp::pop_all_registers(c);
  }
  c.eax = 2;
  // With sound effects switched off, the timer mode word keeps its earlier value.
  if (get(c, L::sound_effects_enabled_setting) != 0) put(c, L::sound_timer_mode_word, 2);
  c.cf = 0;
  recomp::guest_return(c);
}

// Releases the sounds in use first, then loads the set for the current world type. The DOS release
// looks up a list name for it, while the Windows release passes the world number itself.
template <class L>
void load_level_sound_set(CpuState& c) {
  recomp::function_entry(c, L::load_level_sound_set);
  const u32 world = current_world_type<L>(c);
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::release_all_sound_requests, recomp::return_point(L::load_level_sound_set, 1));
    // The table holds 4-byte addresses, so world 3 reads its list name at offset 12.
    c.eax = rd32(c, L::level_sound_list_names + 4 * world);
    GUEST_CALL(c, L::load_sound_list_dos, recomp::return_point(L::load_level_sound_set, 2));
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::release_all_sound_buffers_entry, recomp::return_point(L::load_level_sound_set, 1));
    if (!recomp::call_guest_cdecl(c, L::load_world_sound_set_win, {world}, recomp::return_point(L::load_level_sound_set, 2)))
      return;
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

// Follows the same release-then-load order as the DOS branch of load_level_sound_set, but with one
// fixed list in place of the world's own.
void load_fixed_sound_list(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::load_fixed_sound_list);
  GUEST_CALL(c, L::release_all_sound_requests, recomp::return_point(L::load_fixed_sound_list, 1));
  c.eax = L::fixed_sound_list_name;
  GUEST_CALL(c, L::load_sound_list_dos, recomp::return_point(L::load_fixed_sound_list, 2));
  recomp::guest_return(c);
}

// Stops the music in slot 0 and puts a new request there without starting it; start_selected_music
// does that. EAX chooses the music: 0 for the world's own, another number for an entry of the
// fixed list.
template <class L>
void select_level_music(CpuState& c) {
  recomp::function_entry(c, L::select_level_music);
  // The selection in EAX has to survive the stop calls, so it is read only after the registers are
  // popped.
  recomp::push_all_registers(c);
  if constexpr (L::is_dos) {
    c.eax = 0;
    GUEST_CALL(c, L::stop_music_sequence_dos, recomp::return_point(L::select_level_music, 1));
    GUEST_CALL(c, L::play_music_interlude_dos, recomp::return_point(L::select_level_music, 2));
  } else {
    if (!recomp::call_guest_cdecl(c, L::stop_and_unload_music_win, {0}, recomp::return_point(L::select_level_music, 1)))
      return;
  }
  recomp::pop_all_registers(c);

  const recomp::i32 selection = static_cast<recomp::i32>(c.eax);
  if (selection == 0) {
    const u32 world = current_world_type<L>(c);
    copy_music_name<L>(c, rd32(c, L::level_music_names + 4 * world));
    if (!select_request<L>(c, 3)) return;
    const u8 setting = get(c, L::music_volume_setting);
    if constexpr (L::is_dos) {
      // The adjustment is a signed byte per world: with a setting of 100, a byte of 0xF6 is -10
      // and gives a volume of 90. The Windows branch passes the setting unadjusted.
      c.ebx = static_cast<u32>(static_cast<recomp::i32>(static_cast<recomp::i8>(rd8(c, L::level_music_volume_adjust + world))));
      c.eax = c.ebx + setting;
      GUEST_CALL(c, L::set_music_volume_dos, recomp::return_point(L::select_level_music, 4));
    } else {
      c.eax = setting;
      if (!recomp::call_guest_cdecl(c, L::set_music_volume_win, {c.eax}, recomp::return_point(L::select_level_music, 4)))
        return;
    }
  } else {
    // Selections above 4 fall back to entry 1: 3 stays 3, but 6 becomes 1.
    const u32 entry = selection > 4 ? 1u : static_cast<u32>(selection);
    copy_music_name<L>(c, rd32(c, L::fixed_music_names + 4 * entry));
    if (!select_request<L>(c, 5)) return;
  }
  // Both branches end here, where the effects and music volumes are set from the settings.
  GUEST_CALL(c, L::apply_volume_settings, recomp::return_point(L::select_level_music, 6));
  recomp::guest_return(c);
}

// Plays what slot 0 holds, so select_level_music has to come first, as it does in
// restart_level_sound_and_music. The section is chosen only after the play call, and the volumes
// are set last.
template <class L>
void start_selected_music(CpuState& c) {
  recomp::function_entry(c, L::start_selected_music);
  if constexpr (L::is_dos) {
    c.eax = 0;
    GUEST_CALL(c, L::play_music_sequence_dos, recomp::return_point(L::start_selected_music, 1));
    c.eax = 0, c.edx = 0xFFFFFFFFu, c.ebx = 0;
    GUEST_CALL(c, L::select_music_section_dos, recomp::return_point(L::start_selected_music, 2));
  } else {
    recomp::push_all_registers(c);
    if (!recomp::call_guest_cdecl(c, L::play_selected_music_win, {0}, recomp::return_point(L::start_selected_music, 1)))
      return;
    // The values pass through the registers to the stack; the pop below then discards them and
    // gives the caller its own back.
    c.eax = 0, c.edx = 0xFFFFFFFFu, c.ebx = 0;
    if (!recomp::call_guest_cdecl(c, L::select_music_section_win, {c.eax, c.edx, c.ebx}, recomp::return_point(L::start_selected_music, 2)))
      return;
    recomp::pop_all_registers(c);
  }
  GUEST_CALL(c, L::apply_volume_settings, recomp::return_point(L::start_selected_music, 3));
  recomp::guest_return(c);
}

// Passes both stored volumes to the sound layer, effects first. The other functions here call it
// after starting sound and after selecting or starting music, so a change to the settings takes
// effect through this one place.
template <class L>
void apply_volume_settings(CpuState& c) {
  recomp::function_entry(c, L::apply_volume_settings);
  // Only the low seven bits count, which limits a volume to 0 to 127: a stored 0x85 is passed on
  // as 5.
  const u32 effects = get(c, L::sound_effects_volume_setting) & 0x7Fu;
  const u32 music = get(c, L::music_volume_setting) & 0x7Fu;
  if constexpr (L::is_dos) {
    c.eax = effects;
    GUEST_CALL(c, L::set_sound_effects_volume_dos, recomp::return_point(L::apply_volume_settings, 1));
    c.eax = music;
    GUEST_CALL(c, L::set_music_volume_dos, recomp::return_point(L::apply_volume_settings, 2));
  } else {
    recomp::push_all_registers(c);
    if (!recomp::call_guest_cdecl(c, L::set_sound_effects_volume_win, {effects}, recomp::return_point(L::apply_volume_settings, 1)))
      return;
    if (!recomp::call_guest_cdecl(c, L::set_music_volume_win, {music}, recomp::return_point(L::apply_volume_settings, 2)))
      return;
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

// Takes the old sound down and builds the level's anew. The order matters: the music is stopped
// and the sounds released before load_level_sound_set runs, and the music is selected before it is
// started.
template <class L>
void restart_level_sound_and_music(CpuState& c) {
  recomp::function_entry(c, L::restart_level_sound_and_music);
  auto at = [](u32 call_site) { return recomp::return_point(L::restart_level_sound_and_music, call_site); };
  // Each branch uses call sites 1 to 6, so the shared part below numbers its calls from 7 in both
  // releases.
  if constexpr (L::is_dos) {
    c.eax = 0, c.edx = 2;
    GUEST_CALL(c, L::fade_music_sequence_dos, at(1));
    // The wait lies between the fade call and the stop, so the music has 120 frames before it is
    // cut off.
    GUEST_CALL(c, L::wait_120_frames, at(2));
    GUEST_CALL(c, L::stop_all_music_sequences_dos, at(3));
    GUEST_CALL(c, L::stop_all_sound_effects_dos, at(4));
    GUEST_CALL(c, L::release_all_music_sequences_dos, at(5));
    GUEST_CALL(c, L::release_all_sound_requests, at(6));
  } else {
    recomp::push_all_registers(c);
    if (!recomp::call_guest_cdecl(c, L::stop_music_win, {0, 2}, at(1))) return;
    GUEST_CALL(c, L::wait_120_frames, at(2));
    GUEST_CALL(c, L::stop_and_unload_music_win, at(3));
    GUEST_CALL(c, L::stop_all_sound_effects_win, at(4));
    GUEST_CALL(c, L::stop_and_unload_music_win, at(5));
    GUEST_CALL(c, L::release_all_sound_buffers_entry, at(6));
    recomp::pop_all_registers(c);
  }
  GUEST_CALL(c, L::load_level_sound_set, at(7));
  put(c, L::random_event_deadline, 0);
  // Selection 0 asks for the music of the current world type.
  c.eax = 0;
  GUEST_CALL(c, L::select_level_music, at(8));
  // The music is selected even when it is switched off; the setting decides only whether it is
  // started.
  if (get(c, L::music_enabled_setting) != 0) {
    GUEST_CALL(c, L::start_selected_music, at(9));
    c.ebx = 0;
    GUEST_CALL(c, L::apply_volume_settings, at(10));
  }
  recomp::guest_return(c);
}

// Calls the render driver's frame-wait entry 120 times and leaves ECX at 0. The service check runs
// between passes and is skipped after the last.
template <class L>
void wait_120_frames(CpuState& c) {
  recomp::function_entry(c, L::wait_120_frames);
  for (c.ecx = 120;;) {
    // The count is kept on the stack during the call, so the driver routine may change ECX freely.
    recomp::push32(c, c.ecx);
    // Slot 25 lies at byte 100 of the table. It is read again on each pass, so a changed entry
    // takes effect at once.
    GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * frame_wait_slot),
                        recomp::return_point(L::wait_120_frames, 1));
    c.ecx = recomp::pop32(c);
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Takes a channel in AL and sets its pan from the stored position. A channel of 0xFF means that
// there is none, and the function returns without a call. EAX and EDX come back unchanged in both
// releases.
template <class L>
void set_effect_channel_pan(CpuState& c) {
  recomp::function_entry(c, L::set_effect_channel_pan);
  if (recomp::al(c) == 0xFF) return recomp::guest_return(c);
  const u32 eax = c.eax, edx = c.edx;
  if constexpr (!L::is_dos) recomp::push_all_registers(c);
  // Keeps the channel within 0 to 3: 6 becomes 2.
  c.eax &= 3;
  c.edx = static_cast<u16>(get(c, L::sound_pan_position));
  // Limits the 16-bit position to 0 to 255. A set top bit means negative and gives 0, 300 gives
  // 255, and 128 stays as it is.
  if (c.edx & 0x8000u)
    recomp::set_dx(c, 0);
  else if (static_cast<recomp::i16>(c.edx) >= 256)
    recomp::set_dx(c, 255);
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::set_sound_effect_pan_dos, recomp::return_point(L::set_effect_channel_pan, 1));
    // The DOS branch has not pushed the registers, so it puts back by hand the two it loaded.
    c.eax = eax, c.edx = edx;
  } else {
    if (!recomp::call_guest_cdecl(c, L::empty_hook, {c.eax, c.edx}, recomp::return_point(L::set_effect_channel_pan, 1)))
      return;
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

// load_fixed_sound_list is missing from this list because it is an ordinary DOS function, not a
// template.
template void start_up_game_sound<Dos>(CpuState&);
template void start_up_game_sound<Win>(CpuState&);
template void load_level_sound_set<Dos>(CpuState&);
template void load_level_sound_set<Win>(CpuState&);
template void select_level_music<Dos>(CpuState&);
template void select_level_music<Win>(CpuState&);
template void start_selected_music<Dos>(CpuState&);
template void start_selected_music<Win>(CpuState&);
template void apply_volume_settings<Dos>(CpuState&);
template void apply_volume_settings<Win>(CpuState&);
template void restart_level_sound_and_music<Dos>(CpuState&);
template void restart_level_sound_and_music<Win>(CpuState&);
template void wait_120_frames<Dos>(CpuState&);
template void wait_120_frames<Win>(CpuState&);
template void set_effect_channel_pan<Dos>(CpuState&);
template void set_effect_channel_pan<Win>(CpuState&);

}  // namespace kolv
