// The removal's kind table on the rows no other test takes, and a remains
// point that the ground refuses.
#include <gtest/gtest.h>

#include "queued_record_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class HandlersPathsRemoval : public QueuedRecordScene<L> {};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsRemoval, Releases);

TYPED_TEST(HandlersPathsRemoval, TheOtherRowsOfTheKindTable) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    bool plain;
    u8 code;
    unsigned visuals;
    bool skipped;
  };
  const Case cases[] = {
      {30, false, 29, 1, false}, {25, true, 25, 0, false}, {36, true, 36, 0, false}, {38, true, 38, 0, false},
      {22, false, 22, 1, true},  {23, true, 66, 0, false}, {0, false, 0, 0, false},  {254, false, 254, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << int(k.kind) << (k.plain ? " plain" : ""));
    TestFixture t;
    t.kind(k.kind);
    if (k.plain) t.set_word(t.record + 8, 0x8000);
    t.randoms = {0x1236};
    t.apply();
    EXPECT_EQ(t.byte(t.object + 48), 255);
    EXPECT_EQ(t.t.c.esi, t.item(0));
    EXPECT_EQ(t.dword(t.item(0) + 4), t.descriptor(k.code));
    EXPECT_EQ(t.count(L::combat_visual_for_object), k.visuals);
    EXPECT_EQ(t.count(L::combat_visual_at_point), 0u);
    EXPECT_EQ(t.get(L::removal_skip_final_step), k.skipped ? 1 : 0);
  }
}

// Ground that refuses the remains: a burst, no item, the kind 255, ESI back
// at the scratch buffer and the queued record left as it was.
TYPED_TEST(HandlersPathsRemoval, RefusedGroundLeavesNoRemains) {
  using L = TypeParam;
  this->kind(6);
  this->set_word(this->record + 8, 0xFFFF);  // plain path, code 6
  this->set_byte(L::map_item_terrain_refusals + 0x21, 1);
  this->set_byte(L::tile_map + 0x4000 + 48 * 8 + (96 >> 4), 0x21);  // the cell at (96, 48)
  this->apply();
  EXPECT_EQ(this->byte(this->object + 48), 255);
  EXPECT_EQ(this->t.c.esi, L::scratch_buffer);
  EXPECT_EQ(this->word(this->item(0)), 0x8000);
  EXPECT_EQ(this->count(L::spawn_effect_burst_at_point), 1u);
  EXPECT_EQ(this->dword(this->object + 8), TestFixture::record);
  EXPECT_EQ(this->word(TestFixture::record), 0x4140);
  EXPECT_EQ(this->count(L::apply_map_item_to_tiles), 0u);
}

// Code 31 (kind 32 with a visual) leaves +17 at 0; code 32 copies record +6.
// The slot's own bytes outside the copied ones stay as they were, and CL
// comes back as the code.
TYPED_TEST(HandlersPathsRemoval, Code31DropsRecordByte6AndTheSlotKeepsItsOtherBytes) {
  for (bool plain : {false, true}) {
    SCOPED_TRACE(plain);
    TestFixture t;
    t.kind(32);
    if (plain) t.set_word(t.record + 8, 0xFFFF);
    for (u32 b : {20u, 21u, 22u, 23u, 26u, 31u, 32u, 38u}) t.set_byte(t.item(0) + b, 0xA0 + b);
    t.randoms = {0x0002};
    t.apply();
    EXPECT_EQ(t.byte(t.item(0) + 17), plain ? 0x46 : 0);
    EXPECT_EQ(t.byte(t.item(0) + 14), 0x45);
    for (u32 b : {20u, 21u, 22u, 23u, 26u, 31u, 32u, 38u}) EXPECT_EQ(t.byte(t.item(0) + b), 0xA0 + b) << b;
    EXPECT_EQ(t.t.c.ecx & 0xFF, plain ? 32u : 31u);
    EXPECT_EQ(t.t.c.ebx & 0xFFFF, 25u);
    EXPECT_EQ(t.byte(t.item(0) + 37), plain ? 2 : 0);
  }
}

}  // namespace
}  // namespace kolv::testing
