// The runs of a straight move and the terrain tests of a one-cell object, as
// the object update sees them.
#include <gtest/gtest.h>

#include <vector>

#include "straight_steps_fixture.h"

namespace kolv::testing {
namespace {

using namespace recomp::testing::kept_registers;

// The callees of the path steps here keep only EBP.
template <class L>
class StraightRuns : public StraightRunFixture<L> {
 public:
  StraightRuns() : StraightRunFixture<L>(ebp) {}
  void check_answers(bool stopped, u8 axes) {
    this->t.stub(step_check<L>, {.body = [stopped, axes](CpuState& c) {
                                   c.cf = stopped;
                                   if (stopped) recomp::set_cl(c, axes);
                                 }});
  }
  void set_point(u16 x, u16 y) {
    this->put(L::step_point_x, x);
    this->put(L::step_point_y, y);
  }
};
TYPED_TEST_SUITE(StraightRuns, Releases);

// A line of (10, 3) at four steps a tick: x grows by 4 and y by 1 (the
// error goes negative once), six steps are left, and the check saw the run.
TYPED_TEST(StraightRuns, OneTickOfALine) {
  using L = TypeParam;
  this->check_answers(false, 0);
  this->place(400, 400);
  this->t.c.eax = 410;
  this->t.c.ebx = 403;
  this->run(L::start_move_to_point);
  ASSERT_EQ(this->field(MoveField::update_handler), 0);
  this->set_field(MoveField::steps_per_update, 4);
  this->set_point(400, 400);
  this->t.forget_calls();
  this->run(L::line_step_x_major_right);
  EXPECT_EQ(this->get(L::step_point_x), 404);
  EXPECT_EQ(this->get(L::step_point_y), 401);
  EXPECT_EQ(this->word(this->object() + MoveField::line_steps_left), 6);
  std::vector<StubCall> checks;
  for (const StubCall& k : this->t.calls())
    if (k.address == step_check<L>) checks.push_back(k);
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].edx & 0xFFFF, 0x0104u);  // DL = 4, DH = 1
  EXPECT_EQ(checks[0].ecx & 0xFF, 0u);
}

// A stopped run: a link of 0 or of 128 and up gives the move up and puts the
// whole old position back whatever axes were blocked (a leader also drops
// its group's moving bit); links 1 to 127 slide along the free axis.
TYPED_TEST(StraightRuns, WhoGivesUpAndWhoSlides) {
  using L = TypeParam;
  struct Case {
    u8 link, axes;
    bool gives_up;
    u16 x, y;
  };
  const Case cases[] = {{0, 1, true, 300, 300},     {0, 2, true, 300, 300},    {0x80, 2, true, 300, 300},
                        {0xFF, 3, true, 300, 300},  {0x7F, 2, false, 302, 300}, {1, 1, false, 300, 302}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.link) << " " << int(k.axes));
    StraightRuns<L> h;
    h.check_answers(true, k.axes);
    h.place(300, 300);
    h.set_field(ObjectRecord::group_link, k.link);
    h.set_field(ObjectRecord::side_flags, 0x04);
    h.set_field(ObjectRecord::step_counter, 5);
    h.set_word(h.object() + MoveField::line_steps_left, 10);
    h.set_field(MoveField::steps_per_update, 2);
    h.set_word(h.object() + MoveField::line_major, 4);
    h.set_word(h.object() + MoveField::line_minor, 4);
    h.set_field(MoveField::line_step_y, 1);
    h.set_byte(h.group + GroupRecord::flags, 0x03);
    h.set_point(300, 300);
    h.run(L::line_step_x_major_right);
    EXPECT_EQ(h.get(L::step_point_x), k.x);
    EXPECT_EQ(h.get(L::step_point_y), k.y);
    EXPECT_EQ(h.field(ObjectRecord::state), k.gives_up ? 15 : 0);
    EXPECT_EQ(h.field(ObjectRecord::side_flags), k.gives_up ? 0x44 : 0x04);
    EXPECT_EQ(h.byte(h.group + GroupRecord::flags), k.link >= 0x80 ? 0x02 : 0x03);
    EXPECT_EQ(h.word(h.object() + MoveField::line_steps_left), k.gives_up ? 10 : 8);
    EXPECT_EQ(h.field(MoveField::refused_count), k.gives_up ? 0 : 1);
  }
}

TYPED_TEST_SUITE(CellTests, Releases);

TYPED_TEST(CellTests, TheFootprintsCellsAndTheSnapToTheGrid) {
  using L = TypeParam;
  using Case = typename TestFixture::Case;
  const u32 cell = TestFixture::cell;
  const Case cases[] = {
      {"up, y with bit 3", L::test_step_y_minus, 0x20, 0x38, cell, 5, 0, -2, 0x20, 0x3B, false, 0x20, 0x3B},
      {"up into a blocking cell", L::test_step_y_minus, 0x20, 0x36, cell, 5, 0, -2, 0x20, 0x3B, true, 0x20, 0x38},
      {"up, a straddled-only entry", L::test_step_y_minus, 0x20, 0x36, cell, 6, 0, -2, 0x20, 0x3B, false, 0x20,
       0x3B},
      {"up, straddling the right cell", L::test_step_y_minus, 0x24, 0x36, cell + 1, 6, 0, -2, 0x20, 0x3B, true,
       0x20, 0x38},
      {"right, x with bit 3", L::test_step_x_plus, 0x48, 0x30, cell + 3, 5, 2, 0, 0x41, 0x30, false, 0x41, 0x30},
      {"right into a blocking cell", L::test_step_x_plus, 0x43, 0x30, cell + 3, 5, 2, 0, 0x41, 0x30, true, 0x40,
       0x30},
      {"left, x without bit 3", L::test_step_x_minus, 0x47, 0x30, cell + 2, 5, -2, 0, 0x49, 0x30, false, 0x49,
       0x30},
      {"left into a blocking cell", L::test_step_x_minus, 0x48, 0x30, cell + 2, 5, -2, 0, 0x49, 0x30, true, 0x40,
       0x30},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestFixture h;
    h.expect_case(k);
    if (k.blocked) {
      EXPECT_EQ(h.t.c.eax & 0xFF, u32{h.byte(blocking_table + k.code)});
    }
  }
}

}  // namespace
}  // namespace kolv::testing
