// A machine for the loading, picture, level complete and level failed
// screens: every callee is a recording stub, the render driver's slots are
// stubs of their own, the texts measure as the test sets, and the key and
// pointer routines follow a script.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "pictures/screen_steps.h"

namespace kolv::testing {

// Supplies the base class for tests of whole screens: its constructor replaces the routines a
// screen calls with stubs, so that only the screen's own code runs. A test first fills the inputs,
// such as key presses, button states, text widths and missing file names, then runs the screen.
// The stubs take their answers from those inputs and record calls, drawn images and the flags seen
// at the moment of a call. Afterwards the test compares the records with the release-specific call
// sequences offered here. Between two runs, forget clears the records but leaves the inputs.
constexpr u32 driver_slot_base = 0x00F00000;
// The addresses only have to be distinct, since a stub answers at each one in use; slot 20 becomes
// 0x00F00014.
constexpr u32 slot_address(u32 k) { return driver_slot_base + k; }
constexpr u32 draw_image_slot = slot_address(slot::draw_image);
constexpr u32 page_control_slot = slot_address(20);
constexpr u32 show_screen_slot = slot_address(slot::show_screen);

// An image drawn through the render driver: AX, BX, CX.
struct DrawnImage {
  u32 x, y, image;
  bool operator==(const DrawnImage&) const = default;
};
// Lets a failed comparison print the coordinates and image number instead of raw bytes.
inline std::ostream& operator<<(std::ostream& os, const DrawnImage& i) {
  return os << "(" << i.x << ", " << i.y << ", " << i.image << ")";
}

// A key press the key routine hands out: CF and AL.
struct KeyPress {
  bool taken;
  u8 character;
};

// The stubs capture this and write into the members, so the fixture must stay where it was built
// for as long as the machine runs.
template <class L>
class LevelScreen : public ReleaseHarness<L> {
 public:
  // The two releases call different routines while a screen waits; this gives tests one name for
  // both.
  static constexpr recomp::Routine wait_step = L::is_dos ? L::hotspot_prepoll : L::check_quit_and_link;

  LevelScreen() {
    for (u32 k : {u32{slot::draw_image}, 20u, u32{slot::show_screen}}) {
      // The screen calls the driver through this table, so each entry is pointed at its stub's
      // address, 4 bytes a slot.
      this->set_dword(L::render_driver_table + 4 * k, slot_address(k));
      this->t.stub(slot_address(k), {.body = [this, k](CpuState& c) {
                                       if (k == slot::draw_image) {
                                         // A call is recorded before its stub body runs, so the
                                         // last record is the call being answered.
                                         const StubCall& s = this->t.calls().back();
                                         // The driver takes 16-bit values, so whatever the upper
                                         // halves hold is cut off before comparing.
                                         images.push_back({s.eax & 0xFFFF, s.ebx & 0xFFFF, s.ecx & 0xFFFF});
                                       }
                                     },
                                     .kept = kept_registers::none});
    }
    // These are only recorded. They are declared to keep no register, so a screen can't lean on a
    // value surviving one of them.
    const recomp::Routine plain[] = {
        L::fill_small_table_with_16, L::fade_out_to_black,    L::apply_default_list,
        L::save_palette_and_fade_out, L::set_black_palette,   L::load_lbm_picture,
        L::save_loading_banner_background, L::save_loading_banner_image, L::draw_screen_text_large,
        L::fade_to_palette_and_wait, L::upload_palette,       L::fatal_file_error_exit,
        L::load_victory_picture,     L::load_defeat_picture,  L::update_and_draw_rating,
        L::draw_text_list_a,         L::draw_text_list_b,     L::draw_number_table_a,
        L::draw_number_table_b,      L::draw_time_hms,        L::store_level_result,
        L::set_hotspot_list,         wait_step};
    for (recomp::Routine r : plain) this->stub(r, {.body = {}, .kept = kept_registers::none});
    this->stub(L::wait_display_frames, {.body = {}, .kept = kept_registers::all & ~kept_registers::ecx});
    // The flag is noted at the moment of the call, because its value after the screen has finished
    // wouldn't show what this call saw.
    this->stub(L::apply_list_entry, {.body = [this](CpuState& c) { group_load_at_entries.push_back(this->get(L::force_group_load)); },
                                     .kept = kept_registers::none});
    this->stub(L::switch_to_low_resolution, {.body = [this](CpuState& c) {
                                               mode_flag_at_switch.push_back(this->byte(L::mode_switch_no_fade_flag));
                                               // The screen reads this flag after the switch, so
                                               // the stub has to carry out that one effect itself.
                                               this->put(L::high_resolution_flag, 0);
                                             },
                                             .kept = kept_registers::none});
    this->stub(L::try_open_data_file, {.body = [this](CpuState& c) {
                                         const StubCall& s = this->t.calls().back();
                                         opened.push_back(read_text(s.edx));
                                         // Noted before the stub may set the flag below, so the
                                         // record shows what the caller left in it and not the
                                         // outcome of this open.
                                         abort_at_open.push_back(recomp::get(c, L::file_abort_flag));
                                         const bool missing = missing_names.count(read_text(s.edx)) != 0;
                                         c.cf = missing;
                                         // With abort_on_miss a missing file also raises the abort
                                         // flag; without it the caller sees carry alone.
                                         if (missing && abort_on_miss) recomp::put(c, L::file_abort_flag, 1);
                                       },
                                       .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::measure_screen_text_large,
               {.body =
                    [this](CpuState& c) {
                      const std::string text = read_text(this->t.calls().back().esi);
                      const auto found = widths.find(text);
                      // A text the test didn't list measures 0, so a misspelled entry in widths
                      // shows up as a wrong position, not as an error.
                      recomp::set_ax(c, found == widths.end() ? 0 : found->second);
                    },
                .kept = kept_registers::all & ~(kept_registers::ecx | kept_registers::edx | kept_registers::esi)});
    this->stub(L::compute_level_score, {.body = [this](CpuState& c) { c.eax = score_result; },
                                        .kept = kept_registers::none});
    this->stub(L::split_seconds_hms, {.body =
                                          [this](CpuState& c) {
                                            // The clock of ECX seconds.
                                            const u32 s = this->t.calls().back().ecx & 0xFFFF;
                                            // 3725 seconds give 1 in CX, 2 in AX and 5 in both EBX
                                            // and EDX. The input is cut to 16 bits, so the largest
                                            // clock is 18:12:15.
                                            recomp::set_cx(c, s / 3600);
                                            recomp::set_ax(c, s / 60 % 60);
                                            c.ebx = s % 60;
                                            c.edx = s % 60;
                                          },
                                      .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ebx |
                                                                      kept_registers::ecx | kept_registers::edx)});
    this->stub(L::take_key_press, {.body =
                                       [this](CpuState& c) {
                                         // Without this answer a screen waiting for a key would
                                         // loop forever once the script is empty; script_ran_out
                                         // lets the test tell it from a scripted q.
                                         KeyPress k{true, 'q'};  // a script run out gives up
                                         if (keys.empty()) {
                                           script_ran_out = true;
                                         } else {
                                           k = keys.front();
                                           keys.pop_front();
                                         }
                                         c.cf = k.taken;
                                         recomp::set_al(c, k.character);
                                       },
                                   .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::poll_pointer_state, {.body =
                                           [this](CpuState& c) {
                                             // An empty script reads as no button pressed, so a
                                             // test lists states only up to the last one it cares
                                             // about.
                                             u8 b = 0;
                                             if (!buttons.empty()) {
                                               b = buttons.front();
                                               buttons.pop_front();
                                             }
                                             this->put(L::mouse_buttons, b);
                                           },
                                       .kept = kept_registers::none});
    this->stub(L::poll_hotspots, {.body =
                                      [this](CpuState& c) {
                                        // Both choices take their state from the same script
                                        // entry, one entry a poll; after the last entry both read
                                        // 0.
                                        std::pair<u8, u8> states{0, 0};
                                        if (!button_states.empty()) {
                                          states = button_states.front();
                                          button_states.pop_front();
                                        }
                                        this->put(L::choice_a_state, states.first);
                                        this->put(L::choice_b_state, states.second);
                                      },
                                  .kept = kept_registers::none});
    if constexpr (L::is_dos) {
      for (recomp::Routine r : {L::stop_all_sound_effects_dos, L::copy_page_through_driver, L::start_level_music,
                                L::play_prepared_music, L::write_settings_file})
        this->stub(r, {.body = {}, .kept = kept_registers::none});
      this->stub(L::fade_music_sequence_dos);  // keeps every register
    } else {
      for (recomp::Routine r : {L::stop_all_sound_effects_win, L::clear_mouse_flag, L::present_frame_twice,
                                L::set_banner_image_number, L::stop_music_win, L::flush_key_buffer_win,
                                L::save_settings_call, L::read_key_and_char, L::set_mouse_flag})
        this->stub(r, {.body = {}, .kept = kept_registers::none});
      // Notes keep_screen_copy at each presentation, since the screen may use a different value
      // for the next one.
      this->stub(L::present_picture_win, {.body = [this](CpuState&) { keep_copies.push_back(this->get(L::keep_screen_copy)); },
                                          .kept = kept_registers::none});
    }
  }

  std::string read_text(u32 address) {
    std::string s;
    // Stops after 64 characters even without a terminator, so a bad address can't run on; longer
    // texts come back cut.
    for (u32 k = 0; k < 64; ++k) {
      const u8 ch = this->byte(address + k);
      if (ch == 0) break;
      s.push_back(static_cast<char>(ch));
    }
    return s;
  }
  void write_text(u32 address, const std::string& text) {
    // Runs one step past the text to write the terminator, so the target needs size + 1 bytes.
    for (u32 k = 0; k <= text.size(); ++k) this->set_byte(address + k, k < text.size() ? static_cast<u8>(text[k]) : 0);
  }
  // The inputs stay: unused keys and button states carry over into the next run, and
  // script_ran_out is not reset.
  void forget() {
    this->t.forget_calls();
    images.clear();
    opened.clear();
    abort_at_open.clear();
    group_load_at_entries.clear();
    mode_flag_at_switch.clear();
    keep_copies.clear();
  }

  // The frames of each wait: the wait runs its count AND 0x3FF frames, a
  // count of 0 as 1,024.
  std::vector<u32> waits() const {
    std::vector<u32> frames;
    for (const StubCall& s : this->calls_of(L::wait_display_frames)) {
      // Only the low 10 bits count: 0x405 waits 5 frames, and 0x400 leaves 0, which stands for
      // 1,024.
      const u32 n = s.ecx & 0x3FF;
      frames.push_back(n == 0 ? 1024 : n);
    }
    return frames;
  }
  // The calls of the display settle step.
  static std::vector<u32> settle() {
    if constexpr (L::is_dos)
      return {L::wait_display_frames.address, page_control_slot};
    else
      return {L::clear_mouse_flag.address, L::present_frame_twice.address};
  }
  // The calls that show the drawn page.
  static std::vector<u32> show_page() {
    return {show_screen_slot, L::is_dos ? L::copy_page_through_driver.address : L::present_picture_win.address};
  }
  // The calls that stop the music (and the effects when `effects`).
  static std::vector<u32> music_stop(bool effects) {
    // The music stops before the effects, and tests compare the calls in this order.
    std::vector<u32> v{L::is_dos ? L::fade_music_sequence_dos.address : L::stop_music_win.address};
    if (effects) v.push_back(L::is_dos ? L::stop_all_sound_effects_dos.address : L::stop_all_sound_effects_win.address);
    return v;
  }
  // Checks the music stop's arguments: slot 0 over 2 seconds.
  void expect_music_stop_arguments() {
    // DOS passes the two values in registers, Windows on the stack. With no recorded call the
    // loops check nothing, so a test must assert separately that the stop took place.
    if constexpr (L::is_dos) {
      for (const StubCall& s : this->calls_of(L::fade_music_sequence_dos)) {
        EXPECT_EQ(s.eax, 0u);
        EXPECT_EQ(s.edx, 2u);
      }
    } else {
      for (const StubCall& s : this->calls_of(L::stop_music_win)) {
        EXPECT_EQ(s.arguments[0], 0u);
        EXPECT_EQ(s.arguments[1], 2u);
      }
    }
  }

  // From here to keep_copies are the records that forget empties; the members after them are set
  // by the test, except script_ran_out.
  std::vector<DrawnImage> images;
  std::vector<std::string> opened;
  std::vector<u8> abort_at_open;
  std::vector<u8> group_load_at_entries;
  std::vector<u8> mode_flag_at_switch;
  std::vector<u32> keep_copies;
  std::set<std::string> missing_names;
  bool abort_on_miss = false;
  std::map<std::string, u16> widths;
  // Returned in EAX by the stubbed score routine, so a screen test chooses the score without
  // setting up counts or par times.
  u32 score_result = 0;
  std::deque<KeyPress> keys;
  std::deque<u8> buttons;
  std::deque<std::pair<u8, u8>> button_states;
  bool script_ran_out = false;
};

}  // namespace kolv::testing
