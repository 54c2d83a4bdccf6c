/*
 * Checks the table of shot records and the routines that search it, clear it and fill one record
 * for a new shot. Each test prepares memory and registers through the harness, runs one routine
 * and compares the registers, the carry flag and the table bytes it leaves. The set-up tests start
 * from one prepared shooter and its queued record, and a launch helper loads the request into
 * registers. A record counts as free by its x word alone, so tests that launch repeatedly free
 * record 0 after each case, and the next shot lands there again.
 */
#include "shots/shot_table.h"

#include <vector>

#include "shot_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class ShotTable : public ShotHarness<L> {
 public:
  // Everything in the table, to compare before and after a run.
  std::vector<u8> table_bytes() {
    std::vector<u8> out;
    for (u32 a = L::shot_table; a < L::shot_table_end; ++a) out.push_back(this->byte(a));
    return out;
  }
};
TYPED_TEST_SUITE(ShotTable, Releases);

TYPED_TEST(ShotTable, TheTableEndsWhereItsFiftyRecordsEnd) {
  using L = TypeParam;
  EXPECT_EQ(L::shot_table_end - L::shot_table, SHOT_COUNT * SHOT_RECORD_SIZE);
  // The level block of the Windows release is copied over the table from
  // its first byte on.
  EXPECT_EQ(L::level_block_area, L::shot_table);
  // The trail table follows the shots; the 6,656-byte block covers both
  // and the first 456 bytes after them.
  EXPECT_EQ(L::shot_trail_table, L::shot_table_end);
  // The trails take 400 * 10 = 4,000 bytes and 456 follow them, so 6,656 - 4,456 = 2,200 bytes
  // remain for the shots: 50 records of 44 bytes.
  EXPECT_EQ(L::shot_table + 6656, L::shot_trail_table + 400 * 10 + 456);
}

TYPED_TEST(ShotTable, FindFreeShotTakesTheLowestFreeRecord) {
  using L = TypeParam;
  // The first record, one in the middle and the last one, so both ends of the search are covered.
  const u32 cases[] = {0, 7, 49};
  for (const u32 free : cases) {
    // Refilling occupies the records that the previous round left free.
    this->fill_table();
    this->set16(free, Shot::x, free_shot);
    if (free < 49) this->set16(49, Shot::x, free_shot);  // a higher free record loses
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::find_free_shot);
    EXPECT_FALSE(this->t.c.cf) << free;
    EXPECT_EQ(this->t.c.ebp, this->shot(free)) << free;
    // The count still includes the record found: 50 for record 0, 43 for record 7 and 1 for record
    // 49. Only a failed search brings it to 0.
    EXPECT_EQ(this->t.c.ecx, SHOT_COUNT - free) << free;
    EXPECT_EQ(this->t.c.eax, before.eax);
  }
}

TYPED_TEST(ShotTable, FindFreeShotInAFullTableReportsCarryAtTheTableEnd) {
  using L = TypeParam;
  this->fill_table();
  const std::vector<u8> before_bytes = this->table_bytes();
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::find_free_shot);
  EXPECT_TRUE(this->t.c.cf);
  // After a failed search ebp points just past the last record, at the first trail, so a caller
  // has to test carry before it writes through ebp.
  EXPECT_EQ(this->t.c.ebp, L::shot_table_end);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.eax, before.eax);
  EXPECT_EQ(this->table_bytes(), before_bytes);
}

TYPED_TEST(ShotTable, ClearShotTableFreesEveryRecordAndKeepsTheirOtherBytes) {
  using L = TypeParam;
  // Neighbouring bytes differ in this pattern, and it repeats only after 256 bytes, so a store at
  // a wrong offset shows up in the comparison.
  for (u32 a = L::shot_table; a < L::shot_table_end; ++a) this->set_byte(a, a * 7 + 3);
  std::vector<u8> expected = this->table_bytes();
  // The x word is the first two bytes of a record. Clearing sets just that word to 0xFFFF and
  // leaves the old data behind it.
  for (u32 i = 0; i < SHOT_COUNT; ++i) expected[i * SHOT_RECORD_SIZE] = expected[i * SHOT_RECORD_SIZE + 1] = 0xFF;
  this->t.poison_registers();
  const u32 eax = this->t.c.eax;
  this->run(L::clear_shot_table);
  EXPECT_EQ(this->table_bytes(), expected);
  // Only the low half of eax is loaded with the free mark; the upper half keeps its poison.
  EXPECT_EQ(this->t.c.eax, (eax & 0xFFFF0000u) | 0xFFFF);
  EXPECT_EQ(this->t.c.edi, L::shot_table_end);
  EXPECT_EQ(this->t.c.ecx, 0u);
}

TYPED_TEST(ShotTable, CheckShotLaunchAllowedAlwaysClearsCarryAndKeepsEverything) {
  using L = TypeParam;
  this->t.poison_registers();
  // Carry is set beforehand, so finding it clear afterwards proves that the routine cleared it.
  this->t.c.cf = true;
  const CpuState before = this->t.c;
  this->run(L::check_shot_launch_allowed);
  EXPECT_FALSE(this->t.c.cf);
  this->expect_registers_kept(before);
}

// The set-up of a shot from the object at index 5, fired from (ax, bx) at
// (cx, dx).
template <class L>
class ShotSetUp : public ShotHarness<L> {
 public:
  static constexpr u32 shooter = 5;
  static constexpr u32 queued = 0x00D00000;

  ShotSetUp() {
    const u32 o = this->object(shooter);
    this->set_byte(o + ObjectRecord::kind, 9);
    this->set_byte(o + ObjectRecord::side_flags, present_on_map | 2);
    this->set_byte(o + ObjectRecord::flags98, 0xF5);
    this->set_dword(o + ObjectRecord::queued_record, queued);
    this->set_byte(queued + ShotQueuedField::range, 40);
    this->set_byte(queued + ShotQueuedField::damage, 12);
    // The pass index names the same object that launch() passes in ebp, so both agree on who
    // fires.
    this->put(L::object_pass_index, shooter);
  }
  // The upper register halves carry marks of their own, which lets a test tell a 16-bit load from
  // a full one and recognise a register saved on the stack. Carry is left for the caller to check,
  // because a full table is a valid case here.
  void launch(u16 x, u16 y, u16 tx, u16 ty, u8 speed) {
    this->t.poison_registers();
    this->t.c.eax = 0xAAAA0000u | x, this->t.c.ebx = 0xBBBB0000u | y;
    this->t.c.ecx = 0xCCCC0000u | tx, this->t.c.edx = 0xDDDD0000u | ty;
    this->t.c.esi = 0x12345600u | speed;
    this->t.c.ebp = this->object(shooter);
    this->run(L::setup_shot_from_object);
  }
};
TYPED_TEST_SUITE(ShotSetUp, Releases);

TYPED_TEST(ShotSetUp, FillsTheFirstFreeRecordFromTheRequestAndTheShooter) {
  using L = TypeParam;
  this->fill_table();
  this->set16(3, Shot::x, free_shot);
  // Starts at byte 2 to keep the free mark in x. Any byte still 0xEE after the launch was not
  // written.
  for (u32 k = 2; k < SHOT_RECORD_SIZE; ++k) this->set8(3, k, 0xEE);
  this->launch(100, 200, 130, 190, 6);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.ebp, this->shot(3));
  const auto f8 = [this](u32 field) { return this->field8(3, field); };
  const auto f16 = [this](u32 field) { return this->field16(3, field); };
  EXPECT_EQ(f16(Shot::x), 100);
  EXPECT_EQ(f16(Shot::origin_x), 100);
  EXPECT_EQ(f16(Shot::y), 200);
  EXPECT_EQ(f16(Shot::origin_y), 200);
  EXPECT_EQ(f16(Shot::target_x), 130);
  EXPECT_EQ(f16(Shot::target_y), 190);
  EXPECT_EQ(f8(Shot::speed), 6);
  EXPECT_EQ(f8(Shot::speed_ramp), 6);
  EXPECT_EQ(f8(Shot::range), 40);
  EXPECT_EQ(f8(Shot::damage), 12);
  // The low two bits of 0xF5 are 1 and go to bits 4-5; the side 2 stays in bits 0-1: 0x10 + 2 =
  // 0x12.
  EXPECT_EQ(f8(Shot::side_bits), 0x12);
  EXPECT_EQ(this->get(L::shot_side_bits_scratch), 0x12);
  EXPECT_EQ(f8(Shot::shooter_index), TestFixture::shooter);
  // Only the low byte of the profile pointer is cleared; the fields the
  // launch routines write stay as they were.
  EXPECT_EQ(this->dword(this->shot(3) + Shot::profile_ptr), 0xEEEEEE00u);
  const u32 untouched[] = {
      Shot::profile_countdown, Shot::profile_countdown + 1, Shot::profile_step, Shot::profile_step + 1,
      Shot::heading,           Shot::base_height,           Shot::flags,        Shot::flight_frames,
      Shot::flight_frames + 1, Shot::coarse_cell,           Shot::flight_mode,  43};
  for (const u32 field : untouched) EXPECT_EQ(f8(field), 0xEE) << field;
  // Speed and launch point in the registers the walk leaves.
  EXPECT_EQ(this->t.c.edx, 0x12345606u);
  EXPECT_EQ(this->t.c.esi & 0xFFFF, 100u);
  EXPECT_EQ(this->t.c.edi & 0xFFFF, 200u);
}

TYPED_TEST(ShotSetUp, PicksTheStepClassAndLineOfTheDelta) {
  struct Case {
    i16 dx, dy;
    u8 step_class;
    i8 y_step;
    u16 major, minor;
  };
  using namespace ShotStepClass;
  // x is major when its distance is at least that of y, and the class is a right one only when dx
  // is above 0. y_step is -1 only for a negative dy. For (5, -9), 9 exceeds 5, so y is major, to
  // the right, with y_step -1, 9 steps and a starting error of 9 >> 1 = 4.
  const Case cases[] = {
      {30, 0, x_major_right, 1, 30, 0},      // straight right
      {0, -25, y_major_left, -1, 25, 0},     // straight up: x does not grow
      {0, 25, y_major_left, 1, 25, 0},       // straight down
      {-30, 0, x_major_left, 1, 30, 0},      // straight left
      {20, 20, x_major_right, 1, 20, 20},    // equal deltas: x is major
      {-20, -20, x_major_left, -1, 20, 20},  // the same to the upper left
      {5, -9, y_major_right, -1, 9, 5},     {-9, 5, x_major_left, 1, 9, 5},
      {0, 0, x_major_left, 1, 0, 0},  // target on the launch point
      {-1000, 3, x_major_left, 1, 1000, 3},
  };
  for (const Case& k : cases) {
    // Launching from 2000 keeps even the delta of -1000 clear of a 16-bit wrap.
    this->launch(2000, 2000, static_cast<u16>(2000 + k.dx), static_cast<u16>(2000 + k.dy), 4);
    const auto f16 = [this](u32 field) { return this->field16(0, field); };
    EXPECT_EQ(this->field8(0, Shot::step_class), k.step_class) << k.dx << "," << k.dy;
    EXPECT_EQ(static_cast<i8>(this->field8(0, Shot::y_step)), k.y_step) << k.dx << "," << k.dy;
    EXPECT_EQ(f16(Shot::steps_left), k.major) << k.dx << "," << k.dy;
    EXPECT_EQ(f16(Shot::major_delta), k.major) << k.dx << "," << k.dy;
    EXPECT_EQ(f16(Shot::step_error), k.major >> 1) << k.dx << "," << k.dy;
    EXPECT_EQ(f16(Shot::minor_delta), k.minor) << k.dx << "," << k.dy;
    // Without this the next launch would take record 1, and the checks would read the old shot in
    // record 0.
    this->set16(0, Shot::x, free_shot);
  }
}

TYPED_TEST(ShotSetUp, KindsWithTheirOwnWeaponTakeRangeAndDamageFromTheObject) {
  using L = TypeParam;
  struct Case {
    u8 kind, mode, damage;
  };
  // In mode 0 these kinds take the default damage, in the other modes tried the object's own. The
  // range comes from the object either way.
  const Case cases[] = {{32, 0, 77}, {4, 0, 77}, {32, 3, 55}, {4, 1, 55}};
  this->put(L::default_shot_damage, 77);
  const u32 o = this->object(TestFixture::shooter);
  this->set_byte(o + ShooterField::shot_damage, 55);
  // 77, 55 and 23 all differ from the queued record's 40 and 12, so each result shows where it was
  // read.
  this->set_byte(o + ShooterField::weapon_range, 23);
  for (const Case& k : cases) {
    this->set_byte(o + ObjectRecord::kind, k.kind);
    this->set_byte(o + ObjectRecord::mode, k.mode);
    this->launch(10, 10, 50, 50, 3);
    EXPECT_EQ(this->field8(0, Shot::damage), k.damage) << int(k.kind) << "/" << int(k.mode);
    EXPECT_EQ(this->field8(0, Shot::range), 23);
    this->set16(0, Shot::x, free_shot);
  }
}

TYPED_TEST(ShotSetUp, AMissingQueuedRecordReadsTheDefaultRecordOrTheWrappedBytes) {
  using L = TypeParam;
  const u32 missing[] = {0, 0xFFFFFFFFu};
  for (const u32 pointer : missing) {
    this->set_dword(this->object(TestFixture::shooter) + ObjectRecord::queued_record, pointer);
    // The DOS release uses the pointer as it stands, so with 0xFFFFFFFF a field offset of 1 or
    // more wraps round to the bottom of memory. Otherwise a default record stands in for both
    // values.
    const u32 record = L::is_dos ? pointer : L::default_queued_record;
    this->set_byte(record + ShotQueuedField::range, 61);
    this->set_byte(record + ShotQueuedField::damage, 19);
    this->launch(10, 10, 50, 50, 3);
    EXPECT_EQ(this->field8(0, Shot::range), 61) << pointer;
    EXPECT_EQ(this->field8(0, Shot::damage), 19) << pointer;
    this->set16(0, Shot::x, free_shot);
  }
}

TYPED_TEST(ShotSetUp, AFullTableFiresNothingAndChangesNoRecord) {
  using L = TypeParam;
  this->fill_table();
  std::vector<u8> before;
  for (u32 a = L::shot_table; a < L::shot_table_end; ++a) before.push_back(this->byte(a));
  this->launch(10, 10, 50, 50, 3);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.ebp, L::shot_table_end);
  for (u32 a = L::shot_table; a < L::shot_table_end; ++a) EXPECT_EQ(this->byte(a), before[a - L::shot_table]);
}

TYPED_TEST(ShotSetUp, TheRecordIsTakenWithTheRangeAndDamageSavedOnTheStack) {
  using L = TypeParam;
  // The stub hands out record 4 and wipes ecx, so range and damage reach the record only if the
  // set-up kept them elsewhere during the call.
  this->stub(L::find_free_shot, {.body = [](CpuState& c) {
               c.ebp = TestFixture::shot(4);
               c.ecx = 0;
               c.cf = false;
             }});
  this->launch(10, 10, 50, 50, 3);
  ASSERT_EQ(this->calls_of(L::find_free_shot).size(), 1u);
  const StubCall call = this->calls_of(L::find_free_shot)[0];
  // The saved value is ecx with its upper mark intact, the damage in bits 8-15 and the range in
  // the low byte: 12 << 8 | 40 = 0x0C28, giving 0xCCCC0C28.
  EXPECT_EQ(call.arguments[0], 0xCCCC0000u | 12 << 8 | 40);
  EXPECT_EQ(this->field8(4, Shot::range), 40);
  EXPECT_EQ(this->field8(4, Shot::damage), 12);
}

}  // namespace
}  // namespace kolv::testing
