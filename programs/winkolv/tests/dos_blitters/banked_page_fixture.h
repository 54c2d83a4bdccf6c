// The banked 640-wide SVGA screen for the tests of the high-resolution
// drawing routines: a megabyte of video memory behind the 64 KiB window at
// 0xA0000, switched by a stand-in for the bank switch that swaps the
// window's contents in and out of it, and the row tables filled by the
// address rule.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "dos_blitters/banked_primitives.h"

namespace kolv {

class BankedPrimitivesPage : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  static constexpr u32 bank_bytes = 0x10000, banks = 16;
  static constexpr u16 no_bank = 0xFFFF;
  void TestBody() override {}

  std::vector<u8> video = std::vector<u8>(banks * bank_bytes);
  u32 mapped = no_bank;     // the bank the window shows
  u32 adapter_switches = 0;  // banks actually programmed

  BankedPrimitivesPage() {
    for (u32 r = 0; r < 480; ++r) {
      const u32 o = r * svga_row_bytes;
      set_byte(L::SvgaRowBank + r, o >> 16);
      set_word(L::SvgaRowSplit + 2 * r, (o >> 16) != ((o + svga_row_bytes - 1) >> 16) ? 1 : 0);
      set_dword(L::SvgaRowAddress + 4 * r, svga_window_base + (o & 0xFFFF));
    }
    window(0, 0);
    pages(5, 0);
    clip(640, 480);
    put(L::svga_current_bank, no_bank);
    stub(L::set_svga_bank, keeping(recomp::testing::kept_registers::all & ~recomp::testing::kept_registers::eax, [this](CpuState& c) {
           const u16 bank = static_cast<u16>(t.calls().back().eax);
           if (bank == get(L::svga_current_bank) && bank != no_bank) return;
           put(L::svga_current_bank, bank);
           ++adapter_switches;
           map_bank(bank);
         }));
  }

  // --- the screen's set-up --------------------------------------------------
  void window(i32 left, i32 top, u8 lines400 = 0) {
    set_byte(L::SvgaScreenWindow + svga_screen_window::lines400, lines400);
    set_dword(L::SvgaScreenWindow + svga_screen_window::left, static_cast<u32>(left));
    set_dword(L::SvgaScreenWindow + svga_screen_window::top, static_cast<u32>(top));
  }
  void pages(u32 draw, u32 shown) {
    put(L::draw_page_bank, draw);
    put(L::shown_page_bank, shown);
  }
  void clip(i32 right, i32 bottom) {
    set_dword(L::ClipRect + 8, static_cast<u32>(right));
    set_dword(L::ClipRect + 12, static_cast<u32>(bottom));
  }

  // --- video memory -----------------------------------------------------------
  // Puts the window's contents back into video memory and shows `bank`.
  void map_bank(u32 bank) {
    flush();
    mapped = bank;
    if (mapped < banks) std::memcpy(t.c.memory + svga_window_base, &video[mapped * bank_bytes], bank_bytes);
  }
  void flush() {
    if (mapped < banks) std::memcpy(&video[mapped * bank_bytes], t.c.memory + svga_window_base, bank_bytes);
  }
  // A byte of the page that begins at `first_bank`, at page offset o.
  u8& page_byte(u32 first_bank, u32 o) { return video[first_bank * bank_bytes + o]; }
  // The drawing page's pixel at screen position (x, y), after a flush.
  u8 screen(u32 x, u32 y) {
    flush();
    return page_byte(get(L::draw_page_bank), y * svga_row_bytes + x);
  }
  // Every screen pixel of the drawing page that is not 0, as (x, y).
  std::vector<std::pair<u32, u32>> drawn(u32 rows = 480) {
    flush();
    std::vector<std::pair<u32, u32>> out;
    const u32 base = get(L::draw_page_bank) * bank_bytes;
    for (u32 o = 0; o < rows * svga_row_bytes; ++o)
      if (video[base + o] != 0) out.emplace_back(o % svga_row_bytes, o / svga_row_bytes);
    return out;
  }
  // The banks that the bank switch was asked for, in order.
  std::vector<u32> bank_requests() {
    std::vector<u32> out;
    for (const auto& call : calls_of(L::set_svga_bank)) out.push_back(call.eax & 0xFFFF);
    return out;
  }

  // Runs `r` with the registers poisoned but for those given, and expects
  // the registers in `kept` back as they were.
  void run_keeping(recomp::Routine r, unsigned kept) {
    const CpuState before = t.c;
    run(r);
    expect_registers_kept(before, recomp::testing::kept_registers::all & ~kept);
  }
};

}  // namespace kolv
