// The line-step handlers and the refused step.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "movement_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::Movement;

// Tests the four line-step handlers, first with steps that are accepted and then with steps that
// are refused. The handlers call the step test through a pointer in a global, where the fixture
// stores this address, and a stub there answers in the carry flag: clear accepts the step, set
// refuses it with the blocked axes in CL. Accepted runs move the working point and count down the
// steps left. Refused runs go through checks that slide, wait, end the move or give it up, and the
// tests tell these apart by the recorded calls, the point and the object's fields. LineSteps,
// Refused and RefusedOnPath build on one another.
template <class L>
constexpr u32 step_test = L::is_dos ? 0x1071000 : 0x491000;
template <class L>
constexpr u32 walk_step = L::is_dos ? 0x1071100 : 0x491100;

template <class L>
class LineSteps : public Movement<L> {
 public:
  LineSteps() {
    this->stub(L::update_object_waypoint_counter);
    this->stub(L::end_object_move);
    put(this->t.c, L::step_test_routine, step_test<L>);
    put(this->t.c, L::current_group_record, group());
  }
  using ReleaseHarness<L>::group;
  static constexpr u32 group() { return ReleaseHarness<L>::group(2); }
  // Handler numbers are even, 0 to 6, so half the number is the index in this list: 4 gives x
  // major left. The field is read at each call, so a handler chosen by start_move_to_point is
  // picked up.
  recomp::Routine handler() {
    const recomp::Routine handlers[] = {L::line_step_x_major_right, L::line_step_y_major_right,
                                        L::line_step_x_major_left, L::line_step_y_major_left};
    return handlers[this->field(MoveField::update_handler) / 2];
  }
  void accept_steps() {
    this->t.stub(step_test<L>, {.body = [](CpuState& c) { c.cf = false; }});
  }
  // Bit 1 marks x as blocked and bit 2 marks y, so 3 blocks both. A member refused with 1 can
  // still move in y.
  void refuse_steps(u8 axes) {
    this->t.stub(step_test<L>, {.body = [axes](CpuState& c) {
                                 c.cf = true;
                                 recomp::set_cl(c, axes);
                               }});
  }
  u16 point_x() { return this->get(L::step_point_x); }
  u16 point_y() { return this->get(L::step_point_y); }
  void set_point(u16 x, u16 y) {
    this->put(L::step_point_x, x);
    this->put(L::step_point_y, y);
  }
};
TYPED_TEST_SUITE(LineSteps, Releases);

// Lines set up from the object's position, stepped in batches until the
// move ends: the working point ends on the destination, whatever handler
// the line takes and however the batches fall.
TYPED_TEST(LineSteps, BatchesWalkTheWholeLineToItsPoint) {
  using L = TypeParam;
  struct Case {
    int dx, dy;
    u8 batch;
  };
  // The lines take in both major axes and both directions of each, a line with no x part, equal
  // deltas and single steps. The batch of 255 is longer than its line of 35, so the run must stop
  // at the steps left and not at the speed.
  const Case cases[] = {{37, -12, 3}, {-5, 20, 1}, {0, -9, 4}, {9, 9, 2},   {-40, 3, 7},
                        {12, 35, 255}, {1, 0, 1},  {-1, -1, 5}, {25, -26, 6}, {-30, -29, 4}};
  for (const Case& k : cases) {
    LineSteps<L> h;
    h.accept_steps();
    h.place(500, 500);
    h.t.c.eax = static_cast<u16>(500 + k.dx);
    h.t.c.ebx = static_cast<u16>(500 + k.dy);
    h.run(L::start_move_to_point);
    h.set_field(MoveField::steps_per_update, k.batch);
    // The handlers advance this point, so it must start where the line was measured from, or the
    // end check would be off by the difference.
    h.set_point(500, 500);
    int batches = 0;
    while (h.calls_of(L::end_object_move).empty()) {
      // The longest case needs 21 updates, so the limit only catches a move that does not end.
      ASSERT_LT(++batches, 200);
      h.run(h.handler());
    }
    EXPECT_EQ(h.point_x(), 500 + k.dx) << k.dx << "," << k.dy;
    EXPECT_EQ(h.point_y(), 500 + k.dy) << k.dx << "," << k.dy;
    // The division rounds up: 37 steps in batches of 3 take (37 + 2) / 3 = 13 runs, and the ending
    // update makes 14.
    const int longest = std::max(std::abs(k.dx), std::abs(k.dy));
    // The runs that step the line, then the update that finds none left.
    EXPECT_EQ(batches, (longest + k.batch - 1) / k.batch + 1);
    EXPECT_EQ(h.calls_of(L::end_object_move).size(), 1u);
    EXPECT_EQ(h.word(h.object() + MoveField::line_steps_left), 0);
  }
}

TYPED_TEST(LineSteps, TheStepTestSeesTheBatch) {
  using L = TypeParam;
  this->accept_steps();
  this->place(500, 500);
  this->t.c.eax = 520;
  this->t.c.ebx = 490;  // x major right, 20 and 10 up
  this->run(L::start_move_to_point);
  this->set_field(MoveField::steps_per_update, 4);
  this->set_field(MoveField::refused_count, 6);
  this->set_point(500, 500);
  this->run(L::line_step_x_major_right);
  // The step test is the last call of an accepted run, so its record shows the registers after the
  // whole batch of 4 and not after a single pixel.
  const auto& test = this->t.calls().back();
  ASSERT_EQ(test.address, step_test<L>);
  EXPECT_EQ(test.ebx, 504u);
  // The line falls 10 over 20 steps, so 4 steps in x carry 2 in y. Both offsets are signed bytes,
  // and -2 is 0xFE.
  EXPECT_EQ(test.edx & 0xFFFF, 0xFE04u);  // DL = +4, DH = -2
  EXPECT_EQ(test.eax & 0xFFFF, 0xFFFFu);
  EXPECT_EQ(test.ecx, 0u);
  EXPECT_EQ(test.edi & 0xFFFF, u32{this->word(this->object() + MoveField::line_error)});
  EXPECT_EQ(this->point_y(), 498);
  EXPECT_EQ(this->word(this->object() + MoveField::line_steps_left), 16);
  // An accepted run clears the count of 6, so refusals add up only while no step gets through.
  EXPECT_EQ(this->field(MoveField::refused_count), 0);
}

// A run that stands counts its steps off the line and returns, also when
// it uses the line up: the move ends at the next update, which finds no
// steps left, goes into the end of the move (a jump, so that it returns to
// the handler's caller) and tests no step.
TYPED_TEST(LineSteps, ALineMoveEndsAtTheUpdateAfterItsLastStepOnce) {
  using L = TypeParam;
  struct Case {
    u8 handler;  // update handler number
    u16 length;
    u8 per_update;
    std::vector<u16> left;  // steps left after each update that steps
  };
  // Each list of steps left ends at 0, reached by a run that still steps. The last case has a
  // length above one byte and a speed with its top bit set: 0x101 - 0x80 = 0x81, then 1, then 0.
  // This needs a 16-bit count and an unsigned speed.
  const Case cases[] = {{0, 5, 2, {3, 1, 0}},     {2, 5, 2, {3, 1, 0}},   {4, 5, 2, {3, 1, 0}},
                        {6, 5, 2, {3, 1, 0}},     {0, 3, 3, {0}},         {2, 2, 5, {0}},
                        {4, 1, 1, {0}},           {6, 4, 255, {0}},       {0, 4, 3, {1, 0}},
                        {6, 0x101, 0x80, {0x81, 1, 0}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "handler " << int(k.handler) << ", " << k.length << " steps by "
                                      << int(k.per_update));
    LineSteps<L> h;
    h.accept_steps();
    const u32 o = h.object();
    h.set_field(MoveField::update_handler, k.handler);
    h.set_field(MoveField::steps_per_update, k.per_update);
    h.set_word(o + MoveField::line_steps_left, k.length);
    h.set_word(o + MoveField::line_major, 8);
    h.set_word(o + MoveField::line_minor, 3);
    h.set_word(o + MoveField::line_error, 4);
    h.set_field(MoveField::line_step_y, 1);
    h.set_point(1000, 1000);
    u16 stepped = 0;
    for (const u16 left : k.left) {
      // Set again before each run, so that every run has to clear it for itself.
      h.set_field(MoveField::refused_count, 5);
      h.t.forget_calls();
      h.run(h.handler());
      EXPECT_EQ(h.calls(), std::vector<u32>{step_test<L>}) << "no end in a run that steps";
      EXPECT_EQ(h.word(o + MoveField::line_steps_left), left);
      EXPECT_EQ(h.field(MoveField::refused_count), 0);
      stepped = static_cast<u16>(k.length - left);
    }
    const u16 x = h.point_x(), y = h.point_y();
    // Handlers 0 and 4 have x as the major axis, which moves one pixel a step, to the right or to
    // the left. The other two have y, which goes down because line_step_y is 1.
    if (k.handler == 0 || k.handler == 4) {
      EXPECT_EQ(x, k.handler == 0 ? 1000 + stepped : 1000 - stepped);
    } else {
      EXPECT_EQ(y, 1000 + stepped);
    }
    h.t.forget_calls();
    h.run(h.handler());
    ASSERT_EQ(h.calls(), std::vector<u32>{L::end_object_move.address}) << "the next update ends the move";
    const auto end = h.calls_of(L::end_object_move).at(0);
    // With a call instead of a jump, the return address would lie inside the handler and a second
    // one would be on the stack. Here only the address pushed by the harness is there, 4 bytes
    // below the initial stack pointer.
    EXPECT_EQ(end.return_address, recomp::testing::sentinel_return_address);  // a jump
    EXPECT_EQ(end.esp, recomp::testing::initial_stack_pointer - 4);
    EXPECT_EQ(end.ebp, o);
    EXPECT_EQ(end.ebx, u32{x}) << "the point's x";
    EXPECT_EQ(h.point_x(), x);
    EXPECT_EQ(h.point_y(), y);
  }
}

TYPED_TEST(LineSteps, NothingToStepOrNothingLeft) {
  using L = TypeParam;
  struct Case {
    u8 per_update;
    u16 left;
    bool ends;
  };
  // The speed is tested before the steps left: an object with speed 0 does not end its move even
  // when no steps are left, as the second case shows. Only the third, which could step but has
  // nothing left, ends it.
  const Case cases[] = {{0, 5, false}, {0, 0, false}, {3, 0, true}};
  for (const Case& k : cases) {
    LineSteps<L> h;
    h.accept_steps();
    h.set_field(MoveField::steps_per_update, k.per_update);
    h.set_word(h.object() + MoveField::line_steps_left, k.left);
    h.set_field(MoveField::update_handler, 2);
    h.set_point(40, 50);
    h.run(L::line_step_y_major_right);
    EXPECT_EQ(h.calls(), k.ends ? std::vector<u32>{L::end_object_move.address} : std::vector<u32>{});
    EXPECT_EQ(h.point_x(), 40);
    EXPECT_EQ(h.point_y(), 50);
  }
}

TYPED_TEST(LineSteps, ErrorTermSignIsBitFifteen) {
  using L = TypeParam;
  this->accept_steps();
  const u32 o = this->object();
  this->set_field(MoveField::steps_per_update, 1);
  this->set_word(o + MoveField::line_steps_left, 10);
  this->set_word(o + MoveField::line_major, 2);
  this->set_word(o + MoveField::line_minor, 1);
  // Bit 15 makes the term negative, so y steps together with x. The term then changes by major
  // less minor: 0x8005 + 2 - 1 = 0x8006.
  this->set_word(o + MoveField::line_error, 0x8005);
  this->set_field(MoveField::line_step_y, 1);
  this->set_point(100, 100);
  this->run(L::line_step_x_major_left);
  EXPECT_EQ(this->point_x(), 99);
  EXPECT_EQ(this->point_y(), 101);
  EXPECT_EQ(this->word(o + MoveField::line_error), 0x8006);
}

// The refused path, outside path mode.
template <class L>
class Refused : public LineSteps<L> {
 public:
  // The turn check and the response by class both answer with carry clear, so a refusal goes on to
  // the later checks unless a test stubs them otherwise. The remaining stubs keep ebp, which holds
  // the object.
  Refused() {
    this->stub(L::check_object_sequence_turn, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::select_object_response_by_class, {.body = [](CpuState& c) { c.cf = false; }});
    for (const recomp::Routine r : {L::set_object_counter_from_table, L::release_object_paths,
                                    L::release_object_alternate_path, L::follow_path_step})
      this->stub(r, keeping(ebp));
    this->place(300, 300);
    this->set_field(ObjectRecord::step_counter, 5);
    this->set_field(ObjectRecord::group_link, 3);
    // With 10 steps left and 2 an update on a diagonal from (300, 300), the refused point is (302,
    // 302). A coordinate of 302 therefore means that the step stood on that axis, and 300 that it
    // was taken back.
    this->set_word(this->object() + MoveField::line_steps_left, 10);
    this->set_field(MoveField::steps_per_update, 2);
    this->set_field(MoveField::update_handler, 0);
    this->set_word(this->object() + MoveField::line_major, 4);
    this->set_word(this->object() + MoveField::line_minor, 4);  // diagonal, down-right
    this->set_field(MoveField::line_step_y, 1);
    this->set_point(300, 300);
  }
  // Runs one refused update and returns the calls that act on the object, in order. The step test
  // and the two checks that only answer in carry are left out, so the expected lists hold nothing
  // but consequences.
  std::vector<u32> run_refused(u8 axes) {
    this->refuse_steps(axes);
    this->run(L::line_step_x_major_right);
    std::vector<u32> out;
    for (const u32 a : this->calls())
      if (a != step_test<L> && a != L::check_object_sequence_turn.address &&
          a != L::select_object_response_by_class.address)
        out.push_back(a);
    return out;
  }
};
TYPED_TEST_SUITE(Refused, Releases);

TYPED_TEST(Refused, EveryRefusalIsMarked) {
  using L = TypeParam;
  // With the step counter at 0 and the turn check answering with carry, the refusal goes no
  // further than setting the counter. The marks checked below are therefore made without a slide
  // or an end of the move.
  this->set_field(ObjectRecord::step_counter, 0);
  this->set_field(ObjectRecord::frame_counter, 3);
  this->stub(L::check_object_sequence_turn, {.body = [](CpuState& c) { c.cf = true; }});
  this->set_field(MoveField::refused_count, 4);
  EXPECT_EQ(this->run_refused(3), std::vector<u32>{L::set_object_counter_from_table.address});
  EXPECT_EQ(this->get(L::move_ended_flag), 1);
  EXPECT_EQ(this->get(L::refused_step_marker), 255);
  EXPECT_EQ(this->field(MoveField::timers), 0x80);
  EXPECT_EQ(this->field(ObjectRecord::frame_counter), 0);
  EXPECT_EQ(this->field(MoveField::refused_count), 0);
  EXPECT_EQ(this->point_x(), 302);  // left at the refused point
}

TYPED_TEST(Refused, AMemberSlidesAlongTheFreeAxis) {
  using L = TypeParam;
  struct Case {
    u8 axes;
    u16 left;
    u16 x, y;
    bool ends;
  };
  // The blocked axis goes back to 300 and the free one keeps its 2 pixels; with both blocked the
  // object stands. The batch is taken off the line in each case, so 10 becomes 8 even without
  // movement. In the last case 2 - 2 = 0 uses the line up.
  const Case cases[] = {{1, 10, 300, 302, false}, {2, 10, 302, 300, false}, {3, 10, 300, 300, false},
                        {1, 2, 300, 302, true}};
  for (const Case& k : cases) {
    Refused<L> h;
    h.set_word(h.object() + MoveField::line_steps_left, k.left);
    h.set_field(MoveField::refused_count, 3);
    const auto calls = h.run_refused(k.axes);
    const std::vector<u32> ended{L::release_object_paths.address, L::end_object_move.address};
    // A slide that uses the line up releases the paths and ends the move in the same update,
    // unlike an accepted run, which leaves the end to the next one. The refused count then stays
    // at 3 instead of going to 4.
    EXPECT_EQ(calls, k.ends ? ended : std::vector<u32>{});
    EXPECT_EQ(h.point_x(), k.x);
    EXPECT_EQ(h.point_y(), k.y);
    EXPECT_EQ(h.word(h.object() + MoveField::line_steps_left), k.left - 2);
    EXPECT_EQ(h.field(MoveField::refused_count), k.ends ? 3 : 4);
  }
}

TYPED_TEST(Refused, EndsOrWaits) {
  using L = TypeParam;
  // Blocked by an object: the move ends where the object stands.
  {
    Refused<L> h;
    // Axis 1 alone would let the object slide in y, but the blocking object takes precedence and
    // both coordinates go back.
    h.put(L::step_blocked_by_object, 1);
    EXPECT_EQ(h.run_refused(1), std::vector<u32>{L::end_object_move.address});
    EXPECT_EQ(h.point_x(), 300);
    EXPECT_EQ(h.point_y(), 300);
  }
  // The response by class keeps the object where it was.
  {
    Refused<L> h;
    h.stub(L::select_object_response_by_class, {.body = [](CpuState& c) { c.cf = true; }});
    // No end of the move is called, so the object keeps its line and can try again at a later
    // update.
    EXPECT_TRUE(h.run_refused(1).empty());
    EXPECT_EQ(h.point_x(), 300);
    EXPECT_EQ(h.point_y(), 300);
  }
  // A one-shot request ends the move.
  {
    Refused<L> h;
    // Bit 0x40 is the request and is cleared once it has been served; bit 0x01 is there to show
    // that the other flags stay.
    h.set_field(ObjectRecord::flags98, 0x41);
    EXPECT_EQ(h.run_refused(1), std::vector<u32>{L::end_object_move.address});
    EXPECT_EQ(h.field(ObjectRecord::flags98), 0x01);
  }
}

TYPED_TEST(Refused, GivingUp) {
  using L = TypeParam;
  struct Case {
    u8 link, side_flags, flags135, members_hold;
    bool gives_up;
  };
  // One condition is enough to give up: a link of 0 or 255, bit 0x08 in the side flags, or bit
  // 0x08 in flags135. The last case has link 0 as well, so it shows that members_hold is stronger
  // than the link.
  const Case cases[] = {
      {0, 0x04, 0, 0, true},    {255, 0x04, 0, 0, true}, {3, 0x0C, 0, 0, true},
      {3, 0x04, 0x08, 0, true}, {0, 0x04, 0, 1, false},  // the group holds: the move just ends
  };
  for (const Case& k : cases) {
    Refused<L> h;
    h.set_field(ObjectRecord::group_link, k.link);
    h.set_field(ObjectRecord::side_flags, k.side_flags);
    h.set_field(ObjectRecord::flags135, k.flags135);
    h.set_byte(h.group() + GroupMove::members_hold, k.members_hold);
    h.set_byte(h.group() + GroupRecord::flags, 0x03);
    // The global holds an address in the second tile layer, while the object stores the offset
    // from the start of that layer, here 0x345. An address of 0 is stored as 0 and not turned into
    // an offset.
    h.put(L::first_blocking_cell, L::tile_map + tile_layer_2 + 0x345);
    h.put(L::second_blocking_cell, 0);
    // Starts at 9 so that the 0 written when giving up can be seen.
    h.set_word(h.object() + MoveField::second_blocking_cell, 9);
    const auto calls = h.run_refused(1);
    if (k.gives_up) {
      EXPECT_EQ(calls, (std::vector<u32>{L::release_object_alternate_path.address, L::end_object_move.address}));
      EXPECT_EQ(h.field(ObjectRecord::side_flags), k.side_flags | 0x40);
      EXPECT_EQ(h.field(ObjectRecord::state), 15);
      EXPECT_EQ(h.word(h.object() + MoveField::first_blocking_cell), 0x345);
      EXPECT_EQ(h.word(h.object() + MoveField::second_blocking_cell), 0);
      // Only link 255 clears bit 0 of the group's flags; link 0 also gives up but leaves them at
      // 3.
      EXPECT_EQ(h.byte(h.group() + GroupRecord::flags), k.link == 255 ? 0x02 : 0x03);
    } else {
      EXPECT_EQ(calls, std::vector<u32>{L::end_object_move.address});
      EXPECT_EQ(h.field(ObjectRecord::state), 0);
    }
    EXPECT_EQ(h.point_x(), 300);
    EXPECT_EQ(h.point_y(), 300);
  }
}

TYPED_TEST(Refused, EighthRefusalChecksTheWayToTheLeader) {
  using L = TypeParam;
  constexpr u32 terrain_table = 0x25000000;
  constexpr recomp::Routine walk{walk_step<L>};
  struct Case {
    i16 leader_dx, leader_dy;
    u8 flags135;
    bool walk_blocked;
    std::vector<recomp::Routine> calls;
  };
  // A leader up to 95 pixels away on both axes is checked by a walk; 96 on either axis goes to the
  // path step instead. A clear walk releases the paths, a blocked one the alternate path, and each
  // case ends the move. Bit 0x04 in flags135 skips both ways of looking, even for a leader 10
  // pixels off.
  const Case cases[] = {
      {95, -95, 0, false, {L::start_line_walk_to_point, walk, L::release_object_paths, L::end_object_move}},
      {-95, 95, 0, true,
       {L::start_line_walk_to_point, walk, L::release_object_alternate_path, L::end_object_move}},
      {96, 0, 0, false,
       {L::release_object_paths, L::follow_path_step, L::release_object_alternate_path, L::end_object_move}},
      {0, -96, 0, false,
       {L::release_object_paths, L::follow_path_step, L::release_object_alternate_path, L::end_object_move}},
      {10, 10, 0x04, false, {L::release_object_alternate_path, L::end_object_move}},
  };
  for (const Case& k : cases) {
    Refused<L> h;
    h.set_field(MoveField::refused_count, 8);
    h.set_field(ObjectRecord::flags135, k.flags135);
    h.set_dword(h.object() + ObjectRecord::terrain_table, terrain_table);
    h.set_byte(h.group() + GroupMove::first_member, 40);
    const u32 leader = L::object_table + 40 * OBJECT_RECORD_SIZE;
    h.set_word(leader + ObjectRecord::x, static_cast<u16>(300 + k.leader_dx));
    h.set_word(leader + ObjectRecord::y, static_cast<u16>(300 + k.leader_dy));
    // The walk starts at (300, 300) with one step of 16 to (316, 300); the
    // cell there holds terrain 9, which the object's table blocks or not.
    h.set_byte(terrain_table + 9, k.walk_blocked ? 1 : 0);
    // The cell is column (316 + 8) >> 4 = 20 of row (300 + 8) >> 4 = 19, with 128 cells to a row:
    // 19 * 128 + 20 = 2452. The byte 0x89 must be read as terrain 9, so its top bit is not part of
    // the number.
    h.set_byte(L::tile_map + tile_layer_2 + ((316 + 8) >> 4) + ((300 + 8) >> 4) * 128, 0x89);
    // These values stand for a walk already under way. The stub for the walk's start overwrites
    // them, so finding them again afterwards shows that the handler saved and restored them.
    put(h.t.c, L::line_walk_x, 1);
    put(h.t.c, L::line_walk_length, 7);
    put(h.t.c, L::line_walk_step_routine, 0x1234);
    h.stub(L::start_line_walk_to_point, {.body = [](CpuState& c) {
                                           put(c, L::line_walk_x, 300);
                                           put(c, L::line_walk_y, 300);
                                           // One walk step covers 16 pixels, so the walk has
                                           // exactly one pass.
                                           put(c, L::line_walk_length, 16);
                                           put(c, L::line_walk_direction, 2);
                                           put(c, L::line_walk_step_routine, walk_step<L>);
                                         },
                                         .kept = ebp});
    h.t.stub(walk_step<L>, {.body = [](CpuState& c) { put(c, L::line_walk_x, get(c, L::line_walk_x) + 16); },
                            .kept = ebp});
    EXPECT_EQ(h.run_refused(1), testing::addresses(k.calls));
    // The check uses the count up, so the next one comes only after a new series of refusals.
    EXPECT_EQ(h.field(MoveField::refused_count), 0);
    EXPECT_EQ(h.get(L::line_walk_x), 1);  // the walk's globals come back
    EXPECT_EQ(h.get(L::line_walk_length), 7);
    EXPECT_EQ(h.get(L::line_walk_step_routine), 0x1234u);
    if (k.flags135 == 0) {
      EXPECT_EQ(h.get(L::terrain_rule_pointer), terrain_table);
    }
    if (k.leader_dx == 95) {
      const auto start = h.calls_of(L::start_line_walk_to_point).at(0);
      EXPECT_EQ(start.ecx & 0xFFFF, 395u);
      EXPECT_EQ(start.edx & 0xFFFF, 205u);
      // Index 4 is the walk step, after the calls that run_refused leaves out and the start of the
      // walk. It gets the direction 2 in AX.
      const auto& step = h.t.calls().at(4);
      EXPECT_EQ(step.eax & 0xFFFF, 2u);
    }
  }
}

// The walk's cell is computed in 16 bits: a walk x of 0xFFF8 or more wraps
// to the first column of its row when 8 is added.
TYPED_TEST(Refused, TheWayToTheLeaderTakesItsCellIn16Bits) {
  using L = TypeParam;
  constexpr u32 terrain_table = 0x25000000;
  for (const u16 walk_x : {u16{0xFFF8}, u16{0xFFFF}}) {
    Refused<L> h;
    h.set_field(MoveField::refused_count, 8);
    h.set_dword(h.object() + ObjectRecord::terrain_table, terrain_table);
    h.set_byte(h.group() + GroupMove::first_member, 40);
    const u32 leader = L::object_table + 40 * OBJECT_RECORD_SIZE;
    h.set_word(leader + ObjectRecord::x, 310);
    h.set_word(leader + ObjectRecord::y, 310);
    // Row (300 + 8) >> 4 = 19, column 0 blocks; the cell 4096 further on
    // does not.
    h.set_byte(terrain_table + 9, 1);
    // In 16 bits 0xFFF8 + 8 is 0, which gives column 0. Without the wrap it would be 0x10000 >> 4
    // = 0x1000, the free cell set up in the next line, and the way would count as clear.
    h.set_byte(L::tile_map + tile_layer_2 + 19 * 128, 0x09);
    h.set_byte(L::tile_map + tile_layer_2 + 19 * 128 + 0x1000, 0);
    h.stub(L::start_line_walk_to_point, {.body = [walk_x](CpuState& c) {
                                           put(c, L::line_walk_x, walk_x);
                                           put(c, L::line_walk_y, 300);
                                           // A length of 0 leaves no step to take, yet the way is
                                           // found blocked, so the cell at the walk's start is
                                           // tested too.
                                           put(c, L::line_walk_length, 0);
                                         },
                                         .kept = ebp});
    const std::vector<recomp::Routine> blocked{L::start_line_walk_to_point, L::release_object_alternate_path,
                                               L::end_object_move};
    EXPECT_EQ(h.run_refused(1), testing::addresses(blocked)) << walk_x;
  }
}

// The refused path in path mode.
template <class L>
class RefusedOnPath : public Refused<L> {
 public:
  // Mode 1 selects the path branch of the refusal. The response to blocking cells answers with
  // carry clear unless a test changes it.
  RefusedOnPath() {
    this->set_field(ObjectRecord::mode, 1);
    this->stub(L::respond_to_blocking_cells, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::push_object_path_point, keeping(ebp));
    this->stub(L::start_object_path, keeping(ebp));
  }
};
TYPED_TEST_SUITE(RefusedOnPath, Releases);

TYPED_TEST(RefusedOnPath, SideStepsAwayFromTheBlockingObject) {
  using L = TypeParam;
  constexpr u32 slot = 0x26000000;
  for (const u8 enabled : {0, 1}) {
    RefusedOnPath<L> h;
    const u32 blocker = L::object_table + 77 * OBJECT_RECORD_SIZE;
    h.set_word(blocker + ObjectRecord::x, 310);
    h.set_word(blocker + ObjectRecord::y, 290);
    h.set_dword(slot, blocker);
    // The global holds the address of a slot that in turn holds the address of the blocking
    // object, so the handler has to follow two pointers to reach its position.
    put(h.t.c, L::blocking_object_ref, slot);
    put(h.t.c, L::step_blocked_by_object, 1);
    put(h.t.c, L::side_step_enabled, enabled);
    const auto calls = h.run_refused(1);
    EXPECT_EQ(h.point_x(), 300);
    EXPECT_EQ(h.point_y(), 300);
    if (enabled == 0) {
      EXPECT_TRUE(calls.empty());
      EXPECT_EQ(h.field(MoveField::flags111), 0);
      continue;
    }
    EXPECT_EQ(calls, (std::vector<u32>{L::push_object_path_point.address, L::start_object_path.address}));
    const auto push = h.calls_of(L::push_object_path_point).at(0);
    // With x in AX and y in BX, as start_move_to_point takes them, the new path point is (290,
    // 310). The blocker at (310, 290) is 10 pixels right and 10 up, so the object is sent 10 left
    // and 10 down.
    EXPECT_EQ(push.eax & 0xFFFF, 290u);
    EXPECT_EQ(push.ebx & 0xFFFF, 310u);
    EXPECT_EQ(h.field(MoveField::flags111), 0x40);
  }
}

TYPED_TEST(RefusedOnPath, BlockingCellsGiveTheMoveUp) {
  using L = TypeParam;
  constexpr u32 queued = 0x27000000;
  for (const bool respond : {false, true}) {
    RefusedOnPath<L> h;
    // Suppressing the side step sends a refusal by an object on to the blocking cells, which would
    // otherwise not be asked.
    put(h.t.c, L::side_step_suppressed, 1);
    put(h.t.c, L::step_blocked_by_object, 1);
    h.stub(L::respond_to_blocking_cells, {.body = [respond](CpuState& c) { c.cf = respond; }});
    h.set_dword(h.object() + ObjectRecord::queued_record, queued);
    h.put(L::second_blocking_cell, L::tile_map + tile_layer_2 + 0x81);
    const auto calls = h.run_refused(2);
    if (!respond) {
      EXPECT_EQ(calls, std::vector<u32>{L::respond_to_blocking_cells.address});
      EXPECT_EQ(h.point_x(), 302);  // left at the refused point
      continue;
    }
    // Giving up in path mode releases the alternate path but does not call end_object_move, unlike
    // giving up outside it.
    EXPECT_EQ(calls, (std::vector<u32>{L::respond_to_blocking_cells.address, L::release_object_alternate_path.address}));
    EXPECT_EQ(h.point_x(), 300);
    EXPECT_EQ(h.field(ObjectRecord::side_flags) & 0x40, 0x40);
    EXPECT_EQ(h.word(h.object() + MoveField::second_blocking_cell), 0x81);
    // Giving up also marks the queued record, so the object must point to a writable one here.
    EXPECT_EQ(h.byte(queued + queued_flags), 0x02);
  }
}

TYPED_TEST(RefusedOnPath, TheRecordPastTheTableIsOnlyMarked) {
  using L = TypeParam;
  // This address is the end of the object table, one record past the last object. A refusal there
  // sets bit 0x40 in the side flags and stops: not even the turn check is called, so the step test
  // is the only call.
  const u32 past = object_table_end<L>();
  this->t.c.ebp = past;
  this->set_byte(past + ObjectRecord::mode, 1);
  this->set_byte(past + MoveField::steps_per_update, 1);
  this->set_word(past + MoveField::line_steps_left, 4);
  this->refuse_steps(1);
  this->run(L::line_step_x_major_right);
  EXPECT_EQ(this->byte(past + ObjectRecord::side_flags), 0x40);
  EXPECT_EQ(this->calls(), std::vector<u32>{step_test<L>});
}

}  // namespace
}  // namespace kolv
