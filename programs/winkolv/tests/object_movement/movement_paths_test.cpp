// Paths of the group point hand-out and the queued-record routines that the
// other tests don't take: the member routines called on their own (their
// registers, the excluded states, the stop flag), the loop of the other
// modes meeting a group value, the last member slot, and the hand-over
// routine of the queued record with its registers.
#include <algorithm>
#include <vector>

#include "group_point_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::Movement;

using testing::group_point;
inline constexpr u8 excluded_states[] = {23, 46, 25, 26, 27, 28, 29, 30, 31, 34, 38, 41};

bool is_excluded(u8 state) {
  return std::find(std::begin(excluded_states), std::end(excluded_states), state) != std::end(excluded_states);
}

// One member (index 30) at (100, 200), facing 6, with the point (402, 601)
// in SI, DI. Facings come from (point x + point y) & 7, which is 3 here.
template <class L>
class MovementPathsMember : public Movement<L> {
 public:
  MovementPathsMember() {
    // The facing routine changes AH, BX, CX, SI and DI and keeps EDX and EBP.
    this->stub(L::direction_from_delta, {.body =
                                             [this](CpuState& c) {
                                               const auto& call = this->t.calls().back();
                                               c.eax = 0x7700 | ((call.ecx + call.edx) & 7);
                                             },
                                         .kept = edx | ebp});
    this->stub(L::sum_group_member_values, {.body = [this](CpuState& c) { c.eax = sum; }, .kept = all & ~eax});
    const u32 m = member();
    this->set_word(m + ObjectRecord::x, 100);
    this->set_word(m + ObjectRecord::y, 200);
    this->set_byte(m + ObjectRecord::side_flags, 4);
    this->set_byte(m + ObjectRecord::state, 1);
    this->set_byte(m + ObjectRecord::direction, 6);
    this->set_byte(m + ObjectRecord::frame_counter, 9);
    this->set_byte(m + ObjectRecord::frame_counter + 1, 9);
    this->set_byte(m + ObjectRecord::step_counter, 9);
    this->set_byte(m + ObjectRecord::group_link, 3);
    this->set_byte(m + ObjectRecord::group_value, 0);
    this->set_word(m + group_point, 11);
    this->set_word(m + group_point + 2, 22);
    put(this->t.c, L::member_loop_stop, 0);
    put(this->t.c, L::group_value_skip, 0);
  }
  static constexpr u32 member() { return L::object_table + 30 * OBJECT_RECORD_SIZE; }
  // Calls member routine `r` as the loops do; returns the registers before.
  CpuState call(recomp::Routine r) {
    this->t.forget_calls();
    this->t.poison_registers();
    auto& c = this->t.c;
    c.ebp = member();
    c.esi = 0xABCD0000u | 402;
    c.edi = 0xBCDE0000u | 601;
    c.edx = 0x12345600u;
    const CpuState before = c;
    this->run(r);
    return before;
  }
  u8 m(u32 offset) { return this->byte(member() + offset); }
  bool has_point() { return this->word(member() + group_point) == 402 && this->word(member() + group_point + 2) == 601; }
  u32 sum = 0;
};
TYPED_TEST_SUITE(MovementPathsMember, Releases);

// The routines of modes 16, 15 and other: the new state and counters, the
// old facing left in DL and the registers kept around the facing routine.
TYPED_TEST(MovementPathsMember, AHandledMemberAndTheRegisters) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    u8 state, frame, step;
  };
  const Case cases[] = {{L::assign_member_group_point_74, 74, 0, 1},
                        {L::assign_member_group_point_73, 73, 0, 1},
                        {L::assign_member_group_point_20, 20, 3, 2}};  // group link 3: (3 & 1) + 1
  for (const Case& k : cases) {
    MovementPathsMember<L> h;
    const CpuState before = h.call(k.routine);
    EXPECT_TRUE(h.has_point()) << int(k.state);
    EXPECT_EQ(h.m(ObjectRecord::state), k.state);
    EXPECT_EQ(h.m(ObjectRecord::frame_counter), k.frame);
    EXPECT_EQ(h.m(ObjectRecord::step_counter), k.step);
    EXPECT_EQ(h.m(ObjectRecord::direction), 3);
    EXPECT_EQ(h.t.c.edx, 0x12345606u) << int(k.state);  // DL: the facing before the call
    h.expect_registers_kept(before, eax | edx);
    EXPECT_EQ(h.get(L::member_loop_stop), 0);
    const auto delta = h.calls_of(L::direction_from_delta);
    ASSERT_EQ(delta.size(), 1u);
    EXPECT_EQ(delta[0].eax & 0xFFFF, 100u);
    EXPECT_EQ(delta[0].ebx & 0xFFFF, 200u);
    EXPECT_EQ(delta[0].ecx & 0xFFFF, 402u);
    EXPECT_EQ(delta[0].edx & 0xFFFF, 601u);
    EXPECT_EQ(h.calls_of(L::sum_group_member_values).size(), 1u);
  }
}

// Every state is tested against the twelve excluded ones; an excluded member
// keeps its point, facing and state.
TYPED_TEST(MovementPathsMember, TheExcludedStates) {
  using L = TypeParam;
  for (const recomp::Routine r : {L::assign_member_group_point_74, L::assign_member_group_point_20}) {
    for (u32 state = 0; state < 80; ++state) {
      if (state == 20 || state == 74) continue;  // the routines' own states keep the counters
      MovementPathsMember<L> h;
      h.set_byte(h.member() + ObjectRecord::state, state);
      h.call(r);
      const bool excluded = is_excluded(static_cast<u8>(state));
      EXPECT_EQ(h.has_point(), !excluded) << std::hex << r.address << std::dec << " state " << state;
      EXPECT_EQ(h.m(ObjectRecord::state), excluded ? state : (r.address == L::assign_member_group_point_74.address ? 74 : 20))
          << state;
      EXPECT_EQ(h.m(ObjectRecord::direction), excluded ? 6 : 3) << state;
      EXPECT_EQ(h.calls().empty(), excluded) << state;
    }
  }
}

// Only the routine of the other modes needs the member on the map; it also
// takes the group value sum as 0 while the skip is on.
TYPED_TEST(MovementPathsMember, TheMapBitAndTheSkip) {
  using L = TypeParam;
  for (const recomp::Routine r : {L::assign_member_group_point_20, L::assign_member_group_point_73}) {
    MovementPathsMember<L> h;
    h.set_byte(h.member() + ObjectRecord::side_flags, 0);
    h.call(r);
    const bool other = r.address == L::assign_member_group_point_20.address;
    EXPECT_EQ(h.has_point(), !other);
    EXPECT_EQ(h.m(ObjectRecord::state), other ? 1 : 73);
  }
  MovementPathsMember<L> h;
  h.sum = 5;
  h.set_byte(h.member() + ObjectRecord::group_value, 5);
  h.put(L::group_value_skip, 1);
  h.call(L::assign_member_group_point_20);
  EXPECT_EQ(h.m(ObjectRecord::state), 20);
  EXPECT_TRUE(h.calls_of(L::sum_group_member_values).empty());
  EXPECT_EQ(h.get(L::member_loop_stop), 0);
}

// A group value sum that isn't 0: a member with no value of its own gets the
// point but turns back to its old facing; one with a value starts state 66
// towards the point and ends the hand-out.
TYPED_TEST(MovementPathsMember, AGroupValueSum) {
  using L = TypeParam;
  for (const recomp::Routine r :
       {L::assign_member_group_point_74, L::assign_member_group_point_73, L::assign_member_group_point_20}) {
    {
      MovementPathsMember<L> h;
      h.sum = 4;
      const CpuState before = h.call(r);
      EXPECT_TRUE(h.has_point());
      EXPECT_EQ(h.m(ObjectRecord::direction), 6);
      EXPECT_EQ(h.m(ObjectRecord::state), 1);
      EXPECT_EQ(h.m(ObjectRecord::step_counter), 9);
      EXPECT_EQ(h.get(L::member_loop_stop), 0);
      h.expect_registers_kept(before, eax | edx);
    }
    {
      MovementPathsMember<L> h;
      h.sum = 4;
      h.set_byte(h.member() + ObjectRecord::group_value, 2);
      h.call(r);
      EXPECT_EQ(h.m(ObjectRecord::state), 66);
      EXPECT_EQ(h.word(h.member() + ObjectRecord::frame_counter), 0);
      EXPECT_EQ(h.m(ObjectRecord::step_counter), 3);
      EXPECT_EQ(h.m(ObjectRecord::direction), 3);
      EXPECT_EQ(h.get(L::member_loop_stop), 1);
      // Turned twice: once for the point, once for state 66 towards it.
      const auto delta = h.calls_of(L::direction_from_delta);
      ASSERT_EQ(delta.size(), 2u);
      EXPECT_EQ(delta[1].ecx & 0xFFFF, 402u);
      EXPECT_EQ(delta[1].edx & 0xFFFF, 601u);
    }
  }
}

// Mode 3's routine: no map bit, no group value, and the stop flag on every
// way out, the excluded state's included.
TYPED_TEST(MovementPathsMember, ModeThreeAlwaysStopsTheLoop) {
  using L = TypeParam;
  for (const u8 state : {u8{1}, u8{41}, u8{21}}) {
    MovementPathsMember<L> h;
    h.sum = 4;
    h.set_byte(h.member() + ObjectRecord::group_value, 2);
    h.set_byte(h.member() + ObjectRecord::side_flags, 0);
    h.set_byte(h.member() + ObjectRecord::state, state);
    h.call(L::assign_member_group_point_21);
    EXPECT_EQ(h.get(L::member_loop_stop), 1) << int(state);
    EXPECT_TRUE(h.calls_of(L::sum_group_member_values).empty());
    if (state == 41) {
      EXPECT_FALSE(h.has_point());
      EXPECT_EQ(h.m(ObjectRecord::state), 41);
      EXPECT_EQ(h.m(ObjectRecord::direction), 6);
    } else {
      EXPECT_TRUE(h.has_point());
      EXPECT_EQ(h.m(ObjectRecord::state), 21);
      EXPECT_EQ(h.m(ObjectRecord::direction), 3);
      EXPECT_EQ(h.m(ObjectRecord::frame_counter), state == 21 ? 9 : 0);
      EXPECT_EQ(h.m(ObjectRecord::step_counter), state == 21 ? 9 : 1);
    }
  }
}

// State 66 called on its own: without a value it only puts DL back as the
// facing; with one it turns towards the member's group point.
TYPED_TEST(MovementPathsMember, StateSixtySixOnItsOwn) {
  using L = TypeParam;
  {
    MovementPathsMember<L> h;
    h.t.c.ebp = h.member();
    h.t.c.edx = 0x5;
    h.run(L::start_member_state_66);
    EXPECT_EQ(h.m(ObjectRecord::direction), 5);
    EXPECT_EQ(h.m(ObjectRecord::state), 1);
    EXPECT_EQ(h.m(ObjectRecord::frame_counter), 9);
    EXPECT_EQ(h.m(ObjectRecord::step_counter), 9);
    EXPECT_EQ(h.get(L::member_loop_stop), 0);
    EXPECT_TRUE(h.calls().empty());
  }
  {
    MovementPathsMember<L> h;
    h.set_byte(h.member() + ObjectRecord::group_value, 1);
    h.t.c.ebp = h.member();
    h.t.c.edx = 0x5;
    h.run(L::start_member_state_66);
    EXPECT_EQ(h.m(ObjectRecord::state), 66);
    EXPECT_EQ(h.word(h.member() + ObjectRecord::frame_counter), 0);
    EXPECT_EQ(h.m(ObjectRecord::step_counter), 3);
    EXPECT_EQ(h.m(ObjectRecord::direction), (11 + 22) & 7);
    EXPECT_EQ(h.get(L::member_loop_stop), 1);
    const auto delta = h.calls_of(L::direction_from_delta);
    ASSERT_EQ(delta.size(), 1u);
    EXPECT_EQ(delta[0].eax & 0xFFFF, 100u);
    EXPECT_EQ(delta[0].ebx & 0xFFFF, 200u);
    EXPECT_EQ(delta[0].ecx & 0xFFFF, 11u);
    EXPECT_EQ(delta[0].edx & 0xFFFF, 22u);
  }
}

// The hand-out as the action step reaches it: object 12 of kind 4 in group 6,
// handing out (402, 601).
template <class L>
class MovementPathsHandOut : public testing::GroupPointScene<L> {
 public:
  u32 add_member(u32 slot, u8 index, u8 state, u8 value = 0) {
    this->set_byte(this->group() + slot, index);
    const u32 m = this->member(index);
    this->set_byte(m + ObjectRecord::state, state);
    this->set_byte(m + ObjectRecord::side_flags, 4);
    this->set_byte(m + ObjectRecord::group_value, value);
    this->set_byte(m + ObjectRecord::direction, 6);
    this->set_byte(m + ObjectRecord::frame_counter, 9);
    this->set_byte(m + ObjectRecord::step_counter, 9);
    this->set_byte(m + ObjectRecord::group_link, 2);
    return m;
  }
};
TYPED_TEST_SUITE(MovementPathsHandOut, Releases);

// The loop of the other modes with a group value: the first member with a
// value of its own starts state 66 and ends the loop.
TYPED_TEST(MovementPathsHandOut, TheOtherModesMeetAGroupValue) {
  using L = TypeParam;
  this->set_field(ObjectRecord::mode, 1);
  this->sum = 3;
  const u32 first = this->add_member(19, 30, 1, 0);
  const u32 second = this->add_member(24, 31, 1, 3);
  const u32 third = this->add_member(25, 32, 1, 3);
  this->run_step();
  EXPECT_EQ(this->t.c.ebx, 0x550Cu);
  EXPECT_EQ(this->field(ObjectRecord::action_sequence), 0);
  EXPECT_TRUE(this->has_point(first));
  EXPECT_EQ(this->byte(first + ObjectRecord::direction), 6);
  EXPECT_EQ(this->byte(first + ObjectRecord::state), 1);
  EXPECT_EQ(this->byte(second + ObjectRecord::state), 66);
  EXPECT_EQ(this->byte(second + ObjectRecord::step_counter), 3);
  EXPECT_FALSE(this->has_point(third));
  EXPECT_EQ(this->byte(third + ObjectRecord::state), 1);
  EXPECT_EQ(this->get(L::group_value_skip), 0);
}

// The 21st slot (+39) is still visited, in every loop; an empty group only
// loses the object's action.
TYPED_TEST(MovementPathsHandOut, TheLastSlotAndAnEmptyGroup) {
  using L = TypeParam;
  struct Case {
    u8 mode, state;
  };
  for (const Case k : {Case{16, 74}, Case{15, 73}, Case{3, 21}, Case{1, 20}}) {
    MovementPathsHandOut<L> h;
    h.set_field(ObjectRecord::mode, k.mode);
    const u32 m = h.add_member(39, 30, 1);
    h.run_step();
    EXPECT_TRUE(h.has_point(m)) << int(k.mode);
    EXPECT_EQ(h.byte(m + ObjectRecord::state), k.state) << int(k.mode);
    EXPECT_EQ(h.t.c.ebx, 0x550Cu);
  }
  MovementPathsHandOut<L> h;
  h.set_field(ObjectRecord::mode, 1);
  h.run_step();
  EXPECT_EQ(h.field(ObjectRecord::action_sequence), 0);
  EXPECT_EQ(h.t.c.ebx, 0x550Cu);
  EXPECT_TRUE(h.calls_of(L::direction_from_delta).empty());
  EXPECT_TRUE(h.calls_of(L::sum_group_member_values).empty());
}

// A member already in state 20 keeps its counters in the other modes, but
// takes the point and its facing.
TYPED_TEST(MovementPathsHandOut, AMemberInStateTwentyKeepsItsCounters) {
  this->set_field(ObjectRecord::mode, 0);
  const u32 m = this->add_member(20, 30, 20);
  this->run_step();
  EXPECT_TRUE(this->has_point(m));
  EXPECT_EQ(this->byte(m + ObjectRecord::state), 20);
  EXPECT_EQ(this->byte(m + ObjectRecord::frame_counter), 9);
  EXPECT_EQ(this->byte(m + ObjectRecord::step_counter), 9);
  EXPECT_EQ(this->byte(m + ObjectRecord::direction), 3);
}

// The queued record's hand-over on its own: the point, the marks, AX left
// holding the point's y and every other register kept.
template <class L>
class MovementPathsQueued : public Movement<L> {};
TYPED_TEST_SUITE(MovementPathsQueued, Releases);

TYPED_TEST(MovementPathsQueued, TheHandOverOnItsOwn) {
  using L = TypeParam;
  constexpr u32 queued = 0x29000000;
  struct Case {
    u16 kind_word;
    u8 flags111_before, flags111_after;
  };
  for (const Case k : {Case{0x0100, 0x20, 0x00}, Case{0x0001, 0x00, 0x20}, Case{0x00FF, 0x41, 0x61}}) {
    MovementPathsQueued<L> h;
    const u32 o = h.object();
    h.set_word(o + MoveField::saved_point, 0x1234);
    h.set_word(o + MoveField::saved_point + 2, 0x0567);
    h.set_word(o + MoveField::saved_point + 4, k.kind_word);
    h.set_field(MoveField::flags111, k.flags111_before);
    h.set_field(ObjectRecord::side_flags, 0x05);
    h.set_byte(queued + 19, 0x33);
    h.t.poison_registers();
    h.t.c.ebp = o;
    h.t.c.edi = queued;
    h.t.c.eax = 0xAAAA0000u;
    const CpuState before = h.t.c;
    h.run(L::prepare_queued_record);
    EXPECT_EQ(h.t.c.eax, 0xAAAA0567u) << k.kind_word;
    h.expect_registers_kept(before, eax);
    EXPECT_EQ(h.word(queued + 14), 0x1234);
    EXPECT_EQ(h.word(queued + 16), 0x0567);
    EXPECT_EQ(h.byte(queued + 19), 0x33);
    EXPECT_EQ(h.byte(queued + 20), 5);
    EXPECT_EQ(h.field(MoveField::flags111), k.flags111_after) << k.kind_word;
    EXPECT_EQ(h.field(ObjectRecord::side_flags), 0x15);
    EXPECT_EQ(h.field(MoveField::move_code), 3);
    EXPECT_TRUE(h.calls().empty());
  }
}

// Backing off works on 16-bit words: the difference wraps before it is
// halved, and the point wraps when the half is added.
template <class L>
class MovementPathsBackOff : public Movement<L> {};
TYPED_TEST_SUITE(MovementPathsBackOff, Releases);

TYPED_TEST(MovementPathsBackOff, TheWayPointIsComputedIn16Bits) {
  using L = TypeParam;
  constexpr u8 target = 30;
  struct Case {
    u16 x, y, target_x, target_y;
    u16 to_x, to_y;
  };
  const Case cases[] = {
      {65520, 100, 0, 100, 65512, 100},    // -16 halved to -8
      {100, 100, 100, 40000, 100, 12918},  // 100 - 40000 wraps to 25636, halved to 12818
      {40000, 100, 100, 100, 27182, 100},  // 39900 is -25636: halved to -12818
      {65535, 0, 1, 65535, 65534, 0},      // -2 halved to -1; 1 halved to 0
  };
  for (const Case& k : cases) {
    MovementPathsBackOff<L> h;
    h.stub(L::replace_object_path_with_point, keeping(all));
    h.stub(L::start_object_path);
    h.place(k.x, k.y);
    h.set_field(ObjectRecord::group_link, 255);
    const u32 target_record = L::object_table + target * OBJECT_RECORD_SIZE;
    h.set_word(target_record + ObjectRecord::x, k.target_x);
    h.set_word(target_record + ObjectRecord::y, k.target_y);
    const u32 group = h.group(4);
    h.t.c.edx = target << 8;
    h.t.c.ebx = group;
    h.run(L::back_off_from_target);
    const auto replace = h.calls_of(L::replace_object_path_with_point);
    ASSERT_EQ(replace.size(), 1u);
    EXPECT_EQ(replace[0].eax & 0xFFFF, u32{k.to_x}) << k.x << "," << k.y;
    EXPECT_EQ(replace[0].ebx & 0xFFFF, u32{k.to_y}) << k.x << "," << k.y;
    EXPECT_EQ(h.byte(group + GroupMove::target), 255);
  }
}

// Lines over half the map's word range: the deltas are 16-bit and signed, so
// a far destination to the right is a line to the left, and a distance of
// 0x8000 halves to a negative error term.
template <class L>
class MovementPathsFarLines : public Movement<L> {};
TYPED_TEST_SUITE(MovementPathsFarLines, Releases);

TYPED_TEST(MovementPathsFarLines, DeltasWrapAt16Bits) {
  using L = TypeParam;
  struct Case {
    u16 x, y, to_x, to_y;
    u8 direction, handler, step_y;
    u16 major, error, minor;
  };
  const Case cases[] = {
      // dx -32768: left, X = 0x8000, H = 0xC000 is below Y = 0.
      {0, 100, 32768, 100, 5, 4, 1, 0x8000, 0xC000, 0},
      // dy -32768: up, y major, h = -16384.
      {100, 0, 100, 32768, 0, 6, 255, 0x8000, 0xC000, 0},
      // dx 40000 is -25536: a line to the left.
      {0, 0, 40000, 0, 6, 4, 1, 25536, 12768, 0},
      {0, 0, 30000, 30001, 3, 2, 1, 30001, 15000, 30000},
      {0, 32767, 32767, 0, 1, 0, 255, 32767, 16383, 32767},
  };
  for (const Case& k : cases) {
    MovementPathsFarLines<L> h;
    h.stub(L::update_object_waypoint_counter);
    h.place(k.x, k.y);
    h.t.c.eax = k.to_x;
    h.t.c.ebx = k.to_y;
    h.run(L::start_move_to_point);
    const u32 o = h.object();
    EXPECT_FALSE(h.t.c.cf);
    EXPECT_EQ(h.field(ObjectRecord::direction), k.direction) << k.to_x << "," << k.to_y;
    EXPECT_EQ(h.field(MoveField::update_handler), k.handler) << k.to_x << "," << k.to_y;
    EXPECT_EQ(h.field(MoveField::line_step_y), k.step_y);
    EXPECT_EQ(h.word(o + MoveField::line_steps_left), k.major);
    EXPECT_EQ(h.word(o + MoveField::line_major), k.major);
    EXPECT_EQ(h.word(o + MoveField::line_error), k.error) << k.to_x << "," << k.to_y;
    EXPECT_EQ(h.word(o + MoveField::line_minor), k.minor);
    EXPECT_EQ(h.field(ObjectRecord::state), 2);
  }
}

}  // namespace
}  // namespace kolv
