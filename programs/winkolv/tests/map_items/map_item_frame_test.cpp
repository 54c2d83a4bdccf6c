// The map items' pass of the frame over a synthetic item table: the walk,
// countdowns, the full draw lists, animation, the view test, underlay images
// and the plain form. Over both releases.
#include <gtest/gtest.h>

#include "map_item_frame_support.h"

namespace kolv {
namespace {

using testing::QueuedSprite;
namespace MF = MapItemFrame;

// Each test arranges records and globals, runs the pass once or more, and checks both what was
// queued and what changed in the records. The addresses and special ids come from the release
// type, so no test writes them as numbers.
template <class L>
class MapItemFramePass : public testing::MapItemScene<L> {};
// This must stand before the tests, which are then instantiated for each type in Releases. The
// base class depends on that type, hence the this-> and TestFixture:: below.
TYPED_TEST_SUITE(MapItemFramePass, testing::Releases);

TYPED_TEST(MapItemFramePass, WalksOnlyTheSlotsInUseAndStoresTheEndOnce) {
  // Slots 0 and 199 are the two ends of the table; slot 7 leaves gaps on both sides.
  this->place(0, 0, 10, 20);
  this->place(7, 1, 30, 40);
  this->place(199, 2, 50, 60);
  // Bit 15 of the x word alone marks a slot free for the walk.
  this->place(9, 3, 70, 80);
  // The value is deliberately not the usual free marker: only its top bit can make the walk skip
  // the slot. The untouched countdown shows that the skip comes before any other work on the item.
  this->set_word(TestFixture::item(9), 0x8123);
  this->set_byte(TestFixture::item(9) + MF::countdown, 9);
  this->pass();
  EXPECT_EQ(this->byte(TestFixture::item(9) + MF::countdown), 9u);
  ASSERT_EQ(this->queued_count(), 3u);
  // With frame and base zero the sprite is the descriptor's id, and entries follow slot order.
  EXPECT_EQ(this->queued(0), (QueuedSprite{10, 20, 1000, 0xFF, 0}));
  EXPECT_EQ(this->queued(1), (QueuedSprite{30, 40, 1010, 0xFF, 0}));
  EXPECT_EQ(this->queued(2), (QueuedSprite{50, 60, 1020, 0xFF, 0}));
  // A second pass appends after the first.
  this->pass();
  EXPECT_EQ(this->queued_count(), 6u);
}

TYPED_TEST(MapItemFramePass, CountdownFallsAsASignedByteAndStopsAtZero) {
  // The byte is lowered first and the result is tested for its sign. 0x80 becomes 0x7F, which is
  // positive and stays, while 0x81 becomes 0x80, which is negative and is replaced by 0. Zero
  // falls to 0xFF and so returns to 0.
  const u8 cases[][2] = {{0, 0}, {1, 0}, {5, 4}, {0x7F, 0x7E}, {0x80, 0x7F}, {0x81, 0}, {0xFF, 0}};
  for (const auto& [before, after] : cases) {
    this->place(3, 0, 10, 10);
    this->set_byte(TestFixture::item(3) + MF::countdown, before);
    this->pass();
    EXPECT_EQ(this->byte(TestFixture::item(3) + MF::countdown), after) << int{before};
  }
}

TYPED_TEST(MapItemFramePass, HiddenItemOnlyCountsDown) {
  using L = TypeParam;
  // The id alone hides the item. It also gets an underlay, a step and a fuse, none of which may
  // act: only the countdown moves, from 3 to 2.
  this->describe(0, L::hidden_map_item_id, 0, 123);
  this->place(0, 0, 10, 10);
  this->set_byte(TestFixture::item(0) + MF::countdown, 3);
  this->set_byte(TestFixture::item(0) + MF::step, 1);
  this->set_word(TestFixture::item(0) + MF::fuse, 1);
  this->put(L::draw_list_overflow, 1);
  this->pass();
  EXPECT_EQ(this->byte(TestFixture::item(0) + MF::countdown), 2u);
  EXPECT_EQ(this->byte(TestFixture::item(0) + MF::frame), 0u);
  EXPECT_EQ(this->word(TestFixture::item(0) + MF::fuse), 1u);
  EXPECT_EQ(this->queued_count(), 0u);
  // An empty log means that no stub ran at all, neither the driver's nor the random stream's.
  EXPECT_TRUE(this->t.calls().empty());
}

TYPED_TEST(MapItemFramePass, FullDrawListsLeaveTheItemUntouched) {
  using L = TypeParam;
  struct Case {
    u8 overflow;
    u32 list_end, secondary_end;
    bool full;
  };
  // Either list can stop an item, and so can a nonzero overflow flag with both lists empty. The
  // main list is full at its limit or beyond, and eight bytes below it there is room for exactly
  // one entry. The secondary list still has room one byte below its limit.
  const Case cases[] = {
      {2, L::sprite_draw_list, L::sprite_part_area, true},
      {0, L::sprite_draw_list_limit, L::sprite_part_area, true},
      {0, L::sprite_draw_list_limit + 8, L::sprite_part_area, true},
      {0, L::sprite_draw_list_limit - 8, L::sprite_part_area, false},
      {0, L::sprite_draw_list, L::secondary_draw_list_limit, true},
      {0, L::sprite_draw_list, L::secondary_draw_list_limit - 1, false},
      // The secondary list's end compares signed.
      {0, L::sprite_draw_list, 0x80000000u, false},
  };
  for (const Case& k : cases) {
    // Calls add up over the cases, so without this the draw count would include earlier ones.
    this->t.forget_calls();
    this->describe(0, 1000, 0, 77);
    this->place(0, 0, 10, 10);
    this->set_byte(TestFixture::item(0) + MF::step, 1);
    this->set_word(TestFixture::item(0) + MF::fuse, 5);
    this->put(L::draw_list_overflow, k.overflow);
    this->put(L::sprite_draw_list_end, k.list_end);
    this->put(L::secondary_draw_list_end, k.secondary_end);
    this->pass();
    SCOPED_TRACE(::testing::Message() << std::hex << k.list_end << " " << k.secondary_end);
    // A full list stores 1 in the flag, even where it held 2 before.
    EXPECT_EQ(this->get(L::draw_list_overflow), k.full ? 1u : 0u);
    EXPECT_EQ(this->byte(TestFixture::item(0) + MF::frame), k.full ? 0u : 1u);
    // A stopped item must not lose time: its fuse stays at 5 and its frame at 0, so it resumes
    // where it was once there is room.
    EXPECT_EQ(this->word(TestFixture::item(0) + MF::fuse), k.full ? 5u : 4u);
    EXPECT_EQ(this->draws().size(), k.full ? 0u : 1u);
    EXPECT_EQ(this->get(L::sprite_draw_list_end), k.list_end + (k.full ? 0 : 8));
  }
}

TYPED_TEST(MapItemFramePass, ItemsAfterTheListFillsKeepTheirState) {
  using L = TypeParam;
  // Room for one entry is left: slot 2 takes it and slot 5 finds the list full within the same
  // pass.
  this->put(L::sprite_draw_list_end, L::sprite_draw_list_limit - 8);
  for (u32 slot : {2u, 5u}) {
    this->place(slot, 0, 10, 10);
    this->set_byte(TestFixture::item(slot) + MF::step, 1);
    this->set_word(TestFixture::item(slot) + MF::fuse, 3);
    this->set_byte(TestFixture::item(slot) + MF::countdown, 4);
  }
  this->pass();
  EXPECT_EQ(this->get(L::sprite_draw_list_end), L::sprite_draw_list_limit);
  EXPECT_EQ(this->get(L::draw_list_overflow), 1u);
  EXPECT_EQ(this->byte(TestFixture::item(2) + MF::frame), 1u);
  EXPECT_EQ(this->word(TestFixture::item(2) + MF::fuse), 2u);
  EXPECT_EQ(this->byte(TestFixture::item(5) + MF::frame), 0u);
  EXPECT_EQ(this->word(TestFixture::item(5) + MF::fuse), 3u);
  // The countdown runs before the room test.
  EXPECT_EQ(this->byte(TestFixture::item(5) + MF::countdown), 3u);
}

// The step is added to the frame as a byte, so 255 + 2 gives 1. Arriving at frame 4 or frame 0
// clears the step: 3 + 1 and 5 - 1 both stop at 4, and 1 - 1 stops at 0. Starting from 4 with step
// 1 goes on to 5 and keeps the step. With parity 0xFF nothing moves, not even 3 to 4.
TYPED_TEST(MapItemFramePass, StepAdvancesTheFrameEverySecondFrame) {
  using L = TypeParam;
  struct Case {
    u8 parity, frame, step, frame_after, step_after;
  };
  const Case cases[] = {
      {0, 0, 1, 1, 1},    {0, 3, 1, 4, 0},       {0, 4, 1, 5, 1},   {0, 5, 0xFF, 4, 0}, {0, 1, 0xFF, 0, 0},
      {0, 255, 2, 1, 2},  {0, 1, 2, 3, 2},       {0, 9, 0, 9, 0},   {0xFF, 0, 1, 0, 1}, {0xFF, 3, 1, 3, 1},
  };
  for (const Case& k : cases) {
    this->place(0, 0, 10, 10);
    this->set_byte(TestFixture::item(0) + MF::frame, k.frame);
    this->set_byte(TestFixture::item(0) + MF::step, k.step);
    this->put(L::frame_parity, k.parity);
    this->pass();
    SCOPED_TRACE(::testing::Message() << int{k.parity} << " " << int{k.frame} << " " << int{k.step});
    EXPECT_EQ(this->byte(TestFixture::item(0) + MF::frame), k.frame_after);
    EXPECT_EQ(this->byte(TestFixture::item(0) + MF::step), k.step_after);
  }
}

TYPED_TEST(MapItemFramePass, PulsingKindsRunTheirOwnCycleOnEvenFrames) {
  using L = TypeParam;
  const u32 pulsing[] = {L::six_frame_pulse_id_1, L::six_frame_pulse_id_2, L::six_frame_pulse_id_3,
                         L::four_frame_pulse_id_1, L::four_frame_pulse_id_2, L::four_frame_pulse_id_3,
                         L::four_frame_pulse_id_4};
  // The stub hands back the id it was given as the sprite number. It keeps esi, edi and ebp but
  // not ebx, ecx or edx, so the pass may not hold anything in those three across the call.
  this->stub(L::cycle_pulsing_map_item, {.body = [](CpuState& c) { c.eax &= 0xFFFF; },
                                         .kept = testing::kept_registers::esi | testing::kept_registers::edi |
                                                 testing::kept_registers::ebp});
  // The items stand 20 pixels apart, from x = 10 to 130, all inside the 320-pixel view, so the
  // view test drops none of them. Each has step 1, which would move its frame if the ordinary
  // animation also ran.
  for (u32 i = 0; i < 7; ++i) {
    this->describe(i, static_cast<u16>(pulsing[i]));
    this->place(i, i, 10 + 20 * static_cast<i32>(i), 10);
    this->set_byte(TestFixture::item(i) + MF::step, 1);
  }
  this->place(7, 7, 150, 10);  // not pulsing
  this->set_byte(TestFixture::item(7) + MF::step, 1);
  // Junk in the registers beforehand makes the full 32-bit comparison of eax below prove that the
  // id arrives zero-extended.
  this->t.poison_registers();
  this->pass();
  const auto cycles = this->calls_of(L::cycle_pulsing_map_item);
  ASSERT_EQ(cycles.size(), 7u);
  for (u32 i = 0; i < 7; ++i) {
    EXPECT_EQ(cycles[i].esi, TestFixture::item(i));
    EXPECT_EQ(cycles[i].eax, pulsing[i]);
    // edi is the place of the next entry and grows by eight bytes per item, so the cycle routine
    // is called before its item is queued.
    EXPECT_EQ(cycles[i].edi, L::sprite_draw_list + 8 * i);
    // The pass leaves the pulsing kinds' frame and step alone.
    EXPECT_EQ(this->byte(TestFixture::item(i) + MF::frame), 0u);
    EXPECT_EQ(this->queued(i).sprite, pulsing[i]);
    EXPECT_EQ(this->queued(i).x, 10 + 20 * i);
  }
  // The ordinary item in the same pass does advance, so the unmoved frames above are due to the
  // kind and not to the parity.
  EXPECT_EQ(this->byte(TestFixture::item(7) + MF::frame), 1u);
  EXPECT_EQ(this->queued_count(), 8u);

  this->t.forget_calls();
  // On the other parity the cycle routine is not called for any of the seven.
  this->put(L::frame_parity, 0xFF);
  this->pass();
  EXPECT_TRUE(this->calls_of(L::cycle_pulsing_map_item).empty());
}

TYPED_TEST(MapItemFramePass, ExplodedItemIsNotDrawn) {
  using L = TypeParam;
  this->describe(0, 1000, 0, 55);
  this->place(4, 0, 10, 10);
  // The first pass burns the fuse to 1 and still draws the item; the second burns it to 0 and
  // explodes it.
  this->set_word(TestFixture::item(4) + MF::fuse, 2);
  this->put(L::frame_parity, 0xFF);  // fuses burn on odd frames too
  this->pass();
  EXPECT_EQ(this->queued_count(), 1u);
  EXPECT_TRUE(this->calls_of(L::apply_impact_to_tile).empty());
  this->pass();
  EXPECT_EQ(this->calls_of(L::apply_impact_to_tile).size(), 1u);
  EXPECT_EQ(this->word(TestFixture::item(4)), MF::freed);
  // The list end is not reset between the passes, so the count stays at 1 because the second pass
  // adds nothing. The same holds for the one underlay draw.
  EXPECT_EQ(this->queued_count(), 1u);
  EXPECT_EQ(this->draws().size(), 1u);
}

TYPED_TEST(MapItemFramePass, ViewTestKeepsAMarginLeftAndAbove) {
  using L = TypeParam;
  const i32 w = TestFixture::view_w, h = TestFixture::view_h;
  struct Case {
    i32 vx, vy;
    bool drawn;
  };
  // An item is drawn while its x lies above -32 and below the view's width, and its y likewise
  // against the height. So -31 and 319 pass while -32 and 320 fail. The corner cases need both
  // axes to pass at once.
  const Case cases[] = {{-32, 10, false}, {-31, 10, true},    {w - 1, 10, true},  {w, 10, false},
                        {10, -32, false}, {10, -31, true},    {10, h - 1, true},  {10, h, false},
                        {-31, -31, true}, {w - 1, h - 1, true}, {-1000, 10, false}};
  for (const Case& k : cases) {
    // The end goes back to the start so that entry 0 is the current case's.
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->place(0, 0, k.vx, k.vy);
    this->pass();
    SCOPED_TRACE(::testing::Message() << k.vx << ", " << k.vy);
    ASSERT_EQ(this->queued_count(), k.drawn ? 1u : 0u);
    if (k.drawn) {
      EXPECT_EQ(this->queued(0).x, static_cast<u16>(k.vx));
      EXPECT_EQ(this->queued(0).y, static_cast<u16>(k.vy));
    }
  }
}

TYPED_TEST(MapItemFramePass, CameraAndViewAreReadAsDwords) {
  using L = TypeParam;
  this->place(0, 0, 10, 10);
  // The low word of the camera is unchanged, so a 16-bit read would still draw the item. Read in
  // full, the camera is 65536 pixels further right.
  this->set_dword(L::camera_x.address, TestFixture::camera_left + 0x10000);
  this->pass();
  EXPECT_EQ(this->queued_count(), 0u);
  this->set_dword(L::camera_x.address, TestFixture::camera_left);
  // The low half is 5, which would reject an item at y = 100; the full value accepts it.
  this->set_dword(L::view_height.address, 0x10005);  // wider than the low half says
  this->place(0, 0, 10, 100);
  this->pass();
  EXPECT_EQ(this->queued_count(), 1u);
}

TYPED_TEST(MapItemFramePass, UnderlayImageIsDrawnAtOnce) {
  using L = TypeParam;
  struct Case {
    u32 image;
    i32 dx;
  };
  // Five consecutive image numbers, from shifted_underlay_first on, are drawn two pixels further
  // right. The cases take both ends of that range and the neighbour on each side.
  const Case cases[] = {{MF::no_underlay, 0},
                        {100, 0},
                        {L::shifted_underlay_first - 1, 0},
                        {L::shifted_underlay_first, 2},
                        {L::shifted_underlay_first + 4, 2},
                        {L::shifted_underlay_first + 5, 0}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->describe(0, 1000, 6, static_cast<u16>(k.image));
    this->place(0, 0, -20, 30);
    // A second item follows the driver call, so registers lost in that call would show in its
    // entry.
    this->place(1, 1, 40, 50);
    this->pass();
    SCOPED_TRACE(k.image);
    const auto d = this->draws();
    ASSERT_EQ(d.size(), k.image == MF::no_underlay ? 0u : 1u);
    if (!d.empty()) {
      EXPECT_EQ(d[0].eax & 0xFFFF, static_cast<u16>(-20 + k.dx));
      // The underlay stays at the item's own y of 30, while the queued sprite is raised by the
      // height of 6 to 24. Only the low words count as arguments.
      EXPECT_EQ(d[0].ebx & 0xFFFF, 30u);
      EXPECT_EQ(d[0].ecx & 0xFFFF, k.image);
    }
    // The driver keeps no register: the pass goes on with its own.
    EXPECT_EQ(this->all_queued(), (std::vector<QueuedSprite>{{static_cast<u16>(-20), 24, 1000, 0xFF, 6},
                                                             {40, 50, 1010, 0xFF, 0}}));
  }
}

TYPED_TEST(MapItemFramePass, OneSpriteNumberIsNeverQueued) {
  using L = TypeParam;
  // Descriptor id + frame + base reaches the number that is never queued.
  this->describe(0, static_cast<u16>(L::unqueued_map_item_sprite - 3), 0, 300);
  this->place(0, 0, 10, 10);
  // Id N - 3 plus frame 1 plus base 2 gives N, the number that is left out.
  this->set_byte(TestFixture::item(0) + MF::frame, 1);
  this->set_byte(TestFixture::item(0) + MF::frame_base, 2);
  this->put(L::frame_parity, 0xFF);
  this->place(1, 1, 20, 20);
  this->pass();
  // The underlay is still drawn, since only the queueing is skipped, and the next item is queued
  // as usual.
  EXPECT_EQ(this->draws().size(), 1u);
  EXPECT_EQ(this->all_queued(), (std::vector<QueuedSprite>{{20, 20, 1010, 0xFF, 0}}));
}

TYPED_TEST(MapItemFramePass, PlainFormRaisesBySignedHeight) {
  using L = TypeParam;
  struct Case {
    i8 height;
    u16 y;
    u8 high;
  };
  // The height is subtracted from y as a signed byte: 100 - 10 is 90, 100 + 3 is 103 and 100 + 128
  // is 228. The high attribute carries the same byte unchanged, so -3 appears as 0xFD.
  const Case cases[] = {{10, 90, 10}, {-3, 103, 0xFD}, {0, 100, 0}, {-128, 228, 0x80}};
  for (const Case& k : cases) {
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->describe(0, 2000, k.height);
    this->place(0, 0, 50, 100);
    // The sprite is the id plus frame and base taken as a byte.
    this->set_byte(TestFixture::item(0) + MF::frame, 200);
    // 200 + 100 is 300, which as a byte is 44, hence sprite 2044 and not 2300.
    this->set_byte(TestFixture::item(0) + MF::frame_base, 100);
    this->put(L::frame_parity, 0xFF);
    this->pass();
    EXPECT_EQ(this->all_queued(), (std::vector<QueuedSprite>{{50, k.y, 2044, 0xFF, k.high}})) << int{k.height};
  }
}

}  // namespace
}  // namespace kolv
