/*
 * Runs the routines that draw one- and two-digit numbers and checks which glyphs they ask for. A
 * test loads the value, place and stride into registers through draw(), the stubs at the two glyph
 * copies append what they receive to a list, and the test compares that list with the expected
 * one. Addresses inside the two-digit routine are also entered directly, and each must end in a
 * panic.
 */
#include <vector>

#include "../render/render_fixture.h"
#include "panic_message.h"

namespace kolv {
namespace {

// The number routines with both glyph copies as stubs that record what
// they were asked to draw.
template <class L>
class Digits : public RenderHarness<L> {
 public:
  // The fields after `copy` come from EAX, EDX, EDI, ECX and EBX at the call. The return address
  // tells which call site drew the glyph.
  struct Glyph {
    u32 copy, digit, skip, place, stride, colour, return_address;
    bool operator==(const Glyph&) const = default;
  };
  std::vector<Glyph> glyphs;
  // EAX, ESI and EDI are outside the kept mask, so a routine that needs its place after the first
  // glyph cannot take it from EDI.
  Digits() {
    // The glyph routine keeps EBX, ECX, EDX and EBP.
    constexpr unsigned glyph_keeps = kept::ebx | kept::ecx | kept::edx | kept::ebp;
    this->stub(L::draw_sprite_rows_unrolled_first, {.body = record(1), .kept = glyph_keeps});
    this->stub(L::draw_sprite_rows_unrolled_second, {.body = record(2), .kept = glyph_keeps});
    this->put(L::digit_background_colour, 87);
  }
  std::function<void(CpuState&)> record(u32 copy) {
    return [this, copy](CpuState&) {
      const auto& k = this->t.calls().back();
      glyphs.push_back({copy, k.eax, k.edx, k.edi, k.ecx, k.ebx, k.return_address});
    };
  }
  void draw(recomp::Routine r, u32 value, u32 place, u32 stride) {
    glyphs.clear();
    // Poisoning has to come before the inputs are loaded, or it would overwrite them.
    this->t.poison_registers();
    this->t.c.eax = value;
    this->t.c.edi = place;
    this->t.c.ecx = stride;
    this->run(r);
  }
};
TYPED_TEST_SUITE(Digits, Releases);

TYPED_TEST(Digits, TwoDigitNumbersDrawTheTensThenTheUnitsGlyph) {
  using L = TypeParam;
  using Glyph = typename TestFixture::Glyph;
  const u32 field = 0x2100000;
  for (const u8 high : {0, 1}) {
    this->put(L::high_resolution_flag, high);
    const u32 step = high ? 10 : 5;
    for (const u32 stride : {48u, 96u, 272u}) {
      for (u32 n = 0; n < 100; ++n) {
        this->draw(L::enter_unrolled_sprite_routine, n, field, stride);
        const u32 units = n % 10;
        // At high resolution 37 gives digit 3 with skip 0 at the field, then digit 7 with skip 1
        // ten bytes on. For 34 the units glyph has skip 0, as 4 is the one digit drawn without it.
        const std::vector<Glyph> expected = {
            {1, n / 10, 0, field, stride, 87, L::two_digit_tens_return},
            {2, units, units == 4 ? 0u : 1u, field + step, stride, 87, L::two_digit_units_return}};
        ASSERT_EQ(this->glyphs, expected) << n << " stride " << stride << " high " << int{high};
      }
    }
  }
}

TYPED_TEST(Digits, TheUnitsDigitAloneIsDrawnWhereTheNumbersUnitsGo) {
  using L = TypeParam;
  using Glyph = typename TestFixture::Glyph;
  struct Case {
    u32 value, digit, skip;
  };
  // The routine takes a whole value and finds the units itself. 0xFFFFFFFF is 4294967295 and gives
  // 5, so the division is unsigned.
  const Case cases[] = {{4, 4, 0}, {14, 4, 0}, {254, 4, 0}, {5, 5, 1}, {10, 0, 1}, {0xFFFFFFFF, 5, 1}};
  // Any non-zero flag counts as high resolution, hence the 2.
  for (const u8 high : {0, 2}) {
    this->put(L::high_resolution_flag, high);
    for (const Case& k : cases) {
      this->draw(L::draw_units_digit, k.value, 0x2100000, 96);
      const std::vector<Glyph> expected = {
          {2, k.digit, k.skip, 0x2100000u + (high ? 10 : 5), 96, 87, L::units_digit_return}};
      EXPECT_EQ(this->glyphs, expected) << k.value;
    }
  }
}

TYPED_TEST(Digits, TheBackgroundColourFillsOnlyTheLowByteOfEbx) {
  using L = TypeParam;
  // 0xFE has its top bit set, so a sign-extended load would show as 0xFFFFFFFE. The comparison
  // covers all of EBX, which draw() has poisoned.
  this->put(L::digit_background_colour, 0xFE);
  this->draw(L::enter_unrolled_sprite_routine, 37, 0x2100000, 48);
  ASSERT_EQ(this->glyphs.size(), 2u);
  EXPECT_EQ(this->glyphs[0].colour, 0xFEu);
  EXPECT_EQ(this->glyphs[1].colour, 0xFEu);
  EXPECT_EQ(this->t.c.esp, recomp::testing::initial_stack_pointer);
}

TEST(DosDigits, AddressesInsideTheNumberRoutineStopTheGame) {
  Digits<Dos> d;
  for (const recomp::Routine r : {Dos::two_digit_inner_ff, Dos::two_digit_inner_100, Dos::two_digit_inner_101,
                                  Dos::two_digit_inner_102, Dos::two_digit_inner_105, Dos::two_digit_inner_112})
    EXPECT_NE(recomp::testing::panic_message([&] { d.t.run(r.address); }), "") << std::hex << r.address;
}

}  // namespace
}  // namespace kolv
