// Further paths of the salvo step: what the action update leaves in the
// target registers carries into every barrel, and the direction step sees
// each barrel's points.
#include <vector>

#include "shot_fixture.h"
#include "shots/shot_salvo.h"

namespace kolv::testing {
namespace {

// Object 4 at (500, 600), direction 3, speed 7, its queued record aiming in
// direction 2 at (900, 950).
template <class L>
class ShotsPathsSalvo : public ShotHarness<L> {
 public:
  static constexpr u32 queued = 0x00CC0000;
  u32 o = this->object(4);
  std::vector<std::vector<u16>> launches;  // AX, BX, CX, DX of each launch

  ShotsPathsSalvo() {
    this->set_word(o + ObjectRecord::x, 500);
    this->set_word(o + ObjectRecord::y, 600);
    this->set_byte(o + ObjectRecord::direction, 3);
    this->set_byte(o + 118, 7);
    this->set_dword(o + ObjectRecord::queued_record, queued);
    this->set_word(queued + 14, 900);
    this->set_word(queued + 16, 950);
    this->set_byte(queued + 21, 2);
    this->set_dword(L::direction_launch_offsets + 24, 5);
    this->set_dword(L::direction_launch_offsets + 28, 0);
    for (u32 barrel = 0; barrel < 3; ++barrel) {
      this->set_dword(L::barrel_launch_offsets + 8 * (barrel * 8 + 2), 7);
      this->set_dword(L::barrel_launch_offsets + 8 * (barrel * 8 + 2) + 4, 9);
    }
    this->set_word(L::salvo_barrel_offsets + 8, 10);
    this->set_word(L::salvo_barrel_offsets + 10, static_cast<u16>(-10));
    this->set_word(L::salvo_barrel_offsets + 32 + 8, static_cast<u16>(-20));
    this->set_word(L::salvo_barrel_offsets + 32 + 10, 20);
    this->stub(L::launch_direct_shot, {.body = [this](CpuState& c) {
                 launches.push_back({static_cast<u16>(c.eax), static_cast<u16>(c.ebx), static_cast<u16>(c.ecx),
                                     static_cast<u16>(c.edx)});
                 c.cf = true;  // no shot: nothing to raise
               }});
  }
  void fire(u8 action_done) {
    launches.clear();
    this->t.forget_calls();
    this->put(L::attack_action_done, action_done);
    this->t.poison_registers();
    this->t.c.ebp = o;
    this->t.c.edi = queued;
    this->run(L::step_salvo_attack);
  }
};
TYPED_TEST_SUITE(ShotsPathsSalvo, Releases);

// The first action update keeps only EAX and EBX for the salvo: the target
// it leaves in CX, DX is barrel 0's, and through the first points also the
// later barrels'. The later updates change nothing the barrels use.
TYPED_TEST(ShotsPathsSalvo, TheFirstActionUpdateMayMoveTheTargetOfEveryBarrel) {
  using L = TypeParam;
  u32 updates = 0;
  this->stub(L::update_object_action, {.body =
                                           [&updates](CpuState& c) {
                                             ++updates;
                                             c.eax = c.ebx = 0x00010001u;
                                             c.ecx = 1200;
                                             c.edx = 1300;
                                             c.cf = false;
                                           },
                                       .kept = kept_registers::ebp | kept_registers::esi | kept_registers::edi});
  this->fire(0);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(updates, 3u);
  const u16 x = 5 + 7 + 500, y = 600 + 9 - 8;
  const std::vector<std::vector<u16>> expected = {{x, y, 1200, 1300},
                                                  {static_cast<u16>(x + 10), static_cast<u16>(y - 10), 1210, 1290},
                                                  {static_cast<u16>(x - 20), static_cast<u16>(y + 20), 1180, 1320}};
  EXPECT_EQ(this->launches, expected);
  EXPECT_EQ(this->word(L::salvo_first_points + 4), 1200);
  EXPECT_EQ(this->word(L::salvo_first_points + 6), 1300);
  EXPECT_EQ(this->t.c.ebp, this->o);
  EXPECT_EQ(this->get(L::working_point_x), 0);
  EXPECT_EQ(this->get(L::launch_speed), 7);
}

// The direction step is asked once per barrel, from each barrel's freshly
// computed points, before its launch.
TYPED_TEST(ShotsPathsSalvo, TheDirectionStepPrecedesEachLaunch) {
  using L = TypeParam;
  // It changes every register but EDX and EBP.
  this->stub(L::direction_from_delta, {.body = {}, .kept = kept_registers::edx | kept_registers::ebp});
  this->fire(1);
  ASSERT_EQ(this->launches.size(), 3u);
  std::vector<u32> order;
  for (const u32 a : this->calls())
    if (a == L::direction_from_delta.address || a == L::launch_direct_shot.address) order.push_back(a);
  const u32 d = L::direction_from_delta.address, l = L::launch_direct_shot.address;
  EXPECT_EQ(order, (std::vector<u32>{d, l, d, l, d, l}));
  const auto directions = this->calls_of(L::direction_from_delta);
  EXPECT_EQ(directions[0].eax & 0xFFFF, 512u);
  EXPECT_EQ(directions[0].ebx & 0xFFFF, 601u);
  EXPECT_EQ(directions[0].ecx & 0xFFFF, 900u);
  EXPECT_EQ(directions[0].edx & 0xFFFF, 950u);
  // The launches get the points back whatever the direction step did.
  EXPECT_EQ(this->launches[0], (std::vector<u16>{512, 601, 900, 950}));
  EXPECT_EQ(this->launches[2], (std::vector<u16>{492, 621, 880, 970}));
}

}  // namespace
}  // namespace kolv::testing
