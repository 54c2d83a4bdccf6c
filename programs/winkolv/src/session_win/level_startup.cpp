// The end of a session pass and the start-up of a level: the first pass
// starts the chosen level, the next one leaves the game; the start-up loads
// the level, sets the pointer options and the per-level state, waits for the
// display and the other machines and goes on to the level start.
#include "session_win/session_body.h"

namespace kolv::session {
namespace {

using recomp::rd32;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The start-up is one guest routine split over two functions here. start_level_sequence uses
// numbers 1 to 9 and level_startup_after_load goes on from 10, so the numbers must stay unique
// across both.
constexpr u32 sequence_at(u32 n) { return recomp::return_point(L::start_level_sequence, n); }

}  // namespace

// session_level_started makes passes alternate. A pass that finds 0 sets it to 1 and goes to the
// level start-up; a pass that finds 1 clears it, fades out and quits the session. The clean-up
// before that runs in both cases.
u32 finish_session_pass(CpuState& c) {
  constexpr recomp::Routine self = L::finish_session_pass;
  GUEST_CALL_OR(c, L::ensure_cd_drive_known, recomp::return_point(self, 1), recomp::body_leave);
  recomp::push_all_registers(c);
  recomp::push32(c, get(c, L::brightness_setting));
  GUEST_CALL_OR(c, L::build_brightness_table, recomp::return_point(self, 2), recomp::body_leave);
  // The brightness argument is dropped by the caller, and this has to happen before the saved
  // registers are popped.
  c.esp += 4;
  recomp::pop_all_registers(c);
  put(c, L::saved_game_level_byte, 0);
  put(c, L::level_loading_byte_5978bc, 0);
  GUEST_CALL_OR(c, L::release_memory_block, recomp::return_point(self, 3), recomp::body_leave);
  put(c, L::screen_refresh_byte_4e15b1, 0);
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::clear_mouse_flag, recomp::return_point(self, 4), recomp::body_leave);
  GUEST_CALL_OR(c, L::present_frame_twice, recomp::return_point(self, 5), recomp::body_leave);
  recomp::pop_all_registers(c);

  // The old value is read before the flag is set, because the choice below depends on what the
  // previous pass left.
  const u8 started = get(c, L::session_level_started);
  put(c, L::session_level_started, 1);
  if (started == 0) return L::start_level_sequence.address;

  put(c, L::session_level_started, 0);
  c.eax = 768;
  GUEST_CALL_OR(c, L::fade_out_to_black, recomp::return_point(self, 6), recomp::body_leave);
  // Any nonzero wish is stored as 1, so the flag holds exactly 0 or 1 when the session quits.
  put(c, L::high_resolution_flag, get(c, L::high_resolution_wanted) != 0 ? 1 : 0);
  return recomp::body_jump_out(c, L::quit_game_session.address);
}

// Prepares sound, resolution and level number, then hands over to load_session_level by returning
// its address. A linked game keeps its own player number and side; a single game gets fixed ones.
u32 start_level_sequence(CpuState& c) {
  recomp::push_all_registers(c);
  recomp::push32(c, 2);
  recomp::push32(c, 0);
  GUEST_CALL_OR(c, L::stop_music_win, sequence_at(1), recomp::body_leave);
  c.esp += 8;
  GUEST_CALL_OR(c, L::empty_hook, sequence_at(2), recomp::body_leave);
  // The sound-timer hook takes four arguments and leaves them to its caller.
  recomp::set_cx(c, 43);
  recomp::push32(c, c.ecx);
  recomp::push32(c, L::game_timer_tick.address);
  recomp::push32(c, 70);
  recomp::push32(c, 11025);
  GUEST_CALL_OR(c, L::set_sound_timer_hook, sequence_at(3), recomp::body_leave);
  // Four dwords were pushed, so 16 bytes come off. Any other amount would make the following pop
  // restore wrong registers.
  c.esp += 16;
  recomp::pop_all_registers(c);
  GUEST_CALL_OR(c, L::apply_volume_settings, sequence_at(4), recomp::body_leave);

  // Without high resolution available neither switch is called and the display mode stays as it
  // is.
  if (get(c, L::high_resolution_available) != 0) {
    if (get(c, L::high_resolution_wanted) != 0) {
      GUEST_CALL_OR(c, L::switch_to_high_resolution, sequence_at(5), recomp::body_leave);
    } else {
      GUEST_CALL_OR(c, L::switch_to_low_resolution, sequence_at(6), recomp::body_leave);
    }
  }
  if (get(c, L::link_game_active) == 0) {
    c.eax = 2;
    GUEST_CALL_OR(c, L::set_local_player_number, sequence_at(7), recomp::body_leave);
  }
  put(c, L::level_byte_593a9a, 0);
  // The value 255 means that no level was requested, and the current number then stays.
  if (get(c, L::requested_level) != 255) put(c, L::current_level_number, get(c, L::requested_level));
  // The intro plays just for a single game that starts level 1 afresh, and once. The flag is set
  // below even when the intro was not played, so starting at level 5 also rules it out for a later
  // level 1.
  if (get(c, L::link_game_active) == 0 && get(c, L::first_cutscene_shown) == 0 &&
      get(c, L::load_saved_game_pending) == 0 && get(c, L::current_level_number) == 1) {
    c.eax = 2;
    c.ebx = 3;
    c.ecx = 3;
    GUEST_CALL_OR(c, L::play_intro_sequence, sequence_at(8), recomp::body_leave);
  }
  // In little-endian order the dword lays down the bytes 0, 1, 2, 3, so each entry holds its own
  // index. The second copy sits at bytes 8 to 11; bytes 4 to 7 are not written here.
  wr32(c, L::side_order_table, 0x03020100u);
  wr32(c, L::side_order_table + 8, 0x03020100u);
  wr8(c, L::side_order_table + 1, 1);
  if (get(c, L::link_game_active) == 0) {
    put(c, L::first_cutscene_shown, 1);
    put(c, L::local_player_side, 0);
  }
  put(c, L::level_byte_4e1f83, 1);
  put(c, L::level_loading_byte_5978bc, 1);
  // The level loading never returns: it goes on at the rest of the start-up.
  recomp::push32(c, sequence_at(9));
  return L::load_session_level.address;
}

// Loads the level, repeating the load in a linked game until the machines agree, and then fills
// the side tables and side state. It returns a label instead of popping a guest return address.
u32 load_session_level(CpuState& c) {
  constexpr recomp::Routine self = L::load_session_level;
  GUEST_CALL_OR(c, L::copy_level_texts, recomp::return_point(self, 1), recomp::body_leave);
  put(c, L::level_byte_4e1f6a, 1);
  if (get(c, L::link_game_active) != 0) {
    GUEST_CALL_OR(c, L::empty_routine_425eb2, recomp::return_point(self, 2), recomp::body_leave);
    // In a linked game the agreed level number replaces the one that start_level_sequence chose,
    // so it must be set before load_level.
    put(c, L::current_level_number, get(c, L::link_level_number));
  }
  // A single game leaves after one load. In a linked game a set carry from agree_link_level_data
  // starts another load, and there is no limit on the number of rounds.
  for (;;) {
    put(c, L::level_loading, 1);
    GUEST_CALL_OR(c, L::load_level, recomp::return_point(self, 3), recomp::body_leave);
    if (get(c, L::link_game_active) == 0) break;
    u32 sum = 0;
    // Data words 4, 5 and 7 are left out of this sum, and it wraps at 32 bits. It has to be stored
    // before the agreement call that follows.
    for (u32 k : {0u, 1u, 2u, 3u, 6u}) sum += rd32(c, L::level_data_words + 4 * k);
    put(c, L::level_data_sum, sum);
    GUEST_CALL_OR(c, L::agree_link_level_data, recomp::return_point(self, 4), recomp::body_leave);
    if (!c.cf) break;
    recomp::service_check(c);  // the machines disagree: load again
  }
  put(c, L::level_loading, 0);
  // EDI names the table to be filled. The second table is filled in linked games alone.
  c.edi = L::side_table_a;
  GUEST_CALL_OR(c, L::fill_side_table, recomp::return_point(self, 5), recomp::body_leave);
  if (get(c, L::link_game_active) != 0) {
    c.edi = L::side_table_b;
    GUEST_CALL_OR(c, L::fill_side_table, recomp::return_point(self, 6), recomp::body_leave);
  }
  GUEST_CALL_OR(c, L::level_setup_44ff41, recomp::return_point(self, 7), recomp::body_leave);
  GUEST_CALL_OR(c, L::ai_setup_479e22, recomp::return_point(self, 8), recomp::body_leave);
  GUEST_CALL_OR(c, L::init_side_state, recomp::return_point(self, 9), recomp::body_leave);
  GUEST_CALL_OR(c, L::release_memory_block, recomp::return_point(self, 10), recomp::body_leave);
  return L::level_startup_after_load_label;
}

// The rest of the start-up after the load. It picks the options for a linked or a single game,
// resets the stack, brings the machines together, loads the map and then goes to
// start_level_in_session.
u32 level_startup_after_load(CpuState& c) {
  if (get(c, L::link_game_active) != 0) {
    // The override is stored one too high, so that 0 can mean none: 0 becomes 255, which is -1 as
    // a signed byte, and is skipped. An override of 3 sets both levels to 2.
    const u8 level = static_cast<u8>(get(c, L::effect_level_override) - 1);
    if (static_cast<int8_t>(level) >= 0) {
      // The old high level is saved into both previous fields first, because the lines below
      // overwrite it.
      const u8 previous = get(c, L::effect_level_high);
      put(c, L::effect_level_previous_a, previous);
      put(c, L::effect_level_previous_b, previous);
      put(c, L::effect_level_low, level);
      put(c, L::effect_level_high, level);
    }
    put(c, L::pointer_byte_58c43f, 0);
    put(c, L::pointer_byte_58c440, 0);
    put(c, L::drag_command, 0);
    put(c, L::production_rate_byte_58c889, 0);
    put(c, L::production_rate_link, 1);
    put(c, L::control_dword_4d6a24, 30);
    put(c, L::pointer_byte_58c87f, 255);
    put(c, L::pointer_dword_58c880, 0);
    put(c, L::control_word_4d680c, 40);
    put(c, L::control_word_4d680e, 8);
    GUEST_CALL_OR(c, L::select_mode_value, sequence_at(10), recomp::body_leave);
    put(c, L::pointer_options, get(c, L::control_options_link));
  } else {
    GUEST_CALL_OR(c, L::ensure_cd_drive_known, sequence_at(11), recomp::body_leave);
    put(c, L::control_word_4d680c, 40);
    put(c, L::pointer_options, get(c, L::control_options_single));
  }
  // With bit 0x200 set the chosen options stay and two toggles go on. Without it the whole option
  // word is replaced by 185, which does not contain that bit, and the three toggles go off.
  if (get(c, L::pointer_options) & 0x200) {
    put(c, L::pointer_dword_58c86a, 0);
    put(c, L::pointer_toggle_58c866, 0);
    put(c, L::pointer_toggle_58c838, 1);
    put(c, L::pointer_toggle_58c839, 1);
  } else {
    put(c, L::pointer_options, 185);
    put(c, L::pointer_toggle_58c866, 0);
    put(c, L::pointer_toggle_58c838, 0);
    put(c, L::pointer_toggle_58c839, 0);
  }

  // Drops everything pushed since the session saved its stack pointer, including the return
  // address left by start_level_sequence. Nothing on the guest stack from before this line may be
  // used after it.
  c.esp = get(c, L::session_stack_pointer);
  GUEST_CALL_OR(c, L::wait_frames_and_sync_link_start, sequence_at(12), recomp::body_leave);
  // Must come before the map load: in a linked game it gives every machine the same random seed.
  GUEST_CALL_OR(c, L::sync_linked_game_start, sequence_at(13), recomp::body_leave);
  GUEST_CALL_OR(c, L::load_level_map, sequence_at(14), recomp::body_leave);
  GUEST_CALL_OR(c, L::level_setup_44ff41, sequence_at(15), recomp::body_leave);
  GUEST_CALL_OR(c, L::map_setup_46d947, sequence_at(16), recomp::body_leave);
  GUEST_CALL_OR(c, L::set_side_colours, sequence_at(17), recomp::body_leave);

  put(c, L::screen_refresh_byte_4e15b1, 0);
  put(c, L::level_byte_4e15b3, 0);
  // Stays 0 until start_level_in_session sets it to 1.
  put(c, L::structure_draw_byte_4e15b7, 0);
  put(c, L::selected_object_word, 0);
  put(c, L::saved_key_byte, 1);
  GUEST_CALL_OR(c, L::fill_link_byte_table, sequence_at(18), recomp::body_leave);
  GUEST_CALL_OR(c, L::clear_link_buffer_area, sequence_at(19), recomp::body_leave);
  put(c, L::level_byte_4e1e4a, 0);

  GUEST_CALL_OR(c, L::set_start_view, sequence_at(20), recomp::body_leave);
  put(c, L::level_byte_4e1e3b, 255);
  put(c, L::level_byte_4e1e3c, 255);
  GUEST_CALL_OR(c, L::set_side_view_byte, sequence_at(21), recomp::body_leave);
  GUEST_CALL_OR(c, L::level_setup_45030c, sequence_at(22), recomp::body_leave);

  put(c, L::message_area_x, 288);
  put(c, L::message_area_y, 48);
  c.esi = L::message_area_state;
  // High resolution replaces the x of 288 stored above with 592; y is 48 in both modes.
  if (get(c, L::high_resolution_flag) != 0) put(c, L::message_area_x, 592);

  put(c, L::level_byte_4e156e, 0);
  // The descriptor is stored and also left in EDI for the driver call below, just as ESI still
  // points at the message area state. Code put in between must keep both registers.
  c.edi = get(c, L::level_dword_4d6b18);
  put(c, L::current_sequence_descriptor, c.edi);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + 4 * 8), sequence_at(23)),
                 recomp::body_leave);

  for (u32 i = 0; i < 6; ++i) wr8(c, L::level_bytes_4e155c + i, 0);
  GUEST_CALL_OR(c, L::announce_level_start, sequence_at(24), recomp::body_leave);
  return L::start_level_in_session.address;
}

}  // namespace kolv::session
