// A Windows session with every callee of its body stubbed, for the tests of
// the session flow, the frame and the level start.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv::testing {

using recomp::testing::GuestHarness;
using recomp::testing::StubOptions;
namespace kept = recomp::testing::kept_registers;
using L = Win;

// The routines that the body calls, apart from those with results that the
// tests set on their own.
inline const std::vector<recomp::Routine>& session_callees() {
  // Built on the first call and then shared by every world. The stubs give no particular answer,
  // so a routine whose carry flag decides the flow, such as check_menu_keys, is left out and has
  // to be stubbed by the test world. A routine that the body calls but that is missing here runs
  // its version from the function table. Some entries, such as announce_level_start, are stubbed
  // again later with a body of their own. The order of the entries has no effect, since each
  // address is stubbed separately.
  static const std::vector<recomp::Routine> list = {
      L::action_setup_47ff91,
      L::action_step_47f5d5,
      L::agree_link_level_data,
      L::ai_setup_479e22,
      L::ai_setup_47a21e,
      L::ai_step_4776d0,
      L::ai_step_4780a6,
      L::aitask_setup_471f70,
      L::aitask_step_449614,
      L::announce_level_start,
      L::apply_byte_list,
      L::apply_level_list,
      L::apply_volume_settings,
      L::build_brightness_table,
      L::build_map_overview_image,
      L::build_palette_shade_tables,
      L::build_region_markers,
      L::build_shade_table,
      L::call_player_type_handler,
      L::centre_view_on_map,
      L::clear_link_buffer_area,
      L::clear_mouse_flag,
      L::clear_move_records,
      L::clear_object_mark_byte,
      L::clear_screen_and_centre_pointer,
      L::clear_span_table,
      L::control_setup_42cb5d,
      L::control_setup_42e65d,
      L::control_step_42b632,
      L::control_step_42bccc,
      L::control_step_42bcfc,
      L::control_step_42bd2d,
      L::control_step_42bda7,
      L::control_step_42c926,
      L::control_step_42cb32,
      L::control_step_42cb95,
      L::control_step_42cdbd,
      L::control_step_42ce0a,
      L::control_step_42d106,
      L::control_step_42d195,
      L::control_step_42e1c9,
      L::control_step_42e1f2,
      L::control_step_42e4eb,
      L::control_step_42e55d,
      L::control_step_42e5a6,
      L::control_step_42edb0,
      L::control_step_42ee1a,
      L::control_step_42ee29,
      L::control_step_42ee94,
      L::control_step_42f2e0,
      L::control_step_42f45e,
      L::control_step_42f48b,
      L::control_step_42f580,
      L::control_step_42f621,
      L::control_step_430133,
      L::control_step_4302d4,
      L::control_step_430330,
      L::control_step_4303a1,
      L::control_step_430449,
      L::copy_level_texts,
      L::core_step_417f85,
      L::core_step_417fca,
      L::core_step_4187ed,
      L::core_step_4188be,
      L::core_step_419f0d,
      L::core_step_419f25,
      L::core_step_41a0e9,
      L::core_step_41a1b1,
      L::core_step_47ad58,
      L::core_step_47b1a7,
      L::cycle_playback_index,
      L::data_setup_43ebdd,
      L::data_setup_43f1ba,
      L::data_step_4158f6,
      L::data_step_415954,
      L::data_step_4159ea,
      L::data_step_415ade,
      L::data_step_415b96,
      L::data_step_44679d,
      L::data_step_446b3d,
      L::data_step_446e88,
      L::data_step_447276,
      L::data_step_447bc3,
      L::data_step_447d51,
      L::data_step_447f22,
      L::draw_error_screen_frame,
      L::draw_hidden_message_step,
      L::draw_sprite_draw_list,
      L::draw_two_line_message,
      L::driver_step_416d49,
      L::effects_step_47e832,
      L::effects_step_47f3af,
      L::empty_check_41b66a,
      L::empty_hook,
      L::empty_routine_416d8d,
      L::empty_routine_41b0f5,
      L::empty_routine_41b2d4,
      L::empty_routine_41b65f,
      L::empty_routine_425eb2,
      L::empty_routine_428f32,
      L::empty_routine_42f488,
      L::empty_routine_4406ac,
      L::empty_routine_46c838,
      L::empty_routine_47b394,
      L::ensure_cd_drive_known,
      L::fade_in_palette,
      L::fade_out_to_black,
      L::fill_link_byte_table,
      L::fill_side_table,
      L::flush_link_packet,
      L::frontend_screen_loop,
      L::frontend_step_434243,
      L::frontend_step_434717,
      L::frontend_step_434d0b,
      L::frontend_step_4353ed,
      L::frontend_step_436c32,
      L::geometry_step_4717e0,
      L::handle_pointer_scrolling,
      L::handler_step_42013c,
      L::handler_step_4595aa,
      L::update_base_damage_marks,
      L::impact_step_48187f,
      L::init_mouse_for_game_screen,
      L::init_side_state,
      L::init_view_row_tables,
      L::is_shift_down,
      L::leave_linked_game,
      L::level_setup_44ff41,
      L::level_setup_4501a8,
      L::level_setup_45030c,
      L::level_setup_450696,
      L::level_setup_450d2e,
      L::level_step_4407fd,
      L::level_step_4409ba,
      L::level_step_44eecb,
      L::level_step_44f339,
      L::level_step_44f405,
      L::level_step_44f567,
      L::level_step_44fd6c,
      L::limit_from_setting_byte,
      L::link_poll_messages,
      L::link_setup_429336,
      L::link_setup_46a2cf,
      L::link_step_4145c1,
      L::link_step_4147bd,
      L::link_step_415496,
      L::load_game,
      L::load_level,
      L::load_level_graphics,
      L::load_level_map,
      L::load_palette_file,
      L::map_setup_46d947,
      L::map_setup_46da35,
      L::map_step_468ec5,
      L::map_step_46dcb9,
      L::map_step_4721ba,
      L::map_step_472420,
      L::map_step_4724be,
      L::map_step_472a2e,
      L::mapitem_step_448273,
      L::mapitem_step_4487ee,
      L::mouse_driver_call,
      L::update_movers,
      L::run_roamer_pass,
      L::mover_step_485e85,
      L::objdraw_setup_443457,
      L::objdraw_setup_44665e,
      L::objdraw_step_442d56,
      L::objdraw_step_442e36,
      L::orders_step_441cb4,
      L::panel_step_44c8fc,
      L::panel_step_44d6d2,
      L::panel_step_44e390,
      L::panel_step_44e503,
      L::play_intro_sequence,
      L::play_level_sound,
      L::poll_hotspots,
      L::prepare_error_screen,
      L::present_frame_twice,
      L::quit_linked_game,
      L::random_second_stream,
      L::read_palette_from_data_file,
      L::release_directx_devices,
      L::release_memory_block,
      L::report_event,
      L::reset_link_packet_state,
      L::reset_marker_table,
      L::reset_mouse_driver_settings,
      L::reset_mover_pool,
      L::reset_render_state,
      L::restart_level_sound_and_music,
      L::route_step_4764a0,
      L::run_object_pass,
      L::run_palette_fade_step,
      L::run_side_event_sequences,
      L::run_structure_sequences,
      L::screen_step_473324,
      L::screen_step_47e338,
      L::select_level_string,
      L::select_mode_value,
      L::select_music_section_win,
      L::send_link_side_records,
      L::set_black_palette,
      L::set_game_screen_hotspots,
      L::set_level_word_4d67ce,
      L::set_local_player_number,
      L::set_side_colours,
      L::set_side_view_byte,
      L::set_sound_timer_hook,
      L::set_start_view,
      L::shot_step_480d8a,
      L::shot_step_4819ff,
      L::show_exit_picture,
      L::show_fatal_error_report,
      L::side_setup_415f42,
      L::side_step_413310,
      L::side_step_4135b8,
      L::side_step_415f7c,
      L::side_step_45702f,
      L::side_step_45719c,
      L::side_step_45796a,
      L::spawn_level_movers,
      L::spawn_periodic_movers,
      L::special_date_code,
      L::start_level_music,
      L::start_recorded_playback,
      L::start_scroll_to_position,
      L::step_expiry_countdown,
      L::stop_all_sound_effects_win,
      L::stop_music,
      L::stop_music_win,
      L::stop_music_win_2,
      L::switch_to_high_resolution,
      L::switch_to_low_resolution,
      L::sync_linked_game_start,
      L::take_link_message_if_linked,
      L::trace_region_borders,
      L::update_all_shots,
      L::update_effects,
      L::update_map_item_records,
      L::use_alternate_render_drivers,
      L::wait_frames_and_sync_link_start,
      L::window_layer_call,
      L::data_cmd_447023,
      L::data_cmd_447079,
      L::scroll_view_to_side,
      L::clear_tracked_object,
      L::core_cmd_41801b,
      L::core_cmd_41808c,
      L::reset_pointer_state,
      L::level_cmd_440f21,
      L::level_cmd_44ec90,
      L::submit_order,
      L::submit_pause_order,
      L::frontend_cmd_43505d,
      L::handle_chat_line_key,
      L::collect_side_objects_by_distance_a,
      L::collect_side_objects_by_distance_b,
      L::collect_side_objects_by_distance_c,
      L::control_cmd_42fdbc,
      L::control_cmd_42ff4f,
      L::current_object_record,
      L::close_info_panel,
      L::log_event_code126,
      L::set_selection_mark_frame,
      L::stop_sounds_and_reset_flags,
      L::is_ctrl_down,
      L::load_game_screen,
      L::save_game_menu,
      L::menu_input_loop_alt,
      L::link_game_menu_screen,
      L::draw_waiting_box,
      L::check_quit_and_link,
  };
  return list;
}

// The display driver's slots that the body calls, at addresses of their own.
inline constexpr u32 render_slot_code(u32 slot) { return 0x4f0000 + 16 * slot; }
// These are indexes into the driver table, and each gets its own code address, 16 bytes from the
// next: slot 24 is at 0x4f0000 + 16 * 24 = 0x4f0180. Separate addresses let a test count the calls
// of one slot. A slot that is not listed gets no address from this header, so a new driver call in
// the body needs its slot added here.
inline constexpr u32 body_render_slots[] = {8, 10, 18, 23, 24, 28, 31, 32};

// The quit routine as the platform module has it: returns from the session
// entry with EAX = 0 and ZF = 1.
inline void quit_game_session_stand_in(CpuState& c) {
  // Drops whatever calls are still open by going back to the ESP that the session saved. This must
  // come first, because the registers are popped from that place. The session must have stored its
  // mark before any path can quit.
  c.esp = get(c, L::session_stack_pointer);
  // Gives the shell back the registers as they were saved at the session's entry, and leaves ESP
  // at the return address.
  recomp::pop_all_registers(c);
  // The flags agree with a zero result: ZF set, and carry, sign and overflow clear.
  c.cf = 0, c.zf = 1, c.sf = 0, c.of = 0;
  // Must follow the pop, which would otherwise put the saved EAX over the result.
  c.eax = 0;
  // Takes the shell's return address, now on top of the stack, so the session ends as if its entry
  // had returned normally.
  recomp::guest_return(c);
}

// The shell's return address of its call of the session entry.
inline constexpr u32 shell_return = 0x40cf96;

// Owns one guest with its memory, registers and call log. A derived world runs its constructor
// after this one, so the stubs it sets take the place of those set here. Tests that loop over
// cases make a new world for each case and so start with an empty log.
struct SessionWorld {
  GuestHarness t;

  SessionWorld() {
    // The whole table goes in before any stub, because a later entry for an address replaces the
    // earlier one. In the other order the table would overwrite the stubs and the callees would
    // run.
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    // No options are given, so these stubs serve to record the call and return. They can be
    // replaced one at a time afterwards.
    for (recomp::Routine r : session_callees()) t.stub(r.address);
    for (u32 slot : body_render_slots) {
      // The body reaches the driver through this table of 4-byte code addresses, so a slot needs
      // both an entry here and a stub at the address it holds. Slot 8, for example, has its entry
      // at +32 and its code at 0x4f0080.
      recomp::wr32(t.c, L::render_driver_table + 4 * slot, render_slot_code(slot));
      t.stub(render_slot_code(slot));
    }
    // Also placed after the table, so that this version is the one that runs when the session
    // quits. Without it no code shown here would bring ESP back to the shell's level.
    t.install(L::quit_game_session.address, &quit_game_session_stand_in);
    // With 0 here the session goes back to the shell before a level starts, so each test gets a
    // mouse unless it clears the flag itself.
    put(t.c, L::mouse_present_flag, 1);
    put(t.c, L::requested_level, 255);
    put(t.c, L::current_level_number, 3);
  }

  // The shell's call of the session entry; whether it came back to the shell.
  bool run_session() { return recomp::call_guest(t.c, L::run_game_session_body.address, shell_return); }

  // Replaces a callee's stub.
  void stub(recomp::Routine r, StubOptions options) { t.stub(r.address, std::move(options)); }
  // For code that is known only by its address, such as the driver slots from render_slot_code(),
  // which have no Routine constant. The overload above ends in the same harness call, so both
  // replace an earlier stub in the same way.
  void stub(u32 address, StubOptions options) { t.stub(address, std::move(options)); }

  // Counts over the whole log, from the first pass of the session to the quit. An expected number
  // therefore has to include all passes: a routine called once a pass gives 3 for a session of two
  // levels.
  std::size_t count_calls(u32 address) const {
    std::size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise. An address that was never called gives 0,
    // not an error.
    for (const auto& call : t.calls()) n += call.address == address;
    return n;
  }
};

}  // namespace kolv::testing
