// The set-up of the watch, lamp and linked structures, over both releases.
#include <gtest/gtest.h>

#include <deque>

#include "object_drawing/structure_types_setup.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// Runs three structure set-up routines on a prepared record, over both releases, and checks the
// fields they write, the registers they pass on and the calls they make. SetUp replaces the
// routines they call and fills much of the record with 0xFF, so that a field left alone can be
// told from one that is cleared. set_up then loads the registers and runs one routine, and the
// test reads the record and the recorded calls afterwards. Since set_up forgets earlier calls,
// index 0 of a call list belongs to the latest run.
template <class L>
class StructureTypesSetup : public StructureHarness<L> {
 protected:
  static constexpr u32 s = StructureHarness<L>::structure(4);
  static constexpr u32 overlay_list = 0x00F60000;
  static constexpr u8 type = 9;
  std::deque<u16> lamp_queue;
  bool lamp_stubbed = false;

  void SetUp() override {
    // No register survives this call, so a set-up routine that reuses AX or BX from before the
    // stamping for its overlays fails the checks below.
    this->stub(L::stamp_terrain_block, {.body = {}, .kept = kept::none});
    this->stub(L::build_structure_overlays);
    this->stub(L::assign_structure_region);  // keeps every register
    // EBP is lost in this call, and the linked structure's test still wants the record in EBP at
    // the end, so the routine has to bring it back itself.
    this->stub(L::copy_side_pool_to_structure, {.body = {}, .kept = kept::all & ~(kept::eax | kept::ecx | kept::ebp)});
    this->set_region(2, 0);
    this->place(4, type, 2, 700, 0, 320, 480);
    this->set_byte(this->type_record(type) + StructureTypeRecord::width, 3);
    this->set_byte(this->type_record(type) + StructureTypeRecord::height, 2);
    this->set_dword(s + SR::extra_pointer, overlay_list);
    // Bytes 22 to 33 are skipped and keep what was written above. The other bytes from 5 to 79
    // read 0xFF until a routine or a test writes them.
    for (u32 offset = 5; offset < 80; ++offset)
      if (offset < 22 || offset > 33) this->set_byte(s + offset, 0xFF);
  }
  void set_up(recomp::Routine r, u32 record = s) {
    this->t.poison_registers();
    this->t.c.ebp = record;
    this->t.c.esi = this->type_record(type);
    // The marked bits show that the height goes into DL alone: 0xDDDD7700 reaches the stamping as
    // 0xDDDD7702.
    this->t.c.edx = 0xDDDD7700;
    this->t.forget_calls();
    this->run(r);
  }
  void expect_stamp_and_overlays(u32 block, u32 overlay_template, u16 factor) {
    ASSERT_EQ(this->calls(), (std::vector<u32>{L::stamp_terrain_block.address, L::build_structure_overlays.address}));
    const auto stamp = this->calls_of(L::stamp_terrain_block)[0];
    EXPECT_EQ(static_cast<u16>(stamp.eax), 320);
    // The block is stamped 32 below the record's y (480 becomes 512), while the overlays get the
    // plain 480.
    EXPECT_EQ(static_cast<u16>(stamp.ebx), 480 + 32);
    EXPECT_EQ(stamp.ecx, 3u);
    EXPECT_EQ(stamp.edx, 0xDDDD7702u);
    EXPECT_EQ(stamp.esi, block);
    const auto overlays = this->calls_of(L::build_structure_overlays)[0];
    EXPECT_EQ(static_cast<u16>(overlays.eax), 320);
    EXPECT_EQ(static_cast<u16>(overlays.ebx), 480);
    EXPECT_EQ(static_cast<u16>(overlays.ecx), factor);
    EXPECT_EQ(overlays.esi, overlay_template);
    EXPECT_EQ(overlays.edi, overlay_list);
  }
};
TYPED_TEST_SUITE(StructureTypesSetup, testing::Releases);

TYPED_TEST(StructureTypesSetup, WatchStructureStampsItsBlockAndBuildsItsOverlays) {
  using L = TypeParam;
  const u32 s = TestFixture::s;
  struct Case {
    u16 full, factor;
  };
  // The factor is a fifth of the full pool, rounded down and unsigned: 9 gives 1, 4 gives 0, and
  // 65535 gives 13107.
  for (const Case k : {Case{700, 140}, Case{4, 0}, Case{9, 1}, Case{65535, 13107}}) {
    SCOPED_TRACE(k.full);
    // The previous round cleared fields, so the 0xFF fill is renewed. The pool is written after
    // it, because SetUp places the record again.
    this->SetUp();
    this->set_word(s + SR::pool_full, k.full);
    this->set_up(L::set_up_watch_structure);
    EXPECT_EQ(this->byte(s + SR::state), 8);
    EXPECT_EQ(this->byte(s + SR::sprite_frame), 0);
    // 0xFF without bit 0x20; the other flag bits stay.
    EXPECT_EQ(this->byte(s + SR::flags), 0xDF);
    EXPECT_EQ(this->dword(s + SR::work_left), 0u);
    EXPECT_EQ(this->byte(s + SR::blink_counter), 0xFF);
    EXPECT_EQ(this->byte(s + SR::random_lights), 0xFF);
    this->expect_stamp_and_overlays(L::watch_terrain_block, L::watch_overlay_template, k.factor);
    EXPECT_EQ(this->random_draws, 0u);
  }
}

TYPED_TEST(StructureTypesSetup, LampStructuresDrawSuccessiveRandomLampBits) {
  using L = TypeParam;
  const u32 s = TestFixture::s, second = this->structure(5);
  this->place(5, TestFixture::type, 2, 50, 0, 320, 480);
  this->set_dword(second + SR::extra_pointer, TestFixture::overlay_list);
  // The low byte of a draw becomes the lamp bits: 0x1234 gives 0x34 and 0x5678 gives 0x78.
  this->script_stream(L::random_second_stream, {0x1234, 0x5678}, this->lamp_queue, this->random_draws,
                      this->lamp_stubbed);
  this->set_up(L::set_up_lamp_structure);
  EXPECT_EQ(this->byte(s + SR::state), 8);
  EXPECT_EQ(this->byte(s + SR::blink_counter), 0);
  EXPECT_EQ(this->byte(s + SR::random_lights), 0x34);
  EXPECT_EQ(this->dword(s + SR::work_left), 0u);
  EXPECT_EQ(this->byte(s + SR::flags), 0xFF);
  EXPECT_EQ(this->byte(s + SR::sprite_frame), 0xFF);
  this->set_up(L::set_up_lamp_structure, second);
  EXPECT_EQ(this->byte(second + SR::random_lights), 0x78);
  EXPECT_EQ(this->random_draws, 2u);
  // The same fifth as for the watch structure: 50 gives a factor of 10.
  this->set_word(second + SR::pool_full, 50);
  this->set_up(L::set_up_lamp_structure, second);
  EXPECT_EQ(this->calls_of(L::stamp_terrain_block)[0].esi, L::lamp_structure_terrain_block);
  EXPECT_EQ(this->calls_of(L::build_structure_overlays)[0].esi, L::lamp_structure_overlay_template);
  EXPECT_EQ(this->calls_of(L::build_structure_overlays)[0].ecx & 0xFFFF, 10u);
}

TYPED_TEST(StructureTypesSetup, LinkedStructureTakesItsRegionAndItsOwnersPool) {
  using L = TypeParam;
  const u32 s = TestFixture::s;
  this->script_stream(L::random_second_stream, {0x00AB}, this->lamp_queue, this->random_draws, this->lamp_stubbed);
  this->set_up(L::set_up_linked_structure);
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::random_second_stream.address, L::assign_structure_region.address,
                                             L::copy_side_pool_to_structure.address}));
  EXPECT_EQ(this->byte(s + SR::state), 8);
  EXPECT_EQ(this->byte(s + SR::blink_counter), 0);
  EXPECT_EQ(this->byte(s + SR::random_lights), 0xAB);
  EXPECT_EQ(this->dword(s + SR::work_left), 0u);
  EXPECT_EQ(this->t.c.ebp, s);
  // EAX does not survive the pool copy, which is the last call, yet the draw is back in its low
  // half on return.
  EXPECT_EQ(this->t.c.eax, 0x5A5A00ABu);
  EXPECT_EQ(this->calls_of(L::copy_side_pool_to_structure)[0].ebp, s);
}

}  // namespace
}  // namespace kolv
