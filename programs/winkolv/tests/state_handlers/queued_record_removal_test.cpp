/*
 * Runs the recompiled removal of an object on both releases and checks the map item it leaves
 * behind. The object's kind and bit 15 of its record's word +8 select a code; the code fixes the
 * item's descriptor, whether a visual is shown, how the item is placed and which final step
 * follows. Record bytes then move into the item, and the record is freed. Tests with several cases
 * build a fresh TestFixture for each, because a removal uses up the object, its record and a slot.
 * The last tests cover early ends, the gate of the orders step and a removal entered again from
 * its own visual.
 */
#include <gtest/gtest.h>

#include "queued_record_fixture.h"

namespace kolv::testing {
namespace {

// The record's +10 word is 250.
template <class L>
class QueuedRecordRemoval : public QueuedRecordScene<L> {
 public:
  // Runs after the scene's constructor, so it replaces the pattern bytes 0x4A and 0x4B; 250 / 25
  // gives the 10 expected at item +39.
  QueuedRecordRemoval() { this->set_word(this->record + 10, 250); }
  u32 made() const { return static_cast<u32>(this->calls_of(L::random_next).size()); }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(QueuedRecordRemoval, Releases);

// Kind 6 shows the two paths: with bit 15 clear it becomes code 8 with a visual and no final step;
// with the bit set it stays 6, shows nothing and takes the full step.
TYPED_TEST(QueuedRecordRemoval, TheKindTableOnBothPaths) {
  using L = TypeParam;
  // How a removal finishes: none leaves +19 at 15; short_step clears it and fills +35 and +37;
  // full also applies the item to the tiles; skipped makes no step and raises
  // removal_skip_final_step.
  enum Final { none, short_step, full, skipped };
  struct Case {
    u8 kind;
    bool plain;        // the record's +8 has bit 15 set
    // With this set, kind 24 becomes code 27 and takes the full step without a visual, although
    // its record is not plain.
    bool whole_table;  // the side removal's pass
    u8 code;
    unsigned visuals, point_visuals;
    Final final;
  };
  const Case cases[] = {
      {6, false, false, 8, 1, 0, none},      {6, true, false, 6, 0, 0, full},
      {24, false, false, 24, 1, 0, none},    {24, false, true, 27, 0, 0, full},
      {25, false, false, 26, 1, 0, none},    {30, true, false, 30, 0, 0, full},
      {32, false, false, 31, 1, 0, none},    {32, true, false, 32, 0, 0, full},
      {34, false, false, 33, 1, 0, none},    {34, true, false, 34, 0, 1, full},
      {36, false, false, 35, 1, 0, none},    {38, false, false, 37, 1, 0, none},
      {5, false, false, 5, 1, 0, skipped},   {5, true, false, 65, 0, 0, short_step},
      {21, false, false, 21, 1, 0, skipped}, {21, true, false, 63, 0, 0, short_step},
      {22, true, false, 64, 0, 0, short_step}, {23, false, false, 23, 1, 0, skipped},
      {27, false, false, 27, 0, 0, full},    {59, false, false, 59, 0, 0, none},
      {63, false, false, 63, 0, 0, short_step},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << int(k.kind) << (k.plain ? " plain" : ""));
    TestFixture t;
    t.kind(k.kind);
    // A marker that survives unless the final step writes +37, so a missing step differs from one
    // that wrote 0.
    t.set_byte(t.item(0) + 37, 0x77);
    if (k.plain) t.set_word(t.record + 8, 0xFFFF);
    t.put(L::side_orders_busy_flag, k.whole_table);
    // One value suffices: a stepped row draws exactly once and the others not at all.
    t.randoms = {0x1236};
    t.apply();
    EXPECT_EQ(t.byte(t.object + 48), 255);
    EXPECT_EQ(t.t.c.esi, t.item(0));
    EXPECT_EQ(t.dword(t.item(0) + 4), t.descriptor(k.code));
    EXPECT_EQ(t.calls_of(L::combat_visual_for_object).size(), k.visuals);
    EXPECT_EQ(t.calls_of(L::combat_visual_at_point).size(), k.point_visuals);
    const bool stepped = k.final == short_step || k.final == full;
    EXPECT_EQ(t.byte(t.item(0) + 19), stepped ? 0 : 15);
    EXPECT_EQ(t.word(t.item(0) + 35), stepped ? 288 : 0);
    EXPECT_EQ(t.byte(t.item(0) + 37), stepped ? 2 : 0x77);
    EXPECT_EQ(t.draws, stepped ? 1u : 0u);
    const auto tiles = t.calls_of(L::apply_map_item_to_tiles);
    // The tile update must run only for the full step, with the item in ESI and the object in EDI.
    ASSERT_EQ(tiles.size(), k.final == full ? 1u : 0u);
    if (k.final == full) {
      EXPECT_EQ(tiles[0].esi, t.item(0));
      EXPECT_EQ(tiles[0].edi, t.object);
    }
    EXPECT_EQ(t.get(L::removal_skip_final_step), k.final == skipped ? 1 : 0);
  }
}

// Each record byte holds 0x40 plus its offset, so a copied byte names its source: 0x45 at item +14
// can only be record +5.
TYPED_TEST(QueuedRecordRemoval, TheRecordIsTakenIntoTheMapItemAndFreed) {
  using L = TypeParam;
  this->kind(6);
  this->set_word(this->record + 8, 0xFFFF);
  // Cleared first so that the 0x70 found there later stems from the removal.
  this->set_byte(this->item(0) + 13, 0);
  this->apply();
  const u32 item = this->item(0);
  const std::pair<u32, u32> copies[] = {{14, 5}, {17, 6}, {16, 7}, {24, 32}, {25, 33},
                                        {27, 35}, {28, 36}, {29, 37}, {30, 38}};
  for (auto [to, from] : copies) EXPECT_EQ(this->byte(item + to), 0x40 + from) << to;
  // 65535 / 25 is 2621, or 0x0A3D, and only the low byte 0x3D = 61 fits the field. The word is
  // divided as unsigned, even though its bit 15 also selects the plain path.
  EXPECT_EQ(this->byte(item + 15), 61) << "65535 / 25";
  EXPECT_EQ(this->byte(item + 39), 10) << "250 / 25";
  EXPECT_EQ(this->byte(item + 13), 0x70);
  EXPECT_EQ(this->byte(item + 33), 0);
  EXPECT_EQ(this->byte(item + 34), 0);
  // Freeing overwrites just the first word of the record; the object's pointer becomes 0xFFFFFFFF,
  // its value for no record.
  EXPECT_EQ(this->word(this->record), 0xFFFF);
  EXPECT_EQ(this->byte(this->record + 2), 0x42) << "the rest of the record stays";
  EXPECT_EQ(this->dword(this->object + 8), 0xFFFFFFFFu);
  EXPECT_EQ(this->get(L::last_taken_queued_record), this->record);
  EXPECT_EQ(this->get(L::last_remains_map_item), item);
  EXPECT_EQ(this->t.c.ebp, this->object);
  EXPECT_EQ(this->t.c.ebx & 0xFFFF, 25u);
}

// 6400 / 25 is 256, whose low byte is 0, and 6425 / 25 is 257, which leaves 1. A quotient of 0 is
// raised to 1 at +15 but stays 0 at +39.
TYPED_TEST(QueuedRecordRemoval, TheQuotientsKeepTheirLowByte) {
  struct Case {
    u16 word8, word10;
    u8 item15, item39;
  };
  const Case cases[] = {{24, 6400, 1, 0}, {50, 6425, 2, 1}, {0, 24, 1, 0}};
  for (const Case& k : cases) {
    TestFixture t;
    t.kind(59);
    t.set_word(t.record + 8, k.word8);
    t.set_word(t.record + 10, k.word10);
    t.apply();
    EXPECT_EQ(t.byte(t.item(0) + 15), k.item15);
    EXPECT_EQ(t.byte(t.item(0) + 39), k.item39);
  }
}

TYPED_TEST(QueuedRecordRemoval, WhereTheRemainsLie) {
  struct Case {
    u8 kind;
    bool plain;
    i16 dx, dy;
    u16 x, y;
  };
  // The object stands at (100, 50). For kind 6 the point is 100 + 3 - 4 = 99 and 50 - 2 = 48, and
  // the nearest multiples of 16 are 96 and 48. Kind 32 uses 100 and 50 directly, which also gives
  // (96, 48).
  const Case cases[] = {
      {6, false, 3, -2, 96, 48},    // (99, 48) on the tile grid
      {5, false, 3, -2, 99, 48},    // placed as it is
      {5, true, 3, -2, 96, 48},     // code 65: on the grid
      {59, false, 3, -2, 96, 48},   // no 4 taken off: (103, 48)
      {32, false, 40, 40, 96, 48},  // the offsets are not added
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.kind));
    TestFixture t;
    t.kind(k.kind, k.dx, k.dy);
    if (k.plain) t.set_word(t.record + 8, 0xFFFF);
    t.apply();
    EXPECT_EQ(t.word(t.item(0)), k.x);
    EXPECT_EQ(t.word(t.item(0) + 2), k.y);
  }
  // A kind-59 object's point is x + dx itself: 103 + 7 rounds up.
  TestFixture t;
  // Here 100 + 5 = 105 lands on 112; with 4 taken off, 101 would land on 96, so this case tells
  // the two rules apart where dx = 3 cannot.
  t.kind(59, 5, -2);
  t.apply();
  EXPECT_EQ(t.word(t.item(0)), 112);
}

// ESI tells the caller how the removal ended: the scratch buffer when no item was sought, the
// table's end when none was free.
TYPED_TEST(QueuedRecordRemoval, EarlyEnds) {
  using L = TypeParam;
  {
    SCOPED_TRACE("already removed");
    TestFixture t;
    t.kind(255);
    // Set beforehand to show that the flag is cleared even when the object is already removed.
    t.put(L::removal_skip_final_step, 1);
    t.apply();
    EXPECT_EQ(t.t.c.esi, L::scratch_buffer);
    EXPECT_EQ(t.get(L::removal_skip_final_step), 0);
    EXPECT_EQ(t.word(t.item(0)), 0x8000);
  }
  {
    SCOPED_TRACE("kind 4");
    TestFixture t;
    t.kind(4);
    t.apply();
    EXPECT_EQ(t.byte(t.object + 48), 255);
    EXPECT_EQ(t.t.c.esi, L::scratch_buffer);
    EXPECT_EQ(t.dword(t.object + 8), t.record);
    EXPECT_EQ(t.word(t.item(0)), 0x8000);
  }
  {
    SCOPED_TRACE("no free map item");
    TestFixture t;
    t.kind(6);
    // A slot is free only when its first word is 0x8000, so any other value, such as 5, fills the
    // table.
    for (u32 i = 0; i < 200; ++i) t.set_word(t.item(i), 5);
    t.apply();
    EXPECT_EQ(t.byte(t.object + 48), 255);
    // 200 slots of 40 bytes put the end at +8000. The object still becomes kind 255, but the
    // record stays attached and unchanged.
    EXPECT_EQ(t.t.c.esi, L::map_item_records + 8000);
    EXPECT_EQ(t.dword(t.object + 8), t.record);
    EXPECT_EQ(t.word(t.record), 0x4140);
  }
}

// Inside an orders step, kind 6 is removed only while marking is active and its mode is 1 or 2;
// mode 3 holds it back. Kind 59 passes with neither. A held object keeps its kind and takes no
// slot.
TYPED_TEST(QueuedRecordRemoval, TheGateOfAnOrdersStep) {
  using L = TypeParam;
  struct Case {
    u8 kind, mode;
    bool marking, goes_on;
  };
  const Case cases[] = {{6, 2, false, false}, {6, 2, true, true}, {6, 1, true, true},
                        {6, 3, true, false},  {59, 0, false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.kind) << " mode " << int(k.mode) << " " << k.marking);
    TestFixture t;
    t.kind(k.kind);
    t.set_byte(t.object + 121, k.mode);
    t.put(L::state_order_step_flag, 1);
    t.put(L::impact_marking_active, k.marking);
    t.apply();
    EXPECT_EQ(t.byte(t.object + 48), k.goes_on ? 255 : k.kind);
    EXPECT_EQ(t.word(t.item(0)) != 0x8000, k.goes_on);
  }
}

// Suppression drops only the call: the item keeps the visual path's code 8 and its +19 of 15,
// rather than falling back to the plain path's code 6 and its final step.
TYPED_TEST(QueuedRecordRemoval, SuppressedVisualsKeepTheirCode) {
  using L = TypeParam;
  this->kind(6);
  this->put(L::combat_visuals_suppressed, 1);
  this->apply();
  EXPECT_TRUE(this->calls_of(L::combat_visual_for_object).empty());
  EXPECT_EQ(this->dword(this->item(0) + 4), this->descriptor(8));
  EXPECT_EQ(this->byte(this->item(0) + 19), 15);
}

TYPED_TEST(QueuedRecordRemoval, TheCombatVisualLeavesTheFourScratchDwordsAsTheyWere) {
  using L = TypeParam;
  // Kind 6 frames the visual itself, kind 5 through the routine that also
  // skips the final step.
  for (u8 kind : {6, 5}) {
    SCOPED_TRACE(int(kind));
    TestFixture t;
    t.kind(kind);
    // The stub destroys all four dwords, so the values can survive only if the removal saves them
    // before the call and restores them after it.
    t.stub(L::combat_visual_for_object, {.body = [](CpuState& c) {
                                           for (u32 k = 0; k < 4; ++k) recomp::wr32(c, L::scratch_dwords + 4 * k, 0xDEAD);
                                         }});
    // Four different values, so a restore in the wrong order would fail as well.
    for (u32 k = 0; k < 4; ++k) t.set_dword(L::scratch_dwords + 4 * k, 0x1000 + k);
    t.apply();
    ASSERT_EQ(t.calls_of(L::combat_visual_for_object).size(), 1u);
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(t.dword(L::scratch_dwords + 4 * k), 0x1000 + k) << k;
  }
}

// Both 0 and 0xFFFFFFFF stand for no record. The removal still places an item but copies no record
// bytes, so the marker 0x99 stays.
TYPED_TEST(QueuedRecordRemoval, AnObjectWithoutARecordLeavesAnItemWithoutItsBytes) {
  using L = TypeParam;
  for (u32 none : {0u, 0xFFFFFFFFu}) {
    TestFixture t;
    t.kind(5);
    t.set_dword(t.object + 8, none);
    t.set_word(L::empty_queued_record + 8, 0xFFFF);  // Windows: read in its place
    // The word at +8 is read from address 8 for a pointer of 0, and from 7 for 0xFFFFFFFF, which
    // wraps around. Zeros in bytes 7 to 9 keep bit 15 clear in both cases, so DOS takes the visual
    // path.
    for (u32 a : {7u, 8u, 9u}) t.set_byte(a, 0);     // DOS: the word read through 0 or -1
    t.set_byte(t.item(0) + 14, 0x99);
    t.apply();
    EXPECT_EQ(t.byte(t.object + 48), 255);
    EXPECT_EQ(t.dword(t.object + 8), none);
    EXPECT_EQ(t.byte(t.item(0) + 14), 0x99) << "nothing taken over";
    EXPECT_EQ(t.byte(t.item(0) + 19), L::is_dos ? 15 : 0) << "the Windows copy reads the empty record: plain";
  }
}

// The inner run meets an object whose removal is still under way and must leave it to the outer
// one: one item, one visual, one freed record and one count taken off.
TYPED_TEST(QueuedRecordRemoval, TheCombatVisualReentersTheRemovalOfTheSameObject) {
  using L = TypeParam;
  this->kind(6);
  // Puts the mark table into a known state, so that the 0xFFFF checked at the end means no mark
  // was added.
  this->run(L::clear_removal_marks);
  this->set_byte(this->object + 49, 4 | 1);
  this->set_byte(L::side_object_counts + 1, 3);
  for (recomp::Routine r : {L::update_object_waypoint_counter, L::sync_object_group_and_ai_records,
                            L::release_object_paths})
    this->stub(r);
  // The visual runs the removal of its object with the orders-step flag set.
  this->stub(L::combat_visual_for_object, {.body = [](CpuState& c) {
                                             // The flag is set just around the nested call and
                                             // cleared again before the outer removal, which began
                                             // without it, goes on.
                                             put(c, L::state_order_step_flag, 1);
                                             ASSERT_TRUE(recomp::call_guest(c, L::step_object_orders_saving_registers,
                                                                            0x7E000000));
                                             put(c, L::state_order_step_flag, 0);
                                           }});
  // The registers are loaded by hand because apply() would enter the removal directly, while this
  // test has to start from the orders step.
  this->t.c.edi = this->object;
  this->t.c.ebp = this->object;
  this->run(L::step_object_orders);
  // Counts all 200 slots, since a second item from the inner run would land in a later slot and
  // leave item 0 looking right.
  u32 items = 0;
  for (u32 i = 0; i < 200; ++i) items += this->word(this->item(i)) != 0x8000;
  EXPECT_EQ(items, 1u);
  EXPECT_EQ(this->dword(this->item(0) + 4), this->descriptor(8));
  EXPECT_EQ(this->byte(this->item(0) + 14), 0x45) << "taken over by the outer call";
  EXPECT_EQ(this->word(this->record), 0xFFFF);
  EXPECT_EQ(this->dword(this->object + 8), 0xFFFFFFFFu);
  EXPECT_EQ(this->byte(L::side_object_counts + 1), 2) << "counted off once";
  EXPECT_EQ(this->byte(this->object + 48), 255);
  EXPECT_EQ(this->calls_of(L::combat_visual_for_object).size(), 1u);
  EXPECT_EQ(this->word(L::removal_mark_table), 0xFFFF) << "no mark inside the orders step";
}

}  // namespace
}  // namespace kolv::testing
