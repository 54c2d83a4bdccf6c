// The group point action as the action step reaches it, for the tests of
// its hand-out to the members: object 12 of kind 4 and state 12, link 200,
// in group 6 (no members yet), handing out the point (402, 601). Members
// face the direction (x + y) & 7 of the point they are given.
#pragma once

#include "movement_fixture.h"

namespace kolv::testing {

// A member's copy of the group's point.
inline constexpr u32 group_point = 104;

template <class L>
class GroupPointScene : public Movement<L> {
 public:
  GroupPointScene() {
    using namespace recomp::testing::kept_registers;
    this->stub(L::group_has_flagged_member, {.body = [](CpuState& c) { c.cf = true; }});
    this->stub(L::for_each_group_member_object);
    this->stub(L::run_action_sequence, keeping(all));
    this->stub(L::direction_from_delta, {.body =
                                             [this](CpuState& c) {
                                               const auto& call = this->t.calls().back();
                                               recomp::set_al(c, (call.ecx + call.edx) & 7);
                                             },
                                         .kept = edx | ebp});
    this->stub(L::sum_group_member_values, {.body = [this](CpuState& c) { c.eax = sum; }, .kept = all & ~eax});
    this->set_dword(L::action_handler_table + 4 * 7, L::run_group_point_action.address);
    put(this->t.c, L::current_group_record, group());
    for (u32 s = 19; s < 40; ++s) this->set_byte(group() + s, 255);
    this->set_field(ObjectRecord::action_sequence, 7);
    this->set_field(ObjectRecord::kind, 4);
    this->set_field(ObjectRecord::group_link, 200);
    this->set_field(ObjectRecord::state, 12);
    this->set_word(this->object() + MoveField::saved_point, 402);  // faces (402 + 601) & 7 = 3
    this->set_word(this->object() + MoveField::saved_point + 2, 601);
  }
  using ReleaseHarness<L>::group;
  static constexpr u32 group() { return ReleaseHarness<L>::group(6); }
  static constexpr u32 member(u8 index) { return L::object_table + index * OBJECT_RECORD_SIZE; }
  void run_step(u32 state = 0x5500) {
    this->t.c.ebx = state;
    this->run(L::run_action_step);
  }
  bool has_point(u32 m) { return this->word(m + group_point) == 402 && this->word(m + group_point + 2) == 601; }
  u32 sum = 0;  // what the group's members' values add up to
};

}  // namespace kolv::testing
