// A running level of the DOS session under the in-game menus and the level
// end: every screen, service and neighbouring label they reach is a
// recording stub.
#pragma once

#include <deque>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "session_dos/menus_end.h"

namespace kolv::testing {

using D = dos_session::MenusEndLayout;

// The render-driver table's routines in the tests: slot k at this address
// plus 16 k.
inline constexpr u32 menus_end_driver_code = 0x1f00000;
inline constexpr u32 menus_end_driver(u32 k) { return menus_end_driver_code + 16 * k; }

class DosBodyMenusEndWorld : public ReleaseHarness<D> {
 public:
  void TestBody() override {}
  DosBodyMenusEndWorld() {
    for (u32 k = 0; k < 40; ++k) {
      recomp::wr32(t.c, D::render_driver_table + 4 * k, menus_end_driver(k));
      t.stub(menus_end_driver(k), {.body = {}, .kept = kept_registers::none});
    }
    for (recomp::Routine r :
         {D::flush_link_packet, D::clear_screen_and_centre_pointer, D::send_link_quit, D::send_link_abort,
          D::show_picture_screen, D::send_link_side_records, D::set_game_screen_hotspots,
          D::clear_sound_and_frame_bytes, D::load_game_menu, D::save_slot_list_screen, D::wait_display_frames,
          D::draw_wait_mark, D::run_palette_fade_step, D::check_link_alive, D::fade_out_to_black,
          D::load_level_for_session, D::fade_music_sequence_dos, D::stop_all_sound_effects_dos,
          D::apply_default_list, D::link_end_screen, D::split_seconds_hms, D::play_intro_sequence,
          D::start_level_music, D::stop_music, D::end_screen_a, D::demo_end_screen, D::stop_music_sequence_dos})
      stub(r, {.body = {}, .kept = kept_registers::none});
    // Every label the pieces jump to: a stub that records the jump.
    for (recomp::Routine r : {D::session_restart_point, D::session_restart_second, D::start_game_from_front_end,
                              D::enter_level})
      stub(r);
    answer_carry(D::menu_input_loop, false);
    answer_carry(D::menu_input_loop_alt, false);
    answer_carry(D::game_menu_loop, false);
    answer_carry(D::end_screen_b, false);
    // The settings file turns the carry over: whoever needs the carry of the
    // call before it keeps it across.
    stub(D::write_settings_file, {.body = [](CpuState& c) { c.cf = !c.cf; }, .kept = kept_registers::none});
    stub(D::poll_key, {.body =
                           [this](CpuState& c) {
                             c.cf = 0;
                             if (keys.empty()) return;
                             const int key = keys.front();
                             keys.pop_front();
                             if (key < 0) return;
                             c.eax = static_cast<u32>(key);
                             c.cf = 1;
                           },
                       .kept = kept_registers::none});
    stub(D::random_in_range, {.body = [this](CpuState& c) { c.eax = range_result; }, .kept = kept_registers::none});
    // The generator keeps every register but EAX.
    stub(D::random_next, {.body = [this](CpuState& c) { c.eax = random_result; },
                          .kept = kept_registers::all & ~kept_registers::eax});
    t.c.esp = recomp::testing::initial_stack_pointer;
  }

  // A callee that returns with CF = `carry`, every other register clobbered.
  void answer_carry(recomp::Routine r, bool carry) {
    stub(r, {.body = [carry](CpuState& c) { c.cf = carry; }, .kept = kept_registers::none});
  }

  // The keys the key poll gives, one a call (-1: no key); none once used up.
  std::deque<int> keys;
  u32 range_result = 0, random_result = 0;

  // Every stub call but the render driver's slots, by address.
  std::vector<u32> routines_called() const {
    std::vector<u32> out;
    for (const StubCall& call : t.calls())
      if (call.address < menus_end_driver_code || call.address >= menus_end_driver(40)) out.push_back(call.address);
    return out;
  }
  u32 count(u32 address) const {
    u32 n = 0;
    for (const StubCall& call : t.calls()) n += call.address == address;
    return n;
  }
  u32 count(recomp::Routine r) const { return count(r.address); }
  // The labels the pieces jumped to through the function table.
  std::vector<u32> jumps() const {
    std::vector<u32> out;
    for (const StubCall& call : t.calls())
      for (recomp::Routine r : {D::session_restart_point, D::session_restart_second, D::start_game_from_front_end,
                                D::enter_level})
        if (call.address == r.address) out.push_back(call.address);
    return out;
  }
};

}  // namespace kolv::testing
