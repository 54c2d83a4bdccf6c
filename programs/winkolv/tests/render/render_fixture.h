// What the tests of the render top share: a release with its whole table
// installed, and a level graphics block built by the test.
#pragma once

#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv {

namespace kept = recomp::testing::kept_registers;

template <class L>
class RenderHarness : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  // Where the tests put their blocks and pictures: outside both images.
  static constexpr u32 block_address = 0x2000000;
  static constexpr u32 scratch = 0x2400000;

  struct Image {
    u16 height, width;
  };
  // A block at `at` with its directory in the stored form.
  void store_block(u32 at, const std::vector<Image>& images, u16 first_offset) {
    this->set_word(at + 2, static_cast<u32>(images.size()));
    for (std::size_t n = 0; n < images.size(); ++n) {
      const u32 entry = at + 4 + 8 * static_cast<u32>(n);
      this->set_word(entry, n == 0 ? first_offset : 0xBEEF);
      this->set_word(entry + 2, images[n].height);
      this->set_word(entry + 4, images[n].width);
      this->set_word(entry + 6, 0xCAFE);
    }
  }
  // The level's block in the working form: image n is height x width bytes,
  // each byte `fill(n, i)`.
  template <class Fill>
  void level_block(const std::vector<Image>& images, Fill fill) {
    this->put(L::level_graphics_base, block_address);
    u32 offset = 4 + 8 * static_cast<u32>(images.size() + 1);
    for (std::size_t n = 0; n <= images.size(); ++n) {
      const u32 entry = block_address + 4 + 8 * static_cast<u32>(n);
      this->set_dword(entry, offset);
      if (n == images.size()) break;
      this->set_word(entry + 4, images[n].height);
      this->set_word(entry + 6, images[n].width);
      const u32 size = u32{images[n].height} * images[n].width;
      for (u32 i = 0; i < size; ++i) this->set_byte(block_address + offset + i, fill(static_cast<u32>(n), i));
      offset += size;
    }
  }
  u32 image_pixels(u32 n) { return block_address + this->dword(block_address + 4 + 8 * n); }
  std::vector<u8> bytes(u32 at, u32 count) {
    std::vector<u8> out;
    for (u32 i = 0; i < count; ++i) out.push_back(this->byte(at + i));
    return out;
  }
};

}  // namespace kolv
