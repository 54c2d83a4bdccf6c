// The service points of the line-step handlers: one between the steps of a
// run, one a pass of the walk that tests the way to a group's leader.
#include <algorithm>
#include <vector>

#include "movement_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::Movement;

// Counts the service points passed by one run of a line-step handler and by the walk towards a
// group's leader. The handlers reach the step test and the walk step through pointers held in
// globals; the tests store these two addresses there and stub them, so each case decides whether a
// step is accepted. Accepted steps give the plain count of a run. A refused step, with the
// object's counters and link set for it, leads into the walk instead, and then only the points
// from the walk's start on are counted.
template <class L>
constexpr u32 step_test = L::is_dos ? 0x1071000 : 0x491000;
template <class L>
constexpr u32 walk_step = L::is_dos ? 0x1071100 : 0x491100;

template <class L>
class LineStepServicePoints : public Movement<L> {
 public:
  static constexpr u32 group() { return ReleaseHarness<L>::group(2); }
  // The working point starts where the object stands, and a line of major 4 and minor 3 has
  // movement on both axes.
  LineStepServicePoints() {
    this->stub(L::update_object_waypoint_counter);
    this->stub(L::end_object_move);
    put(this->t.c, L::step_test_routine, step_test<L>);
    put(this->t.c, L::current_group_record, group());
    this->place(300, 300);
    this->put(L::step_point_x, 300);
    this->put(L::step_point_y, 300);
    this->set_word(this->object() + MoveField::line_major, 4);
    this->set_word(this->object() + MoveField::line_minor, 3);
    this->set_field(MoveField::line_step_y, 1);
  }
};
TYPED_TEST_SUITE(LineStepServicePoints, Releases);

TYPED_TEST(LineStepServicePoints, ARunOfNStepsPassesOneBetweenSteps) {
  using L = TypeParam;
  const recomp::Routine handlers[] = {L::line_step_x_major_right, L::line_step_y_major_right,
                                      L::line_step_x_major_left, L::line_step_y_major_left};
  struct Case {
    u16 left;
    u8 per_update;
  };
  const Case cases[] = {{0, 4}, {1, 4}, {3, 3}, {10, 4}, {500, 200}, {100, 255}};
  for (const recomp::Routine handler : handlers) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << std::hex << handler.address << std::dec << " left " << k.left << " speed "
                                        << int(k.per_update));
      LineStepServicePoints<L> h;
      h.t.stub(step_test<L>, {.body = [](CpuState& c) { c.cf = false; }});
      h.set_word(h.object() + MoveField::line_steps_left, k.left);
      h.set_field(MoveField::steps_per_update, k.per_update);
      // A run takes the steps that are left or the speed, whichever is less: 500 left at speed 200
      // gives 200 steps and 199 or 200 points. For n = 0 the lower bound is held at 0, because n -
      // 1 would wrap in an unsigned type.
      const std::size_t n = std::min<std::size_t>(k.left, k.per_update);
      const std::size_t got = count_service_points_of(h, handler);
      EXPECT_GE(got, n == 0 ? 0 : n - 1);
      EXPECT_LE(got, n);
    }
  }
}

// The eighth refused run of a group member walks towards its leader in
// steps of 16 pixels over free ground; only the walk's passes are counted.
TYPED_TEST(LineStepServicePoints, TheWalkToTheLeaderPassesOneAStep) {
  using L = TypeParam;
  constexpr u32 terrain_table = 0x25000000;  // free everywhere
  for (const u16 steps : {u16{0}, u16{1}, u16{3}, u16{5}}) {
    SCOPED_TRACE(::testing::Message() << steps << " steps");
    LineStepServicePoints<L> h;
    h.t.stub(step_test<L>, {.body = [](CpuState& c) {
                              // Carry refuses the step, and CL = 1 names x as the blocked axis.
                              c.cf = true;
                              recomp::set_cl(c, 1);
                            }});
    h.stub(L::check_object_sequence_turn, {.body = [](CpuState& c) { c.cf = false; }});
    h.stub(L::select_object_response_by_class, {.body = [](CpuState& c) { c.cf = false; }});
    for (const recomp::Routine r : {L::set_object_counter_from_table, L::release_object_paths,
                                    L::release_object_alternate_path, L::follow_path_step})
      h.stub(r, keeping(ebp));
    h.set_field(ObjectRecord::step_counter, 5);
    // With a link of 0 or 255 the object would give up instead of walking.
    h.set_field(ObjectRecord::group_link, 3);
    h.set_word(h.object() + MoveField::line_steps_left, 10);
    h.set_field(MoveField::steps_per_update, 1);
    h.set_field(MoveField::refused_count, 8);
    h.set_dword(h.object() + ObjectRecord::terrain_table, terrain_table);
    h.set_byte(h.group() + GroupMove::first_member, 40);
    const u32 leader = L::object_table + 40 * OBJECT_RECORD_SIZE;
    // The leader is 80 pixels away in x, within the 95 on each axis for which the way is walked
    // rather than a path followed.
    h.set_word(leader + ObjectRecord::x, 380);
    h.set_word(leader + ObjectRecord::y, 300);
    bool walking = false;
    std::size_t in_walk = 0;
    h.stub(L::start_line_walk_to_point, {.body =
                                             [&walking, steps](CpuState& c) {
                                               walking = true;
                                               put(c, L::line_walk_x, 300);
                                               put(c, L::line_walk_y, 300);
                                               // The walk step below moves 16 pixels, so this
                                               // length takes exactly the wanted number of steps,
                                               // and none for 0.
                                               put(c, L::line_walk_length, 16 * steps);
                                               put(c, L::line_walk_direction, 1);
                                               put(c, L::line_walk_step_routine, walk_step<L>);
                                             },
                                         .kept = ebp});
    h.t.stub(walk_step<L>, {.body = [](CpuState& c) { put(c, L::line_walk_x, get(c, L::line_walk_x) + 16); },
                            .kept = ebp});
    // The flag adds 0 until the walk starts, so points passed earlier in the run are left out. It
    // is not reset, so a point passed after the walk counts as well, for which the upper bound of
    // steps + 1 leaves room.
    h.t.count_service_points([&](CpuState&) { in_walk += walking; });
    h.run(L::line_step_x_major_right);
    // The callback holds walking and in_walk by reference, and both go out of scope before h does,
    // so counting stops here.
    h.t.stop_counting_service_points();
    ASSERT_TRUE(walking);
    EXPECT_EQ(h.calls_of(recomp::Routine{walk_step<L>}).size(), steps);
    EXPECT_EQ(h.calls_of(L::release_object_paths).size(), 1u);  // the way was clear
    EXPECT_GE(in_walk, steps);
    EXPECT_LE(in_walk, steps + 1u);
  }
}

}  // namespace
}  // namespace kolv
