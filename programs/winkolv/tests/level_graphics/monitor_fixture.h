// A release with the panel monitor's data laid out by the test: row offsets,
// colour tables, noise patterns, band tables and a side panel.
#pragma once

#include <vector>

#include "../core_services/core_services_fixture.h"
#include "level_graphics/panel_monitor.h"

namespace kolv {

namespace kept = recomp::testing::kept_registers;

template <class L>
class MonitorHarness : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  static constexpr u32 picture_1 = 0x3000000;
  static constexpr u32 picture_0 = 0x3010000;
  static constexpr u32 side_panel = 0x3020000;

  MonitorHarness() {
    // Picture row r at r x 96 from the base in both resolutions.
    for (u32 r = 0; r < 80; ++r) this->set_dword(L::monitor_row_offsets_high + 4 * r, 96 * r);
    for (u32 r = 0; r < 40; ++r) this->set_dword(L::monitor_row_offsets_low + 4 * r, 96 * r);
    for (u32 i = 0; i < 256; ++i) {
      this->set_byte(L::base_colour_table + i, i ^ 0x80);
      this->set_byte(L::shade_table_1 + i, 0x30 | (i & 15));
      this->set_byte(L::shade_table_2 + i, 0x50 | (i >> 4));
    }
    for (u32 p = 0; p < 16; ++p)
      for (u32 i = 0; i < 48; ++i) this->set_byte(L::monitor_noise_patterns + 48 * p + i, p == 0 ? 0 : 1u << (p & 7));
    this->put(L::monitor_picture_1, picture_1);
    this->put(L::monitor_picture_0, picture_0);
    this->put(L::side_panel_picture, side_panel);
    this->put(L::monitor_set, 0xFFFFFFFFu);
  }

  u32 game_tick() {
    if constexpr (L::is_dos)
      return this->get(L::timer_tick_count);
    else
      return this->get(L::session_ticks);
  }
  void set_game_tick(u32 v) {
    if constexpr (L::is_dos)
      this->put(L::timer_tick_count, v);
    else
      this->put(L::session_ticks, v);
  }
  void set_frame_index(u32 v) { this->put(monitor_frame_index_of<L>(), v); }

  // Picture rows whose byte k of row r is (r x 7 + k) mod 256.
  void fill_picture(u32 base, u32 rows) {
    for (u32 r = 0; r < rows; ++r)
      for (u32 k = 0; k < 96; ++k) this->set_byte(base + 96 * r + k, (r * 7 + k) & 0xFF);
  }

  // A stub of draw_monitor_row that moves EDI on by one row and keeps the
  // rest; `shifts` gets monitor_row_shift as each call saw it.
  void stub_rows() {
    this->stub(L::draw_monitor_row, keeping(kept::all & ~kept::edi, [this](CpuState& c) {
                 c.edi = this->t.calls().back().edi + (this->get(L::high_resolution_flag) != 0 ? 96 : 48);
                 shifts.push_back(this->get(L::monitor_row_shift));
               }));
  }
  std::vector<i32> shifts;
};

}  // namespace kolv
