// The groups' home territories at level start.
#include "region_steps_fixture.h"

namespace kolv::testing {
namespace {

// Runs the home-territory routine over five prepared groups and reads back what it left in each
// group's record. Units are placed through the first-member index, the stubbed region lookup
// answers for their positions, and the recorded calls show which groups were looked up.
template <class L>
class GroupHomesTest : public RegionStepsFixture<L> {};
TYPED_TEST_SUITE(GroupHomesTest, Releases);

TYPED_TEST(GroupHomesTest, EachLiveGroupGetsTheTerritoryOfItsFirstMember) {
  using L = TypeParam;
  this->clear_world();
  this->territory(2, 1, 0, 0, 10, 10);
  this->territory(3, 0, 5, 5, 20, 20);  // overlaps territory 2
  this->stub_region_lookup();
  struct Group {
    u32 index;
    u8 live;
    u8 first;
    u16 x, y;
  };
  // Tile (7, 7) lies in both territories, (15, 3) is right of 2 and above 3, and (15, 15) lies
  // only in 3.
  const Group groups[] = {
      {4, 1, 40, 16 * 7, 16 * 7},   // in both: the lookup's first
      {9, 1, 41, 16 * 15, 16 * 3},  // in none
      {11, 1, 42, 16 * 15, 16 * 15},
      {12, 0, 43, 16 * 1, 16 * 1},    // not live
      {13, 1, 255, 16 * 1, 16 * 1},   // no first member
  };
  for (const Group& g : groups) {
    this->set_byte(this->ai(g.index) + AiGroupRecord::active, g.live);
    this->set_byte(this->group(g.index) + GroupRecord::first_member, g.first);
    if (g.first != 255) this->unit_at(g.first, 0x05, g.x, g.y);
    // A different filler per group shows whether the field was written; group 12 must still hold
    // 0x5EED000C.
    this->set_dword(this->group(g.index) + GroupRecord::ai_record, 0x5EED0000u + g.index);
  }
  this->t.poison_registers();
  this->run(L::set_group_home_regions);
  EXPECT_EQ(this->dword(this->group(4) + GroupRecord::ai_record), this->region(2));
  EXPECT_EQ(this->dword(this->group(9) + GroupRecord::ai_record), ai_none);
  EXPECT_EQ(this->dword(this->group(11) + GroupRecord::ai_record), this->region(3));
  EXPECT_EQ(this->dword(this->group(12) + GroupRecord::ai_record), 0x5EED000Cu);
  EXPECT_EQ(this->dword(this->group(13) + GroupRecord::ai_record), 0x5EED000Du);
  const auto lookups = this->calls_of(L::find_region_at_point);
  // Groups 12 and 13 must be passed over before the lookup.
  ASSERT_EQ(lookups.size(), 3u);
  EXPECT_EQ(lookups[0].eax & 0xFFFF, 16u * 7);
  EXPECT_EQ(lookups[1].ebx & 0xFFFF, 16u * 3);
  EXPECT_EQ(lookups[2].ebp, this->unit(42));
  EXPECT_EQ(this->t.c.edi, TestFixture::group_table_end);
  EXPECT_EQ(this->t.c.edx, TestFixture::ai_table_end);
  EXPECT_EQ(this->t.c.ecx, 0u);
  // The last lookup was for unit 42, so its answer and x are still in the registers.
  EXPECT_EQ(this->t.c.esi, this->region(3));
  EXPECT_EQ(this->t.c.eax & 0xFFFF, 16u * 15);
}

}  // namespace
}  // namespace kolv::testing
