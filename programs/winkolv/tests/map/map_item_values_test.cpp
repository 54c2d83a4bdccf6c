/*
 * Runs draw_map_item_values on a prepared machine and checks which map items get a number, with
 * what registers and at what point. The fixture frees the item table, sets camera and view, and
 * replaces the three callees with recording stubs, so a test places items, calls draw() and reads
 * the calls back. The rating stub derives its result from EDI, which lets one item's number be
 * followed from rating through formatting.
 */
#include <iterator>
#include <vector>

#include "map/map_markers.h"
#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class MapItemValues : public MapHarness<L> {
 public:
  static constexpr u32 item(u32 i) { return L::map_item_records + 40 * i; }
  static constexpr u32 descriptor(u32 kind) { return L::map_item_descriptors + 25 * kind; }

  MapItemValues() {
    // An x word of 0xFFFF marks a free item, so nothing is rated until a test calls set_item().
    for (u32 i = 0; i < 200; ++i) this->set_word(item(i), 0xFFFF);
    this->put(L::debug_values_flag, 1);
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->put(L::view_width, 592);
    this->put(L::view_height, 384);
    // Each item's rating is 1000 + its index.
    this->stub(L::rate_map_item, {.body = [](CpuState& c) { c.eax = 1000 + (c.edi - item(0)) / 40; },
                                  .kept = kept_registers::all & ~kept_registers::eax & ~kept_registers::ebp &
                                          ~kept_registers::edx});
    this->stub(L::format_signed_decimal);
    this->stub(L::draw_text_line_at);
  }
  void set_item(u32 i, u16 x, u16 y, u32 descriptor_pointer) {
    this->set_word(item(i), x);
    this->set_word(item(i) + 2, y);
    this->set_dword(item(i) + 4, descriptor_pointer);
  }
  void draw() {
    this->t.poison_registers();
    this->run(L::draw_map_item_values);
  }
};
TYPED_TEST_SUITE(MapItemValues, Releases);

TYPED_TEST(MapItemValues, TwelveKindsAreRatedFormattedAndDrawnInTableOrder) {
  using L = TypeParam;
  using F = MapItemValues<L>;
  // The shown kinds fill items 0 to 11 and the others items 12 to 17, at one visible point, so the
  // kind alone decides. World (1100, 2100) less the camera (1000, 2000) gives the expected (100,
  // 100).
  const u8 shown[] = {5, 21, 22, 23, 24, 8, 26, 31, 33, 35, 37, 29};
  const u8 passed_over[] = {0, 1, 28, 36, 30, 255};
  u32 i = 0;
  for (const u8 kind : shown) this->set_item(i++, 1100, 2100, F::descriptor(kind));
  for (const u8 kind : passed_over) this->set_item(i++, 1100, 2100, F::descriptor(kind));
  this->draw();
  const auto rated = this->calls_of(L::rate_map_item);
  const auto formatted = this->calls_of(L::format_signed_decimal);
  const auto drawn = this->calls_of(L::draw_text_line_at);
  ASSERT_EQ(rated.size(), std::size(shown));
  ASSERT_EQ(formatted.size(), std::size(shown));
  ASSERT_EQ(drawn.size(), std::size(shown));
  for (u32 k = 0; k < std::size(shown); ++k) {
    EXPECT_EQ(rated[k].eax, shown[k]) << k;
    EXPECT_EQ(rated[k].edi, F::item(k));
    EXPECT_EQ(formatted[k].edx, 1000 + k);
    EXPECT_EQ(formatted[k].ecx & 0xFFFF, 6u);
    EXPECT_EQ(drawn[k].eax & 0xFFFF, 100u);
    EXPECT_EQ(drawn[k].ebx & 0xFFFF, 100u);
    EXPECT_EQ(drawn[k].esi, L::number_text);
    EXPECT_EQ((drawn[k].ecx >> 8) & 0xFF, 255u);
  }
  // The calls come item by item.
  const std::vector<u32> first = {L::rate_map_item.address, L::format_signed_decimal.address,
                                  L::draw_text_line_at.address};
  const std::vector<u32> calls = this->calls();
  EXPECT_EQ(std::vector<u32>(calls.begin(), calls.begin() + 3), first);
}

// The pointer's offset into the descriptor table is divided by 25: 5 * 25 + 3 gives quotient 5 in
// AL and remainder 3 in AH, hence 0x0305. Kind 4 with remainder 24 must not round up to 5. In the
// last two cases a truncated quotient (261 is 5 as a byte) or a 16-bit offset would look like kind
// 5, yet neither is rated.
TYPED_TEST(MapItemValues, TheKindComesFromTheDescriptorPointerWithTheRemainderInAh) {
  using L = TypeParam;
  using F = MapItemValues<L>;
  struct Case {
    u32 pointer;
    bool rated;
    u32 eax;
  };
  for (const Case& k : {Case{F::descriptor(5) + 3, true, 0x0305}, Case{F::descriptor(37) + 24, true, 0x1825},
                        Case{F::descriptor(4) + 24, false, 0}, Case{L::map_item_descriptors - 25, false, 0},
                        Case{L::map_item_descriptors + 6400 + 25 * 5, false, 0},
                        Case{L::map_item_descriptors + 65536 + 25 * 5, false, 0}}) {
    FreshMachine<F> f;
    f.set_item(7, 1100, 2100, k.pointer);
    f.draw();
    const auto rated = f.calls_of(L::rate_map_item);
    ASSERT_EQ(rated.size(), k.rated ? 1u : 0u) << std::hex << k.pointer;
    if (k.rated) {
      EXPECT_EQ(rated[0].eax, k.eax);
    }
  }
}

// The limits lie inside the 592 by 384 view: x 543 (592 - 49) and y 375 (384 - 9) are the last
// ones drawn. Rating comes before this test, so it happens once in each case.
TYPED_TEST(MapItemValues, ItemsOutsideTheViewAreRatedButNotDrawn) {
  using L = TypeParam;
  using F = MapItemValues<L>;
  struct Case {
    i32 dx, dy;
    bool drawn;
  };
  for (const Case& k : {Case{0, 0, true}, Case{-1, 0, false}, Case{0, -1, false}, Case{543, 375, true},
                        Case{544, 0, false}, Case{0, 376, false}}) {
    FreshMachine<F> f;
    f.set_item(0, static_cast<u16>(1000 + k.dx), static_cast<u16>(2000 + k.dy), F::descriptor(8));
    f.draw();
    EXPECT_EQ(f.calls_of(L::rate_map_item).size(), 1u);
    const auto drawn = f.calls_of(L::draw_text_line_at);
    ASSERT_EQ(drawn.size(), k.drawn ? 1u : 0u) << k.dx << "," << k.dy;
    if (k.drawn) {
      EXPECT_EQ(drawn[0].eax & 0xFFFF, static_cast<u32>(k.dx));
      EXPECT_EQ(drawn[0].ebx & 0xFFFF, static_cast<u32>(k.dy));
    }
  }
}

TYPED_TEST(MapItemValues, NothingIsRatedWhileTheSwitchIsOffOrForFreeItems) {
  using L = TypeParam;
  using F = MapItemValues<L>;
  // 0x8000 is negative as a signed word and is passed over just like 0xFFFF, although its kind 8
  // is a rated one.
  this->set_item(0, 0x8000, 2100, F::descriptor(8));
  this->set_item(1, 0xFFFF, 2100, F::descriptor(5));
  this->draw();
  EXPECT_TRUE(this->calls().empty());
  // With the switch on this item would be rated, so the empty call list below is due to the flag
  // alone.
  this->set_item(2, 1100, 2100, F::descriptor(5));
  this->put(L::debug_values_flag, 0);
  this->draw();
  EXPECT_TRUE(this->calls().empty());
}

}  // namespace
}  // namespace kolv::testing
