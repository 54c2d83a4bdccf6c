/*
 * Checks how a goal point is found for an object, how a stepped line to it is set up in tiles of
 * 16 units, and how the line and the lanes on its two sides are marked in the route grid. The
 * search and the setup are first tested alone. The marking tests then replace the search by a stub
 * with a fixed goal and let the rest run on a small map. Where cases would disturb each other
 * through marks or flags left in guest memory, each gets a fresh machine.
 */
#include "routes/goal_line.h"

#include <functional>
#include <string>
#include <vector>

#include "object_actions/group_record.h"
#include "route_fixture.h"
#include "routes/route_planner.h"

namespace kolv::testing {
namespace {

constexpr u32 terrain_table = 0x31000000;
constexpr u32 grid = 0x32000000;
constexpr u32 path = 0x33000000;

template <class L>
class GoalLine : public RouteHarness<L> {
 public:
  static constexpr u32 object = RouteHarness<L>::record(5);
  GoalLine() {
    this->put(L::route_object, object);
    this->put(L::route_grid, grid);
    // The routines reach the terrain table through the object's record, so the pointer is set
    // there and not in a global.
    this->set_dword(object + ObjectRecord::terrain_table, terrain_table);
  }
  void at(u32 o, u16 x, u16 y) {
    this->set_word(o + ObjectRecord::x, x);
    this->set_word(o + ObjectRecord::y, y);
  }
  // find_object_goal_point as a stub that gives (x, y), or no goal.
  void goal(u16 x, u16 y, bool none = false) {
    this->stub(L::find_object_goal_point, {.body = [this, x, y, none](CpuState& c) {
                                             // Notes entry 66 while the search runs, because the
                                             // marking routine changes that entry around the call
                                             // and the final value would not show it.
                                             seen_entry_66 = recomp::rd8(c, terrain_table + 66);
                                             recomp::set_cx(c, x);
                                             recomp::set_dx(c, y);
                                             c.cf = none;
                                           }});
  }
  // The columns of row `row` from `c0` to `c1` that hold the goal mark.
  std::vector<u32> marked(u32 row, u32 c0 = 0, u32 c1 = 40) {
    std::vector<u32> out;
    for (u32 col = c0; col <= c1; ++col)
      if (this->byte(grid + row * 128 + col) == goal_mark) out.push_back(col);
    return out;
  }
  static std::vector<u32> span(u32 a, u32 b) {
    std::vector<u32> out;
    for (u32 k = a; k <= b; ++k) out.push_back(k);
    return out;
  }
  void mark(u8 reach) {
    this->put(L::route_mark_reach, reach);
    this->run(L::mark_goal_line);
  }
  u8 seen_entry_66 = 0;
};
TYPED_TEST_SUITE(GoalLine, Releases);

TYPED_TEST(GoalLine, TheGoalPointByTheObjectsOrders) {
  using L = TypeParam;
  using F = GoalLine<L>;
  const u32 o = F::object;
  const u32 offered = F::record(12);
  struct Case {
    std::string name;
    std::function<void(F&)> set_up;
    u8 cf;
    u16 x, y;
    // Edi ends as the address of the path when the point came from the object's own path, as 0
    // when that path was missing, and as all ones in the other cases.
    u32 edi = 0xFFFFFFFFu;
  };
  // A path begins with its first point, x and then y as words.
  const auto with_path = [](F& f) {
    f.set_dword(o + ObjectRecord::own_path, path);
    f.set_word(path, 700);
    f.set_word(path + 2, 800);
  };
  const std::vector<Case> cases = {
      {"map item",
       [](F& f) {
         f.set_byte(o + ObjectRecord::side_flags, 0x08);
         f.set_byte(o + 54, 17);
         f.stub(L::map_item_position, {.body = [](CpuState& c) {
                                         c.eax = 500, c.ebx = 600;
                                         c.cf = 0;
                                       }});
       },
       0, 500, 600},
      {"leader",
       [](F& f) {
         f.set_byte(o + ObjectRecord::group_link, 3);
         // The group's byte 19 names the leader. A 7 there leads to record(8), so the helper's
         // numbers are one above the stored ones.
         f.set_byte(o + ObjectRecord::group_index, 2);
         f.set_byte(F::group(2) + 19, 7);
         f.at(F::record(8), 111, 222);
       },
       0, 111, 222},
      {"own path first, even with a leader",
       [&](F& f) {
         f.set_byte(o + ObjectRecord::group_link, 3);
         // With this flag the object follows its own path and its group's leader is not asked.
         f.set_byte(o + ObjectRecord::flags135, 0x08);
         with_path(f);
       },
       0, 700, 800, path},
      {"no path", [](F&) {}, 1, 0, 0, 0},
      {"a linked object is not a leader's group",
       [&](F& f) {
         // A link of 200 is not taken as membership of a group, unlike the 3 above, so the path
         // decides.
         f.set_byte(o + ObjectRecord::group_link, 200);
         with_path(f);
       },
       0, 700, 800, path},
      {"reference to an object",
       [](F& f) {
         f.set_byte(o + ObjectRecord::side_flags, 0x10);
         // The word at 80 is a tag: -4321 says that the word at 82 is an offset into the object
         // records, and -1234 that it is one into the group records. Nine records on is
         // record(10), while three group records on is group(3).
         f.set_word(o + 80, static_cast<u16>(-4321));
         f.set_word(o + 82, 9 * OBJECT_RECORD_SIZE);
         f.at(F::record(10), 33, 44);
       },
       0, 33, 44},
      {"reference to a group with a path",
       [&](F& f) {
         f.set_byte(o + ObjectRecord::side_flags, 0x10);
         // An own path is preferred to looking for the group's nearest object.
         f.set_word(o + 80, static_cast<u16>(-1234));
         with_path(f);
       },
       0, 700, 800, path},
      {"reference to a group",
       [](F& f) {
         f.set_byte(o + ObjectRecord::side_flags, 0x10);
         f.set_word(o + 80, static_cast<u16>(-1234));
         f.set_word(o + 82, 3 * GROUP_RECORD_SIZE);
         f.at(F::record(11), 55, 66);
         f.stub(L::find_nearest_object, {.body = [&f](CpuState& c) {
                                           EXPECT_EQ(f.t.calls().back().esi, F::group(3));
                                           c.esi = F::record(11);
                                           c.cf = 0;
                                         }});
       },
       0, 55, 66},
      {"reference to a group with no one near",
       [](F& f) {
         f.set_byte(o + ObjectRecord::side_flags, 0x10);
         // With neither a path nor an object near, the carry from the search becomes the answer:
         // no goal.
         f.set_word(o + 80, static_cast<u16>(-1234));
         f.stub_carry(L::find_nearest_object, true);
       },
       1, 0, 0},
      {"reference of another tag", [&](F& f) {
         f.set_byte(o + ObjectRecord::side_flags, 0x10);
         // Under this flag 3456 is neither of the two known tags, so the reference is passed over
         // and the path is used.
         f.set_word(o + 80, 3456);
         with_path(f);
       },
       0, 700, 800, path},
      {"order to a saved point",
       [](F& f) {
         f.set_byte(o + ObjectRecord::flags98, 0x08);
         // Under the order flag the same 3456 does have a meaning: the words at 82 and 84 are the
         // point itself.
         f.set_word(o + 80, 3456);
         f.set_word(o + 82, 1500);
         f.set_word(o + 84, 1600);
       },
       0, 1500, 1600},
      {"order with a kept path",
       [&](F& f) {
         f.set_byte(o + ObjectRecord::flags98, 0x08);
         // This flag makes the path win over the saved point, although the tag still says 3456.
         f.set_byte(o + ObjectRecord::flags152, 0x80);
         f.set_word(o + 80, 3456);
         with_path(f);
       },
       0, 700, 800, path},
      {"order at the offered target",
       [&](F& f) {
         f.set_byte(o + ObjectRecord::flags98, 0x08);
         // Without the 3456 tag the order is aimed at the object offered in esi, and its position
         // counts only if it passes the target check.
         f.at(offered, 77, 88);
         f.stub(L::is_enemy_target, {.body = [&f, offered](CpuState& c) {
                                       EXPECT_EQ(f.t.calls().back().esi, offered);
                                       EXPECT_EQ(f.t.calls().back().ebp, F::object);
                                       c.cf = 0;
                                     }});
       },
       0, 77, 88},
      {"order at a target not taken", [](F& f) { f.stub_carry(L::is_enemy_target, true), f.set_byte(F::object + 98, 8); }, 1,
       0, 0},
  };
  for (const Case& k : cases) {
    FreshMachine<F> f;
    k.set_up(f);
    f.t.c.ebp = o;
    f.t.c.esi = offered;
    // The junk shows up if a case claims success without setting cx and dx. Only the low halves
    // are compared.
    f.t.c.ecx = 0xAAAA5555, f.t.c.edx = 0xBBBB5555;
    f.run(L::find_object_goal_point);
    EXPECT_EQ(f.t.c.cf, k.cf) << k.name;
    EXPECT_EQ(f.t.c.esi, offered) << k.name;
    EXPECT_EQ(f.t.c.edi, k.edi) << k.name;
    // Without a goal the coordinates have no meaning and are not checked.
    if (k.cf == 0) {
      EXPECT_EQ(recomp::cx(f.t.c), k.x) << k.name;
      EXPECT_EQ(recomp::dx(f.t.c), k.y) << k.name;
    }
  }
}

TYPED_TEST(GoalLine, AMapItemThatIsGoneEndsTheHeading) {
  using L = TypeParam;
  const u32 o = this->object;
  this->set_byte(o + ObjectRecord::side_flags, 0x0B);
  this->set_byte(o + 54, 17);
  this->set_byte(o + 91, 5);
  this->stub_carry(L::map_item_position, true);
  this->t.c.ebp = o;
  this->run(L::find_object_goal_point);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->calls_of(L::map_item_position)[0].edx & 0xFF, 17u);
  // Only the bit 0x08 is taken away, so 0x0B becomes 0x03, and the other two flags stay.
  EXPECT_EQ(this->byte(o + ObjectRecord::side_flags), 0x03);
  EXPECT_EQ(this->byte(o + 91), 0);
}

TYPED_TEST(GoalLine, TheLineIsSetUpInWholeTilesFromTheObjectsEnd) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u16 x, y;
    u8 mode, toggle;
    u16 goal_x, goal_y;
    u16 line_x, line_y;
    i16 x_step;
    bool y_major;
    u16 ax, si, cx, dx;
  };
  // Positions are rounded to the nearest multiple of 16: 100 gives 96, 300 gives 304 and 150 gives
  // 144, so the first line is 304 - 96 = 208 wide and 48 high. Ax holds the left end whichever way
  // the line runs, and si the y step, 0xFFFF being -1. A toggled large body starts one tile up and
  // to the left: 100 - 16 = 84 gives 80.
  const Case cases[] = {
      {"right and down", 100, 100, 0, 0, 300, 150, 96, 96, 1, false, 96, 1, 208, 48},
      {"left and up", 300, 150, 0, 0, 100, 100, 304, 144, -1, false, 96, 0xFFFF, 208, 48},
      {"left and down", 300, 100, 0, 0, 100, 150, 304, 96, -1, false, 96, 1, 208, 48},
      {"steep", 100, 100, 0, 0, 120, 400, 96, 96, 1, true, 96, 1, 32, 304},
      {"large body, toggled", 100, 100, 1, 1, 100, 100, 80, 80, 1, false, 80, 1, 16, 16},
      {"large body, not toggled", 100, 100, 1, 0, 100, 100, 96, 96, 1, false, 96, 1, 0, 0},
  };
  for (const Case& k : cases) {
    const u32 o = this->object;
    this->at(o, k.x, k.y);
    this->set_byte(o + ObjectRecord::mode, k.mode);
    this->set_byte(o + RouteObject::route_toggle, k.toggle);
    this->t.c.ebp = o;
    this->t.c.ecx = k.goal_x;
    this->t.c.edx = k.goal_y;
    this->run(L::set_up_goal_line);
    const CpuState& c = this->t.c;
    EXPECT_EQ(this->get(L::goal_line_x), k.line_x) << k.name;
    EXPECT_EQ(this->get(L::goal_line_y), k.line_y) << k.name;
    EXPECT_EQ(this->get(L::goal_line_x_step), k.x_step) << k.name;
    EXPECT_EQ(this->get(L::goal_line_stepper),
              k.y_major ? L::step_goal_line_y.address : L::step_goal_line_x.address)
        << k.name;
    // The longer side sets the length and the stepper, and x wins a tie, as with 16 by 16. Bp
    // starts at half the length, so that the first sideways step falls in the middle of its
    // stretch.
    const u16 major = k.y_major ? k.dx : k.cx;
    EXPECT_EQ(this->get(L::goal_line_length), major) << k.name;
    EXPECT_EQ(recomp::ax(c), k.ax) << k.name;
    EXPECT_EQ(recomp::si(c), k.si) << k.name;
    EXPECT_EQ(recomp::cx(c), k.cx) << k.name;
    EXPECT_EQ(recomp::dx(c), k.dx) << k.name;
    EXPECT_EQ(recomp::bp(c), major / 2) << k.name;
  }
}

TYPED_TEST(GoalLine, AFreeLineIsMarkedFromItsThirdTileToOneBeyondTheGoal) {
  using L = TypeParam;
  {
    FreshMachine<GoalLine<L>> f;
    f.at(f.object, 10 * 16, 50 * 16);
    f.goal(20 * 16, 50 * 16);
    // The two tiles at columns 10 and 11 are passed before marking begins, and the line runs one
    // tile past the goal at column 20. With a reach of 127 the free side lanes never get far
    // enough to start.
    f.mark(127);
    EXPECT_EQ(f.t.c.cf, 0);
    EXPECT_EQ(f.marked(50), f.span(12, 21));
    EXPECT_TRUE(f.marked(49).empty());
    EXPECT_TRUE(f.marked(51).empty());
    EXPECT_EQ(f.seen_entry_66, 255);
    EXPECT_EQ(f.byte(terrain_table + 66), 255);
  }
  {
    // A short reach marks the side lanes too.
    FreshMachine<GoalLine<L>> f;
    f.at(f.object, 10 * 16, 50 * 16);
    f.goal(20 * 16, 50 * 16);
    // A free side lane starts after as many tiles as the reach says: 2 gives column 12, the same
    // as the centre.
    f.mark(2);
    EXPECT_EQ(f.marked(49), f.span(12, 21));
    EXPECT_EQ(f.marked(51), f.span(12, 21));
  }
  {
    // Goal on the left: the line still starts at the object.
    FreshMachine<GoalLine<L>> f;
    f.at(f.object, 20 * 16, 50 * 16);
    f.goal(10 * 16, 50 * 16);
    f.mark(127);
    EXPECT_EQ(f.get(L::goal_line_x_step), -1);
    // Mirrored: columns 20 and 19 are passed, and 9 lies one beyond the goal.
    EXPECT_EQ(f.marked(50), f.span(9, 18));
  }
  {
    // Goal in the object's own tile: two tiles looked at, nothing marked.
    FreshMachine<GoalLine<L>> f;
    f.at(f.object, 10 * 16 + 3, 50 * 16 + 3);
    f.goal(10 * 16 + 5, 50 * 16 + 5);
    f.mark(127);
    EXPECT_EQ(f.t.c.cf, 0);
    EXPECT_TRUE(f.marked(50).empty());
    EXPECT_EQ(f.get(L::goal_line_x), 11 * 16);
  }
  {
    // A steep line: the side lanes lie beside it in the same rows.
    FreshMachine<GoalLine<L>> f;
    f.at(f.object, 30 * 16, 10 * 16);
    f.goal(30 * 16, 14 * 16);
    f.mark(1);
    for (u32 row = 12; row <= 15; ++row) EXPECT_EQ(f.marked(row), (std::vector<u32>{29, 30, 31})) << row;
    // With a reach of 1 the side lanes start one row before the centre, which still waits for its
    // third tile.
    EXPECT_EQ(f.marked(11), (std::vector<u32>{29, 31}));
    EXPECT_TRUE(f.marked(10).empty());
    EXPECT_TRUE(f.marked(16).empty());
  }
}

TYPED_TEST(GoalLine, ObstaclesStartTheirLanesMarking) {
  this->at(this->object, 10 * 16, 50 * 16);
  this->goal(20 * 16, 50 * 16);
  // A table entry of 255 blocks the line, while 0x80 does not. Code 30 is passed and marked at
  // column 18 in spite of its 255.
  this->set_byte(terrain_table + 5, 255);
  this->set_byte(terrain_table + 6, 0x80);  // blocked for the walks, not for the line
  this->set_byte(terrain_table + 30, 255);
  this->set_code(15, 50, 5);
  this->set_code(16, 50, 5);
  this->set_code(18, 50, 30);
  this->set_code(13, 51, 5);
  this->set_code(14, 49, 6);
  // With this flag entry 66 of the terrain table is 0 while the goal is searched for, and 255
  // again afterwards.
  this->set_byte(this->object + ObjectRecord::flags177, 1);
  this->mark(127);
  // The blocked columns 15 and 16 stay unmarked, and the centre goes on behind them.
  std::vector<u32> centre = this->span(12, 14);
  for (u32 k = 17; k <= 21; ++k) centre.push_back(k);
  EXPECT_EQ(this->marked(50), centre);
  // The obstacle at column 13 starts this lane at 14, long before the reach of 127 would. The lane
  // in row 49 meets only the 0x80 tile and so stays unmarked.
  EXPECT_EQ(this->marked(51), this->span(14, 21));
  EXPECT_TRUE(this->marked(49).empty());
  EXPECT_EQ(this->seen_entry_66, 0);
  EXPECT_EQ(this->byte(terrain_table + 66), 255);
}

TYPED_TEST(GoalLine, NoGoalMarksNothingAndLanesOffTheMapAreNeverMarked) {
  using L = TypeParam;
  this->at(this->object, 10 * 16, 50 * 16);
  this->set_byte(this->object + ObjectRecord::flags177, 1);
  this->goal(20 * 16, 50 * 16, true);
  this->mark(2);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->seen_entry_66, 0);
  // The entry has to be put back on the way out without a goal as well, or the table would stay
  // changed for its next user.
  EXPECT_EQ(this->byte(terrain_table + 66), 255);
  EXPECT_TRUE(this->marked(50).empty());
  EXPECT_TRUE(this->calls_of(L::step_goal_line_x).empty());

  // Along the top row: the lane above the map is never marked.
  FreshMachine<GoalLine<L>> f;
  f.at(f.object, 10 * 16, 0);
  f.goal(20 * 16, 0);
  f.mark(2);
  EXPECT_EQ(f.marked(0), f.span(12, 21));
  EXPECT_EQ(f.marked(1), f.span(12, 21));
  // The lane above row 0 would fall on the 128 bytes in front of the grid, so a mark there would
  // damage whatever lies before it.
  for (u32 col = 0; col < 128; ++col) EXPECT_EQ(f.byte(grid - 128 + col), 0) << col;
}

}  // namespace
}  // namespace kolv::testing
