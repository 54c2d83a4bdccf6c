/*
 * Checks which objects run from a shot's aim point, where they are sent and what is marked on
 * them. The tests place objects, hand their indexes to the stub that lists nearby objects, run the
 * dodge and read back the recorded moves. A dodger keeps bit 0x40 of flags98 and is passed over
 * from then on, so an object used again must first be placed anew, which zeroes its record.
 */
#include <vector>

#include "shot_dodge_fixture.h"

namespace kolv::testing {
namespace {

TYPED_TEST_SUITE(ShotDodge, Releases);

TYPED_TEST(ShotDodge, OnlyCloseObjectsOfOtherSidesThatMayMoveRunFromTheShot) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 field;
    u8 value;
    i16 x, y;  // the top-left corner beside (992, 1992), whose centre is the aim point
    bool dodges;
  };
  const Case cases[] = {
      {"near", 0, 0, 0, 0, true},
      {"the shooter's side", ObjectRecord::side_flags, present_on_map | 1, 0, 0, false},
      {"mode 2", ObjectRecord::mode, 2, 0, 0, false},
      {"mode 1", ObjectRecord::mode, 1, 0, 0, true},
      {"dodging already", ObjectRecord::flags98, 0x40, 0, 0, false},
      {"never dodges", ObjectRecord::side_flags, 0x40 | 2, 0, 0, false},
      {"state 2", ObjectRecord::state, 2, 0, 0, false},
      {"state 7", ObjectRecord::state, 7, 0, 0, false},
      {"state 18", ObjectRecord::state, 18, 0, 0, false},
      {"state 43", ObjectRecord::state, 43, 0, 0, true},
      {"skill 0", 2, 0, 0, 0, false},
      {"skill 205 wraps to 0", 2, 205, 0, 0, false},
      {"centre 32 from the aim", 2, 255, 32, -32, false},  // far from the shot: radius 15
  };
  u32 i = 10;
  std::vector<u8> indexes;
  std::vector<u32> expected;
  for (const Case& k : cases) {
    this->place(i, static_cast<u16>(992 + k.x), static_cast<u16>(1992 + k.y));
    // A field of 0 means no change, leaving the object as place made it, with side 2 and skill
    // 100.
    if (k.field != 0) this->set_byte(this->object(i) + k.field, k.value);
    indexes.push_back(static_cast<u8>(i));
    if (k.dodges) expected.push_back(this->object(i));
    ++i;
  }
  indexes.push_back(1);  // the shooter itself
  EXPECT_EQ(this->dodge(indexes), expected);
  // Bit 0x40 must be found on the dodgers and on the object that had it beforehand, and on none of
  // the others.
  for (u32 k = 0; k < std::size(cases); ++k)
    EXPECT_EQ((this->byte(this->object(10 + k) + ObjectRecord::flags98) & 0x40) != 0,
              cases[k].dodges || cases[k].field == ObjectRecord::flags98)
        << cases[k].what;
  EXPECT_EQ(this->get(L::dodge_shooter_side), 1);
  EXPECT_EQ(this->get(L::shared_scratch_dword), 0u);
  // 1000 >> 7 is 7 and (2000 >> 7) << 4 is 15 * 16 = 240, so the cell is 247.
  EXPECT_EQ(this->calls_of(L::gather_objects_around_cell)[0].edx, (1000u >> 7) + ((2000u >> 7) << 4));
}

TYPED_TEST(ShotDodge, TheAimBoxAndTheSkillRadiusBoundTheCandidates) {
  struct Case {
    u16 x, y;  // the object's top-left corner
    u8 skill, flags103;
    bool dodges;
  };
  // The box is measured from the object's centre, 8 pixels in from its corner, but the distance to
  // the shot is taken from the corner itself: 1002 - 990 = 12. With bit 7 of flags103 set the
  // radius is skill / 4, so skill 48 reaches 12 and 47 only 11.
  const Case cases[] = {
      {959, 1992, 255, 0x80, false},  // centre 33 left of the aim; radius 63
      {960, 1992, 255, 0x80, true},   // centre exactly 32 left
      {1024, 1992, 255, 0, false},    // 34 pixels from the shot: radius 15
      {1000, 1992, 255, 0, true},     // 10 from the shot: radius 15
      {990, 2005, 103, 0, true},      // radius 31, distance 15
      {1004, 1990, 103, 0x80, true},  // radius 25, distance 14
      {1002, 1990, 48, 0x80, true},   // radius 12: exactly 12 away still dodges
      {1002, 1990, 47, 0x80, false},  // radius 11
  };
  for (const Case& k : cases) {
    this->place(20, k.x, k.y);
    this->set_byte(this->object(20) + 2, k.skill);
    this->set_byte(this->object(20) + ObjectRecord::flags103, k.flags103);
    EXPECT_EQ(this->dodge({20}).size(), k.dodges ? 1u : 0u) << k.x << "," << k.y << " skill " << int(k.skill);
  }
}

TYPED_TEST(ShotDodge, ADodgerIsSentBesideAndAboveOrBelowTheAimPoint) {
  using L = TypeParam;
  struct Case {
    u16 x, y;
    u16 draw_x, draw_y;
    u16 to_x, to_y;
  };
  // The jitter is the draw less 8. It is added to the centre to choose the side, then subtracted
  // from the destination: 996 + 8 + 7 lies past 1000, so x is 1000 + 32 - 7 = 1025, while on the
  // left it is 1000 - 48 + 8 = 960.
  const Case cases[] = {
      // Left of and above the aim: out to the left and up. jx = jy = -8.
      {990, 1990, 0, 0, 960, 1952},
      // Right of and below: out to the right and down. jx = 7, jy = 0.
      {996, 1996, 15, 8, 1025, 2040},
  };
  for (const Case& k : cases) {
    this->place(30, k.x, k.y);
    this->set_byte(this->object(30) + 2, 255);
    this->script_random({k.draw_x, k.draw_y});
    ASSERT_EQ(this->dodge({30}).size(), 1u);
    EXPECT_EQ(this->random_draws, 2u);
    const StubCall move = this->calls_of(L::start_move_to_point)[0];
    EXPECT_EQ(move.eax & 0xFFFF, k.to_x);
    EXPECT_EQ(move.ebx & 0xFFFF, k.to_y);
    EXPECT_EQ(this->calls_of(L::set_object_substate_2)[0].ebp, this->object(30));
    EXPECT_EQ(this->calls(),
              (std::vector<u32>{L::gather_objects_around_cell.address, L::random_next.address, L::random_next.address,
                                L::set_object_substate_2.address, L::start_move_to_point.address}));
  }
}

TYPED_TEST(ShotDodge, AModeOneDodgerMarksItsQueuedRecord) {
  using L = TypeParam;
  const u32 pointers[] = {TestFixture::queued, 0, 0xFFFFFFFFu};
  for (const u32 pointer : pointers) {
    this->place(40, 992, 1992);
    this->set_byte(this->object(40) + ObjectRecord::mode, 1);
    this->set_dword(this->object(40) + ObjectRecord::queued_record, pointer);
    // A missing pointer leads to the default record on Windows and to no record on DOS, for which
    // 0 stands here.
    const u32 marked = pointer == TestFixture::queued ? pointer : L::is_dos ? 0 : L::default_queued_record;
    if (marked != 0) this->set_byte(marked + 23, 0x80);
    // Offset 23 from pointer 0 is address 23, and from 0xFFFFFFFF it wraps to 22, so these two
    // bytes would show a stray write.
    this->set_byte(23, 0x80);
    this->set_byte(22, 0x80);
    this->dodge({40});
    if (marked != 0) {
      EXPECT_EQ(this->byte(marked + 23), 0x81) << pointer;
    }
    // Nothing is written through a missing pointer.
    EXPECT_EQ(this->byte(23), 0x80);
    EXPECT_EQ(this->byte(22), 0x80);
  }
}

}  // namespace
}  // namespace kolv::testing
