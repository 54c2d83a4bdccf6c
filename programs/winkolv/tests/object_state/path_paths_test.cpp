// The fallback path step of an object without a group place: the group's
// formation bit is read from the record saved around the substate call.
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

using testing::addresses;

using recomp::testing::kept_registers::all;
using recomp::testing::kept_registers::eax;
using recomp::testing::kept_registers::ebx;

inline constexpr u32 elsewhere = 0x30005000;  // zeroed guest memory

template <class L>
class StatePathsFollow : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(StatePathsFollow, Releases);

TYPED_TEST(StatePathsFollow, WithoutAPlaceOnlyTheSubstatesChange) {
  using L = TypeParam;
  struct Case {
    u8 group_link, group_flags, side_flags;
    std::vector<recomp::Routine> calls;
  };
  const std::vector<Case> cases = {
      {0, 0x01, 0, {L::advance_path_waypoint, L::set_object_substate_4}},
      {128, 0xFF, 0, {L::advance_path_waypoint, L::set_object_substate_4}},
      {0, 0xFE, 0, {L::advance_path_waypoint, L::set_object_substate_4, L::clear_object_substate_unless_flag}},
      {3, 0x01, 0x08, {L::advance_path_waypoint, L::set_object_substate_4}},  // holds a map-item claim
  };
  for (const Case& k : cases) {
    testing::Machine<L> h;
    const u32 o = h.record(12);
    h.stub(L::advance_path_waypoint, {.body = [](CpuState& c) { recomp::set_al(c, 0); }, .kept = all & ~eax});
    // The substate call leaves EBX elsewhere; the routine keeps its own.
    h.stub(L::set_object_substate_4, {.body = [](CpuState& c) { c.ebx = elsewhere; }, .kept = all & ~ebx});
    for (const recomp::Routine r : {L::clear_object_substate_unless_flag, L::start_move_to_point,
                                    L::replace_object_path_with_point, L::start_object_path})
      h.stub(r);
    put(h.t.c, L::current_group_record, h.group(6));
    h.set_byte(h.group(6) + 9, k.group_flags);
    h.set_byte(h.group(6) + 63, 0);
    h.set_byte(o + ObjectRecord::group_link, k.group_link);
    h.set_byte(o + ObjectRecord::side_flags, k.side_flags);
    h.set_byte(o + ObjectRecord::state, 33);
    h.t.c.ebp = o;
    h.run(L::follow_path_step);
    EXPECT_EQ(h.calls(), addresses(k.calls)) << int(k.group_link) << " " << int(k.group_flags);
    EXPECT_EQ(h.byte(o + ObjectRecord::state), 33);
    EXPECT_EQ(h.byte(o + ObjectRecord::side_flags), k.side_flags);
    EXPECT_EQ(h.t.c.ebp, o);
  }
}

}  // namespace
}  // namespace kolv
