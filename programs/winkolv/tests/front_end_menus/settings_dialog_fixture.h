// What the tests of the Windows settings dialogs share: the Windows table
// installed, the picture slot, the text routines and the dialog box as
// recording stubs, a text table whose entries are told apart by their
// pointers, and the panel's origin at the middle of the 640 x 480 screen.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {

namespace kept = recomp::testing::kept_registers;

// One drawing call: a picture (its number), a text (its table entry) or the
// dialog box (its title), at the position the callee got.
struct Drawn {
  char kind;  // 'p' picture, 't' text, 'b' dialog box
  u32 what, x, y;
  bool operator==(const Drawn&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Drawn& d) {
    return os << d.kind << ' ' << d.what << " at " << d.x << ',' << d.y;
  }
};

class SettingsDialogTest : public ReleaseHarness<Win> {
 protected:
  using L = Win;
  static constexpr u32 draw_image_stub = 0x00680000;
  static constexpr u32 text_area = 0x00700000;
  static constexpr u32 text_entries = 300;
  static constexpr u32 origin_x = 160;
  static constexpr u32 origin_y = 100;
  static constexpr u16 default_text_width = 10;

  SettingsDialogTest() {
    set_dword(L::render_driver_table, draw_image_stub);
    t.stub(draw_image_stub, keeping(kept::none));
    stub(L::draw_string, keeping(kept::none));
    stub(L::measure_string, keeping(kept::ebx | kept::ebp | kept::esi, [this](CpuState& c) {
           const auto it = text_widths.find(entry_of(t.calls().back().esi));
           c.eax = it == text_widths.end() ? default_text_width : it->second;
         }));
    stub(L::draw_dialog_box);
    for (u32 e = 0; e < text_entries; ++e) set_dword(L::frontend_text_table + 4 * e, text_of(e));
    put(L::menu_origin_x, origin_x);
    put(L::menu_origin_y, origin_y);
  }

  static constexpr u32 text_of(u32 entry) { return text_area + 16 * entry; }
  static constexpr u32 entry_of(u32 text) { return (text - text_area) / 16; }

  // Expected calls, positions in the panel.
  static Drawn picture(u32 n, u32 x, u32 y) { return {'p', n, x + origin_x, y + origin_y}; }
  static Drawn text(u32 entry, u32 x, u32 y) { return {'t', entry, x + origin_x, y + origin_y}; }
  static Drawn box(u32 title) { return {'b', title, 72, 41}; }

  std::vector<Drawn> drawn() const {
    std::vector<Drawn> out;
    for (const recomp::testing::StubCall& call : t.calls()) {
      if (call.address == draw_image_stub) out.push_back({'p', call.ecx & 0xFFFF, call.eax, call.ebx});
      if (call.address == L::draw_string.address) out.push_back({'t', entry_of(call.esi), call.eax, call.ebx});
      if (call.address == L::draw_dialog_box.address) out.push_back({'b', call.ecx, call.eax, call.ebx});
    }
    return out;
  }
  // The pictures drawn at (x, y) of the panel, in order.
  std::vector<u32> pictures_at(u32 x, u32 y) const {
    std::vector<u32> out;
    for (const Drawn& d : drawn())
      if (d.kind == 'p' && d.x == x + origin_x && d.y == y + origin_y) out.push_back(d.what);
    return out;
  }
  // Where text `entry` was drawn (the first time), relative to the panel.
  Drawn text_drawn(u32 entry) const {
    for (const Drawn& d : drawn())
      if (d.kind == 't' && d.what == entry) return {'t', entry, d.x - origin_x, d.y - origin_y};
    return {'-', entry, 0, 0};
  }
  bool drew_picture(u32 n) const {
    for (const Drawn& d : drawn())
      if (d.kind == 'p' && d.what == n) return true;
    return false;
  }

  // Runs one frame of a drawing routine, forgetting the calls of the last.
  void frame(recomp::Routine r) {
    t.forget_calls();
    run(r);
  }

  std::map<u32, u16> text_widths;
};

}  // namespace kolv::testing
