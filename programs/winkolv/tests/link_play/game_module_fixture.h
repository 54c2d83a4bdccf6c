// A guest machine with one release's routines installed, for the game
// module's routines: cdecl calls, recording stubs for the display layer's
// surface primitives, and the image records the drawing routines read.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "../core_services/release_harness.h"
#include "link_play/game_module.h"

namespace kolv::testing {

// What a cdecl callee of the Windows code may change.
inline constexpr unsigned cdecl_kept = kept_registers::callee_saved;

template <class L>
class GameModuleHarness : public ReleaseHarness<L> {
 public:
  // Runs `r` with cdecl stack arguments, removes them and expects the stack
  // balanced; EAX.
  u32 call(recomp::Routine r, std::initializer_list<u32> arguments = {}) {
    const u32 esp = this->t.c.esp;
    recomp::push_arguments(this->t.c, arguments);
    EXPECT_TRUE(this->t.run(r.address)) << std::hex << r.address;
    this->t.c.esp += 4 * static_cast<u32>(arguments.size());
    EXPECT_EQ(this->t.c.esp, esp) << std::hex << r.address;
    return this->t.c.eax;
  }
  // A cdecl callee that records its calls and changes what cdecl lets it.
  void stub_cdecl(recomp::Routine r, std::function<void(CpuState&)> body = {}) {
    this->stub(r, {.body = std::move(body), .kept = cdecl_kept});
  }
  // The first `n` stack arguments of each call of `r`.
  std::vector<std::vector<u32>> arguments_of(recomp::Routine r, u32 n) const {
    std::vector<std::vector<u32>> out;
    for (const StubCall& call : this->calls_of(r)) out.emplace_back(call.arguments, call.arguments + n);
    return out;
  }
  // An image record at `data`: `rows` rows of 8 x `units` pixels, the row
  // flags, then the pixels from the next 4-byte boundary, stored as four
  // plane groups (group k holds the pixels whose x mod 4 = k). Pixel
  // (x, y) has the value pixel(x, y). The image pointer table names it as
  // image `number`. The address of the pixels.
  template <class Pixel>
  u32 write_image(u32 number, u32 data, u32 rows, u32 units, const std::vector<u8>& flags, Pixel pixel) {
    this->set_dword(L::image_data_table + 4 * number, data);
    this->set_byte(data, rows);
    this->set_byte(data + 1, units);
    for (u32 r = 0; r < rows; ++r) this->set_byte(data + 2 + r, r < flags.size() ? flags[r] : 0);
    const u32 pixels = (data + 2 + rows + 3) & ~3u;
    const u32 width = 8 * units, group = rows * width / 4;
    for (u32 y = 0; y < rows; ++y)
      for (u32 x = 0; x < width; ++x) this->set_byte(pixels + (x % 4) * group + y * (width / 4) + x / 4, pixel(x, y));
    return pixels;
  }
};

}  // namespace kolv::testing
