// What the tests of the screen texts share: the text module's fixture (the
// image slot as a recording stub that clobbers every register, test texts),
// glyph maps as stubs that take the codes a test chooses, and width tables
// whose entries differ from each other.
#pragma once

#include <vector>

#include "../text/text_fixture.h"

namespace kolv::testing {

// A code that a glyph map stub takes: the image it gives and its two results.
struct MappedGlyph {
  u8 code;
  u32 image;
  i32 raise, advance;
};

template <class L>
class ScreenTextTest : public TextTest<L> {
 protected:
  // The glyph map at `lookup` as a stub: it sets the two results to 0 and
  // `start`, then takes the codes of `mapped` (CF = 1, ECX = the image, the
  // results set); ECX is clobbered for every other code.
  void glyph_map(recomp::Routine lookup, std::vector<MappedGlyph> mapped, i32 start) {
    this->stub(lookup, keeping(kept::all & ~kept::ecx, [this, mapped, start](CpuState& c) {
                 const u8 code = static_cast<u8>(this->t.calls().back().edx);
                 put(c, L::extra_glyph_raise, 0);
                 put(c, L::extra_glyph_advance, start);
                 c.cf = 0;
                 for (const MappedGlyph& m : mapped) {
                   if (m.code != code) continue;
                   c.cf = 1;
                   c.ecx = m.image;
                   put(c, L::extra_glyph_raise, m.raise);
                   put(c, L::extra_glyph_advance, m.advance);
                 }
               }));
  }

  // Width tables: entry i of the large font 20 + i, of the small (and
  // variant) font 70 + i; text_glyph_widths entry i = (7 i + 3) mod 64.
  void distinct_screen_widths() {
    for (u32 i = 0; i < 42; ++i) this->set_byte(L::large_glyph_widths + i, 20 + i);
    for (u32 i = 0; i < 44; ++i) this->set_byte(L::small_glyph_widths + i, 70 + i);
    for (u32 i = 0; i < 224; ++i) this->set_byte(L::text_glyph_widths + i, text_width(i));
  }
  static constexpr u32 text_width(u32 i) { return (7 * i + 3) % 64; }
};

}  // namespace kolv::testing
