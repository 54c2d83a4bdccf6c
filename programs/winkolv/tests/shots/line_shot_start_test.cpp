// The DOS release's start of a straight-line shot from a shooter's point to
// its target's point: the refusals, the engagement of an enemy at the end
// point, and the record with its line set-up.
#include <array>
#include <string>
#include <utility>

#include "effects/line_shots.h"
#include "shot_fixture.h"
#include "shots/object_fields.h"

namespace kolv::testing {
namespace {

using S = LineShotRecord;

// Object 9 of side 2 (flags98 bits 0-1 = 1) fires; object 30 is of side 1,
// object 31 of side 2. Its +16 pointer addresses the byte 0x85.
class DosLineShotStart : public ShotHarness<Dos> {
 public:
  using L = Dos;
  static constexpr u32 kind_byte = 0x00CF0200;
  // A pattern planted in the globals a launch writes, so that a refusal which touches one of them
  // shows.
  static constexpr u32 no_value = 0x5A5A5A5A;
  u32 shooter = object(9);
  u32 found = 0;  // what the point search reports, 0 = nothing
  // Filled by the engagement stub, as the value at the moment of the call matters and not just the
  // one left at the end.
  u32 index_at_engagement = 0;
  u32 degrees = 0;

  DosLineShotStart() {
    run(L::clear_line_shots);
    set_byte(shooter + ObjectRecord::side_flags, 0x06);
    // The upper bits are set on purpose: the owner byte must take only bits 0-1 from here, as it
    // must take only the low two bits of the side flags.
    set_byte(shooter + ObjectRecord::flags98, 0xF1);
    set_byte(shooter + 99, 0x63);
    set_byte(shooter + 113, 0x71);
    set_dword(shooter + Weapon::terrain_cell, kind_byte);
    // Bit 7 has to be masked off before the lookup, which turns 0x85 into entry 5 of the height
    // table.
    set_byte(kind_byte, 0x85);
    set_byte(L::terrain_height_table + 5, 3);
    set_byte(object(30) + ObjectRecord::side_flags, 0x05);
    set_byte(object(31) + ObjectRecord::side_flags, 0x06);
    put(L::object_pass_index, 77);
    stub(L::find_object_at_point, {.body =
                                       [this](CpuState& c) {
                                         // Carry set stands for an empty point; on a hit EBP is
                                         // replaced by the object, so the launch has to keep the
                                         // shooter elsewhere.
                                         c.cf = found == 0;
                                         if (found != 0) c.ebp = found;
                                       },
                                   .kept = kept_registers::none});
    stub(L::engage_enemy_object,
         {.body = [this](CpuState&) { index_at_engagement = get(L::object_pass_index); }, .kept = kept_registers::none});
    stub(L::angle_between_points, {.body = [this](CpuState& c) { c.eax = degrees; }, .kept = kept_registers::none});
    for (u32 k = 0; k < 4; ++k) set_dword(L::line_shot_launch_points + 4 * k, no_value);
    put(L::shared_scratch_dword, no_value);
    put(L::found_record, no_value);
    put(L::working_point_x, 0x5A5A);
    put(L::current_line_shot, no_value);
  }
  // launch_line_shot; whether a shot started (CF clear).
  bool launch(u32 x1, u32 y1, u32 x2, u32 y2, u32 target = 0x1234) {
    // Forgetting old calls limits the call counts to this launch, and poisoning has to come before
    // the arguments are loaded. The default target is there because a target of 0 is refused.
    t.forget_calls();
    t.poison_registers();
    t.c.eax = x1, t.c.ebx = y1, t.c.ecx = x2, t.c.edx = y2, t.c.esi = target, t.c.ebp = shooter;
    run(L::launch_line_shot);
    return !t.c.cf;
  }
  static constexpr u32 record(u32 n) { return L::line_shot_table + n * S::size; }
};

TEST_F(DosLineShotStart, TheLineSetUpByOctant) {
  struct Case {
    u32 x1, y1, x2, y2;
    u8 octant, y_step;
    u16 major, half, minor;
  };
  // The octant is 4 when x does not increase, plus 2 when y is the longer axis. The first case has
  // differences 10 and 4, so it takes 10 steps with a starting error of 5. In the last case 0x800A
  // - 10 is 0x8000, which is negative in 16 bits and stays 0x8000 when negated; its half is 0xC000
  // because the shift keeps the sign.
  const Case cases[] = {
      {10, 10, 20, 14, 0, 1, 10, 5, 4},    {10, 10, 14, 20, 2, 1, 10, 5, 4},
      {20, 10, 10, 10, 4, 1, 10, 5, 0},    {10, 10, 10, 4, 6, 0xFF, 6, 3, 0},  // dx = 0 is not increasing
      {10, 10, 15, 15, 0, 1, 5, 2, 5},     {10, 10, 5, 15, 4, 1, 5, 2, 5},     // |dx| = |dy|: x major
      {10, 10, 0x800A, 10, 4, 1, 0x8000, 0xC000, 0},                           // 16-bit differences
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.x2) + "," + std::to_string(k.y2));
    // Freeing the table makes every case land in record 0.
    run(L::clear_line_shots);
    ASSERT_TRUE(launch(k.x1, k.y1, k.x2, k.y2));
    const u32 r = record(0);
    EXPECT_EQ(t.c.ebp, r);
    EXPECT_EQ(byte(r + S::step_index), k.octant);
    // 0xFF is -1 as a signed byte, a step towards smaller y.
    EXPECT_EQ(byte(r + S::y_step), k.y_step);
    EXPECT_EQ(word(r + S::steps_left), k.major);
    EXPECT_EQ(word(r + S::err_add), k.major);
    EXPECT_EQ(word(r + S::error), k.half);
    EXPECT_EQ(word(r + S::err_sub), k.minor);
  }
}

TEST_F(DosLineShotStart, TheRecordAndTheWorkingValues) {
  // Planted to show that a launch which does not compute a direction leaves this byte of the
  // record alone.
  set_byte(record(0) + S::direction, 0x3C);
  // The start x has a bit above the low word: the record keeps only 0x40, while the saved launch
  // points keep all 32 bits.
  ASSERT_TRUE(launch(0x10040, 50, 80, 90, 0xAB12));
  const u32 r = record(0);
  EXPECT_EQ(word(r + S::x), 0x40);
  EXPECT_EQ(word(r + S::y), 50);
  EXPECT_EQ(word(r + S::start_x), 0x40);
  EXPECT_EQ(word(r + S::start_y), 50);
  EXPECT_EQ(byte(r + S::owner), 0x12);  // flags98 bits in 4-5, the side in 0-1
  EXPECT_EQ(byte(r + S::level), 4);     // the kind: table[0x85 AND 7Fh] + 1
  EXPECT_EQ(byte(r + S::shooter_value), 0x63);
  EXPECT_EQ(byte(r + S::range), 0x71);
  EXPECT_EQ(byte(r + S::speed), 0x12);  // the target number's low byte
  // The record takes the pass index as it stands, here the 77 from the constructor, since no enemy
  // was engaged.
  EXPECT_EQ(byte(r + S::target_index), 77);
  EXPECT_EQ(byte(r + S::phase), 0);
  EXPECT_EQ(byte(r + S::direction_valid), 0);
  EXPECT_EQ(byte(r + S::direction), 0x3C);
  // What the launch hands back and leaves behind.
  EXPECT_EQ(t.c.ebx, L::terrain_height_table);
  // AL still holds the level and EBX the height table, both left over from the terrain lookup.
  EXPECT_EQ(t.c.eax & 0xFF, 4u);
  EXPECT_EQ(t.c.edi, kind_byte);
  EXPECT_EQ(get(L::shared_scratch_dword), kind_byte);
  EXPECT_EQ(get(L::current_line_shot), r);
  EXPECT_EQ(get(L::found_record), shooter);
  // This is the owner byte again and not the target's low byte, which merely has the same value
  // here; the full-table test launches at 0x1234 and still finds 0x12.
  EXPECT_EQ(get(L::working_point_x) & 0xFF, 0x12);
  for (u32 k = 0; k < 4; ++k)
    EXPECT_EQ(dword(L::line_shot_launch_points + 4 * k), (std::array<u32, 4>{0x10040, 50, 80, 90}[k]));
  // The next shot takes the next record.
  ASSERT_TRUE(launch(1, 2, 3, 4));
  EXPECT_EQ(t.c.ebp, record(1));
}

TEST_F(DosLineShotStart, RefusalsTouchNothing) {
  struct Case {
    const char* what;
    u32 x2, y2, target;
  };
  for (const Case& k : {Case{"same point", 40, 50, 3}, Case{"no target", 41, 50, 0}}) {
    SCOPED_TRACE(k.what);
    // An enemy is ready to be found, so the empty call list below proves that a refusal comes
    // before the search and the engagement.
    found = object(30);
    EXPECT_FALSE(launch(40, 50, k.x2, k.y2, k.target));
    EXPECT_TRUE(t.calls().empty());
    EXPECT_EQ(word(record(0)), line_shot_free);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(dword(L::line_shot_launch_points + 4 * i), no_value);
    EXPECT_EQ(get(L::shared_scratch_dword), no_value);
    EXPECT_EQ(get(L::found_record), no_value);
    EXPECT_EQ(get(L::working_point_x), 0x5A5A);
    EXPECT_EQ(get(L::object_pass_index), 77);
  }
}

TEST_F(DosLineShotStart, AFullTableStillEngagesTheEnemy) {
  // A record counts as free only when its first word is line_shot_free, so these values leave
  // nothing to take.
  for (u32 n = 0; n < line_shot_records; ++n) set_word(record(n), 100 + n);
  found = object(30);
  EXPECT_FALSE(launch(40, 50, 60, 70));
  EXPECT_EQ(calls_of(L::engage_enemy_object).size(), 1u);
  for (u32 i = 0; i < 4; ++i)
    EXPECT_EQ(dword(L::line_shot_launch_points + 4 * i), (std::array<u32, 4>{40, 50, 60, 70}[i]));
  EXPECT_EQ(get(L::shared_scratch_dword), kind_byte);
  EXPECT_EQ(get(L::found_record), shooter);
  EXPECT_EQ(get(L::working_point_x) & 0xFF, 0x12);
  // The other working values are written before a record is looked for, but the current shot is
  // set only once there is one.
  EXPECT_EQ(get(L::current_line_shot), no_value);
}

TEST_F(DosLineShotStart, AnEnemyAtTheEndPointEngagesTheShooterAndMarksTheShot) {
  struct Case {
    const char* what;
    u32 found;
    bool engaged;
  };
  for (const Case& k : {Case{"enemy", object(30), true}, Case{"own side", object(31), false},
                        Case{"nothing", 0, false}}) {
    SCOPED_TRACE(k.what);
    run(L::clear_line_shots);
    found = k.found;
    // The engagement of an earlier case leaves 30 here, so 77 is put back before each launch.
    put(L::object_pass_index, 77);
    put(L::hit_box_table_ptr, 0);
    ASSERT_TRUE(launch(40, 50, 60, 70));
    const auto searches = calls_of(L::find_object_at_point);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].eax, 60u);
    EXPECT_EQ(searches[0].ebx, 70u);
    EXPECT_EQ(searches[0].ebp, L::object_table);
    // The pointer was cleared above, so the launch itself must have selected the shots' hit boxes
    // for the search.
    EXPECT_EQ(get(L::hit_box_table_ptr), L::shot_hit_boxes);
    const auto engaged = calls_of(L::engage_enemy_object);
    ASSERT_EQ(engaged.size(), k.engaged ? 1u : 0u);
    if (k.engaged) {
      EXPECT_EQ(engaged[0].ebp, object(30));
      EXPECT_EQ(engaged[0].esi, shooter);
      // The enemy's index is already in place when the engagement is called, not set after it.
      EXPECT_EQ(index_at_engagement, 30u);
    }
    // The record takes the index the engagement left: the enemy's.
    EXPECT_EQ(byte(record(0) + S::target_index), k.engaged ? 30 : 77);
    EXPECT_EQ(get(L::object_pass_index), k.engaged ? 30 : 77);
  }
}

TEST_F(DosLineShotStart, TheDirectionInTwoHundredFiftySixths) {
  put(L::line_shot_direction_wanted, 1);
  // The angle is scaled by 256 / 360 and rounded down: 90 gives 64, and 359 gives 255.3, stored as
  // 255.
  for (const auto& [in, out] : {std::pair<u32, u8>{0, 0}, {90, 64}, {180, 128}, {359, 255}}) {
    SCOPED_TRACE(in);
    degrees = in;
    run(L::clear_line_shots);
    // The high words differ from zero to show that the angle routine gets the coordinates cut to
    // their low 16 bits.
    ASSERT_TRUE(launch(0x70010, 0x80020, 0x90030, 0xA0040));
    const auto angles = calls_of(L::angle_between_points);
    ASSERT_EQ(angles.size(), 1u);
    EXPECT_EQ(angles[0].eax, 0x10u);
    EXPECT_EQ(angles[0].ebx, 0x20u);
    EXPECT_EQ(angles[0].ecx, 0x30u);
    EXPECT_EQ(angles[0].edx, 0x40u);
    EXPECT_EQ(angles[0].esi, 0xFFFFu);
    EXPECT_EQ(angles[0].arguments[0], record(0)) << "the record kept on the stack over the call";
    EXPECT_EQ(byte(record(0) + S::direction), out);
    EXPECT_EQ(byte(record(0) + S::direction_valid), 1);
    // The steps come from 0x30 - 0x10 = 0x20, a difference that could not be right if the
    // registers lost in the angle call were used.
    EXPECT_EQ(word(record(0) + S::steps_left), 0x20) << "the registers were restored";
    EXPECT_EQ(byte(record(0) + S::level), 4);
  }
}

}  // namespace
}  // namespace kolv::testing
