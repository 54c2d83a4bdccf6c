// The banked 640-wide screen for the tests of the tile view and the video
// pages: the bank switch is a stand-in that moves the 64 KiB window to and
// from a host copy of video memory, as the runtime's window control does.
#pragma once

#include <vector>

#include "../core_services/release_harness.h"

namespace kolv {

class TileViewScreen : public testing::ReleaseHarness<Dos> {
 public:
  using L = Dos;
  static constexpr u32 bank_size = 0x10000;
  static constexpr u32 window = 0xA0000;
  static constexpr u32 video_banks = 16;

  // Video memory as the adapter holds it; `mapped` is the bank in the window.
  std::vector<u8> video = std::vector<u8>(video_banks * bank_size, 0);
  u32 mapped = 0;
  std::vector<u32> banks_selected;

  TileViewScreen() {
    put(L::current_svga_bank, 0);
    stub(L::set_svga_bank, {.body = [this](CpuState&) {
                              const u32 bank = t.calls().back().eax;
                              banks_selected.push_back(bank);
                              select_bank(bank);
                            }});
  }

  void select_bank(u32 bank) {
    write_back();
    mapped = bank;
    for (u32 i = 0; i < bank_size; ++i) set_byte(window + i, video[(mapped % video_banks) * bank_size + i]);
    put(L::current_svga_bank, static_cast<u16>(bank));
  }
  // The window's bytes back into video memory.
  void write_back() {
    for (u32 i = 0; i < bank_size; ++i) video[(mapped % video_banks) * bank_size + i] = byte(window + i);
  }
  void fill_video(u8 v) {
    std::fill(video.begin(), video.end(), v);
    for (u32 i = 0; i < bank_size; ++i) set_byte(window + i, v);
  }
};

}  // namespace kolv
