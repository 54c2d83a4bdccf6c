// Further paths of the tests of objects near a shot: callees that change
// every register they may, and the DOS nearness test's indifference to an
// object's state and mode.
#include <utility>
#include <vector>

#include "shot_neighbours_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class ShotsPathsNeighbours : public ShotNeighbours<L> {
 public:
  // The gatherer here changes every register but EBP.
  void list(std::vector<u8> indexes) { ShotNeighbours<L>::list(std::move(indexes), kept_registers::ebp); }
};
TYPED_TEST_SUITE(ShotsPathsNeighbours, Releases);

// The state change may change every register but EBP: the walk still goes
// on with the next listed object.
TYPED_TEST(ShotsPathsNeighbours, TheWalkSurvivesTheStateChange) {
  using L = TypeParam;
  this->place(10, 1000, 2000, 0, 0);
  this->place(11, 1003, 2004, 1, 0);
  this->place(12, 1100, 2000, 0, 0);  // too far
  this->place(13, 992, 2000, 1, 5);
  this->list({10, 11, 12, 13});
  this->stub(L::start_object_state_43, {.body =
                                            [](CpuState& c) {
                                              c.eax = c.ebx = c.ecx = c.edx = 0xFFFFFFFFu;
                                              c.esi = c.edi = 0xFFFFFFFFu;
                                            },
                                        .kept = kept_registers::ebp});
  this->t.poison_registers();
  this->t.c.ebp = this->shot(0);
  this->run(L::start_state_43_near_shot);
  EXPECT_EQ(this->t.c.ebp, this->shot(0));
  std::vector<u32> started;
  for (const StubCall& call : this->calls_of(L::start_object_state_43)) started.push_back(call.ebp);
  EXPECT_EQ(started, (std::vector<u32>{this->object(10), this->object(11), this->object(13)}));
}

// The DOS nearness test looks at the distance alone: neither the state nor
// the mode of the wanted object matters.
class ShotsPathsNearShotDos : public ShotsPathsNeighbours<Dos> {};

TEST_F(ShotsPathsNearShotDos, OnlyTheDistanceOfTheWantedObjectCounts) {
  struct Case {
    u8 state, mode;
    i16 dx, dy;
    bool near;
  };
  const Case cases[] = {{43, 2, 0, 24, true}, {5, 1, -24, 0, true}, {0, 0, 0, 25, false}, {0, 0, 17, 17, false}};
  for (const Case& k : cases) {
    place(9, static_cast<u16>(1000 + k.dx), static_cast<u16>(2000 + k.dy), k.state, k.mode);
    list({9});
    put(Dos::found_record_pointer, object(9));
    t.poison_registers();
    t.c.ebp = shot(0);
    run(Dos::is_object_near_shot);
    EXPECT_EQ(t.c.cf, k.near) << int(k.state) << "/" << int(k.mode) << " " << k.dx << "," << k.dy;
    EXPECT_EQ(t.c.ebp, shot(0));
  }
}

}  // namespace
}  // namespace kolv::testing
