#include <vector>

#include "shot_fixture.h"
#include "shots/shot_table.h"

namespace kolv::testing {
namespace {

template <class L>
class ShotSteppers : public ShotHarness<L> {
 public:
  static constexpr u32 shooter = 2;

  static recomp::Routine stepper(u8 step_class) {
    const recomp::Routine steppers[] = {L::step_shot_x_major_right, L::step_shot_y_major_right,
                                        L::step_shot_x_major_left, L::step_shot_y_major_left};
    return steppers[step_class / 2];
  }
  // A line in record 0, as the set-up makes it, at the step point.
  void line(u16 x, u16 y, u16 tx, u16 ty, u8 speed, u8 ramp) {
    this->set_byte(this->object(shooter) + ObjectRecord::kind, 32);
    this->t.c.eax = x, this->t.c.ebx = y, this->t.c.ecx = tx, this->t.c.edx = ty, this->t.c.esi = speed;
    this->t.c.ebp = this->object(shooter);
    this->run(L::setup_shot_from_object);
    this->set8(0, Shot::speed_ramp, ramp);
    this->put(L::shot_step_x, x);
    this->put(L::shot_step_y, y);
  }
  // One call of the record's stepper; the steps it took.
  u32 step() {
    this->t.poison_registers();
    this->t.c.ebp = this->shot(0);
    this->run(stepper(this->field8(0, Shot::step_class)));
    EXPECT_EQ(this->t.c.ebp, this->shot(0));
    return this->t.c.ecx;
  }
};
TYPED_TEST_SUITE(ShotSteppers, Releases);

// Walks each line call by call: the point stays on the line of the integer
// algorithm, arrival (ZF) comes with the last call only, and the shot ends
// exactly on its target.
TYPED_TEST(ShotSteppers, EveryLineEndsExactlyOnItsTargetWithZeroOnTheLastCall) {
  using L = TypeParam;
  struct Case {
    i16 dx, dy;
    u8 speed;
  };
  const Case cases[] = {{40, 0, 7},   {-40, 0, 7},   {0, 33, 5},     {0, -33, 5},    {25, 25, 4},
                        {-25, 25, 4}, {25, -25, 9},  {-25, -25, 9},  {37, 11, 6},    {-37, -11, 6},
                        {11, 37, 3},  {-11, -37, 3}, {3, -200, 255}, {-199, 1, 128}, {1, 1, 1}};
  for (const Case& k : cases) {
    const u16 x0 = 1000, y0 = 1000;
    this->line(x0, y0, static_cast<u16>(x0 + k.dx), static_cast<u16>(y0 + k.dy), k.speed, k.speed);
    const u32 length = this->field16(0, Shot::steps_left);
    const bool x_major = (this->field8(0, Shot::step_class) & 2) == 0;
    u32 done = 0, calls = 0;
    for (;;) {
      const u32 before_x = this->get(L::shot_step_x), before_y = this->get(L::shot_step_y);
      const u32 n = this->step();
      ++calls;
      done += n;
      const i32 moved_x = static_cast<i16>(this->get(L::shot_step_x) - before_x);
      const i32 moved_y = static_cast<i16>(this->get(L::shot_step_y) - before_y);
      // The major axis moves one pixel per step; the minor never more.
      EXPECT_EQ(static_cast<u32>(std::abs(x_major ? moved_x : moved_y)), n) << k.dx << "," << k.dy;
      EXPECT_LE(static_cast<u32>(std::abs(x_major ? moved_y : moved_x)), n) << k.dx << "," << k.dy;
      EXPECT_EQ(n, std::min<u32>(k.speed, length - (done - n))) << k.dx << "," << k.dy;
      EXPECT_EQ(this->field16(0, Shot::steps_left), length - done);
      EXPECT_EQ(this->t.c.zf, done == length) << k.dx << "," << k.dy;
      if (this->t.c.zf || calls > 300) break;
    }
    EXPECT_EQ(this->get(L::shot_step_x), static_cast<u16>(x0 + k.dx)) << k.dx << "," << k.dy;
    EXPECT_EQ(this->get(L::shot_step_y), static_cast<u16>(y0 + k.dy)) << k.dx << "," << k.dy;
    EXPECT_EQ(static_cast<u16>(this->field16(0, Shot::profile_countdown) + done), 0) << k.dx << "," << k.dy;
    this->set16(0, Shot::x, free_shot);
    this->set16(0, Shot::profile_countdown, 0);
  }
}

TYPED_TEST(ShotSteppers, TheRampNibbleCapsTheStepsOfACall) {
  struct Case {
    u8 speed, ramp;
    u16 left;
    u32 steps;
  };
  const Case cases[] = {
      {5, 0x25, 100, 2},                       // ramp below the speed caps it
      {5, 0x75, 100, 5},                       // speed not above the ramp: the speed
      {5, 0x05, 100, 5},                       // no ramp nibble: the speed
      {200, 0x35, 300, 200},                   // a speed of 128 or more is never capped
      {255, 0xF0, 300, 255}, {9, 0x40, 3, 3},  // the steps left cap the last call
      {1, 0x10, 100, 1},
  };
  for (const Case& k : cases) {
    this->line(500, 500, 500 + k.left, 500, k.speed, k.ramp);
    this->set16(0, Shot::profile_countdown, 50);
    EXPECT_EQ(this->step(), k.steps) << int(k.speed) << "/" << int(k.ramp);
    EXPECT_EQ(this->field16(0, Shot::steps_left), k.left - k.steps);
    EXPECT_EQ(this->field16(0, Shot::profile_countdown), static_cast<u16>(50 - k.steps));
    this->set16(0, Shot::x, free_shot);
  }
}

// Records from saved games or the link peer may hold no steps or no speed:
// no step is taken and the arrival comes from the steps left alone.
TYPED_TEST(ShotSteppers, NoStepsLeftOrNoSpeedTakesNoStep) {
  using L = TypeParam;
  struct Case {
    u16 left;
    u8 speed, ramp;
    bool arrived;
  };
  const Case cases[] = {{0, 4, 4, true}, {0, 0, 0, true}, {12, 0, 0, false}, {12, 0, 0x30, false}};
  for (const Case& k : cases) {
    for (u8 step_class = 0; step_class <= 6; step_class += 2) {
      this->line(300, 300, 340, 320, 4, 4);
      this->set8(0, Shot::step_class, step_class);
      this->set16(0, Shot::steps_left, k.left);
      this->set8(0, Shot::speed, k.speed);
      this->set8(0, Shot::speed_ramp, k.ramp);
      this->set16(0, Shot::profile_countdown, 9);
      const u16 error = this->field16(0, Shot::step_error);
      EXPECT_EQ(this->step(), 0u);
      EXPECT_EQ(this->t.c.zf, k.arrived) << k.left << "/" << int(k.speed);
      EXPECT_EQ(this->get(L::shot_step_x), 300);
      EXPECT_EQ(this->get(L::shot_step_y), 300);
      EXPECT_EQ(this->field16(0, Shot::steps_left), k.left);
      EXPECT_EQ(this->field16(0, Shot::profile_countdown), 9);
      EXPECT_EQ(this->field16(0, Shot::step_error), error);
      this->set16(0, Shot::x, free_shot);
    }
  }
}

TYPED_TEST(ShotSteppers, TheRegistersCarryTheWalkBack) {
  using L = TypeParam;
  // A y-major line upwards to the left: 3 steps of y per call.
  this->line(800, 800, 790, 770, 3, 3);
  this->t.poison_registers();
  this->t.c.ebp = this->shot(0);
  const CpuState before = this->t.c;
  this->run(L::step_shot_y_major_left);
  EXPECT_EQ(this->t.c.ecx, 3u);
  EXPECT_EQ(this->t.c.eax, (before.eax & 0xFFFF0000u) | 0xFFFF);
  EXPECT_EQ(this->t.c.ebx, (before.ebx & 0xFFFF0000u) | this->get(L::shot_step_x));
  EXPECT_EQ(this->t.c.edx, (before.edx & 0xFFFF0000u) | this->field16(0, Shot::step_error));
  EXPECT_EQ(this->t.c.esi, (before.esi & 0xFFFF0000u) | 10);
  EXPECT_EQ(this->t.c.edi, (before.edi & 0xFFFF0000u) | 30);
  EXPECT_EQ(this->get(L::shot_step_y), 797);
  // e: 15 - 10 = 5, -5 + 30 = 25 (x steps), 15: one step of x in three.
  EXPECT_EQ(this->get(L::shot_step_x), 799);
  EXPECT_EQ(this->field16(0, Shot::step_error), 15);
}

}  // namespace
}  // namespace kolv::testing
