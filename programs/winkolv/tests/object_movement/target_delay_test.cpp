// The delay before an object tests its target again.
#include "movement_fixture.h"

namespace kolv {
namespace {

using testing::Movement;

// Checks the delay byte stored before an object tests its target again. Each case sets up the
// object, its target and a chance byte, while a stub for the target lookup returns the target in
// ESI and sets carry to reject it. A squared distance below 50000 gives 63 minus half the chance
// byte, but at least 15; from 50000 on it is the square divided by 5000 plus 10, at most 127.
template <class L>
class TargetDelay : public Movement<L> {};
TYPED_TEST_SUITE(TargetDelay, Releases);

// A rejected target, or an object without side flag 0x04, takes the near formula even at a far
// distance: chance 2 gives 63 - 1 = 62. A target in mode 2 gets 127 even when near.
TYPED_TEST(TargetDelay, ByDistanceTargetAndChance) {
  using L = TypeParam;
  struct Case {
    u16 w0;
    bool rejected;
    u8 side_flags, target_mode;
    i32 dx, dy;
    u8 chance;
    u8 delay;
  };
  const Case cases[] = {
      {3456, false, 4, 0, 300, 400, 0, 127},     // a point
      {5, false, 4, 0, 223, 0, 0, 63},           // 49729: near
      {5, false, 4, 0, 223, 0, 97, 15},          {5, false, 4, 0, 223, 0, 96, 15},
      {5, false, 4, 0, 223, 0, 95, 16},          {5, false, 4, 0, 223, 0, 200, 15},
      {5, false, 4, 0, 300, 400, 0, 60},         // 250000 / 5000 + 10
      {5, false, 4, 0, -300, -400, 0, 60},       {5, false, 4, 0, 765, 0, 0, 127},  // 585225
      {5, false, 4, 0, 0, 0, 40, 43},            {5, false, 4, 2, 3, 0, 0, 127},    // target in mode 2
      {5, false, 0, 0, 300, 400, 2, 62},         // the object itself off the map
      {5, true, 4, 0, 300, 400, 4, 61},          // rejected target
      {5, false, 4, 0, -32768, -32768, 0, 127},  // 2^31, no overflow
  };
  for (const Case& k : cases) {
    TargetDelay<L> h;
    constexpr u32 target = L::object_table + 60 * OBJECT_RECORD_SIZE;
    h.stub(L::is_enemy_target, {.body = [&k](CpuState& c) {
                                  c.esi = target;
                                  c.cf = k.rejected;
                                }});
    h.place(20000, 20000);
    // The cast wraps on purpose: a delta of -32768 from 20000 is stored as 52768 and must still
    // count as 32768 pixels.
    h.set_word(target + ObjectRecord::x, static_cast<u16>(20000 + k.dx));
    h.set_word(target + ObjectRecord::y, static_cast<u16>(20000 + k.dy));
    h.set_byte(target + ObjectRecord::mode, k.target_mode);
    h.set_field(ObjectRecord::side_flags, k.side_flags);
    h.set_field(2, k.chance);
    h.set_word(h.object() + MoveField::saved_point, k.w0);
    h.t.poison_registers();
    h.t.c.ebp = h.object();
    const CpuState before = h.t.c;
    h.run(L::set_target_check_delay);
    EXPECT_EQ(h.field(102), k.delay) << k.dx << "," << k.dy << " chance " << int(k.chance);
    h.expect_registers_kept(before);
    // For 3456 the target lookup is skipped altogether.
    EXPECT_EQ(h.calls().size(), k.w0 == 3456 ? 0u : 1u);
  }
}

TYPED_TEST(TargetDelay, FiftyThousandExactlyIsFar) {
  using L = TypeParam;
  // 220^2 + 40^2 = 50000.
  constexpr u32 target = L::object_table + 61 * OBJECT_RECORD_SIZE;
  this->stub(L::is_enemy_target, {.body = [](CpuState& c) {
                                    c.esi = target;
                                    c.cf = false;
                                  }});
  this->place(1000, 1000);
  this->set_word(target + ObjectRecord::x, 1220);
  this->set_word(target + ObjectRecord::y, 1040);
  this->set_field(ObjectRecord::side_flags, 4);
  this->run(L::set_target_check_delay);
  // The limit belongs to the far side: 50000 / 5000 + 10 = 20, where the near formula would give
  // at least 15 and, for chance 0, 63.
  EXPECT_EQ(this->field(102), 20);
}

}  // namespace
}  // namespace kolv
