// What the tests of the text module share: the release harness, a place for
// test texts, and the display driver's image slot as a stub that records
// every glyph and clobbers every register.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {

namespace kept = recomp::testing::kept_registers;

// One call of the image slot: the glyph number and where it was drawn.
struct DrawnGlyph {
  u32 glyph, x, y;
  bool operator==(const DrawnGlyph&) const = default;
};

template <class L>
class TextTest : public ReleaseHarness<L> {
 protected:
  // Guest addresses of the tests' own: texts, and the image slot's routine.
  static constexpr u32 text_address = 0x00700000;
  static constexpr u32 draw_image_stub = 0x00680000;

  TextTest() {
    recomp::wr32(this->t.c, L::render_driver_table, draw_image_stub);
    this->t.stub(draw_image_stub, keeping(kept::none));
  }

  // Writes a zero-terminated text and returns its address.
  u32 text(const std::string& bytes, u32 at = text_address) {
    for (std::size_t i = 0; i < bytes.size(); ++i) this->set_byte(at + static_cast<u32>(i), static_cast<u8>(bytes[i]));
    this->set_byte(at + static_cast<u32>(bytes.size()), 0);
    return at;
  }

  std::vector<DrawnGlyph> drawn() const {
    std::vector<DrawnGlyph> out;
    for (const recomp::testing::StubCall& call : this->t.calls())
      if (call.address == draw_image_stub) out.push_back({call.ecx, call.eax, call.ebx});
    return out;
  }

  // Fills the advance bytes of `font_width_table` (and the 85 bytes after
  // them, font 4's) with values that differ from each neighbour's, so that a
  // wrong index shows: entry i = (37 i + 11) mod 256.
  void distinct_widths() {
    for (u32 i = 0; i < 256 + 85; ++i) this->set_byte(L::font_width_table + i, width_of(i));
  }
  static constexpr u8 width_of(u32 i) { return static_cast<u8>(37 * i + 11); }
};

}  // namespace kolv::testing
