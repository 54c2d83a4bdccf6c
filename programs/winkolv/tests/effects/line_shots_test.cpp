/*
 * Checks how a line shot is set up in its table and how it then moves along the line. start passes
 * the end points, speed and shooter in registers and gets back the record taken; step then does
 * what a caller of the step routines does, moving the position through shared point variables. The
 * record carries the line's error term between calls, so a shot can be advanced over several
 * steps. Tests that expect record 0 clear the table first, since a shot takes the first free
 * record.
 */
#include "effects/line_shots.h"

#include "effects/object_fields.h"
#include "effects_harness.h"

namespace kolv::testing {
namespace {

using S = LineShotRecord;

// A shooter of side 2 with flags98 bits 0-1 = 3, range 40 and value 9.
template <class L>
class LineShots : public EffectsHarness<L> {
 protected:
  static constexpr u32 shooter = L::object_table;
  // The low two bits of 0x06 and 0xF3 are 2 and 3. The other set bits are there to show that they
  // do not reach the shot's owner byte.
  LineShots() {
    this->run(L::clear_line_shots);
    this->set_byte(shooter + ObjectRecord::side_flags, 0x06);
    this->set_byte(shooter + ObjectRecord::flags98, 0xF3);
    this->set_byte(shooter + 113, 40);
    this->set_byte(shooter + 99, 9);
    this->put(L::object_pass_index, 17);
  }
  static constexpr u32 shot(u32 n) { return L::line_shot_table + n * S::size; }
  // Starts a shot; the record it took, or 0 when none was free.
  u32 start(u16 x0, u16 y0, u16 x1, u16 y1, u8 speed) {
    this->t.c.eax = x0;
    this->t.c.ebx = y0;
    this->t.c.ecx = x1;
    this->t.c.edx = y1;
    this->t.c.esi = speed;
    // EBP goes in as the shooter and comes back as the record; carry set means that the table was
    // full.
    this->t.c.ebp = shooter;
    this->run(L::start_line_shot);
    return this->t.c.cf ? 0 : this->t.c.ebp;
  }
  // One call of the shot's step routine through the step table (as the
  // game fills it).
  void step(u32 r) {
    // The order matters: step_index is twice the position in this list.
    const recomp::Routine routines[] = {L::line_step_x_major_x_inc, L::line_step_y_major_x_inc,
                                        L::line_step_x_major_x_dec, L::line_step_y_major_x_dec};
    for (u32 k = 0; k < 4; ++k) this->set_dword(L::line_shot_step_table + 4 * k, routines[k].address);
    // The step routines work on the shared point, not on the record's x and y, so the position is
    // copied in here and back afterwards.
    this->put(L::line_shot_point_x, this->word(r + S::x));
    this->put(L::line_shot_point_y, this->word(r + S::y));
    this->t.c.ebp = r;
    // step_index is 0, 2, 4 or 6 and the entries are four bytes wide, hence the factor 2: index 6
    // reads offset 12, the y-major routine that lowers x.
    this->run({this->dword(L::line_shot_step_table + 2 * this->byte(r + S::step_index))});
    this->set_word(r + S::x, this->get(L::line_shot_point_x));
    this->set_word(r + S::y, this->get(L::line_shot_point_y));
  }
};
TYPED_TEST_SUITE(LineShots, Releases);

TYPED_TEST(LineShots, SetUpByOctant) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u16 x1, y1;
    u8 step_index;
    i8 y_step;
    u16 major, minor;
  };
  // From (100, 100) to (88, 95) dx is -12 and dy is -5: x-major and leftward gives index 4, y step
  // -1, major 12 and minor 5. The straight lines settle the ties: dx 0 is handled as leftward
  // (index 6) and dy 0 as downward (y step 1).
  const Case cases[] = {
      {"right, down, x-major", 114, 112, 0, 1, 14, 12},
      {"|dx| = |dy| is x-major", 112, 112, 0, 1, 12, 12},
      {"|dy| one more is y-major", 112, 113, 2, 1, 13, 12},
      {"left, up", 88, 95, 4, -1, 12, 5},
      {"left, y-major", 95, 80, 6, -1, 20, 5},
      {"straight down", 100, 130, 6, 1, 30, 0},
      {"straight left", 90, 100, 4, 1, 10, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->run(L::clear_line_shots);
    const u32 r = this->start(100, 100, k.x1, k.y1, 4);
    ASSERT_EQ(r, this->shot(0));
    EXPECT_EQ(this->byte(r + S::step_index), k.step_index);
    EXPECT_EQ(static_cast<i8>(this->byte(r + S::y_step)), k.y_step);
    EXPECT_EQ(this->word(r + S::steps_left), k.major);
    EXPECT_EQ(this->word(r + S::err_add), k.major);
    // The error starts at half the major distance, rounded down, which spreads the minor steps
    // evenly: 13 gives 6.
    EXPECT_EQ(this->word(r + S::error), k.major >> 1);
    EXPECT_EQ(this->word(r + S::err_sub), k.minor);
    EXPECT_EQ(this->get(L::current_line_shot), r);
    EXPECT_EQ(this->get(L::found_record), this->shooter);
  }
}

TYPED_TEST(LineShots, TheRecordsOtherFields) {
  // A marker in the direction byte, to show that the set-up does not write it.
  this->set_byte(this->shot(0) + S::direction, 0x5A);
  const u32 r = this->start(10, 10, 14, 12, 4);
  EXPECT_EQ(this->word(r + S::x), 10);
  EXPECT_EQ(this->word(r + S::y), 10);
  EXPECT_EQ(this->word(r + S::start_x), 10);
  EXPECT_EQ(this->word(r + S::start_y), 10);
  // The owner byte packs flags98 bits 0-1 above the side: 3 * 16 + 2 = 0x32.
  EXPECT_EQ(this->byte(r + S::owner), 0x32);
  EXPECT_EQ(this->byte(r + S::shooter_value), 9);
  EXPECT_EQ(this->byte(r + S::range), 40);
  EXPECT_EQ(this->byte(r + S::speed), 4);
  // Taken from object_pass_index, which the constructor set to 17.
  EXPECT_EQ(this->byte(r + S::target_index), 17);
  EXPECT_EQ(this->byte(r + S::phase), 0);
  EXPECT_EQ(this->byte(r + S::direction_valid), 0);
  EXPECT_EQ(this->byte(r + S::direction), 0x5A) << "kept while no direction is wanted";
}

TYPED_TEST(LineShots, TheDirectionWhenWanted) {
  using L = TypeParam;
  u32 seen[4] = {};
  u32 degrees = 0;
  // The angle routine gets its four coordinates in registers in the DOS release and as stack
  // arguments in the Windows release. The stub notes them in one order for both and returns the
  // degrees chosen by the loop.
  this->stub(L::angle_between_points, {.body = [&](CpuState& c) {
                                         const StubCall& call = this->t.calls().back();
                                         if constexpr (L::is_dos) {
                                           seen[0] = call.eax, seen[1] = call.ebx, seen[2] = call.ecx, seen[3] = call.edx;
                                         } else {
                                           for (u32 k = 0; k < 4; ++k) seen[k] = call.arguments[k];
                                         }
                                         c.eax = degrees;
                                       },
                                       .kept = kept_registers::callee_saved});
  // The set bit above the low word of the first coordinate must be dropped: the stub has to see
  // 10.
  const u32 points[] = {0x10000 + 10, 20, 30, 40};
  for (u32 k = 0; k < 4; ++k) this->set_dword(L::line_shot_launch_points + 4 * k, points[k]);
  this->put(L::line_shot_direction_wanted, 1);
  // Degrees become 256ths of a turn, rounded down: 90 * 256 / 360 = 64, and 359 gives 255.28,
  // stored as 255.
  for (auto [in, out] : std::initializer_list<std::pair<u32, u8>>{{0, 0}, {90, 64}, {180, 128}, {359, 255}}) {
    SCOPED_TRACE(in);
    degrees = in;
    this->run(L::clear_line_shots);
    const u32 r = this->start(10, 10, 14, 12, 4);
    EXPECT_EQ(this->byte(r + S::direction), out);
    EXPECT_EQ(this->byte(r + S::direction_valid), 1);
    EXPECT_EQ(this->word(r + S::steps_left), 4) << "the registers were restored";
    EXPECT_EQ(seen[0], 10u);
    EXPECT_EQ(seen[3], 40u);
  }
}

TYPED_TEST(LineShots, FreeRecords) {
  using L = TypeParam;
  // 5 is an ordinary x, so the search finds no free record.
  for (u32 n = 0; n < line_shot_records; ++n) this->set_word(this->shot(n), 5);
  EXPECT_EQ(this->start(10, 10, 14, 12, 4), 0u);
  // A failed search leaves EBP one record past the end of the table, so it must not be used when
  // carry is set.
  EXPECT_EQ(this->t.c.ebp, this->shot(line_shot_records));
  EXPECT_EQ(this->get(L::found_record), this->shooter);
  // Freeing only the last record makes the search go through the whole table.
  this->set_word(this->shot(199), line_shot_free);
  this->run(L::find_free_line_shot);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.ebp, this->shot(199));
  this->run(L::clear_line_shots);
  for (u32 n = 0; n < line_shot_records; ++n) EXPECT_EQ(this->word(this->shot(n)), line_shot_free);
  EXPECT_EQ(this->t.c.ebp, this->shot(line_shot_records));
  EXPECT_EQ(this->t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(this->t.c.ecx, 0u);
}

TYPED_TEST(LineShots, StepsAlongTheLine) {
  using L = TypeParam;
  // (10, 10) to (14, 12) at speed 4: y moves on the second and fourth steps.
  u32 r = this->start(10, 10, 14, 12, 4);
  EXPECT_EQ(this->word(r + S::error), 2);
  this->step(r);
  EXPECT_EQ(this->word(r + S::x), 14);
  EXPECT_EQ(this->word(r + S::y), 12);
  // The error starts at 2, loses 2 a step and gains 4 when it falls below 0. It runs 0, then -2 +
  // 4 = 2 with y 11, then 0, then 2 again with y 12.
  EXPECT_EQ(this->word(r + S::error), 2);
  EXPECT_EQ(this->word(r + S::steps_left), 0);
  EXPECT_EQ(this->t.c.zf, 1);
  // ECX returns the number of steps taken, and the zero flag tells that none are left.
  EXPECT_EQ(this->t.c.ecx, 4u);
  // Every octant reaches its end point, one step a call.
  struct Case {
    u16 x1, y1;
  };
  for (const Case& k : {Case{107, 103}, Case{103, 107}, Case{93, 98}, Case{98, 93}, Case{100, 111}, Case{89, 100},
                        Case{117, 83}}) {
    SCOPED_TRACE(k.x1);
    this->run(L::clear_line_shots);
    r = this->start(100, 100, k.x1, k.y1, 1);
    u32 calls = 0;
    do {
      this->step(r);
      ++calls;
    } while (this->t.c.zf == 0 && calls < 100);
    EXPECT_EQ(this->word(r + S::x), k.x1);
    EXPECT_EQ(this->word(r + S::y), k.y1);
    // At one step a call the number of calls is the longer of the two distances: 17 for (117, 83).
    EXPECT_EQ(calls, static_cast<u32>(std::max(std::abs(k.x1 - 100), std::abs(k.y1 - 100))));
  }
  // A speed beyond the steps left takes exactly those.
  this->run(L::clear_line_shots);
  // The count is cut to the 3 steps left, so the shot stops on its end point and does not run past
  // it.
  r = this->start(100, 100, 103, 100, 9);
  this->step(r);
  EXPECT_EQ(this->t.c.ecx, 3u);
  EXPECT_EQ(this->t.c.zf, 1);
  EXPECT_EQ(this->word(r + S::x), 103);
  // A step that leaves steps over clears the zero flag.
  r = this->start(100, 100, 110, 100, 4);
  this->step(r);
  EXPECT_EQ(this->t.c.zf, 0);
  EXPECT_EQ(this->word(r + S::steps_left), 6);
}

}  // namespace
}  // namespace kolv::testing
