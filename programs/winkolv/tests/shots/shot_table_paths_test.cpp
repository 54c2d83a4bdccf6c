// Further paths of the shot set-up: deltas that wrap at 16 bits, and the
// side bits of a shooter whose flag bytes carry more than the two bits each.
#include <string>

#include "shot_fixture.h"
#include "shots/shot_table.h"

namespace kolv::testing {
namespace {

// The object at index 5 fires; its queued record gives range 40 and damage
// 12.
template <class L>
class ShotsPathsSetUp : public ShotHarness<L> {
 public:
  static constexpr u32 shooter = 5;
  static constexpr u32 queued = 0x00D00000;

  ShotsPathsSetUp() {
    const u32 o = this->object(shooter);
    this->set_byte(o + ObjectRecord::kind, 9);
    this->set_byte(o + ObjectRecord::side_flags, present_on_map | 2);
    this->set_dword(o + ObjectRecord::queued_record, queued);
    this->set_byte(queued + ShotQueuedField::range, 40);
    this->set_byte(queued + ShotQueuedField::damage, 12);
    this->put(L::object_pass_index, shooter);
  }
  void launch(u16 x, u16 y, u16 tx, u16 ty) {
    this->set16(0, Shot::x, free_shot);
    this->t.poison_registers();
    this->t.c.eax = x, this->t.c.ebx = y, this->t.c.ecx = tx, this->t.c.edx = ty, this->t.c.esi = 5;
    this->t.c.ebp = this->object(shooter);
    this->run(L::setup_shot_from_object);
    EXPECT_FALSE(this->t.c.cf);
  }
};
TYPED_TEST_SUITE(ShotsPathsSetUp, Releases);

// The deltas are 16-bit differences read as signed values: a target far
// across the wrap lies on the near side.
TYPED_TEST(ShotsPathsSetUp, DeltasWrapAtSixteenBits) {
  struct Case {
    u16 x, y, tx, ty;
    u8 step_class;
    i8 y_step;
    u16 major, minor;
  };
  using namespace ShotStepClass;
  const Case cases[] = {
      {100, 100, 65000, 100, x_major_left, 1, 636, 0},   // 64900 is -636
      {65000, 100, 100, 100, x_major_right, 1, 636, 0},  // -64900 is +636
      {100, 0, 100, 32768, y_major_left, -1, 32768, 0},  // 32768 is -32768, whose negation stays 32768
      {100, 0, 100, 32767, y_major_left, 1, 32767, 0},
      {0, 0, 32768, 1, x_major_left, 1, 32768, 1},       // -32768 on x
  };
  for (const Case& k : cases) {
    this->launch(k.x, k.y, k.tx, k.ty);
    const auto f16 = [this](u32 field) { return this->field16(0, field); };
    const std::string what = std::to_string(k.x) + "," + std::to_string(k.y) + " to " + std::to_string(k.tx) + "," +
                             std::to_string(k.ty);
    EXPECT_EQ(this->field8(0, Shot::step_class), k.step_class) << what;
    EXPECT_EQ(static_cast<i8>(this->field8(0, Shot::y_step)), k.y_step) << what;
    EXPECT_EQ(f16(Shot::steps_left), k.major) << what;
    EXPECT_EQ(f16(Shot::major_delta), k.major) << what;
    EXPECT_EQ(f16(Shot::step_error), k.major >> 1) << what;
    EXPECT_EQ(f16(Shot::minor_delta), k.minor) << what;
  }
}

// Only bits 0-1 of each flag byte reach the side bits: flags98 in bits 4-5,
// the side in bits 0-1.
TYPED_TEST(ShotsPathsSetUp, TheSideBitsTakeTwoBitsOfEachFlagByte) {
  using L = TypeParam;
  struct Case {
    u8 flags98, side_flags, bits;
  };
  const Case cases[] = {{0xFF, 0xFF, 0x33}, {0xFC, 0xFC, 0x00}, {0x02, 0x41, 0x21}, {0x01, 0x83, 0x13}};
  const u32 o = this->object(TestFixture::shooter);
  for (const Case& k : cases) {
    this->set_byte(o + ObjectRecord::flags98, k.flags98);
    this->set_byte(o + ObjectRecord::side_flags, k.side_flags);
    this->launch(10, 10, 50, 50);
    EXPECT_EQ(this->field8(0, Shot::side_bits), k.bits) << int(k.flags98) << "/" << int(k.side_flags);
    EXPECT_EQ(this->get(L::shot_side_bits_scratch), k.bits);
    EXPECT_EQ(this->field8(0, Shot::shooter_index), TestFixture::shooter);
  }
}

}  // namespace
}  // namespace kolv::testing
