// Setting up a straight move and running the object's update handler.
#include <vector>

#include "movement_fixture.h"

namespace kolv {
namespace {

using recomp::testing::kept_registers::all;
using testing::Movement;

// Checks how a straight move is set up and how the update handler then carries out a step. The
// fixture stands the object at (1000, 1000) and stubs the two routines the set-up calls; move_by
// passes the destination in AX and BX, and line collects what the set-up wrote. That result is
// compared with fixed boundary cases and with reference_line over a whole field of deltas. Further
// tests cover refusals, the state change, the queued record, turning the group and the step
// counter table. The last two drive the handler through its table and check that a held object is
// left alone.
template <class L>
class StraightMoves : public Movement<L> {
 public:
  StraightMoves() {
    this->stub(L::update_object_waypoint_counter);
    this->stub(L::update_group_heading, keeping(all));
    this->place(1000, 1000);
  }
  // Asks for a move by (dx, dy) from (1000, 1000).
  void move_by(int dx, int dy) {
    // The upper halves carry noise, as only AX and BX hold the destination. The offsets assume the
    // object still stands at (1000, 1000), so a test that moves it must place it again.
    this->t.c.eax = 0xAAAA0000u | static_cast<u16>(1000 + dx);
    this->t.c.ebx = 0xBBBB0000u | static_cast<u16>(1000 + dy);
    this->run(L::start_move_to_point);
  }

  // The values a set-up leaves in the object, in the order the expected lines are written: steps
  // is the count still to run, error starts at half of major, and step_y is 1 or 255 (minus one).
  struct Line {
    u8 direction, handler, step_y;
    u16 steps, major, error, minor;
    bool operator==(const Line&) const = default;
  };
  Line line() {
    const u32 o = this->object();
    return {this->field(ObjectRecord::direction),      this->field(MoveField::update_handler),
            this->field(MoveField::line_step_y),    this->word(o + MoveField::line_steps_left),
            this->word(o + MoveField::line_major),  this->word(o + MoveField::line_error),
            this->word(o + MoveField::line_minor)};
  }
};
TYPED_TEST_SUITE(StraightMoves, Releases);

// The set-up as the game's unreferenced copy of it computes it, written
// from that copy's own steps: for the whole field of small deltas both must
// give the same line.
struct ReferenceLine {
  // There is no step count here, since for a line of some length it equals major; the comparison
  // passes major twice.
  u8 direction, handler, step_y;
  u16 major, error, minor;
};
// The longer axis becomes major, the shorter one minor, and error is half of major. Handlers 0 and
// 4 run right and left along x, 2 and 6 run along y for a move to the right or not. Directions
// count 0 to 7 from negative y through positive x (2), positive y (4) and negative x (6); the odd
// ones are diagonals, chosen by comparing minor with half of major.
ReferenceLine reference_line(int dx_in, int dy_in) {
  ReferenceLine r{};
  i16 ax = static_cast<i16>(dx_in);
  const i16 dy = static_cast<i16>(dy_in);
  // A dx of 0 counts as left. That is why (0, 1) gets handler 6 and direction 5: half of 1 is 0,
  // and 0 is not below 0.
  const bool right = ax > 0;
  if (!right) ax = static_cast<i16>(-ax);
  i16 bx = dy;
  i16 cx = dy;
  r.step_y = 1;
  if (dy < 0) {
    bx = static_cast<i16>(-dy);
    r.step_y = 255;
  }
  // Equal distances go to the x axis, so (5, 5) gets handler 0. The comparison is unsigned.
  if (static_cast<u16>(ax) >= static_cast<u16>(bx)) {
    r.major = static_cast<u16>(ax);
    // From here ax is half the major distance, the threshold for the direction below, so major has
    // to be stored first.
    ax = static_cast<i16>(ax >> 1);
    r.error = static_cast<u16>(ax);
    r.minor = static_cast<u16>(bx);
    r.handler = right ? 0 : 4;
    if (right) {
      if (dy < 0) {
        cx = static_cast<i16>(-dy);
        // To the right a tie stays straight: (10, -5) compares 5 with 5 and gives 2, while (10,
        // -6) gives 1.
        r.direction = cx <= ax ? 2 : 1;
      } else {
        r.direction = cx > ax ? 3 : 2;
      }
    } else {
      if (dy < 0) cx = static_cast<i16>(-dy);
      // To the left a tie turns diagonal instead: (-10, -5) gives 7 and (-10, -4) gives 6. For
      // (-1, 0) both sides are 0, which yields the diagonal 5.
      r.direction = ax > cx ? 6 : (dy < 0 ? 7 : 5);
    }
  } else {
    r.major = static_cast<u16>(bx);
    r.error = static_cast<u16>(static_cast<i16>(bx >> 1));
    r.minor = static_cast<u16>(ax);
    r.handler = right ? 2 : 6;
    // The shift keeps the sign and rounds down, so the two vertical directions differ for odd
    // distances: 7 becomes 3, but -7 becomes -4 and then 4. Hence (3, 7) is diagonal and (3, -7)
    // is not.
    cx = static_cast<i16>(cx >> 1);
    if (cx < 0) {
      cx = static_cast<i16>(-cx);
      r.direction = ax >= cx ? (right ? 1 : 7) : 0;
    } else {
      r.direction = ax < cx ? 4 : (right ? 3 : 5);
    }
  }
  return r;
}

// The pairs sit on either side of the point where a direction changes from straight to diagonal,
// in each quadrant where the tie rule differs, plus the shortest moves along an axis.
TYPED_TEST(StraightMoves, LinesOfTheBoundaryCases) {
  struct Case {
    int dx, dy;
    u8 direction, handler;
  };
  const Case cases[] = {
      {1, 0, 2, 0},    {-1, 0, 5, 4},   {-2, 0, 6, 4},   {0, -10, 0, 6},  {5, -10, 1, 2},  {4, -10, 0, 2},
      {10, 5, 2, 0},   {10, 6, 3, 0},   {10, -5, 2, 0},  {10, -6, 1, 0},  {-10, -5, 7, 4}, {-10, -4, 6, 4},
      {0, 1, 5, 6},    {0, 2, 4, 6},    {3, 7, 3, 2},    {0, -8, 0, 6},
  };
  for (const Case& k : cases) {
    StraightMoves<TypeParam> h;
    h.move_by(k.dx, k.dy);
    EXPECT_FALSE(h.t.c.cf);
    EXPECT_EQ(h.field(ObjectRecord::direction), k.direction) << k.dx << "," << k.dy;
    EXPECT_EQ(h.field(MoveField::update_handler), k.handler) << k.dx << "," << k.dy;
  }
  StraightMoves<TypeParam> h;
  h.move_by(1, 0);
  EXPECT_EQ(h.line(), (typename StraightMoves<TypeParam>::Line{2, 0, 1, 1, 1, 0, 0}));
  // The set-up does not move the object, so a second move starts from the same point. Here y is
  // longer: major 70, error 35, minor 37, and 37 is at least 35, which gives the diagonal 7.
  h.move_by(-37, -70);
  EXPECT_EQ(h.line(), (typename StraightMoves<TypeParam>::Line{7, 6, 255, 70, 70, 35, 37}));
}

// One harness serves all 6560 deltas, so a value left over from the previous line would show up as
// a mismatch in the next.
TYPED_TEST(StraightMoves, EveryDeltaMatchesTheIndependentCopy) {
  StraightMoves<TypeParam> h;
  for (int dx = -40; dx <= 40; ++dx) {
    for (int dy = -40; dy <= 40; ++dy) {
      // The zero delta is refused and writes no line; the next test covers it.
      if (dx == 0 && dy == 0) continue;
      h.place(1000, 1000);
      h.move_by(dx, dy);
      const ReferenceLine r = reference_line(dx, dy);
      const auto got = h.line();
      ASSERT_EQ(got, (typename StraightMoves<TypeParam>::Line{r.direction, r.handler, r.step_y, r.major, r.major,
                                                               r.error, r.minor}))
          << dx << "," << dy;
      ASSERT_EQ(h.field(MoveField::move_marker), 255);
    }
  }
}

// The comparison with the current position comes first: neither the waypoint counter is called nor
// bit 0x04 of flags111 cleared, whereas a move refused later for its mode has done both.
TYPED_TEST(StraightMoves, TheSamePointIsRefusedBeforeAnythingIsWritten) {
  this->set_field(MoveField::flags111, 0x04);
  this->set_field(ObjectRecord::direction, 6);
  this->move_by(0, 0);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->field(MoveField::flags111), 0x04);
  EXPECT_EQ(this->field(ObjectRecord::direction), 6);
}

// A line of no length (the position has become the destination during the
// waypoint counter's update) runs one step; its major distance stays 0.
TYPED_TEST(StraightMoves, ALineOfNoLengthStillRunsOneStep) {
  using L = TypeParam;
  const u32 o = this->object();
  // This replaces the fixture's stub. The object is moved onto the destination after the
  // same-point check has passed but before the deltas are taken, which makes both of them 0.
  this->stub(L::update_object_waypoint_counter, {.body = [o](CpuState& c) {
                                                  recomp::wr16(c, o + ObjectRecord::x, 1003);
                                                  recomp::wr16(c, o + ObjectRecord::y, 1004);
                                                }});
  this->move_by(3, 4);
  EXPECT_FALSE(this->t.c.cf);
  // Zero deltas count as x-major and left, hence handler 4 and direction 5. Steps is raised to 1
  // while major stays 0, the one case here where the two differ.
  EXPECT_EQ(this->line(), (typename StraightMoves<L>::Line{5, 4, 1, 1, 0, 0, 0}));
}

// In state 1 the modes 2, 4, 5 and 6 refuse the move, while 0 and 3 start it, set state 2 and
// reload the step counter. In states 2 and 7 the move is set up without touching state, frame or
// counter, and the queued record is marked instead.
TYPED_TEST(StraightMoves, StateAndModeDecideWhetherTheMoveStarts) {
  using L = TypeParam;
  constexpr u32 queued = 0x21000000;
  struct Case {
    u8 state, mode, frame;
    bool refused;
    u8 state_after, frame_after;
    bool counter_reloaded, queued_marked;
  };
  const Case cases[] = {
      {1, 5, 6, true, 1, 6, false, false},  {1, 2, 6, true, 1, 6, false, false},
      {1, 4, 6, true, 1, 6, false, false},  {1, 6, 6, true, 1, 6, false, false},
      {1, 0, 6, false, 2, 0, true, false},  {1, 3, 3, false, 2, 3, true, false},
      {2, 5, 6, false, 2, 6, false, true},  {7, 1, 6, false, 7, 6, false, true},
  };
  for (const Case& k : cases) {
    StraightMoves<L> h;
    h.set_field(ObjectRecord::state, k.state);
    h.set_field(ObjectRecord::mode, k.mode);
    h.set_field(ObjectRecord::frame_counter, k.frame);
    h.set_field(MoveField::flags111, 0x05);
    h.set_field(MoveField::step_class, 3);
    h.set_field(ObjectRecord::step_counter, 0);
    // The table is indexed by step class, set to 3 above, so a reload shows as 9 against the 0
    // stored before.
    h.set_byte(L::step_counter_table + 3, 9);
    h.set_dword(h.object() + ObjectRecord::queued_record, queued);
    h.set_field(ObjectRecord::direction, 7);
    h.move_by(10, 0);
    EXPECT_EQ(h.t.c.cf, k.refused);
    EXPECT_EQ(h.calls(), std::vector<u32>{L::update_object_waypoint_counter.address});
    // Bit 0x04 is cleared and bit 0x01 kept in refused moves too, so this happens before state and
    // mode are looked at.
    EXPECT_EQ(h.field(MoveField::flags111), 0x01);
    EXPECT_EQ(h.field(ObjectRecord::state), k.state_after);
    EXPECT_EQ(h.field(ObjectRecord::frame_counter), k.frame_after);
    EXPECT_EQ(h.field(ObjectRecord::step_counter), k.counter_reloaded ? 9 : 0);
    EXPECT_EQ(h.byte(queued + queued_flags), k.queued_marked ? 1 : 0);
    EXPECT_EQ(h.field(ObjectRecord::direction), k.refused ? 7 : 2);
  }
}

// Both 0 and 0xFFFFFFFF mean no queued record, and the move starts regardless. Outside DOS a
// pointer of 0 marks the default record instead; 0xFFFFFFFF marks neither.
TYPED_TEST(StraightMoves, AMissingQueuedRecordIsNotWrittenThrough) {
  using L = TypeParam;
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    StraightMoves<L> h;
    h.set_field(ObjectRecord::state, 2);
    h.set_dword(h.object() + ObjectRecord::queued_record, pointer);
    h.move_by(3, 3);
    EXPECT_FALSE(h.t.c.cf);
    EXPECT_EQ(h.byte(pointer + queued_flags), 0);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(h.byte(L::default_queued_record + queued_flags), pointer == 0 ? 1 : 0);
    }
  }
}

// A group_link with bit 7 set (255 or 0x80) makes the object turn its group, unless flags98 has
// bit 0x40. Members on hold still get the heading call, but bit 0x01 of the group's flags is then
// not set.
TYPED_TEST(StraightMoves, TheGroupsRepresentativeTurnsTheGroup) {
  using L = TypeParam;
  struct Case {
    u8 group_link, flags98, members_hold;
    bool heading, formation;
  };
  const Case cases[] = {
      {255, 0, 0, true, true},  {0x80, 0, 1, true, false},
      {255, 0x40, 0, false, false}, {3, 0, 0, false, false},
  };
  for (const Case& k : cases) {
    StraightMoves<L> h;
    const u32 group = h.group(5);
    put(h.t.c, L::current_group_record, group);
    h.set_byte(group + GroupMove::members_hold, k.members_hold);
    h.set_byte(group + GroupRecord::flags, 0x20);
    h.set_field(ObjectRecord::group_link, k.group_link);
    h.set_field(ObjectRecord::flags98, k.flags98);
    h.move_by(-20, 30);
    const auto turns = h.calls_of(L::update_group_heading);
    ASSERT_EQ(turns.size(), k.heading ? 1u : 0u);
    if (k.heading) {
      // The call takes the current point in AX and BX and the destination in CX and DX: 1000 - 20
      // and 1000 + 30.
      EXPECT_EQ(turns[0].eax & 0xFFFF, 1000u);
      EXPECT_EQ(turns[0].ebx & 0xFFFF, 1000u);
      EXPECT_EQ(turns[0].ecx & 0xFFFF, 980u);
      EXPECT_EQ(turns[0].edx & 0xFFFF, 1030u);
    }
    EXPECT_EQ(h.byte(group + GroupRecord::flags), k.formation ? 0x21 : 0x20);
    EXPECT_EQ(h.field(ObjectRecord::direction), 5);
  }
}

// The clamp keeps a counter from 1 up to the table value and otherwise takes the table value; the
// comparison is signed, so 3 against -1 becomes -1. The other routine takes the table value
// whatever the counter was.
TYPED_TEST(StraightMoves, StepCounterFromTheTable) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    i8 counter, table;
    i8 after;
  };
  const Case cases[] = {
      {L::clamp_step_counter_from_table, 3, 5, 3},  {L::clamp_step_counter_from_table, 0, 5, 5},
      {L::clamp_step_counter_from_table, -2, 5, 5}, {L::clamp_step_counter_from_table, 7, 5, 5},
      {L::clamp_step_counter_from_table, 3, -1, -1}, {L::set_object_counter_from_table, 3, 5, 5},
      {L::set_object_counter_from_table, 9, -4, -4},
  };
  for (const Case& k : cases) {
    StraightMoves<L> h;
    // Class 200 shows that the index is unsigned; as a signed byte it would be -56 and miss the
    // entry.
    h.set_field(MoveField::step_class, 200);
    h.set_byte(L::step_counter_table + 200, static_cast<u8>(k.table));
    h.set_field(ObjectRecord::step_counter, static_cast<u8>(k.counter));
    h.t.poison_registers();
    h.t.c.ebp = h.object();
    const CpuState before = h.t.c;
    h.run(k.routine);
    EXPECT_EQ(static_cast<i8>(h.field(ObjectRecord::step_counter)), k.after);
    h.expect_registers_kept(before);
  }
}

// Where the test installs its own handler; the handler table entry is pointed at it below.
template <class L>
constexpr u32 handler_address = L::is_dos ? 0x1070000 : 0x490000;

// The handler gets the working point in globals and its counters on the stack, and the object is
// only updated after it returns. Mode 1 selects the path step test, mode 0 the general one.
TYPED_TEST(StraightMoves, UpdateHandlerStepsTheWorkingPointAndWritesItBack) {
  using L = TypeParam;
  for (const u8 mode : {0, 1}) {
    StraightMoves<L> h;
    h.stub(L::update_object_coarse_cell);
    u32 counters = 0;
    u32 step_test = 0;
    h.t.stub(handler_address<L>, {.body = [&counters, &step_test](CpuState& c) {
      // One step right, one frame on, the countdown down by 2.
      step_test = get(c, L::step_test_routine);
      put(c, L::step_point_x, get(c, L::step_point_x) + 1);
      // One dword holds both counters, frame in the low byte and step counter in the next. 0x0703
      // + 1 - 0x200 is 0x0504, so frame 4 and counter 5 must end up in the object.
      counters = recomp::rd32(c, c.esp + 4);
      recomp::wr32(c, c.esp + 4, counters + 1 - 0x200);
    }});
    // Handler numbers are even and the entries are dwords, so number 4 selects entry 2, at byte
    // offset 8.
    h.set_dword(L::object_update_handler_table + 2 * 4, handler_address<L>);
    h.set_field(MoveField::update_handler, 4);
    h.set_field(ObjectRecord::mode, mode);
    h.set_field(ObjectRecord::frame_counter, 3);
    h.set_field(ObjectRecord::step_counter, 7);
    h.place(640, 480);
    h.run(L::run_object_update_handler);
    EXPECT_EQ(h.calls(), (std::vector<u32>{handler_address<L>, L::update_object_coarse_cell.address}));
    const auto& step = h.t.calls().at(0);
    EXPECT_EQ(step.ebx, 4u);
    EXPECT_EQ(counters & 0xFFFF, 0x0703u);
    EXPECT_EQ(step_test, mode == 1 ? L::path_mode_step_test.address : L::general_step_test.address);
    EXPECT_EQ(h.word(h.object() + ObjectRecord::x), 641);
    EXPECT_EQ(h.word(h.object() + ObjectRecord::y), 480);
    EXPECT_EQ(h.field(ObjectRecord::frame_counter), 4);
    EXPECT_EQ(h.field(ObjectRecord::step_counter), 5);
  }
}

// The hold bit 0x08 is tested before the working point and step test are loaded, so both globals
// keep their old values.
TYPED_TEST(StraightMoves, AHeldHandlerIsNotRun) {
  using L = TypeParam;
  this->set_field(ObjectRecord::flags103, 0x08);
  put(this->t.c, L::step_point_x, 5);
  put(this->t.c, L::step_test_routine, 0x77);
  this->run(L::run_object_update_handler);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->get(L::step_point_x), 5);
  EXPECT_EQ(this->get(L::step_test_routine), 0x77u);
}

}  // namespace
}  // namespace kolv
