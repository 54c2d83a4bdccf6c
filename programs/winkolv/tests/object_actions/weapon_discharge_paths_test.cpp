// Firing a two-barrel weapon: each barrel's shot is counted on its own, and
// the launch parameters come back whatever the launches answered.
#include <deque>

#include "../core_services/core_services_fixture.h"
#include "object_actions/weapon_discharge.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

constexpr u16 id = 6;
constexpr u32 shots_fired = 31;

template <class L>
class ActionsPathsDischarge : public ReleaseHarness<L> {
 public:
  // The empty body makes the class concrete, so the test can build a fresh harness as a plain
  // local for each case.
  void TestBody() override {}
  static constexpr u32 object = ReleaseHarness<L>::record(id);
};

TYPED_TEST_SUITE(ActionsPathsDischarge, Releases);

TYPED_TEST(ActionsPathsDischarge, EachBarrelCountsItsOwnShot) {
  using L = TypeParam;
  struct Case {
    bool first_fails, second_fails;
    u8 added;
  };
  // The first flag belongs to the first barrel. In the last case the first launch clears carry and
  // the count goes from 250 to 251; the second sets carry and the count stays there.
  for (const Case k : {Case{false, false, 2}, Case{true, true, 0}, Case{false, true, 1}}) {
    SCOPED_TRACE(::testing::Message() << k.first_fails << k.second_fails);
    ActionsPathsDischarge<L> f;
    f.place_object(id, 1, 0x100, 0x200);
    f.set_byte(f.object + ObjectRecord::kind, 40);
    f.set_byte(f.object + ObjectRecord::direction, 1);
    f.set_byte(f.object + shots_fired, 250);
    f.put(L::launch_setting_a, u8{7});
    f.put(L::working_point_x, u16{9});
    std::deque<bool> fails{k.first_fails, k.second_fails};
    std::vector<u8> settings;
    // The stub keeps no register, so the register check below passes only if the routine saves
    // them itself.
    f.stub(L::launch_shot_with_second_sound, {.body = [&](CpuState& c) {
                                                settings.push_back(f.get(L::launch_setting_a));
                                                c.cf = fails.front();
                                                // Each launch uses up one answer; a third launch
                                                // would read an empty deque.
                                                fails.pop_front();
                                              },
                                              .kept = kept::none});
    f.t.poison_registers();
    f.t.c.ebp = f.object;
    const CpuState before = f.t.c;
    f.run(L::launch_object_shot);
    f.expect_registers_kept(before);
    EXPECT_EQ(settings, (std::vector<u8>{100, 100}));
    EXPECT_EQ(f.byte(f.object + shots_fired), static_cast<u8>(250 + k.added));
    // The presets 7 and 9 don't return: both end at fixed values, 255 and 0, even when neither
    // barrel fired.
    EXPECT_EQ(f.get(L::launch_setting_a), 255u);
    EXPECT_EQ(f.get(L::working_point_x), 0u);
  }
}

}  // namespace
}  // namespace kolv
