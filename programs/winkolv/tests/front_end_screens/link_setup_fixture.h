// A link set-up screen's machine: one release's table installed, the sound
// routines as recording stubs, and helpers for the working bytes, the map
// lists and the receive rings.
#pragma once

#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "front_end_screens/link_fields.h"

namespace kolv::testing {

// Gives link set-up tests one machine for either release: L supplies the addresses, and L::is_dos
// chooses which sound routines are stubbed and how their arguments are read. The constructor
// installs the stubs, so effects() can later list the sounds from the call log, while the other
// helpers read and write texts, rings and row bytes in the machine's memory.
template <class L>
class LinkSetup : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  static constexpr recomp::Routine stop_all = L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win;
  static constexpr recomp::Routine play = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  static constexpr recomp::Routine pan = L::is_dos ? L::set_sound_effect_pan_dos : L::empty_hook;

  LinkSetup() {
    this->stub(stop_all, {.body = {}, .kept = kept_registers::none});
    // A started effect answers with a fixed 3 in EAX, for callers that keep the result.
    this->stub(play, {.body = [](CpuState& c) { c.eax = 3; }, .kept = kept_registers::none});
    // Outside DOS this is the empty hook, so its stub must keep the registers.
    this->stub(pan, {.body = {}, .kept = L::is_dos ? kept_registers::none : kept_registers::all});
    this->put(L::menu_sounds_on, 1);
  }

  // The effects started, in order.
  std::vector<u32> effects() const {
    std::vector<u32> out;
    // DOS passes the effect number in EAX, Windows as the first argument.
    for (const StubCall& s : this->calls_of(play)) out.push_back(L::is_dos ? s.eax : s.arguments[0]);
    return out;
  }

  void write_text(u32 address, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) this->set_byte(address + static_cast<u32>(i), static_cast<u8>(text[i]));
    this->set_byte(address + static_cast<u32>(text.size()), 0);
  }
  std::string read_text(u32 address, u32 limit = 300) {
    std::string out;
    // A text without a zero ends after limit bytes.
    for (u32 i = 0; i < limit; ++i) {
      const u8 b = this->byte(address + i);
      if (b == 0) break;
      out.push_back(static_cast<char>(b));
    }
    return out;
  }

  u32 ring(u32 slot) const { return L::receive_rings + L::link_message_area_size * slot; }
  u8 row_state(u32 row) { return this->byte(L::link_row_states + row); }
};

}  // namespace kolv::testing
