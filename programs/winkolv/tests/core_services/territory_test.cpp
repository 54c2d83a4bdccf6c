/*
 * Checks three routines against known memory and register values: one fills a share byte for four
 * sides, one draws an extra pointer image, one finds an image record. Stubs replace the callees
 * and log their registers, so a test sets memory, runs the routine, then reads back both memory
 * and log. The log keeps growing over the runs of a test, and later counts include earlier runs.
 */
#include "core_services/territory.h"
#include "release_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class Territory : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(Territory, Releases);

TYPED_TEST(Territory, EachSidesShareIsItsPercentage) {
  using L = TypeParam;
  std::vector<u8> percent = {0, 100, 33, 0};
  // The body captures percent by reference, so the reassignment before the second run changes its
  // answers. The upper half 0xABCD is junk: a share must come from the low byte alone, 33 from
  // 0xABCD0021.
  this->stub(L::side_territory_percent, {.body = [&](CpuState& c) {
                                           const u32 side = this->t.calls().back().eax;
                                           c.eax = 0xABCD0000u | percent.at(side);
                                         },
                                         .kept = kept_registers::ebx | kept_registers::esi | kept_registers::ebp});
  // All ones first, so that a share of 0 has to be written to pass.
  this->set_dword(L::side_territory_share, 0xFFFFFFFFu);
  this->t.poison_registers();
  this->run(L::update_side_territory_shares);
  const auto calls = this->calls_of(L::side_territory_percent);
  ASSERT_EQ(calls.size(), 4u);
  for (u32 side = 0; side < 4; ++side) {
    EXPECT_EQ(calls[side].eax, side);  // the full register
    EXPECT_EQ(this->byte(L::side_territory_share + side), percent[side]) << side;
  }
  // No territory in use: every share 0.
  percent = {0, 0, 0, 0};
  this->run(L::update_side_territory_shares);
  EXPECT_EQ(this->dword(L::side_territory_share), 0u);
}

class PointerImageDos : public ReleaseHarness<Dos> {
 public:
  static constexpr u32 draw_image = 0x1077000;
  PointerImageDos() {
    stub(Dos::fill_small_table_with_16, {.body = [](CpuState& c) {
                                           for (u32 k = 0; k < 16; ++k) recomp::wr8(c, 0x10c0018 + k, 16);
                                         },
                                         .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ecx |
                                                                         kept_registers::edi)});
    stub(Dos::fill_small_table_with_32, {.body = [](CpuState& c) {
                                           for (u32 k = 0; k < 16; ++k) recomp::wr8(c, 0x10c0018 + k, 32);
                                         },
                                         .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ecx |
                                                                         kept_registers::edi)});
    t.stub(draw_image, {.body = {}, .kept = kept_registers::none});
    // The routine reaches the drawing code through this table entry, so the stub needs only an
    // address of its own.
    set_dword(Dos::render_driver_table, draw_image);
    put(Dos::mouse_x, 150);
    put(Dos::mouse_y, 90);
    put(Dos::pointer_in_view, 1);
    // Differs from mouse_x, so an x taken from here would fail the check for 150.
    put(Dos::view_pointer_x, 5);
  }
  std::vector<StubCall> draws() {
    std::vector<StubCall> out;
    for (const StubCall& call : t.calls())
      if (call.address == draw_image) out.push_back(call);
    return out;
  }
};

TEST_F(PointerImageDos, APositiveNumberIsAnImageDrawnAtTheMouse) {
  put(Dos::pointer_extra_image, 2801);
  put(Dos::pointer_colour_flag, 1);
  run(Dos::draw_pointer_extra_image);
  EXPECT_EQ(calls(), (std::vector<u32>{Dos::fill_small_table_with_16.address, Dos::fill_small_table_with_32.address,
                                       draw_image}));
  EXPECT_EQ(byte(0x10c0018 + 15), 32);
  const auto drawn = draws();
  EXPECT_EQ(drawn[0].ecx & 0xFFFF, 2801u);
  EXPECT_EQ(drawn[0].eax & 0xFFFF, 150u);
  EXPECT_EQ(drawn[0].ebx & 0xFFFF, 90u);
  put(Dos::pointer_colour_flag, 0);
  run(Dos::draw_pointer_extra_image);
  // Still the one from the first run: with the flag at 0 this fill is skipped, but the image is
  // drawn.
  EXPECT_EQ(calls_of(Dos::fill_small_table_with_32).size(), 1u);
  EXPECT_EQ(draws().size(), 2u);
}

TEST_F(PointerImageDos, ANegativeNumberNamesARecordOfTheImageTable) {
  set_word(Dos::image_entry_table, 1111);
  set_word(Dos::image_entry_table + 25, 2222);
  // The record index is -v - 1 and a record has 25 bytes: -1 reads the word at offset 0, -2 the
  // one at offset 25.
  for (i16 v : {-1, -2}) {
    put(Dos::pointer_extra_image, v);
    run(Dos::draw_pointer_extra_image);
  }
  const auto drawn = draws();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].ecx & 0xFFFF, 1111u);
  EXPECT_EQ(drawn[1].ecx & 0xFFFF, 2222u);
  EXPECT_EQ(drawn[1].eax & 0xFFFF, 150u);
  EXPECT_TRUE(calls_of(Dos::fill_small_table_with_16).empty());
  // Zero draws nothing: the count stays at the two earlier draws.
  put(Dos::pointer_extra_image, 0);
  run(Dos::draw_pointer_extra_image);
  EXPECT_EQ(draws().size(), 2u);
}

TEST_F(PointerImageDos, ImageEntryRecordRegisters) {
  t.poison_registers();
  const CpuState before = t.c;
  t.c.eax = 0x12340000u | 3000;
  run(Dos::image_entry_record);
  // 3000 x 25 = 75000 = 0x124F8.
  EXPECT_EQ(t.c.ebp, Dos::image_entry_table + 0x24F8);
  EXPECT_EQ(t.c.ebx, 25u);
  // The 16-bit multiplication leaves its product in DX:AX as 1:0x24F8, and only AX goes into the
  // address. Offsets thus wrap from index 2622 on, where 2622 x 25 = 65550 gives 14.
  EXPECT_EQ(t.c.edx, (before.edx & 0xFFFF0000u) | 1);
  EXPECT_EQ(t.c.eax, 0x123424F8u);
  EXPECT_EQ(t.c.esi, before.esi);
}

}  // namespace
}  // namespace kolv::testing
