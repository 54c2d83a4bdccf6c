// Further paths of the salvo step: what the action update leaves in the
// target registers carries into every barrel, and the direction step sees
// each barrel's points.
#include <vector>

#include "shot_salvo_fixture.h"

namespace kolv::testing {
namespace {

// Direction 3 launches from (5, 0) here, and every launch is refused.
template <class L>
class ShotsPathsSalvo : public SalvoMachine<L> {
 public:
  std::vector<std::vector<u16>> launches;  // AX, BX, CX, DX of each launch

  ShotsPathsSalvo() {
    this->set_dword(L::direction_launch_offsets + 24, 5);
    this->set_dword(L::direction_launch_offsets + 28, 0);
    this->stub(L::launch_direct_shot, {.body = [this](CpuState& c) {
                 launches.push_back({static_cast<u16>(c.eax), static_cast<u16>(c.ebx), static_cast<u16>(c.ecx),
                                     static_cast<u16>(c.edx)});
                 c.cf = true;  // no shot: nothing to raise
               }});
  }
  void fire(u8 action_done) {
    launches.clear();
    this->t.forget_calls();
    SalvoMachine<L>::fire(action_done);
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
