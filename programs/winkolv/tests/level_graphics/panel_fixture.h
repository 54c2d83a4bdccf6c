// A release with a level graphics file of numbered pictures and a side
// panel picture, for the tests of the panel routines.
#pragma once

#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv {

namespace kept = recomp::testing::kept_registers;

template <class L>
class PanelHarness : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  static constexpr u32 graphics_file = 0x3000000;
  static constexpr u32 picture_count = 130;
  static constexpr u32 first_picture = 0x1000;
  static constexpr u32 picture_room = 0x2000;
  static constexpr u32 side_panel = 0x3400000;
  static constexpr u32 side_panel_size = 96 * 480;

  // Byte i of picture n.
  static u8 pixel(u32 n, u32 i) { return static_cast<u8>(n * 37 + i * 7 + i / 253 + 1); }
  static constexpr u32 picture(u32 n) { return graphics_file + first_picture + picture_room * n; }
  // Byte i of the side panel before a routine draws.
  static u8 panel_byte(u32 i) { return static_cast<u8>(0xA0 ^ (i * 3)); }

  PanelHarness() {
    this->put(L::level_graphics_file, graphics_file);
    for (u32 n = 0; n < picture_count; ++n) {
      this->set_dword(graphics_file + 8 * n + 4, first_picture + picture_room * n);
      for (u32 i = 0; i < picture_room; ++i) this->t.c.memory[picture(n) + i] = pixel(n, i);
    }
    this->put(L::side_panel_picture, side_panel);
    for (u32 i = 0; i < side_panel_size; ++i) this->t.c.memory[side_panel + i] = panel_byte(i);
  }
  void set_high(bool high) { this->put(L::high_resolution_flag, high ? 1 : 0); }

  // Whether the `count` panel bytes from `at` hold picture n's bytes from
  // `from`.
  ::testing::AssertionResult holds_picture(u32 at, u32 n, u32 from, u32 count) {
    for (u32 i = 0; i < count; ++i)
      if (this->t.c.memory[side_panel + at + i] != pixel(n, from + i))
        return ::testing::AssertionFailure() << "panel byte " << at + i << " is not byte " << from + i
                                             << " of picture " << n;
    return ::testing::AssertionSuccess();
  }
  // Whether the `count` panel bytes from `at` are untouched.
  ::testing::AssertionResult untouched(u32 at, u32 count) {
    for (u32 i = 0; i < count; ++i)
      if (this->t.c.memory[side_panel + at + i] != panel_byte(at + i))
        return ::testing::AssertionFailure() << "panel byte " << at + i << " was written";
    return ::testing::AssertionSuccess();
  }
  u8 refresh(u32 area) { return this->byte(L::panel_refresh_counters + area); }
};

}  // namespace kolv
