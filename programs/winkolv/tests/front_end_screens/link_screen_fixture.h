// A guest machine with one release's table for the link set-up screens'
// handlers: the sound layer, the message line, the map lookup, the keyboard
// flush and the pointer's hand-off as recording stubs.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "../core_services/release_harness.h"

namespace kolv::testing {

template <class L>
class LinkScreen : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  static constexpr recomp::Routine stop_all = L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win;
  static constexpr recomp::Routine play = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  static constexpr recomp::Routine pan = L::is_dos ? L::set_sound_effect_pan_dos : L::empty_hook;
  static constexpr recomp::Routine map_lookup = L::is_dos ? L::select_link_map : L::empty_routine_425eb2;
  static constexpr recomp::Routine flush = L::is_dos ? L::flush_keyboard_buffer : L::flush_keyboard;
  static constexpr u32 page_control_slot = 0x00F00014;
  static constexpr u32 list_address = 0x10fd800;

  LinkScreen() {
    this->stub(stop_all, {.body = {}, .kept = kept_registers::none});
    this->stub(play, {.body = [](CpuState& c) { c.eax = 40; }, .kept = kept_registers::none});
    this->stub(pan, {.body = {}, .kept = L::is_dos ? kept_registers::none : kept_registers::all});
    this->stub(L::show_message_line);
    this->stub(flush, {.body = {}, .kept = kept_registers::ebx | kept_registers::ecx | kept_registers::edx});
    if constexpr (L::is_dos) {
      // The map lookup as the link set-up fields give it: the level byte of
      // entry `link_map_choice` of the list of the player count.
      this->stub(map_lookup, {.body =
                                  [this](CpuState& c) {
                                    const u8 count = recomp::get(c, L::network_player_count);
                                    const u8 choice = recomp::get(c, L::link_map_choice);
                                    const auto list = map_lists.find(count);
                                    const u8 level = list == map_lists.end() || choice > 7 ? 255 : list->second[choice];
                                    c.eax = list_address | level;
                                    c.ebx = choice;
                                  },
                              .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ebx)});
      this->stub(L::wait_display_frames, {.body = {}, .kept = kept_registers::all & ~kept_registers::ecx});
      this->set_dword(L::render_driver_table + 4 * 20, page_control_slot);
      this->t.stub(page_control_slot, {.body = {}, .kept = kept_registers::none});
    } else {
      this->stub(map_lookup);
      this->stub(L::clear_mouse_flag, {.body = {}, .kept = kept_registers::none});
      this->stub(L::present_frame_twice, {.body = {}, .kept = kept_registers::none});
    }
    this->put(L::menu_sounds_on, 1);
  }

  // The effects started, in order.
  std::vector<u32> effects() const {
    std::vector<u32> out;
    for (const StubCall& s : this->calls_of(play)) out.push_back(L::is_dos ? s.eax : s.arguments[0]);
    return out;
  }
  // The row looks 0..3.
  std::array<u8, 4> looks() {
    return {this->byte(L::link_row_states), this->byte(L::link_row_states + 1), this->byte(L::link_row_states + 2),
            this->byte(L::link_row_states + 3)};
  }
  void set_looks(u8 v) {
    for (u32 r = 0; r < 4; ++r) this->set_byte(L::link_row_states + r, v);
  }
  // A zero-terminated text at `address`.
  void set_text(u32 address, const std::string& text) {
    for (u32 k = 0; k < text.size(); ++k) this->set_byte(address + k, static_cast<u8>(text[k]));
    this->set_byte(address + static_cast<u32>(text.size()), 0);
  }
  std::string text(u32 address, u32 limit = 64) {
    std::string out;
    for (u32 k = 0; k < limit; ++k) {
      const u8 b = this->byte(address + k);
      if (b == 0) break;
      out.push_back(static_cast<char>(b));
    }
    return out;
  }

  // The DOS map lists by player count (counts without a list give 255).
  std::map<u8, std::array<u8, 8>> map_lists;
};

}  // namespace kolv::testing
