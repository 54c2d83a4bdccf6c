// The level start: a loaded level becomes a running game. Its order is the
// design: later steps read what earlier steps wrote.
#include "session_win/session_body.h"

namespace kolv::session {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Return points are numbered within this routine, and each call below has its own number from 1 to
// 89. A new call needs an unused number, and moving a call must keep the one it has.
constexpr recomp::Routine self = L::start_level_in_session;
constexpr u32 at(u32 n) { return recomp::return_point(self, n); }

// CALL needs the CpuState to be named c and makes the enclosing function return body_leave when
// the guest call does not come back here. Code after a CALL can therefore rely on the call having
// returned normally.
#define CALL(n, routine) GUEST_CALL_OR(c, L::routine, at(n), recomp::body_leave)

// The block holds two runs back to back: 55 words fill bytes 0 to 109, then 32 dwords fill bytes
// 110 to 237. The offset 110 is 55 * 2, so a change to the first count must move the second run
// too.
void clear_link_frame_state(CpuState& c) {
  for (u32 i = 0; i < 55; ++i) wr16(c, L::link_order_state_block + 2 * i, 0);
  for (u32 i = 0; i < 32; ++i) wr32(c, L::link_order_state_block + 110 + 4 * i, 0);
}

// Each side has four bytes in start_positions: one word for AX, then one for BX. Side 2, for
// example, reads offsets 8 and 10. The pair is the input of level_setup_4501a8, so the load must
// come directly before that call.
void load_start_position(CpuState& c, u32 side) {
  recomp::set_ax(c, rd16(c, L::start_positions + 4 * side));
  recomp::set_bx(c, rd16(c, L::start_positions + 4 * side + 2));
}

// The network session step of the level start: the message at ESI exchanged
// with the other players without a wait limit.
void prepare_link_exchange(CpuState& c, u32 message) {
  // This sets up just the inputs. The caller must follow with run_network_session_step and then
  // look at the carry flag, which is set when the exchange failed.
  c.esi = message;
  put(c, L::link_wait_ticks, 0xFFFF);
  c.eax = 2;
  put(c, L::link_reply_seen, 0);
}

}  // namespace

// The result is the address where the session goes on: game_loop_top after a full start, the
// result of leave_level when playback or a network step fails, or body_leave when a guest call
// came back elsewhere.
u32 start_level_in_session(CpuState& c) {
  put(c, L::level_dword_58c545, 6000);
  put(c, L::level_byte_5ce91b, 0);
  put(c, L::game_timer_ticks, 0);
  // The link bytes and the frame state are reset for linked games alone; a single game keeps
  // whatever these fields held.
  if (get(c, L::link_game_active) != 0) {
    put(c, L::link_byte_4e1f87, 0);
    put(c, L::link_byte_590aa1, 0);
    CALL(1, fill_link_byte_table);
    clear_link_frame_state(c);
  }
  recomp::push_all_registers(c);
  CALL(2, special_date_code);
  // AL has to be stored before the pop, which brings back the EAX from before the call and would
  // lose the result.
  put(c, L::special_date, recomp::al(c));
  recomp::pop_all_registers(c);

  CALL(3, aitask_setup_471f70);
  put(c, L::level_byte_5ceb81, 0);
  CALL(4, build_region_markers);

  // The byte stays 0 while the level is being built and is set to 1 further down, once the
  // sequence records have been cleared.
  put(c, L::sequence_refresh_byte, 0);
  put(c, L::view_width, 272);
  put(c, L::view_height, 184);
  put(c, L::level_dword_4d6bc0, 0);
  put(c, L::level_dword_4d6bc4, 0);
  put(c, L::side_event_value, 0);
  put(c, L::screen_refresh_byte_4e15b1, 0);
  recomp::push_all_registers(c);
  CALL(5, clear_mouse_flag);
  CALL(6, present_frame_twice);
  recomp::pop_all_registers(c);

  // Cleared before the level string is selected and set again after the level list when a saved
  // game is waiting. It thus reads 0 during calls 7 and 8 in both cases, and 1 during the later
  // set-up calls if a game is to be loaded.
  put(c, L::saved_game_level_byte, 0);
  CALL(7, select_level_string);
  c.eax = get(c, L::current_level_number);
  CALL(8, apply_level_list);
  if (get(c, L::load_saved_game_pending) != 0) put(c, L::saved_game_level_byte, 1);

  CALL(9, empty_routine_416d8d);
  put(c, L::level_byte_59d9d9, 0);
  put(c, L::level_byte_59d9d8, 0);
  put(c, L::level_byte_59d9da, 0);
  put(c, L::level_byte_4e15c7, 0);
  CALL(10, level_setup_450d2e);

  put(c, L::level_byte_4b929d, 0);
  // Halving first and then multiplying by 32 gives 16 pixels per tile for even counts and drops an
  // odd last tile: 64 and 65 tiles both give 1024 pixels.
  put(c, L::map_pixel_width, static_cast<u32>(get(c, L::map_width_tiles) >> 1) << 5);
  put(c, L::map_pixel_height, static_cast<u32>(get(c, L::map_height_tiles) >> 1) << 5);
  CALL(11, empty_routine_41b2d4);
  CALL(12, read_palette_from_data_file);

  put(c, L::level_dword_5bc410, 0xFFFFFFFFu);
  put(c, L::level_dword_5bc420, 0xFFFFFFFFu);
  put(c, L::level_dword_5c4fc4, 0xFFFFFFFFu);
  CALL(13, side_setup_415f42);
  CALL(14, load_level_graphics);
  CALL(15, reset_render_state);
  CALL(16, data_setup_43f1ba);

  // These writes clear four bytes at each camera address, whereas the later stores through put use
  // 16-bit values.
  wr32(c, L::camera_x.address, 0);
  wr32(c, L::camera_y.address, 0);
  put(c, L::screen_word_4d6856, 0);
  put(c, L::structure_draw_byte_4e15b7, 1);
  CALL(17, set_game_screen_hotspots);
  CALL(18, action_setup_47ff91);
  CALL(19, data_setup_43ebdd);
  CALL(20, trace_region_borders);

  // Sides 0 and 1 are set up in every game. Sides 2 and 3 follow only in a linked game with enough
  // players: a count of 3 adds side 2, a count of 4 adds both.
  load_start_position(c, 0);
  CALL(21, level_setup_4501a8);
  load_start_position(c, 1);
  CALL(22, level_setup_4501a8);
  if (get(c, L::link_game_active) != 0) {
    wr32(c, L::defeat_order, 0);
    put(c, L::defeat_order_count, 0);
    put(c, L::link_byte_524b74, 99);
    if (get(c, L::player_count) >= 3) {
      load_start_position(c, 2);
      CALL(23, level_setup_4501a8);
    }
    if (get(c, L::player_count) == 4) {
      load_start_position(c, 3);
      CALL(24, level_setup_4501a8);
    }
  }

  // The view: centred, then moved to the scroll target of the local side.
  CALL(25, centre_view_on_map);
  // The centred position comes back in AX and BX and must reach the camera before
  // start_scroll_to_position runs. The scroll target is read after that call.
  put(c, L::camera_x, recomp::ax(c));
  put(c, L::camera_y, recomp::bx(c));
  CALL(26, start_scroll_to_position);
  u16 x = get(c, L::scroll_target_x);
  u16 y = get(c, L::scroll_target_y);
  if (get(c, L::high_resolution_flag) != 0) {
    // The coordinates are unsigned words, so the sign test needs the cast: 0xFFF0 counts as -16
    // and becomes 0.
    if (static_cast<int16_t>(x) < 0) x = 0;
    if (static_cast<int16_t>(y) < 0) y = 0;
    const u16 width = get(c, L::map_pixel_width);
    const u16 height = get(c, L::map_pixel_height);
    const u16 view_rows = static_cast<u16>(get(c, L::screen_view_rows));
    // Keeps the view from running past the right edge of the map. With a map 1024 pixels wide and
    // x = 600, 424 pixels remain, which is not more than 544, so x becomes 480.
    if (static_cast<int16_t>(width - x) <= 544) x = static_cast<u16>(width - 544);
    if (static_cast<int16_t>(height - y) <= static_cast<int16_t>(view_rows - 32))
      y = static_cast<u16>(height - view_rows - 32);
  }
  put(c, L::camera_x, x);
  put(c, L::camera_y, y);
  // The target may be overwritten only now, after its value has been copied to the camera.
  put(c, L::scroll_target_x, 0xFFFF);

  CALL(27, clear_span_table);
  CALL(28, init_view_row_tables);
  CALL(29, build_map_overview_image);
  CALL(30, objdraw_setup_443457);
  // The target is read from entry 8 of the driver table, at byte offset 32, when the call is made.
  // A change of render driver therefore changes what runs here. The call shares the numbering of
  // the CALL lines as number 31.
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + 4 * 8), at(31)), recomp::body_leave);
  CALL(32, level_setup_450696);
  CALL(33, link_setup_429336);
  CALL(34, ai_setup_47a21e);
  CALL(35, link_setup_46a2cf);

  put(c, L::level_dword_4d6c44, 0xFFFFFFFFu);
  put(c, L::level_byte_4e1fbf, 0xFF);
  put(c, L::level_byte_4e1558, 1);
  put(c, L::level_byte_4b929e, 1);
  // The event number in EAX and the cleared event_object are both inputs of report_event, so they
  // have to be in place before the call.
  c.eax = 2;
  put(c, L::event_object, 0);
  CALL(36, report_event);

  CALL(37, control_setup_42cb5d);
  CALL(38, ai_setup_479e22);
  put(c, L::level_byte_4e1fa0, 0);
  CALL(39, spawn_periodic_movers);
  CALL(40, update_map_item_records);
  CALL(41, reset_mover_pool);
  CALL(42, map_setup_46da35);

  put(c, L::level_dword_4d6a60, 0xFFFFFFFFu);
  // The field receives the address of the object table, not its first entry; level_dword_56c6dd
  // gets the same address further down.
  put(c, L::level_dword_4d6a34, L::object_table);
  put(c, L::level_word_4ac40e, 30592);
  // The constant is -1000 as a signed dword, and its low word 0xFC18 is -1000 as well, so the
  // value survives storage in a word.
  put(c, L::level_word_4d67c8, 0xFFFFFC18u);
  put(c, L::frame_counter, 0);
  put(c, L::map_blink_state, 0);
  put(c, L::level_byte_59d9e2, 0);
  put(c, L::level_dword_59da88, 10000);
  put(c, L::mode_flag_byte_578d60, 1);
  for (u32 i = 0; i < 5; ++i) wr8(c, L::mode_flag_bytes + i, 1);
  // Counted from the frame counter that was cleared a few lines above, which makes this frame 170.
  // The clearing has to stay ahead of it.
  put(c, L::selection_mark_frame, get(c, L::frame_counter) + 170);
  CALL(43, objdraw_setup_44665e);

  put(c, L::level_word_4b94c2, 0);
  put(c, L::level_word_4b94c0, 0);
  for (u32 i = 0; i < 8; ++i) wr32(c, L::level_dwords_56d326 + 4 * i, 0);
  put(c, L::level_byte_5cea73, 0);
  // Clears 64 records of 24 bytes, six dwords each, 1536 bytes in all. The service check runs once
  // per record.
  for (u32 i = 0; i < 64; ++i) {
    for (u32 k = 0; k < 6; ++k) wr32(c, L::sequence_records + 24 * i + 4 * k, 0);
    recomp::service_check(c);
  }

  put(c, L::level_word_59dafb, 1);
  put(c, L::level_byte_4ba3dc, 1);
  put(c, L::level_dword_575f6a, 1700);
  put(c, L::play_time_seconds, 0);
  put(c, L::level_word_581b4b, 0);
  put(c, L::menu_active_flag, 1);
  put(c, L::level_dword_4b94c4, 0);
  put(c, L::level_dword_4b94c8, 0);
  put(c, L::level_byte_59f441, 0);
  put(c, L::sequence_sound_delay, 0);
  put(c, L::level_music_section, 1);
  put(c, L::level_dword_56c95f, 0);
  put(c, L::sequence_refresh_byte, 1);
  put(c, L::repeat_f3_request, 0);
  CALL(44, set_level_word_4d67ce);

  put(c, L::level_dword_56c707, 190);
  put(c, L::start_base_deadline, 190);
  put(c, L::level_dword_56c6f6, 0);
  // Replaces the 0 stored before set_level_word_4d67ce; the field is 0 during that call and 100
  // afterwards.
  put(c, L::level_dword_56c95f, 100);
  put(c, L::level_byte_56c9b9, 0);
  put(c, L::level_byte_56c9ba, 0);
  put(c, L::sides_in_play, get(c, L::player_count));
  // All four sides are marked first and the absent ones are then cleared. Two linked players leave
  // FF FF 00 00, three leave FF FF FF 00 and four leave all marks standing.
  for (u32 side = 0; side < 4; ++side) {
    wr8(c, L::side_present + side, 0xFF);
    wr8(c, L::side_state + side, 0xFF);
  }
  if (get(c, L::link_game_active) == 0) {
    // One word write clears the bytes of sides 2 and 3 together, so a single game has sides 0 and
    // 1 whatever player_count says.
    wr16(c, L::side_present + 2, 0);
    wr16(c, L::side_state + 2, 0);
  } else {
    if (get(c, L::player_count) < 4) {
      wr8(c, L::side_present + 3, 0);
      wr8(c, L::side_state + 3, 0);
    }
    if (get(c, L::player_count) < 3) {
      wr8(c, L::side_present + 2, 0);
      wr8(c, L::side_state + 2, 0);
    }
  }

  CALL(45, limit_from_setting_byte);
  put(c, L::level_dword_59db03, 0);
  put(c, L::level_dword_56c6ea, 0);
  put(c, L::level_dword_56c6ee, 0);
  put(c, L::level_dword_56c6e6, 0);
  put(c, L::level_dword_56c70f, 0);
  put(c, L::level_dword_56c718, 0);
  put(c, L::level_dword_56c6dd, L::object_table);
  put(c, L::effect_record_limit, get(c, L::level_dword_4d6c48));

  recomp::push_all_registers(c);
  recomp::push32(c, 2);
  recomp::push32(c, 0);
  CALL(46, stop_music_win);
  // The two pushed arguments must be dropped before the registers are popped; otherwise the pop
  // would take the arguments for saved registers.
  c.esp += 8;
  recomp::pop_all_registers(c);

  c.eax = 80;
  c.ebx = 80;
  if (get(c, L::high_resolution_flag) != 0) {
    c.eax = 160;
    // Half the view rows less 10: a value of 400 gives 190. Low resolution keeps 80 for both
    // numbers.
    c.ebx = (get(c, L::screen_view_rows) >> 1) - 10;
  }
  put(c, L::panel_dword_58c4f1, c.eax);
  put(c, L::panel_dword_58c4f5, c.ebx);

  // The level has been built in its fresh state by now. load_game brings in the saved state, so
  // the level string, mover pool, graphics, row tables, overview image and render state are all
  // made a second time.
  if (get(c, L::load_saved_game_pending) != 0) {
    // The name table holds 4-byte pointers, so slot 3 is read at offset 12. load_game gets that
    // pointer in ESI and the slot number in EAX.
    c.esi = rd32(c, L::saved_game_names + 4 * get(c, L::saved_game_slot));
    c.eax = get(c, L::saved_game_slot);
    CALL(47, load_game);
    CALL(48, select_level_string);
    CALL(49, reset_mover_pool);
    CALL(50, load_level_graphics);
    CALL(51, clear_span_table);
    CALL(52, init_view_row_tables);
    CALL(53, build_map_overview_image);
    CALL(54, reset_render_state);
    c.esi = L::fade_target_palette;
    recomp::set_ax(c, 256);
    CALL(55, fade_in_palette);
    c.esi = L::working_palette;
    CALL(56, build_palette_shade_tables);
    CALL(57, build_shade_table);
    CALL(58, play_level_sound);
    c.eax = 0;
    CALL(59, start_level_music);
    if (get(c, L::music_on) != 0) {
      recomp::push_all_registers(c);
      CALL(60, stop_music);
      const u32 section = get(c, L::level_music_section);
      // Section 0 selects nothing, and the music stopped just above is not started again here.
      // Otherwise the three arguments go on in reverse order, and 12 bytes come off before the
      // registers are popped.
      if (section != 0) {
        recomp::push32(c, 1);
        recomp::push32(c, section);
        recomp::push32(c, 0);
        CALL(61, select_music_section_win);
        c.esp += 12;
      }
      recomp::pop_all_registers(c);
    }
    // Cleared last, since the code above decides by this flag, both here and where
    // saved_game_level_byte is set.
    put(c, L::load_saved_game_pending, 0);
  } else {
    if (get(c, L::link_game_active) == 0) wr8(c, L::level_played_table + get(c, L::current_level_number), 0);
    CALL(62, restart_level_sound_and_music);
  }

  if (get(c, L::playback_request) != 0) {
    bool started = false;
    // Carry clear means the recording started. After a failure cycle_playback_index supplies the
    // next selector in ECX, and after 20 failures the level is left with code 38 and
    // playback_request still set.
    for (u32 attempt = 0; attempt < 20 && !started; ++attempt) {
      c.eax = get(c, L::playback_selector);
      c.ebx = get(c, L::playback_dword_56c9e4);
      put(c, L::saved_game_level_byte, 0);
      CALL(63, start_recorded_playback);
      started = !c.cf;
      if (!started) {
        CALL(64, cycle_playback_index);
        put(c, L::playback_selector, c.ecx);
      }
      recomp::service_check(c);
    }
    if (!started) return leave_level(c, 38);
    put(c, L::screen_refresh_byte_4e15b1, 0);
    recomp::push_all_registers(c);
    CALL(65, clear_mouse_flag);
    CALL(66, present_frame_twice);
    recomp::pop_all_registers(c);
    put(c, L::playback_running, 1);
    put(c, L::playback_request, 0);
  } else {
    put(c, L::playback_running, 0);
  }

  put(c, L::session_byte_56d2e4, 0);
  put(c, L::saved_game_level_byte, 0);
  prepare_link_exchange(c, L::level_start_message);
  CALL(67, run_network_session_step);
  // quit_linked_game returns normally when no linked game is active; in a linked game it ends in a
  // jump to the front end. The leave with 369 serves the first case.
  if (c.cf) {
    CALL(68, quit_linked_game);
    return leave_level(c, 369);
  }

  c.eax = 1;
  recomp::push_all_registers(c);
  CALL(69, empty_hook);
  recomp::pop_all_registers(c);
  // Exchanges the two palettes dword by dword, 768 bytes in all. The value read first is held in a
  // local because its place is overwritten before it reaches the other palette.
  for (u32 i = 0; i < 192; ++i) {
    const u32 a = L::working_palette + 4 * i, b = L::level_palette + 4 * i;
    const u32 value = rd32(c, a);
    wr32(c, a, rd32(c, b));
    wr32(c, b, value);
  }
  c.eax = 768;
  CALL(70, fade_out_to_black);

  if (get(c, L::link_game_active) != 0) {
    // The redraw byte is forced to 1 for this one call and then put back, so a linked game does
    // not change the setting.
    const u8 kept = get(c, L::cd_redraw_byte);
    put(c, L::cd_redraw_byte, 1);
    CALL(71, ensure_cd_drive_known);
    put(c, L::cd_redraw_byte, kept);
  } else {
    CALL(72, ensure_cd_drive_known);
  }

  CALL(73, use_alternate_render_drivers);
  CALL(74, load_palette_file);
  CALL(75, init_mouse_for_game_screen);
  if (get(c, L::high_resolution_flag) != 0) {
    c.ecx = 0;
    // With 400 view rows EDX becomes 200 * 8 - 8 = 1592.
    c.edx = ((get(c, L::screen_view_rows) >> 1) * 8) - 8;
    recomp::set_ax(c, 8);
    CALL(76, mouse_driver_call);
  }

  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + 4 * 18), at(77)), recomp::body_leave);
  // The fade target is copied from the working palette before the black palette is set, and the
  // fade-in and the shade tables below both read this copy.
  for (u32 i = 0; i < 192; ++i) wr32(c, L::fade_target_palette + 4 * i, rd32(c, L::working_palette + 4 * i));
  CALL(78, set_black_palette);
  c.esi = L::fade_target_palette;
  c.eax = 512;
  CALL(79, fade_in_palette);
  CALL(80, control_setup_42e65d);
  put(c, L::level_byte_59d9dc, 0xFF);
  c.esi = L::fade_target_palette;
  CALL(81, build_palette_shade_tables);
  CALL(82, build_shade_table);

  put(c, L::level_byte_581b02, 0);
  put(c, L::menu_clear_frame, get(c, L::frame_counter) + 5);
  CALL(83, reset_link_packet_state);

  // The second exchange keeps the players together until the screen and palettes are ready. It
  // follows the same carry rule as the first, and its message is taken out afterwards.
  prepare_link_exchange(c, L::start_barrier_message);
  CALL(84, run_network_session_step);
  if (c.cf) {
    CALL(85, quit_linked_game);
    return leave_level(c, 369);
  }
  c.eax = 1;

  c.esi = L::start_barrier_message;
  CALL(86, take_link_message_if_linked);
  put(c, L::link_presence_dword_581b71, 0);
  put(c, L::link_byte_581b76, 0);
  recomp::set_ax(c, get(c, L::player_count));
  CALL(87, set_local_player_number);
  put(c, L::last_key_character, 0);

  // Turns the pairs into two separate runs: first words at bytes 0 to 7, second words at bytes 8
  // to 15. Side 1, for example, goes from offsets 4 and 6 to offsets 2 and 10.
  for (u32 i = 0; i < 4; ++i) {
    wr16(c, L::saved_start_positions + 2 * i, rd16(c, L::start_positions + 4 * i));
    wr16(c, L::saved_start_positions + 8 + 2 * i, rd16(c, L::start_positions + 4 * i + 2));
  }
  put(c, L::level_byte_58c49c, 0);
  put(c, L::link_display_check_mask, 127);
  put(c, L::level_byte_58c463, 0);

  if (get(c, L::link_game_active) != 0) {
    CALL(88, empty_routine_428f32);
    put(c, L::level_byte_58c49c, 0);
    // Adds the checksum and all eight data words, wrapping at 32 bits, and replaces the five-word
    // sum that load_session_level stored. The pending flag is raised after the sum is in place.
    u32 sum = rd32(c, L::level_checksum_dword);
    for (u32 i = 0; i < 8; ++i) sum += rd32(c, L::level_data_words + 4 * i);
    put(c, L::level_data_sum, sum);
    put(c, L::level_data_sum_pending, 1);
    recomp::push_all_registers(c);
    CALL(89, empty_hook);
    recomp::pop_all_registers(c);
    put(c, L::hotspot_poll_byte_575536, 0);
  }
  return L::game_loop_top.address;
}

}  // namespace kolv::session
