// A Windows game view with the in-game panels' routines installed: the
// pointer, the rectangle test, the text and picture drawing and the
// players' routines stand in as recording stubs.
#pragma once

#include <map>
#include <string>

#include "../core_services/release_harness.h"
#include "front_end_menus/message_boxes.h"

namespace kolv::testing {

class InGamePanels : public ReleaseHarness<Win> {
 public:
  using L = Win;
  // Where the stand-ins of the render driver's picture slot and of the
  // players' routines lie.
  static constexpr u32 draw_image_stub = 0x4a0f00;
  static constexpr u32 player_routine_stub = 0x4a0f10;  // entry n at + n
  static constexpr u32 text_area = 0x6f0000;

  InGamePanels() {
    stub(L::pointer_view_position, {.body = [this](CpuState& c) {
                                      c.eax = pointer_x;
                                      c.ebx = pointer_y;
                                    },
                                    .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ebx)});
    stub(L::point_in_rectangle, {.body = [](CpuState& c) {
           const auto s = [](u32 v) { return static_cast<i32>(v); };
           c.cf = s(c.eax) <= s(c.esi) && s(c.esi) <= s(c.ecx) && s(c.ebx) <= s(c.edi) && s(c.edi) <= s(c.edx);
         }});
    stub(L::draw_string, {.body = {}, .kept = kept_registers::none});
    stub(L::measure_string, {.body = [this](CpuState& c) {
                               const StubCall& call = t.calls().back();
                               const auto w = widths.find(call.esi);
                               c.eax = w == widths.end() ? 0 : w->second;
                             },
                             .kept = kept_registers::ebx | kept_registers::ebp | kept_registers::esi});
    set_dword(L::render_driver_table, draw_image_stub);
    t.stub(draw_image_stub, {.body = {}, .kept = kept_registers::none});
    for (u32 n = 0; n < 4; ++n) {
      set_dword(L::player_type_routine_table + 4 * n, player_routine_stub + n);
      t.stub(player_routine_stub + n, {.body = {}, .kept = kept_registers::none});
    }
  }

  // A zero-terminated text in guest memory, and the width measure_string
  // gives it.
  u32 text(const std::string& s, u32 width = 0) {
    const u32 at = text_area + next_text;
    for (u32 i = 0; i < s.size(); ++i) set_byte(at + i, static_cast<u8>(s[i]));
    set_byte(at + static_cast<u32>(s.size()), 0);
    next_text += static_cast<u32>(s.size()) + 16;
    widths[at] = width;
    return at;
  }
  void measure_as(u32 at, u32 width) { widths[at] = width; }

  void point_at(u32 x, u32 y) {
    pointer_x = x;
    pointer_y = y;
  }
  void left_button(bool down) { put(L::pointer_button_state, down ? 1 : 0); }

  // The picture calls and text calls of the last run, in order, as
  // (picture or text address, x, y).
  struct Drawn {
    u32 what, x, y;
    bool operator==(const Drawn&) const = default;
  };
  std::vector<Drawn> drawn() const {
    std::vector<Drawn> out;
    for (const StubCall& call : t.calls()) {
      if (call.address == draw_image_stub) out.push_back({call.ecx & 0xFFFFu, call.eax & 0xFFFFu, call.ebx & 0xFFFFu});
      if (call.address == L::draw_string.address) out.push_back({call.esi, call.eax, call.ebx});
    }
    return out;
  }

  u32 pointer_x = 0, pointer_y = 0;

 private:
  u32 next_text = 0;
  std::map<u32, u32> widths;
};

}  // namespace kolv::testing
