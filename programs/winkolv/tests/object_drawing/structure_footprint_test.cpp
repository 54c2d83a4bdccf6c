// The footprint set-up: the start state, the stamped block and the overlay
// list's count factor. Over both releases.
#include <gtest/gtest.h>

#include "object_drawing/structure_footprint.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// Checks the set-up of a structure's footprint on one type-1 structure, three wide and two high,
// standing at 480, 320. The routine takes the record in EBP and its type record in ESI, and calls
// two stubbed services: first the one that stamps the terrain block, then the one that builds the
// overlays. The test compares the registers each stub was given and the fields left in the record.
// Cases share the fixture's memory, so each one first rewrites the pool, state and work fields.
template <class L>
class StructureFootprint : public StructureHarness<L> {
 protected:
  static constexpr u32 record0 = structure_record<L>(0);
  static constexpr u32 overlay_list = 0x00F70000;

  void SetUp() override {
    // Only EBP is named as kept across this call, so what the second call needs has to come
    // through the record or from memory.
    this->stub(L::stamp_terrain_block, {.body = nullptr, .kept = kept::ebp});
    this->stub(L::build_structure_overlays);
    this->place(0, 1, 0, 100, 100, 480, 320);
    this->set_dword(record0 + SR::extra_pointer, overlay_list);
    this->set_byte(this->type_record(1) + StructureTypeRecord::width, 3);
    this->set_byte(this->type_record(1) + StructureTypeRecord::height, 2);
  }
};
TYPED_TEST_SUITE(StructureFootprint, testing::Releases);

TYPED_TEST(StructureFootprint, StampsTheBlockAndBuildsTheOverlays) {
  using L = TypeParam;
  struct Case {
    u16 full;
    u16 factor;
  };
  // The factor is a fifth of the full pool, rounded down: 4 gives 0, 14 gives 2 and 65535 gives
  // 13107.
  for (const Case k : {Case{4, 0}, Case{0, 0}, Case{5, 1}, Case{14, 2}, Case{65535, 13107}}) {
    SCOPED_TRACE(k.full);
    this->set_word(this->record0 + SR::pool_full, k.full);
    // State and remaining work start at values other than the expected 8 and 0, so a missing write
    // shows.
    this->set_byte(this->record0 + SR::state, 3);
    this->set_dword(this->record0 + SR::work_left, 777);
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = this->record0;
    this->t.c.esi = this->type_record(1);
    this->run(L::set_up_structure_footprint);
    EXPECT_EQ(this->t.c.ebp, this->record0);
    EXPECT_EQ(this->byte(this->record0 + SR::state), 8);
    EXPECT_EQ(this->dword(this->record0 + SR::work_left), 0u);
    EXPECT_EQ(this->calls(), (std::vector<u32>{L::stamp_terrain_block.address, L::build_structure_overlays.address}));
    const auto stamp = this->calls_of(L::stamp_terrain_block)[0];
    EXPECT_EQ(stamp.eax & 0xFFFF, 480u);
    // The stamp gets a Y 32 below the structure's 320 on the map, while the overlay call further
    // down gets 320 itself.
    EXPECT_EQ(stamp.ebx & 0xFFFF, 352u);
    EXPECT_EQ(stamp.ecx, 3u);
    EXPECT_EQ(stamp.edx & 0xFF, 2u);
    EXPECT_EQ(stamp.esi, L::structure_footprint_block);
    const auto build = this->calls_of(L::build_structure_overlays)[0];
    EXPECT_EQ(build.eax & 0xFFFF, 480u);
    EXPECT_EQ(build.ebx & 0xFFFF, 320u);
    EXPECT_EQ(build.ecx & 0xFFFF, k.factor);
    EXPECT_EQ(build.esi, L::footprint_overlay_template);
    EXPECT_EQ(build.edi, this->overlay_list);
  }
}

}  // namespace
}  // namespace kolv
