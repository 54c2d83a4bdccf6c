/*
 * Drives the search for a free queued record, the choice of launch and target points, and the
 * range test, one release at a time. A test writes inputs into the machine's memory and registers,
 * runs a routine through its entry in L, then checks registers, carry flag and memory. Registers
 * are poisoned before many of the runs, so that a stale value does not pass for a result.
 */
#include "shots/shot_aiming.h"

#include <vector>

#include "shot_aiming_fixture.h"

namespace kolv::testing {
namespace {

// A pool record is 44 bytes and counts as free while its first word is 0xFFFF, so writing 0 there
// is enough to take it. Both bounds of fill are inclusive, and the pool ends at record 239.
template <class L>
class QueuedRecordPool : public ShotHarness<L> {
 public:
  static constexpr u32 record(u32 i) { return L::queued_record_table + 44 * i; }
  void fill(u32 first, u32 last) {
    for (u32 i = first; i <= last; ++i) this->set_word(record(i), 0);
  }
};
TYPED_TEST_SUITE(QueuedRecordPool, Releases);

TYPED_TEST(QueuedRecordPool, ALinkedGameSplitsThePoolBySide) {
  using L = TypeParam;
  struct Case {
    u8 linked, level_mode, side;
    u32 free_from;  // records below are taken
    int found;      // -1: none
  };
  // In a split pool side 0 searches records 0 to 119 and the other sides 120 to 239. With records
  // 0 to 4 taken, side 1 therefore finds 120 although 5 is free; with 0 to 119 taken, side 0 finds
  // nothing although 120 is free.
  const Case cases[] = {
      {0, 0, 0, 5, 5},     {0, 0, 2, 5, 5},     // one machine: the whole pool
      {1, 0, 0, 5, 5},     {1, 0, 1, 5, 120},   // split: side 0 low half, others high
      {1, 0, 3, 130, 130}, {1, 0, 0, 120, -1},  // side 0's half full
      {1, 2, 0, 130, 130}, {0, 0, 0, 240, -1},  // not split while the level mode is set
      {1, 0, 2, 240, -1},
  };
  for (const Case& k : cases) {
    this->t.poison_registers();
    this->put(L::link_game_flag, k.linked);
    this->put(L::level_mode_byte, k.level_mode);
    this->put(L::local_player_side, k.side);
    this->run(L::clear_queued_records);
    if (k.free_from > 0) this->fill(0, k.free_from - 1);
    // A free record only needs its first word.
    if (k.free_from < 240) this->set_word(TestFixture::record(k.free_from) + 2, 0x1234);
    const u32 eax = this->t.c.eax;
    this->run(L::find_free_queued_record);
    // Carry set reports a failed search, and edi is compared only when carry is clear. The upper
    // half of eax survives either way.
    EXPECT_EQ(this->t.c.cf, k.found < 0) << int(k.linked) << int(k.level_mode) << int(k.side) << " " << k.free_from;
    if (k.found >= 0) {
      EXPECT_EQ(this->t.c.edi, TestFixture::record(k.found));
    }
    EXPECT_EQ(this->t.c.eax, (eax & 0xFFFF0000u) | 0xFFFF);
  }
}

TYPED_TEST(QueuedRecordPool, ClearingFreesEveryByteOfThePool) {
  using L = TypeParam;
  for (u32 a = TestFixture::record(0); a < TestFixture::record(240); ++a) this->set_byte(a, 0x11);
  this->set_byte(TestFixture::record(240), 0x22);
  this->t.poison_registers();
  const u32 eax = this->t.c.eax;
  this->run(L::clear_queued_records);
  for (u32 a = TestFixture::record(0); a < TestFixture::record(240); ++a) ASSERT_EQ(this->byte(a), 0xFF) << a;
  EXPECT_EQ(this->byte(TestFixture::record(240)), 0x22);
  EXPECT_EQ(this->t.c.edi, TestFixture::record(240));
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.eax, (eax & 0xFFFF0000u) | 0xFFFF);
}

// Object 3 at (500, 600) facing direction 2, its queued record aiming in
// direction 5 at (900, 950).
template <class L>
class LaunchPoints : public ShotHarness<L> {
 public:
  // The object's own pointer leads to other_queued, whose target is one pixel off and whose
  // direction is 6, so a result of 900, 950 or 5 shows that the record passed in edi was used.
  static constexpr u32 queued = 0x00C90000, other_queued = 0x00CA0000;
  u32 o = this->object(3);

  LaunchPoints() {
    this->set_word(o + ObjectRecord::x, 500);
    this->set_word(o + ObjectRecord::y, 600);
    this->set_byte(o + ObjectRecord::direction, 2);
    this->set_dword(o + ObjectRecord::queued_record, other_queued);
    for (const u32 q : {queued, other_queued}) {
      this->set_word(q + 14, q == queued ? 900 : 901);
      this->set_word(q + 16, q == queued ? 950 : 951);
      this->set_byte(q + 21, q == queued ? 5 : 6);
    }
    // Kind 38: direction 2 gives (-3, 4); kind 34: (5, -6) and aim 5 gives (100, -200).
    this->set_byte(L::kind38_direction_offsets + 4, 0xFD);
    this->set_byte(L::kind38_direction_offsets + 5, 4);
    // The direction tables hold two signed bytes per direction, so direction 2 starts at byte 4
    // and 0xFA is -6. The aim table holds two words per direction, so direction 5 starts at byte
    // 20.
    this->set_byte(L::kind34_direction_offsets + 4, 5);
    this->set_byte(L::kind34_direction_offsets + 5, 0xFA);
    this->set_word(L::kind34_aim_offsets + 20, 100);
    this->set_word(L::kind34_aim_offsets + 22, static_cast<u16>(-200));
  }
  void choose(u8 kind) {
    this->set_byte(o + ObjectRecord::kind, kind);
    this->t.poison_registers();
    this->t.c.ebp = o;
    this->t.c.edi = queued;
    this->run(L::choose_object_offset_target);
  }
};
TYPED_TEST_SUITE(LaunchPoints, Releases);

TYPED_TEST(LaunchPoints, KindsWithTheirOwnTablesAimThroughTheRecordPassedIn) {
  this->choose(38);
  EXPECT_EQ(this->t.c.eax & 0xFFFF, 497u);
  EXPECT_EQ(this->t.c.ebx, 604u);
  EXPECT_EQ(this->t.c.ecx & 0xFFFF, 900u);
  EXPECT_EQ(this->t.c.edx & 0xFFFF, 950u);
  this->choose(34);
  // The object's direction picks the first offset and the record's direction the second: x is 500
  // + 5 + 100 = 605 and y is 600 - 6 - 200 = 394.
  EXPECT_EQ(this->t.c.eax & 0xFFFF, 605u);
  EXPECT_EQ(this->t.c.ebx, 394u);
  EXPECT_EQ(this->t.c.ecx & 0xFFFF, 900u);
  EXPECT_EQ(this->t.c.esi, 5u);
}

TYPED_TEST(LaunchPoints, OtherKindsTurnToTheAimForTheDirectionTableAndTurnBack) {
  using L = TypeParam;
  struct Case {
    u8 a, b;
    i16 p, q;
  };
  // The byte pair for direction 5 is adjusted in 8 bits, a + 6 and b - 3, and then taken as
  // signed: 122 + 6 = 128 becomes -128, and 0x82, which is -126, becomes 127 after taking off 3.
  const Case cases[] = {{10, 10, 16, 7}, {0xF0, 0x02, -10, -1}, {122, 0x82, -128, 127}};
  for (const Case& k : cases) {
    this->set_byte(L::aim_byte_offsets + 10, k.a);
    this->set_byte(L::aim_byte_offsets + 11, k.b);
    u8 direction_seen = 0;
    const u32 object = this->o;
    this->stub(L::offset_target_point_by_table, {.body = [&direction_seen, object](CpuState& c) {
                 direction_seen = recomp::rd8(c, object + ObjectRecord::direction);
                 c.eax = 0x11110000u | 700;
                 c.ebx = 0x22220000u | 800;
                 c.ecx = 0x33330000u | 901;
                 c.edx = 0x44440000u | 951;
               }});
    this->stub(L::test_object_direction_set, {.body = {}, .kept = kept_registers::all});
    this->choose(9);
    EXPECT_EQ(direction_seen, 5);
    EXPECT_EQ(this->byte(this->o + ObjectRecord::direction), 2);
    EXPECT_EQ(this->t.c.eax & 0xFFFF, static_cast<u16>(700 + k.p)) << int(k.a);
    EXPECT_EQ(this->t.c.ebx & 0xFFFF, static_cast<u16>(800 + k.q - 6)) << int(k.b);
    // The upper half of ecx holds the sign of p instead of the stub's 0x3333, while the low half
    // is still the stub's target x.
    EXPECT_EQ(this->t.c.ecx, (k.p < 0 ? 0xFFFF0000u : 0u) | 901);
    EXPECT_EQ(this->calls(),
              (std::vector<u32>{L::offset_target_point_by_table.address, L::test_object_direction_set.address}));
    this->t.forget_calls();
  }
}

TYPED_TEST(LaunchPoints, SomeKindsMoveTheLaunchPointByTheirOwnOffsets) {
  using L = TypeParam;
  // The second value is the index of the kind's 32-byte table, 99 standing for none. Direction 5
  // picks bytes 20 to 23, so kind 25 with table 3 moves the point by (40, -4), from (300, 400) to
  // (340, 396).
  const std::pair<u8, u32> kinds[] = {{6, 0}, {38, 1}, {30, 2}, {25, 3}, {9, 99}};
  for (const auto& [kind, table] : kinds) {
    for (u32 t = 0; t < 4; ++t) {
      this->set_word(L::kind_launch_offsets + 32 * t + 20, 10 * (t + 1));
      this->set_word(L::kind_launch_offsets + 32 * t + 22, static_cast<u16>(-static_cast<i32>(t + 1)));
    }
    this->set_byte(this->o + ObjectRecord::kind, kind);
    this->t.poison_registers();
    this->t.c.ebp = this->o;
    this->t.c.edi = TestFixture::queued;
    this->t.c.eax = 0xAAAA0000u | 300;
    this->t.c.ebx = 0xBBBB0000u | 400;
    this->run(L::select_type_offset_table);
    const bool moves = table < 4;
    EXPECT_EQ(this->t.c.eax, 0xAAAA0000u | (moves ? 300 + 10 * (table + 1) : 300)) << int(kind);
    EXPECT_EQ(this->t.c.ebx, moves ? 400 - (table + 1) : 400u) << int(kind);
    EXPECT_EQ(this->t.c.esi, 0xBBBB0000u | 5);
  }
}

TYPED_TEST_SUITE(WeaponRange, Releases);

TYPED_TEST(WeaponRange, ThePointIsTestedAgainstTheRangeCircleFromTheCentre) {
  using L = TypeParam;
  struct Case {
    u8 kind, mode, own_range, queued_range;
    i16 dx, dy;
    bool in;
  };
  // One unit of range is 8 pixels. Mode 0 reads the object's own range, so 5 gives a radius of 40.
  // Modes 1 and 2 read the queued record's range and, except for kind 32, add 1, so 4 gives 40 as
  // well.
  const Case cases[] = {
      {9, 0, 5, 0, 40, 0, true},                                 // on the circle
      {9, 0, 5, 0, 40, 1, false},  {9, 0, 5, 0, -24, 32, true},  // 40 again
      {9, 0, 0, 0, 0, 0, true},                                  // range 0: the centre only
      {9, 0, 0, 0, 1, 0, false},   {9, 1, 0, 4, 40, 0, true},    // queued range + 1
      {9, 2, 0, 4, 41, 0, false},  {9, 1, 0, 255, 1, 0, false},  // 255 + 1 wraps to 0
      {32, 1, 0, 0, 8, 0, true},                                 // kind 32: 0 counts as 1
      {32, 2, 0, 0, 9, 0, false},  {32, 1, 0, 4, 32, 0, true},   // kind 32 keeps its queued range
      {32, 1, 0, 4, 33, 0, false},
  };
  for (const Case& k : cases) {
    this->set_byte(this->o + ObjectRecord::kind, k.kind);
    this->set_byte(this->o + ObjectRecord::mode, k.mode);
    this->set_byte(this->o + 113, k.own_range);
    this->set_byte(TestFixture::queued + 5, k.queued_range);
    EXPECT_EQ(this->in_range(static_cast<u16>(1000 + k.dx), static_cast<u16>(2000 + k.dy)), k.in)
        << int(k.kind) << "/" << int(k.mode) << " " << k.dx << "," << k.dy;
    if constexpr (!L::is_dos) {
      EXPECT_EQ(this->get(L::last_range_point_x), static_cast<u16>(1000 + k.dx));
      EXPECT_EQ(this->get(L::last_range_point_y), static_cast<u16>(2000 + k.dy));
    }
  }
}

TYPED_TEST(WeaponRange, AMissingQueuedRecordIsTheDefaultOneOnWindows) {
  using L = TypeParam;
  this->set_byte(this->o + ObjectRecord::mode, 1);
  this->set_byte(this->o + ObjectRecord::kind, 9);
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    this->set_dword(this->o + ObjectRecord::queued_record, pointer);
    // The DOS release reads through the pointer as it stands, so the range byte sits at address 5
    // for pointer 0 and, because the 32-bit sum wraps, at address 4 for 0xFFFFFFFF.
    const u32 record = L::is_dos ? pointer : L::default_queued_record;
    this->set_byte(record + 5, 2);  // 24 pixels
    EXPECT_TRUE(this->in_range(1024, 2000)) << pointer;
    EXPECT_FALSE(this->in_range(1025, 2000)) << pointer;
  }
}

}  // namespace
}  // namespace kolv::testing
