// A DOS guest with the session's front end and level start installed and
// every routine they call as a recording stub.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "panic_message.h"
#include "session_dos/front_end.h"

namespace kolv::testing {

using FL = dos_session::FrontEndLayout;

inline constexpr u32 front_end_startup_stack = 0x6FFF0000u;
inline constexpr u32 front_end_keyboard_offset = 0x300;
// The render driver's slots point at stubs of their own.
inline constexpr u32 front_end_driver_base = 0x7D0000u;
constexpr u32 driver_slot_code(u32 k) { return front_end_driver_base + 0x10 * k; }

class DosBodyFrontEndWorld : public ReleaseHarness<Dos> {
 public:
  void TestBody() override {}
  DosBodyFrontEndWorld() {
    put(FL::startup_stack_pointer, front_end_startup_stack);
    put(FL::keyboard_block_offset, front_end_keyboard_offset);
    put(FL::levels_won_counter, 255);
    for (u32 i = 0; i < 9; ++i) set_byte(FL::slot_format_bytes + i, 0xFF);
    for (u32 k = 0; k < driver_slots; ++k) {
      set_dword(FL::render_driver_table + 4 * k, driver_slot_code(k));
      t.stub(driver_slot_code(k));
    }
    for (recomp::Routine r : callees()) stub(r);
    stub(FL::random_second_stream, {.body = [](CpuState& c) { c.eax = 0x1237; }});
  }

  static std::vector<recomp::Routine> callees() {
    return {FL::check_data_file, FL::build_brightness_table, FL::release_memory_block, FL::select_save_slot_handler,
            FL::wait_display_frames, FL::apply_title_byte_list, FL::reset_level_work_table, FL::shut_down_sound_dos,
            FL::start_up_sound_dos, FL::apply_volume_settings, FL::reload_sound_requests, FL::start_level_music,
            FL::stop_music, FL::show_title_screen, FL::call_mouse_driver, FL::run_link_setup_screen,
            FL::draw_front_end_buttons, FL::title_screen_step, FL::draw_title_overlay, FL::poll_hotspots,
            FL::poll_key, FL::quit_request_alt, FL::quit_request, FL::check_peer_quit, FL::poll_link_messages,
            FL::run_palette_fade_step, FL::exit_to_dos, FL::fade_music_sequence_dos, FL::switch_to_high_resolution,
            FL::switch_to_low_resolution, FL::set_local_player_number, FL::fade_out_to_black,
            FL::play_intro_sequence, FL::copy_level_texts, FL::select_com_port, FL::load_level,
            FL::copy_level_side_bytes, FL::empty_level_step, FL::set_up_level_map, FL::computer_player_top,
            FL::copy_object_byte_table, FL::sync_link_level_start, FL::load_level_map, FL::map_set_up_step,
            FL::set_local_player_type, FL::clear_link_state_block, FL::clear_level_flag_block, FL::set_up_view_start, FL::set_view_margin_byte,
            FL::reset_level_lists, FL::reset_level_slots, FL::reset_scroll_state, FL::send_link_message_and_wait,
            FL::answer_peer_quit, FL::clear_link_messages, FL::poll_serial_link, FL::check_link_alive,
            FL::set_up_link_players, FL::set_com_port_from_digit, FL::link_setup_finish, FL::wait_frames_120};
  }

  // The addresses the stubs saw, in order, without those in `skip`.
  std::vector<u32> calls_without(std::initializer_list<u32> skip) const {
    std::vector<u32> out;
    for (u32 a : calls())
      if (std::find(skip.begin(), skip.end(), a) == skip.end()) out.push_back(a);
    return out;
  }
  u32 count(u32 address) const {
    u32 n = 0;
    for (u32 a : calls()) n += a == address;
    return n;
  }
  u32 count(recomp::Routine r) const { return count(r.address); }
  u32 keyboard(u32 table) const { return table + front_end_keyboard_offset; }

  // The restart's pieces, run on from one into the next as the body runs
  // them; the label where the restart goes on after them.
  u32 restart() {
    u32 label = dos_session::front_end::front_end_restart_piece(t.c);
    if (label == FL::front_end_screen_switch.address) label = dos_session::front_end::front_end_screen_switch_piece(t.c);
    if (label == FL::front_end_resolution_chosen.address)
      label = dos_session::front_end::front_end_resolution_chosen_piece(t.c);
    return label;
  }

  // Runs the body from `label` until it is left; the stop message, "" when
  // it was left by a return.
  std::string run_body_from(u32 label) {
    return recomp::testing::panic_message([&] { recomp::run_body(t.c, merged_session_body, label); });
  }
};

// An activation of the body further out, as the game's own start-up runs
// it: a jump from the pieces under test resumes there.
struct DosBodyFrontEndOuterActivation {
  explicit DosBodyFrontEndOuterActivation(CpuState& c) : c_(c), self_{&merged_session_body, c.body_activations} {
    c.body_activations = &self_;
  }
  ~DosBodyFrontEndOuterActivation() { c_.body_activations = self_.outer; }
  CpuState& c_;
  recomp::BodyActivation self_;
};

}  // namespace kolv::testing
