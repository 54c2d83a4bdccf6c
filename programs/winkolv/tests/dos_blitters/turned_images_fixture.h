// The turned images' tests: the DOS release's routines installed over the
// machine's VGA, a banked video memory behind the 64 KB window (the bank
// switch stands in for the adapter and moves the window's contents in and
// out), images written by the test in row or plane order, and an exact sine
// table.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "../display_driver/driver_fixture.h"
#include "dos_blitters/turned_images.h"

namespace kolv::testing {

constexpr u32 turned_image_base = 0x300000;
constexpr u32 turned_window = 0xA0000;
constexpr u32 turned_bank_bytes = 0x10000;
constexpr u8 turned_background = 0xEE;

// A pattern colour per image pixel: non-zero, and different between
// neighbours.
inline u8 turned_pattern(u32 row, u32 column) { return static_cast<u8>(1 + (row * 29 + column * 7) % 200); }

class TurnedImageMachine : public DriverMachine<Dos> {
 public:
  using L = Dos;
  static constexpr u32 banks = 16;
  std::vector<u8> video = std::vector<u8>(banks * turned_bank_bytes, turned_background);
  u32 bank = 0;
  std::vector<u32> bank_calls;
  u32 next_image = turned_image_base;

  TurnedImageMachine() {
    for (u32 a = 0; a < 256; ++a)
      set_dword(L::sine_table + 4 * a, static_cast<u32>(static_cast<i32>(std::lround(256.0 * std::sin(a * M_PI / 128)))));
    for (u32 b = 0; b < 256; ++b) set_byte(L::colour_remap_table + b, b ^ 0x80);
    load_window();
    put(L::svga_current_bank, 0);
    stub(L::set_svga_bank, {.body =
                                [this](CpuState& c) {
                                  const u32 next = t.calls().back().eax & 0xFFFF;
                                  bank_calls.push_back(next);
                                  if (next != bank) {
                                    save_window();
                                    bank = next % banks;
                                    load_window();
                                  }
                                  recomp::put(c, L::svga_current_bank, static_cast<u16>(next));
                                },
                            .kept = kept_registers::all & ~kept_registers::eax});
  }

  void set_clip(i32 left, i32 top, i32 right, i32 bottom) {
    set_dword(L::view_clip_left.address, static_cast<u32>(left));
    set_dword(L::clip_top.address, static_cast<u32>(top));
    set_dword(L::view_width.address, static_cast<u32>(right));
    set_dword(L::view_height.address, static_cast<u32>(bottom));
  }
  // The banked screen's window on the page: left, top and the drawing page.
  void set_screen_window(u32 left, u32 top, u32 draw_bank) {
    set_dword(L::screen_origin, left);
    set_dword(L::screen_origin + 4, top);
    put(L::svga_bank_base, draw_bank);
  }

  // An image of `rows` rows and 8 x `groups` columns; `remapped` rows have
  // their remap flag set. Row order, or four planes (`planar`).
  u32 add_image(u32 number, u32 rows, u32 groups, bool planar,
                const std::function<u8(u32, u32)>& pixel = turned_pattern, const std::vector<u32>& remapped = {}) {
    const u32 image = next_image;
    const u32 w = 8 * groups;
    set_byte(image, rows);
    set_byte(image + 1, groups);
    for (u32 r = 0; r < rows; ++r) set_byte(image + 2 + r, 0x01);
    for (u32 r : remapped) set_byte(image + 2 + r, 0x05);
    const u32 pixels = (image + 2 + rows + 3) & ~3u;
    const u32 plane = w * rows / 4;
    for (u32 r = 0; r < rows; ++r)
      for (u32 i = 0; i < w; ++i) {
        const u32 k = r * w + i;
        set_byte(planar ? pixels + (k & 3) * plane + k / 4 : pixels + k, pixel(r, i));
      }
    next_image = (pixels + w * rows + 0x100) & ~0xFFu;
    set_dword(L::image_pointer_table + 4 * number, image);
    return image;
  }

  u32 buffer(u32 row, u32 column) { return byte(L::rotated_image_buffer + 256 * row + column); }
  void fill_buffer(u8 v) {
    for (u32 i = 0; i < 64 * 256; ++i) set_byte(L::rotated_image_buffer + i, v);
  }

  // The window holds the current bank of the video memory.
  void save_window() {
    for (u32 i = 0; i < turned_bank_bytes; ++i) video[bank * turned_bank_bytes + i] = byte(turned_window + i);
  }
  void load_window() {
    for (u32 i = 0; i < turned_bank_bytes; ++i) set_byte(turned_window + i, video[bank * turned_bank_bytes + i]);
  }
  // Pixel (x, y) of the drawing page by the screen window's rule, once the
  // window went back to video memory (`save_window`).
  u8 page_pixel(i32 x, i32 y) {
    const u32 offset = (get(L::svga_bank_base) << 16) + (static_cast<u32>(y) + dword(L::screen_origin + 4)) * 640 +
                       static_cast<u32>(x) + dword(L::screen_origin);
    return video[offset % video.size()];
  }
};

}  // namespace kolv::testing
