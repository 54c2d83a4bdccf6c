// Pulsing and fused map items: the pulse cycle with its map marks, area
// impacts and lifetime, the strength scaled on structures and in map areas,
// and the fuse that ends in a tile impact. Over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "map_item_frame_support.h"

namespace kolv {
namespace {

namespace MF = MapItemFrame;
namespace kept = testing::kept_registers;

constexpr u16 item_x = 1100, item_y = 2100;  // at (100, 100) in the view

// Runs the pulse routine on the item in slot 17 while the routines it calls are stubs. Those stubs
// note the flags they see, so a test can tell a flag that was up during a call from one that was
// merely left over afterwards.
template <class L>
class MapItemPulses : public testing::MapItemScene<L> {
 protected:
  // What the impact stubs saw of the flags while they ran.
  std::vector<u32> flags_in_scale, flags_in_impact, flags_in_tile_impact;
  // The scaling stub hands this back in dl. It differs from the 20 stored as pulse_strength, so
  // the strength reaching the area impact shows that the scaled value was passed on and not the
  // raw one.
  u8 scaled_strength = 4;
  u16 random_value = 0;
  CpuState before;

  void SetUp() override {
    testing::MapItemScene<L>::SetUp();
    // The upper half of eax is junk on purpose: cycle() expects it to be 0 at the end, so the
    // routine has to clear it after taking the random word. Just esi and edi are declared as kept
    // here, so the caller can't rely on its other registers across this call.
    this->stub(L::random_next, {.body = [this](CpuState& c) { c.eax = 0x5A5A0000u | random_value; },
                                .kept = kept::esi | kept::edi});
    // Stands in for the routine that MapItemImpactScaling tests for real. That one changes edx and
    // nothing else, so this stub keeps the other registers too.
    this->stub(L::scale_impact_strength_at_point,
               {.body =
                    [this](CpuState& c) {
                      flags_in_scale.push_back(recomp::get(c, L::pulse_impact_flag));
                      recomp::set_dl(c, scaled_strength);
                    },
                .kept = kept::all & ~kept::edx});
    this->stub(L::apply_area_impact_at_point, {.body =
                                                   [this](CpuState& c) {
                                                     flags_in_impact.push_back(recomp::get(c, L::pulse_impact_flag));
                                                     // Raises the flag as a side effect, so that a later
                                                     // check for 0 passes just when the pulse routine
                                                     // lowers it after the call. Without this line the
                                                     // flag could be 0 simply because nobody had touched
                                                     // it.
                                                     recomp::put(c, L::area_impact_flag, 1);
                                                   },
                                               .kept = kept::none});
    this->stub(L::apply_impact_to_tile, {.body =
                                             [this](CpuState& c) {
                                               // Packs both flags into one number, the fuse flag
                                               // from bit 8 up and the tile flag below it. 0x0101
                                               // therefore means that both were 1 while the impact
                                               // ran.
                                               flags_in_tile_impact.push_back(recomp::get(c, L::fuse_impact_flag) << 8 |
                                                                              recomp::get(c, L::fuse_tile_impact_flag));
                                             },
                                         .kept = kept::none});
    this->put(L::pulse_strength, 20);
    make_item(0, 0, 0);
  }
  static constexpr u32 item() { return testing::MapItemScene<L>::item(17); }
  // Puts the item at (item_x, item_y) on the map by giving place() the view position, which is the
  // map position less the camera. Pulsing items keep their remaining lifetime in the step byte,
  // the same byte that serves as a direction for the closing items of the slot tests.
  void make_item(u8 frame, u8 lifetime, u8 side) {
    this->place(17, 0, item_x - static_cast<i32>(this->camera_left), item_y - static_cast<i32>(this->camera_top));
    this->set_byte(item() + MF::frame, frame);
    this->set_byte(item() + MF::step, lifetime);
    this->set_byte(item() + MF::owner_side, side);
  }
  // Runs one cycle with the item's address in esi and its id in eax. The other registers are
  // poisoned first, so a value the routine forgets to load shows up. The state is kept in `before`
  // for tests that expect nothing to change.
  void cycle(u32 id) {
    this->t.poison_registers();
    this->t.c.esi = item();
    this->t.c.eax = id;
    before = this->t.c;
    this->run(L::cycle_pulsing_map_item);
    EXPECT_EQ(this->t.c.esi, before.esi);
    EXPECT_EQ(this->t.c.edi, before.edi);
    EXPECT_EQ(this->t.c.eax >> 16, 0u);
  }
  // Counts from the last forget_calls(), so a test that runs several cases has to clear the calls
  // before each cycle.
  bool pulsed() const { return !this->calls_of(L::apply_area_impact_at_point).empty(); }
};
TYPED_TEST_SUITE(MapItemPulses, testing::Releases);

TYPED_TEST(MapItemPulses, CycleWrapsAfterFourOrSixFrames) {
  using L = TypeParam;
  struct Case {
    u32 id;
    u8 frame, after;
    bool pulse;
  };
  // A six-frame id goes back to 0 once the raised frame is 6 or more, so 200 becomes 201, then 0,
  // and pulses. A four-frame id keeps the low two bits of the raised frame: 7 becomes 8, then 0,
  // and pulses, while 9 becomes 10, then 2, and doesn't.
  const Case cases[] = {
      {L::six_frame_pulse_id_1, 0, 1, false}, {L::six_frame_pulse_id_2, 4, 5, false},
      {L::six_frame_pulse_id_3, 5, 0, true},  {L::six_frame_pulse_id_1, 200, 0, true},
      {L::six_frame_pulse_id_1, 255, 0, false},  // 255 + 1 wraps to 0, below 6
      {L::four_frame_pulse_id_1, 0, 1, false}, {L::four_frame_pulse_id_2, 1, 2, false},
      {L::four_frame_pulse_id_3, 2, 3, false}, {L::four_frame_pulse_id_4, 3, 0, true},
      {L::four_frame_pulse_id_1, 7, 0, true},  {L::four_frame_pulse_id_1, 9, 2, false},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    // A lifetime of 127 isn't counted down, so the item survives the pulses and the cases differ
    // in nothing but id and frame.
    this->make_item(k.frame, 127, 0);
    this->cycle(k.id);
    SCOPED_TRACE(::testing::Message() << k.id << " frame " << int{k.frame});
    EXPECT_EQ(this->byte(TestFixture::item() + MF::frame), k.after);
    EXPECT_EQ(this->pulsed(), k.pulse);
    EXPECT_EQ(this->calls_of(L::random_next).size(), k.pulse ? 1u : 0u);
    // A cycle without a pulse leaves even the id in eax alone.
    if (!k.pulse) this->expect_registers_kept(this->before);
  }
}

TYPED_TEST(MapItemPulses, PulseStrikesForTheItemsSide) {
  using L = TypeParam;
  // A mark is added when the low three bits of the random word are all set. 0xFFF7 shows that the
  // higher bits don't matter, and 6 and 3 show that two set bits aren't enough. With evenly spread
  // values that is one pulse in eight.
  for (const u16 random : {0x0007, 0xFFF7, 0x0006, 0x0003}) {
    this->t.forget_calls();
    this->flags_in_scale.clear();
    this->flags_in_impact.clear();
    this->random_value = random;
    // Frame 5 of a six-frame id wraps on the next cycle, so a single call is enough for a pulse.
    this->make_item(5, 127, 2);
    this->cycle(L::six_frame_pulse_id_1);
    SCOPED_TRACE(random);
    const bool mark = (random & 7) == 7;
    // The order matters: the strength has to be scaled before the impact uses it, and the optional
    // mark comes between the random draw and the scaling.
    std::vector<u32> order = {L::random_next.address};
    if (mark) order.push_back(L::add_map_mark.address);
    order.push_back(L::scale_impact_strength_at_point.address);
    order.push_back(L::apply_area_impact_at_point.address);
    EXPECT_EQ(this->calls(), order);
    if (mark) {
      const auto m = this->calls_of(L::add_map_mark)[0];
      EXPECT_EQ(m.eax & 0xFFFF, item_x);
      EXPECT_EQ(m.ebx & 0xFFFF, item_y);
    }
    const auto scale = this->calls_of(L::scale_impact_strength_at_point)[0];
    EXPECT_EQ(scale.eax & 0xFFFF, item_x);
    EXPECT_EQ(scale.ebx & 0xFFFF, item_y);
    // The scaling gets the stored strength of 20, and the impact further down gets the 4 that the
    // scaling returned.
    EXPECT_EQ(scale.edx & 0xFF, 20u);
    const auto impact = this->calls_of(L::apply_area_impact_at_point)[0];
    EXPECT_EQ(impact.eax & 0xFFFF, item_x);
    EXPECT_EQ(impact.ebx & 0xFFFF, item_y);
    EXPECT_EQ(impact.edx & 0xFF, 4u);
    EXPECT_EQ(this->get(L::impact_owner_side), 2u);
    // The flag is 255 during both the scaling and the impact and is lowered again before the
    // routine returns. Raising it later, just ahead of the impact, would fail here.
    EXPECT_EQ(this->flags_in_scale, (std::vector<u32>{255}));
    EXPECT_EQ(this->flags_in_impact, (std::vector<u32>{255}));
    EXPECT_EQ(this->get(L::pulse_impact_flag), 0u);
    EXPECT_EQ(this->get(L::area_impact_flag), 0u);
    EXPECT_EQ(this->byte(TestFixture::item() + MF::step), 127u);
  }
}

TYPED_TEST(MapItemPulses, LifetimeRunsOutInStepsOfEight) {
  using L = TypeParam;
  struct Case {
    u8 lifetime, after;
    bool gone;
  };
  // Eight is taken off and the item goes when bit 7 of the result is set, whatever the start value
  // was. So 8 leaves 0 and lives, 7 leaves 0xFF and dies, and 0x80 leaves 0x78 and lives although
  // it would be negative as a signed byte. 127 is exempt and stays as it is.
  const Case cases[] = {{0, 0xF8, true},     {8, 0, false},        {7, 0xFF, true},  {127, 127, false},
                        {0x80, 0x78, false}, {0xFF, 0xF7, true},   {0x87, 0x7F, false}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    // Frame 3 of a four-frame id wraps at once, and the lifetime is counted down on a pulse. The
    // random value is still 0 in this test, which rules out the random mark, so a mark found below
    // comes from the item's end.
    this->make_item(3, k.lifetime, 1);
    this->cycle(L::four_frame_pulse_id_2);
    SCOPED_TRACE(int{k.lifetime});
    EXPECT_EQ(this->byte(TestFixture::item() + MF::step), k.after);
    // Freeing an item overwrites its x word and leaves y alone. The mark's position therefore has
    // to be read before x is lost, which the check of the mark's eax confirms.
    EXPECT_EQ(this->word(TestFixture::item() + MF::x), k.gone ? MF::freed : item_x);
    EXPECT_EQ(this->word(TestFixture::item() + MF::y), item_y);
    const auto marks = this->calls_of(L::add_map_mark);
    ASSERT_EQ(marks.size(), k.gone ? 1u : 0u);
    if (k.gone) {
      // The mark lies where the item was, and comes after the impact.
      EXPECT_EQ(marks[0].eax & 0xFFFF, item_x);
      EXPECT_EQ(marks[0].ebx & 0xFFFF, item_y);
      EXPECT_EQ(this->calls().back(), L::add_map_mark.address);
    }
  }
}

TYPED_TEST(MapItemPulses, ItemPulsesOnceMorePerEightOfLifetime) {
  using L = TypeParam;
  // 127 is left out because it doesn't count down: the loop would then end at the limit of 1000
  // cycles and not at a freed item.
  for (const u8 lifetime : {0, 7, 8, 20, 126}) {
    this->t.forget_calls();
    this->make_item(0, lifetime, 0);
    u32 cycles = 0;
    while (this->word(TestFixture::item()) != MF::freed && cycles < 1000) {
      this->cycle(L::four_frame_pulse_id_1);
      ++cycles;
    }
    // A lifetime of 20 goes to 12, then 4, then below zero, which makes 3 pulses, the same as 20 /
    // 8 + 1. Starting from frame 0 each pulse takes four cycles, so the item lasts 12. A lifetime
    // of 0 still gives one pulse.
    EXPECT_EQ(this->calls_of(L::apply_area_impact_at_point).size(), lifetime / 8u + 1) << int{lifetime};
    EXPECT_EQ(cycles, 4 * (lifetime / 8u + 1)) << int{lifetime};
  }
}

// Runs the real scaling routine with its two lookups replaced. Each stub answers through the carry
// flag, set from on_structure or in_area, so a test picks the ground under the point without
// building a map.
template <class L>
class MapItemImpactScaling : public testing::MapItemScene<L> {
 protected:
  bool on_structure = false, in_area = false;
  std::vector<u8> filter_seen;
  CpuState before;

  void SetUp() override {
    testing::MapItemScene<L>::SetUp();
    // Notes the state filter while the lookup runs, because it is back at 0 by the time the
    // routine returns. No register is kept, so the routine has to save the point and the strength
    // itself if it needs them after this call.
    this->stub(L::find_structure_at_point, {.body =
                                                [this](CpuState& c) {
                                                  filter_seen.push_back(recomp::get(c, L::structure_state_filter));
                                                  c.cf = on_structure;
                                                },
                                            .kept = kept::none});
    this->stub(L::find_area_at_point, {.body = [this](CpuState& c) { c.cf = in_area; }, .kept = kept::none});
  }
  // Runs the scaling at point (640, 480) with the strength in dl. The upper parts of eax, ebx and
  // edx hold distinct junk, which shows whether the routine uses the narrow values and restores
  // the full registers.
  void scale(u8 strength, u8 percent) {
    this->put(L::structure_area_damage_percent, percent);
    this->t.forget_calls();
    filter_seen.clear();
    this->t.poison_registers();
    this->t.c.eax = 0x11110000u | 640;
    this->t.c.ebx = 0x22220000u | 480;
    this->t.c.edx = 0x33333300u | strength;
    before = this->t.c;
    this->run(L::scale_impact_strength_at_point);
  }
};
TYPED_TEST_SUITE(MapItemImpactScaling, testing::Releases);

TYPED_TEST(MapItemImpactScaling, StrengthIsAPercentageOnStructuresAndInAreas) {
  using L = TypeParam;
  struct Case {
    u8 strength, percent;
    u32 scaled;
  };
  // The result is strength * percent / 100 rounded down, but at least 1. So 20 at 24 percent is
  // 480 / 100 = 4, while 3 at 24 percent would be 0 and is lifted to 1, as is a strength of 0. 255
  // at 255 percent gives 650, more than a byte holds, so the whole of edx is compared.
  const Case cases[] = {{20, 24, 4}, {3, 24, 1}, {0, 24, 1}, {255, 255, 650}, {100, 50, 50}, {99, 100, 99}};
  for (const bool structure : {true, false}) {
    for (const Case& k : cases) {
      this->on_structure = structure;
      this->in_area = !structure;
      this->scale(k.strength, k.percent);
      SCOPED_TRACE(::testing::Message() << structure << " " << int{k.strength} << " " << int{k.percent});
      EXPECT_EQ(this->t.c.edx, k.scaled);
      this->expect_registers_kept(this->before, kept::edx);
      EXPECT_EQ(this->filter_seen, (std::vector<u8>{1}));
      EXPECT_EQ(this->get(L::structure_state_filter), 0u);
      // The area lookup is a fallback: it is skipped once a structure has been found. The
      // percentage is therefore applied once at most.
      EXPECT_EQ(this->calls_of(L::find_area_at_point).size(), structure ? 0u : 1u);
    }
  }
}

TYPED_TEST(MapItemImpactScaling, AreaScanIsGivenThePointAgain) {
  using L = TypeParam;
  this->in_area = true;
  this->scale(20, 24);
  const auto structure = this->calls_of(L::find_structure_at_point);
  const auto area = this->calls_of(L::find_area_at_point);
  ASSERT_EQ(structure.size(), 1u);
  ASSERT_EQ(area.size(), 1u);
  // The structure stub destroys eax and ebx, so finding 640 and 480 again in the second call means
  // that the routine put them back in between.
  EXPECT_EQ(structure[0].eax & 0xFFFF, 640u);
  EXPECT_EQ(structure[0].ebx & 0xFFFF, 480u);
  EXPECT_EQ(area[0].eax & 0xFFFF, 640u);
  EXPECT_EQ(area[0].ebx & 0xFFFF, 480u);
}

TYPED_TEST(MapItemImpactScaling, ElsewhereNothingChanges) {
  // Both answers are false here, so the strength of 20 comes back unscaled, with even the junk
  // above dl still in place.
  this->scale(20, 24);
  this->expect_registers_kept(this->before);
}

// Borrows the stubs and the item in slot 17 from the pulse fixture. The pulse tests aren't
// repeated for it, since gtest binds a typed test to the suite it is declared for.
template <class L>
class MapItemFuses : public MapItemPulses<L> {
 protected:
  void tick(u16 fuse) {
    this->set_word(this->item() + MF::fuse, fuse);
    this->t.forget_calls();
    this->flags_in_tile_impact.clear();
    this->t.poison_registers();
    this->t.c.esi = this->item();
    // Carry is the routine's answer for an explosion. It starts out set, so a fuse that doesn't go
    // off passes just when the routine clears it.
    this->t.c.cf = true;
    this->before = this->t.c;
    this->run(L::tick_map_item_fuse);
    // The registers have to survive the explosion as well, although the tile impact stub keeps
    // none of them.
    this->expect_registers_kept(this->before);
  }
};
TYPED_TEST_SUITE(MapItemFuses, testing::Releases);

TYPED_TEST(MapItemFuses, FuseCountsDownAndExplodesAtOne) {
  using L = TypeParam;
  struct Case {
    u16 fuse, after;
    bool explodes;
  };
  // 0 means that no fuse is lit, and it must not wrap to 0xFFFF. The item explodes on the step
  // from 1 to 0. 0xFFFF counts down to 0xFFFE, so the fuse is a full unsigned word and a high
  // value isn't taken for an expired one.
  const Case cases[] = {{0, 0, false}, {2, 1, false}, {0xFFFF, 0xFFFE, false}, {1, 0, true}};
  for (const Case& k : cases) {
    this->make_item(0, 0, 0);
    this->tick(k.fuse);
    SCOPED_TRACE(k.fuse);
    EXPECT_EQ(this->t.c.cf, k.explodes);
    EXPECT_EQ(this->word(TestFixture::item() + MF::fuse), k.after);
    EXPECT_EQ(this->word(TestFixture::item() + MF::x), k.explodes ? MF::freed : item_x);
    const auto impacts = this->calls_of(L::apply_impact_to_tile);
    ASSERT_EQ(impacts.size(), k.explodes ? 1u : 0u);
    if (k.explodes) {
      // The impact lands one pixel right of and below the item's own point, with a fixed strength
      // of 80 that fills the whole of edx.
      EXPECT_EQ(impacts[0].eax & 0xFFFF, item_x + 1u);
      EXPECT_EQ(impacts[0].ebx & 0xFFFF, item_y + 1u);
      EXPECT_EQ(impacts[0].edx, 80u);
      EXPECT_EQ(this->flags_in_tile_impact, (std::vector<u32>{0x0101}));
      EXPECT_EQ(this->get(L::fuse_impact_flag), 0u);
      EXPECT_EQ(this->get(L::fuse_tile_impact_flag), 0u);
    }
  }
}

TYPED_TEST(MapItemFuses, FuseOfNFramesExplodesInTheNthPass) {
  using L = TypeParam;
  this->stub(L::apply_impact_to_tile);
  this->make_item(0, 0, 0);
  this->set_word(TestFixture::item() + MF::fuse, 3);
  // The fuse goes 3, 2, 1, 0 over the passes and fires in the third. The calls aren't forgotten in
  // between, so the count covers every pass so far. The draw list is reset each time, which shows
  // that the item is drawn in the first two passes and is gone from the one in which it explodes.
  for (u32 frame = 1; frame <= 3; ++frame) {
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->run(L::update_and_draw_map_items);
    EXPECT_EQ(this->calls_of(L::apply_impact_to_tile).size(), frame == 3 ? 1u : 0u);
    EXPECT_EQ(this->queued_count(), frame == 3 ? 0u : 1u);
  }
}

}  // namespace
}  // namespace kolv
