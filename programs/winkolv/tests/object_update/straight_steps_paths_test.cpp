// Further paths of the straight-move handlers and of the stopped step: the
// runs of all four handlers, a move that ends, each way out of the stopped
// step, the check of the way to the group's leader, the mode-1 branch, and
// the terrain tests of one-cell objects moving down and across two rows.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "straight_steps_fixture.h"

namespace kolv::testing {
namespace {

using namespace recomp::testing::kept_registers;

// Drives the straight-move handlers with a stub in place of the step check, so each test decides
// whether a run is stopped and by which cells. The fixture writes a move into a record, a handler
// runs on it, and the tests then read the shared step point, the record's fields and the calls the
// stubs logged. The step point moves before the check is asked, so a refused run shows in whether
// that point stays, slides on one axis or returns to its start. The last test leaves the stubs
// aside and runs the terrain tests themselves on a small patch of map.
template <class L>
constexpr u32 walk_step_address = L::is_dos ? 0x1071100 : 0x491100;

// Byte offsets: FLAGS135 lies in an object's record, the other three in the group's record.
constexpr u32 FLAGS135 = 135, MEMBERS_HOLD = 63, FIRST_MEMBER = 19, GROUP_FLAGS9 = 9;
// Addresses in the test machine's memory. line() stores both in the record's pointer fields, so a
// test can write the flags or the terrain bytes there directly and the handler finds them through
// the record.
constexpr u32 queued = 0x02000000;
constexpr u32 terrain_table = 0x02010000;

// A machine with one object ready to run and its group's first member set to index 40, which is
// record 41. The constructor prepares only the fixture's own object; a test that runs another
// record must call line() on it first.
template <class L>
class UpdatePathsStraight : public StraightRunFixture<L> {
 public:
  using StraightRunFixture<L>::group;
  static constexpr u32 leader = ReleaseHarness<L>::record(41);  // index 40
  static constexpr u32 layer2 = L::tile_map + tile_layer_2;

  UpdatePathsStraight() {
    // Carry set means that nothing answered at the blocking cells, so by default a mode-1 run gets
    // past this call to the marking of the record.
    this->stub(L::respond_to_blocking_cells, {.body = [](CpuState& c) { c.cf = true; }});
    this->set_byte(group + FIRST_MEMBER, 40);
    line(this->object());
  }
  // A run of two steps along (4, 4) from (300, 300) to (302, 302), ten steps
  // left, in a group member that is not a leader.
  void line(u32 r) {
    this->set_word(r + ObjectRecord::x, 300);
    this->set_word(r + ObjectRecord::y, 300);
    this->set_dword(r + ObjectRecord::queued_record, queued);
    this->set_dword(r + ObjectRecord::terrain_table, terrain_table);
    this->set_byte(r + ObjectRecord::group_link, 1);
    this->set_byte(r + ObjectRecord::side_flags, present_on_map);
    // With 5 left the counter does not run below 0 in a single update, so the push animation stays
    // out of tests that do not ask for it.
    this->set_byte(r + ObjectRecord::step_counter, 5);
    // Not 0, so that a reset shows, and below the 8 with which the leader check is tested.
    this->set_byte(r + MoveField::refused_count, 3);
    this->set_word(r + MoveField::line_steps_left, 10);
    this->set_byte(r + MoveField::steps_per_update, 2);
    // With major and minor equal, each step moves both axes by one, so a run of two goes from 300
    // to 302 on x and on y.
    this->set_word(r + MoveField::line_major, 4);
    this->set_word(r + MoveField::line_minor, 4);
    this->set_byte(r + MoveField::line_step_y, 1);
    // The handlers move this shared point while the record keeps its own position, so both must
    // start at the same place.
    this->put(L::step_point_x, 300);
    this->put(L::step_point_y, 300);
  }
  // The step check: stopped or not, with the blocked axes and cells.
  void check_answers(bool stopped, u8 axes = 0, u32 cell_x = 0, u32 cell_y = 0) {
    // The answers are captured by value because the stub runs after this function has returned. A
    // run that is let through gets only a clear carry; CL and the two cell variables are written
    // for a stopped one. In CL, 1 stands for the x axis, 2 for the y axis and 3 for both.
    this->t.stub(step_check<L>, {.body = [=](CpuState& c) {
                                      c.cf = stopped;
                                      if (!stopped) return;
                                      recomp::set_cl(c, axes);
                                      put(c, L::first_blocking_cell, cell_x);
                                      put(c, L::second_blocking_cell, cell_y);
                                    }});
  }
  // The step check is stubbed by its bare address and not as a routine, so its calls are picked
  // out of the whole log, in the order they were made.
  std::vector<StubCall> checks() const {
    std::vector<StubCall> out;
    for (const StubCall& k : this->t.calls())
      if (k.address == step_check<L>) out.push_back(k);
    return out;
  }
  size_t count(recomp::Routine r) const { return this->calls_of(r).size(); }
  u16 point_x() { return this->get(L::step_point_x); }
  u16 point_y() { return this->get(L::step_point_y); }
  u8 state() { return this->field(ObjectRecord::state); }
};
TYPED_TEST_SUITE(UpdatePathsStraight, Releases);

// Each handler draws its own octant: (10, 3) at four steps a tick with the
// error at 5 turns once onto the minor axis.
TYPED_TEST(UpdatePathsStraight, FourHandlersStepTheirOwnAxes) {
  using L = TypeParam;
  using S = UpdatePathsStraight<L>;
  // The handler fixes the major axis and the direction on x, while y_step gives the direction on
  // y. The dl and dh values are the whole run's movement on x and y as signed bytes: 0xFC is -4
  // and 0xFF is -1.
  struct Case {
    const char* name;
    recomp::Routine handler;
    i8 y_step;
    u16 x, y;
    u8 dl, dh;
  };
  const Case cases[] = {
      {"x major right", L::line_step_x_major_right, 1, 404, 401, 4, 1},
      {"x major left", L::line_step_x_major_left, -1, 396, 399, 0xFC, 0xFF},
      {"y major right", L::line_step_y_major_right, 1, 401, 404, 1, 4},
      {"y major left", L::line_step_y_major_left, -1, 399, 396, 0xFF, 0xFC},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    S f;
    f.check_answers(false);
    f.place(400, 400);
    f.put(L::step_point_x, 400);
    f.put(L::step_point_y, 400);
    f.set_field(MoveField::steps_per_update, 4);
    f.set_word(f.object() + MoveField::line_steps_left, 10);
    f.set_word(f.object() + MoveField::line_major, 10);
    f.set_word(f.object() + MoveField::line_minor, 3);
    // The error falls by the minor length each step, and when it drops below 0 the major length is
    // added and the minor axis moves. From 5 with lengths 10 and 3 it goes 2, then -1 which
    // becomes 9 with the one minor step, then 6, then 3.
    f.set_word(f.object() + MoveField::line_error, 5);
    f.set_field(MoveField::line_step_y, static_cast<u8>(k.y_step));
    // All bits of ECX are set beforehand, so the 0 expected in CL at the step check must come from
    // the handler.
    f.t.c.ecx = 0xFFFFFFFFu;
    f.run(k.handler);
    EXPECT_EQ(f.point_x(), k.x);
    EXPECT_EQ(f.point_y(), k.y);
    EXPECT_EQ(f.word(f.object() + MoveField::line_error), 3);
    EXPECT_EQ(f.word(f.object() + MoveField::line_steps_left), 6);
    EXPECT_EQ(f.field(MoveField::refused_count), 0);
    const auto checks = f.checks();
    // All four steps are made first and checked together: one call, carrying the movement of the
    // whole run.
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].edx & 0xFF, k.dl);
    EXPECT_EQ(checks[0].edx >> 8 & 0xFF, k.dh);
    EXPECT_EQ(checks[0].ecx & 0xFF, 0u);
    EXPECT_EQ(f.count(L::end_object_move), 0u);
  }
}

// A speed of 0 does nothing at all; no steps left ends the move at once; a
// run that uses up the last steps leaves the end to the next update.
TYPED_TEST(UpdatePathsStraight, SpeedZeroNoStepsLeftAndTheLastRun) {
  using L = TypeParam;
  using S = UpdatePathsStraight<L>;
  struct Case {
    const char* name;
    u8 speed;
    u16 left;
    bool checked, ended;
    u16 x, left_after;
  };
  // The run is the smaller of the speed and the steps left: speed 5 with 3 left moves x from 300
  // to 303 and leaves 0. Even then the move is not ended; that takes an update that starts with 0
  // left, as in the second case.
  const Case cases[] = {
      {"speed 0", 0, 10, false, false, 300, 10},
      {"nothing left", 3, 0, false, true, 300, 0},
      {"the last two steps", 2, 2, true, false, 302, 0},
      {"fewer steps left than the speed", 5, 3, true, false, 303, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    S f;
    f.check_answers(false);
    f.set_field(MoveField::steps_per_update, k.speed);
    f.set_word(f.object() + MoveField::line_steps_left, k.left);
    f.set_word(f.object() + MoveField::line_error, 0x1234);
    f.run(L::line_step_x_major_right);
    EXPECT_EQ(f.checks().size(), k.checked ? 1u : 0u);
    EXPECT_EQ(f.count(L::end_object_move), k.ended ? 1u : 0u);
    EXPECT_EQ(f.point_x(), k.x);
    EXPECT_EQ(f.word(f.object() + MoveField::line_steps_left), k.left_after);
    // Without a run the handler returns before it touches the line's state, so the error and the
    // refused count keep the values set above.
    if (!k.checked) {
      EXPECT_EQ(f.word(f.object() + MoveField::line_error), 0x1234);
      EXPECT_EQ(f.field(MoveField::refused_count), 3);
    }
  }
}

// The ways out of a stopped run of an object not in mode 1.
TYPED_TEST(UpdatePathsStraight, StoppedRunOutcomes) {
  using L = TypeParam;
  using S = UpdatePathsStraight<L>;
  // What a stopped run leaves behind. left_alone keeps the advanced point and clears the refused
  // count. taken_back returns the point and does not end the move. finished returns it and ends
  // the move. detour does the same and also enters state 15, sets side flag 0x40 and releases the
  // alternate path. slid_to_the_end returns only the blocked axis, uses up the last steps and ends
  // the move with the paths released.
  enum Outcome { left_alone, taken_back, finished, detour, slid_to_the_end };
  struct Case {
    const char* name;
    std::function<void(S&)> setup;
    Outcome outcome;
  };
  const Case cases[] = {
      {"the sequence takes over",
       [](S& f) { f.stub(L::check_object_sequence_turn, {.body = [](CpuState& c) { c.cf = true; }}); }, left_alone},
      {"a response by class",
       [](S& f) { f.stub(L::select_object_response_by_class, {.body = [](CpuState& c) { c.cf = true; }}); },
       taken_back},
      {"no group heading", [](S& f) { f.set_field(ObjectRecord::flags98, 0x40 | 0x01); }, finished},
      {"holding a map-item claim", [](S& f) { f.set_field(ObjectRecord::side_flags, present_on_map | 0x08); },
       detour},
      {"flags135 bit 3", [](S& f) { f.set_field(FLAGS135, 0x08); }, detour},
      {"a group whose members hold",
       [](S& f) {
         f.set_field(ObjectRecord::group_link, 0);
         f.set_byte(S::group + MEMBERS_HOLD, 1);
       },
       finished},
      {"sliding over the last steps",
       [](S& f) { f.set_word(f.object() + MoveField::line_steps_left, 2); }, slid_to_the_end},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    S f;
    f.check_answers(true, 1);
    // The setup comes after the defaults so that it can replace a stub or a field; each case has a
    // machine of its own, so nothing carries over to the next.
    k.setup(f);
    const u8 side_before = f.field(ObjectRecord::side_flags);
    f.run(L::line_step_x_major_right);
    EXPECT_EQ(f.get(L::move_ended_flag), 1);
    EXPECT_EQ(f.field(MoveField::timers) & 0x80, 0x80);
    const bool back = k.outcome == taken_back || k.outcome == finished || k.outcome == detour;
    // Only x is reported as blocked, so a slide takes x back to 300 and lets y stay at 302.
    EXPECT_EQ(f.point_x(), back || k.outcome == slid_to_the_end ? 300 : 302);
    EXPECT_EQ(f.point_y(), back ? 300 : 302);
    EXPECT_EQ(f.count(L::end_object_move),
              k.outcome == finished || k.outcome == detour || k.outcome == slid_to_the_end ? 1u : 0u);
    EXPECT_EQ(f.state(), k.outcome == detour ? 15 : 0);
    EXPECT_EQ(f.field(ObjectRecord::side_flags), k.outcome == detour ? (side_before | 0x40) : side_before);
    EXPECT_EQ(f.count(L::release_object_alternate_path), k.outcome == detour ? 1u : 0u);
    EXPECT_EQ(f.count(L::release_object_paths), k.outcome == slid_to_the_end ? 1u : 0u);
    EXPECT_EQ(f.field(MoveField::refused_count), k.outcome == left_alone ? 0 : 3);
    // A stopped run does not use up its steps: 10 remain whether the point was taken back or not,
    // except where the slide finishes the line.
    EXPECT_EQ(f.word(f.object() + MoveField::line_steps_left),
              k.outcome == slid_to_the_end ? 0 : 10);
    if (k.outcome == finished) {
      // The first letter of the name tells the two finished cases apart. "no group heading" starts
      // with 0x41 and loses only bit 0x40, leaving 0x01; the other never sets the field.
      EXPECT_EQ(f.field(ObjectRecord::flags98), k.name[0] == 'n' ? 0x01 : 0);
    }
  }
}

// The push animation: a step counter running below 0 reloads it and moves
// the frame on, wrapping at 4.
TYPED_TEST(UpdatePathsStraight, StoppedRunPushesTheFrameOn) {
  using L = TypeParam;
  using S = UpdatePathsStraight<L>;
  // A counter of 0 drops below 0 and reloads, and frame 3 moves on to 4, which wraps to 0. A
  // counter of 5 only drops to 4 and the frame stays.
  for (const auto& [counter, frame, reloaded, frame_after] :
       {std::tuple<u8, u8, bool, u8>{0, 3, true, 0}, {0, 1, true, 2}, {5, 3, false, 3}}) {
    S f;
    f.check_answers(true, 1);
    f.set_field(ObjectRecord::group_link, 0);
    f.set_field(ObjectRecord::step_counter, counter);
    f.set_field(ObjectRecord::frame_counter, frame);
    f.run(L::line_step_x_major_right);
    EXPECT_EQ(f.count(L::set_object_counter_from_table), reloaded ? 1u : 0u) << int(counter);
    EXPECT_EQ(f.field(ObjectRecord::frame_counter), frame_after) << int(frame);
    // The reload is a stub that writes nothing, so the counter's value is compared only where no
    // reload took place.
    if (!reloaded) {
      EXPECT_EQ(f.field(ObjectRecord::step_counter), counter - 1);
    }
  }
}

// The detour records the blocking cells as offsets in the second layer and
// a leader's detour lets its group give up its formation.
TYPED_TEST(UpdatePathsStraight, DetourRecordsTheBlockingCells) {
  using L = TypeParam;
  using S = UpdatePathsStraight<L>;
  for (const u8 link : {0, 0x80}) {
    S f;
    // Both axes are blocked but only the x cell is named. Its address is stored less the layer's
    // base, giving 0x0345, while a cell of 0 must stay 0 and not have the base subtracted.
    f.check_answers(true, 3, S::layer2 + 0x0345, 0);
    f.set_field(ObjectRecord::group_link, link);
    // Both fields start at 0x7777 so that the 0 expected in the second one must have been written
    // by this run.
    f.set_word(f.object() + MoveField::first_blocking_cell, 0x7777);
    f.set_word(f.object() + MoveField::second_blocking_cell, 0x7777);
    f.set_byte(S::group + GROUP_FLAGS9, 0x03);
    f.run(L::line_step_x_major_right);
    EXPECT_EQ(f.word(f.object() + MoveField::first_blocking_cell), 0x0345) << int(link);
    EXPECT_EQ(f.word(f.object() + MoveField::second_blocking_cell), 0) << int(link);
    EXPECT_EQ(f.state(), 15);
    // Bit 0 of the group's flags is cleared for link 0x80, the leader, and kept for link 0.
    EXPECT_EQ(f.byte(S::group + GROUP_FLAGS9), link == 0 ? 0x03 : 0x02);
  }
}

// The eighth stopped run of a member checks the way to its group's first
// member: too far (96 on an axis) or a blocked walk takes the detour; a
// clear walk ends the move with the paths released.
TYPED_TEST(UpdatePathsStraight, EighthStopChecksTheWayToTheLeader) {
  using L = TypeParam;
  using S = UpdatePathsStraight<L>;
  enum Outcome { detour, too_far, clear };
  struct Case {
    const char* name;
    i16 dx, dy;
    u8 flags135;
    bool blocked_cell;
    Outcome outcome;
  };
  // The limit holds for each axis by itself and in both directions: 96 or -96 is too far, while 95
  // and -95 together still allow the walk. Bit 2 of the flags skips the check altogether, even
  // with the leader 10 away.
  const Case cases[] = {
      {"no leader check", 10, 10, 0x04, false, detour},
      {"96 on x", 96, 0, 0, false, too_far},
      {"96 above on y", 0, -96, 0, false, too_far},
      {"95 on both, clear", 95, -95, 0, false, clear},
      {"95 on both, blocked", 95, -95, 0, true, detour},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    S f;
    f.check_answers(true, 1);
    f.set_field(MoveField::refused_count, 8);
    f.set_field(FLAGS135, k.flags135);
    f.set_word(S::leader + ObjectRecord::x, static_cast<u16>(300 + k.dx));
    f.set_word(S::leader + ObjectRecord::y, static_cast<u16>(300 + k.dy));
    // The walk: from (300, 300) in three points 16 apart on x; the third
    // point's cell (x + 8 = 340: column 21, row 19) may be ruled out.
    f.set_byte(S::layer2 + 19 * 128 + 21, 0x80 | 9);
    // The cell holds 0x80 | 9 but byte 9 of the table decides, so bit 7 is not part of the terrain
    // code. A non-zero byte rules the cell out.
    f.set_byte(terrain_table + 9, k.blocked_cell ? 1 : 0);
    // The walk borrows these shared line variables. Each gets a value of its own here, so the
    // checks below can tell that the walk puts all six back.
    f.put(L::line_x, 0x1111);
    f.put(L::line_y, 0x2222);
    f.put(L::goal_line_x_step, 0x3333);
    f.put(L::goal_line_length, 0x4444);
    f.put(L::line_step_count, 0x55);
    f.put(L::line_step_routine, 0x66666666u);
    f.stub(L::set_up_goal_line, {.body = [](CpuState& c) {
             put(c, L::line_x, 300);
             put(c, L::line_y, 300);
             put(c, L::goal_line_x_step, 1);
             put(c, L::goal_line_length, 32);
             put(c, L::line_step_routine, walk_step_address<L>);
           }});
    std::vector<u16> steps;
    // Stands in for the line routine that the setup stub installed. It must advance x itself, or
    // the walk would test the same cell at every point and miss the one at column 21.
    f.t.stub(walk_step_address<L>, {.body = [&steps](CpuState& c) {
                                     EXPECT_EQ(get(c, L::line_step_count), 16);
                                     steps.push_back(static_cast<u16>(c.eax));
                                     put(c, L::line_x, static_cast<u16>(get(c, L::line_x) + 16));
                                   }});
    f.run(L::line_step_x_major_right);
    EXPECT_EQ(f.field(MoveField::refused_count), 0);
    // Tells the two detour cases apart: the one that skips the leader check never walks, the
    // blocked one does. Too far is ruled out below, as it is decided before any line is set up.
    const bool walked = k.outcome != detour || k.blocked_cell;
    const auto setup = f.calls_of(L::set_up_goal_line);
    ASSERT_EQ(setup.size(), walked && k.outcome != too_far ? 1u : 0u);
    if (!setup.empty()) {
      EXPECT_EQ(setup[0].ecx & 0xFFFF, static_cast<u16>(300 + k.dx));
      EXPECT_EQ(setup[0].edx & 0xFFFF, static_cast<u16>(300 + k.dy));
      // A length of 32 in pieces of 16 makes two steps, to x 316 and 332. The blocked cell lies at
      // the last point, so a blocked walk takes as many steps as a clear one.
      EXPECT_EQ(steps.size(), 2u);
      for (const u16 ax : steps) EXPECT_EQ(ax, 1u);
      // Unlike the line variables this one is not put back: it still holds the object's own table
      // after the walk.
      EXPECT_EQ(f.get(L::probe_terrain_table), terrain_table);
      EXPECT_EQ(f.get(L::line_x), 0x1111);
      EXPECT_EQ(f.get(L::line_y), 0x2222);
      EXPECT_EQ(static_cast<u16>(f.get(L::goal_line_x_step)), 0x3333);
      EXPECT_EQ(static_cast<u16>(f.get(L::goal_line_length)), 0x4444);
      EXPECT_EQ(f.get(L::line_step_count), 0x55);
      EXPECT_EQ(f.get(L::line_step_routine), 0x66666666u);
    }
    // Too far is the only outcome that also follows a path step. It shares state 15 with the
    // detour and the release of the paths with the clear walk.
    EXPECT_EQ(f.count(L::follow_path_step), k.outcome == too_far ? 1u : 0u);
    EXPECT_EQ(f.count(L::release_object_paths), k.outcome == detour ? 0u : 1u);
    EXPECT_EQ(f.state(), k.outcome == clear ? 0 : 15);
    EXPECT_EQ(f.point_x(), 300);
    EXPECT_EQ(f.point_y(), 300);
    EXPECT_EQ(f.count(L::end_object_move), 1u);
  }
}

// Mode 1 takes its own branch: no push animation and no sequence turn.
TYPED_TEST(UpdatePathsStraight, ModeOneStoppedRunOutcomes) {
  using L = TypeParam;
  using S = UpdatePathsStraight<L>;
  // Here waits keeps the advanced point, and marked takes it back and flags the record and its
  // queued record without ending the move or entering state 15.
  enum Outcome { finished, taken_back, waits, marked };
  struct Case {
    const char* name;
    u8 flags98;
    bool by_class, responded;
    Outcome outcome;
  };
  const Case cases[] = {
      {"no group heading", 0x40, false, false, finished},
      {"a response by class", 0, true, false, taken_back},
      {"waiting at the cells", 0, false, true, waits},
      {"no answer at the cells", 0, false, false, marked},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    S f;
    f.check_answers(true, 2, 0, S::layer2 + 0x0456);
    f.set_field(ObjectRecord::mode, 1);
    // In the other branch a counter of 0 would reload and move the frame on, so the absence of
    // that call shows that mode 1 skips the animation.
    f.set_field(ObjectRecord::step_counter, 0);
    f.set_field(ObjectRecord::flags98, k.flags98);
    f.set_byte(queued + queued_flags, 0x01);
    f.stub(L::select_object_response_by_class, {.body = [&k](CpuState& c) { c.cf = k.by_class; }});
    // The carry is the reverse of the answer: clear means the blocking cells were responded to and
    // the object waits.
    f.stub(L::respond_to_blocking_cells, {.body = [&k](CpuState& c) { c.cf = !k.responded; }});
    f.run(L::line_step_x_major_right);
    EXPECT_EQ(f.get(L::move_ended_flag), 1);
    EXPECT_EQ(f.count(L::set_object_counter_from_table), 0u);
    EXPECT_EQ(f.count(L::check_object_sequence_turn), 0u);
    EXPECT_EQ(f.count(L::respond_to_blocking_cells), k.outcome == waits || k.outcome == marked ? 1u : 0u);
    EXPECT_EQ(f.point_x(), k.outcome == waits ? 302 : 300);
    EXPECT_EQ(f.point_y(), k.outcome == waits ? 302 : 300);
    EXPECT_EQ(f.count(L::end_object_move), k.outcome == finished ? 1u : 0u);
    EXPECT_EQ(f.field(ObjectRecord::flags98), 0);
    EXPECT_EQ(f.count(L::release_object_alternate_path), k.outcome == marked ? 1u : 0u);
    EXPECT_EQ(f.field(ObjectRecord::side_flags), present_on_map | (k.outcome == marked ? 0x40 : 0));
    // Marking adds bit 1 to the queued record's flags and keeps bit 0, so 0x01 becomes 0x03.
    EXPECT_EQ(f.byte(queued + queued_flags), k.outcome == marked ? 0x03 : 0x01);
    EXPECT_EQ(f.word(f.object() + MoveField::second_blocking_cell), k.outcome == marked ? 0x0456 : 0);
    EXPECT_EQ(f.state(), 0);
  }
}

// The spare record ends a stopped run early: in mode 1 with the no-restart
// bit and carry clear, otherwise by finishing the move.
TYPED_TEST(UpdatePathsStraight, TheSpareRecordStopsEarly) {
  using L = TypeParam;
  using S = UpdatePathsStraight<L>;
  // Mode 2 stands for the ordinary branch. There the sequence turn is still asked once before the
  // spare record is finished, but no response by class is sought.
  for (const u8 mode : {1, 2}) {
    S f;
    const u32 spare = L::spare_object_record;
    f.line(spare);
    f.set_byte(spare + ObjectRecord::mode, mode);
    f.check_answers(true, 1);
    // EBP chooses the record the handler works on; without this the run would use the fixture's
    // own object.
    f.t.c.ebp = spare;
    f.run(L::line_step_x_major_right);
    SCOPED_TRACE(int(mode));
    EXPECT_EQ(f.count(L::select_object_response_by_class), 0u);
    EXPECT_EQ(f.count(L::release_object_alternate_path), 0u);
    if (mode == 1) {
      EXPECT_EQ(f.byte(spare + ObjectRecord::side_flags), present_on_map | 0x40);
      EXPECT_EQ(f.count(L::end_object_move), 0u);
    } else {
      EXPECT_EQ(f.count(L::check_object_sequence_turn), 1u);
      EXPECT_EQ(f.count(L::end_object_move), 1u);
      EXPECT_EQ(f.point_x(), 300);
      EXPECT_EQ(f.byte(spare + ObjectRecord::state), 0);
    }
  }
}

// The spare record's stopped run in mode 1 returns with the carry clear.
TYPED_TEST(UpdatePathsStraight, TheSpareRecordInModeOneReturnsCarryClear) {
  using L = TypeParam;
  const u32 spare = L::spare_object_record;
  this->line(spare);
  this->set_byte(spare + ObjectRecord::mode, 1);
  // The stub sets the carry when it stops the run, so the clear carry at the end has to come from
  // the handler.
  this->check_answers(true, 1);
  this->t.c.ebp = spare;
  this->run(L::line_step_x_major_right);
  EXPECT_FALSE(this->t.c.cf);
}

// The Windows copy marks the fallback record in the mode-1 branch when the
// queued-record pointer is 0 or -1.
void mode_one_mark_with_pointer(u32 pointer) {
  using L = Win;
  UpdatePathsStraight<L> f;
  f.check_answers(true, 1);
  f.set_field(ObjectRecord::mode, 1);
  f.set_dword(f.object() + ObjectRecord::queued_record, pointer);
  // Starts with bit 0 set, so 0x03 shows that the mark was added to this record's flags and did
  // not replace them.
  f.set_byte(L::fallback_queued_record + queued_flags, 0x01);
  f.run(L::line_step_x_major_right);
  EXPECT_EQ(f.count(L::release_object_alternate_path), 1u);
  EXPECT_EQ(f.byte(L::fallback_queued_record + queued_flags), 0x03);
}

TEST(UpdatePathsStraightWin, ModeOneMarkOfANullPointerGoesToTheFallbackRecord) { mode_one_mark_with_pointer(0); }

TEST(UpdatePathsStraightWin, ModeOneMarkOfAMinusOnePointerGoesToTheFallbackRecord) {
  mode_one_mark_with_pointer(0xFFFFFFFFu);
}

// The terrain tests of a one-cell object, the paths not taken moving up,
// right and left straight into a single cell.
template <class L>
class UpdatePathsCellTests : public CellTests<L> {};
TYPED_TEST_SUITE(UpdatePathsCellTests, Releases);

TYPED_TEST(UpdatePathsCellTests, DownAndAcrossTwoRows) {
  using L = TypeParam;
  using Case = typename TestFixture::Case;
  // Cell (2, 3) of the 16-unit grid covers x 0x20 to 0x2F and y 0x30 to 0x3F; adding 1 gives the
  // cell to its right and adding 128 the one below.
  const u32 cell = TestFixture::cell;
  // A point off the grid on the other axis covers two cells, and there code 6 blocks too: moving
  // down at x 0x22 hits cell + 129, while at x 0x20 the same code below lets the object pass. A
  // block moves the recorded position to a multiple of 16 on the moving axis only, such as y 0x31
  // to 0x30 or 0x39 to 0x40.
  const Case cases[] = {
      {"down, y with bit 3", L::test_step_y_plus, 0x20, 0x38, cell + 128, 5, 0, 2, 0x20, 0x33, false, 0x20, 0x33},
      {"down, y on the grid", L::test_step_y_plus, 0x20, 0x30, cell + 128, 5, 0, 2, 0x20, 0x2E, false, 0x20, 0x2E},
      {"down into a blocking cell", L::test_step_y_plus, 0x20, 0x33, cell + 128, 5, 0, 2, 0x20, 0x31, true, 0x20,
       0x30},
      {"down, a straddled-only entry below", L::test_step_y_plus, 0x20, 0x33, cell + 128, 6, 0, 2, 0x20, 0x31, false,
       0x20, 0x31},
      {"down, straddling the cell below right", L::test_step_y_plus, 0x22, 0x33, cell + 129, 6, 0, 2, 0x20, 0x39,
       true, 0x20, 0x40},
      {"right, x on the grid", L::test_step_x_plus, 0x40, 0x30, cell + 3, 5, 2, 0, 0x3E, 0x30, false, 0x3E, 0x30},
      {"right, straddling the row below", L::test_step_x_plus, 0x23, 0x32, cell + 129, 6, 2, 0, 0x21, 0x32, true,
       0x20, 0x32},
      {"right, y bit 3 skips the first cell", L::test_step_x_plus, 0x23, 0x38, cell + 1, 5, 2, 0, 0x21, 0x38, false,
       0x21, 0x38},
      {"left, straddling the row below", L::test_step_x_minus, 0x28, 0x34, cell + 128, 6, -2, 0, 0x2A, 0x34, true,
       0x20, 0x34},
      {"left, on the row grid", L::test_step_x_minus, 0x28, 0x30, cell + 128, 6, -2, 0, 0x2A, 0x30, false, 0x2A,
       0x30},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case needs a new machine, because expect_case writes its terrain code into the map and
    // does not take it out again.
    TestFixture h;
    h.expect_case(k);
  }
}

}  // namespace
}  // namespace kolv::testing
