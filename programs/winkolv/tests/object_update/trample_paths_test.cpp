// Further paths of the trample pass: the box edges, box words that a callee
// rewrites in the middle of the scan, boxes and destinations near the map's
// origin, a ground mark at x = 0, and the side relations of link play.
#include <vector>

#include "trample_fixture.h"

namespace kolv {
namespace {

using testing::Trample;
using testing::UpdateFixture;

template <class L>
class UpdatePathsTrample : public Trample<L> {
 public:
  // The moves started, as (candidate, x, y).
  struct Move {
    u32 record;
    i16 x, y;
    bool operator==(const Move&) const = default;
  };
  std::vector<Move> moves() const {
    std::vector<Move> out;
    for (const auto& m : this->calls_of(L::start_move_to_point))
      out.push_back({m.ebp, static_cast<i16>(m.eax & 0xFFFF), static_cast<i16>(m.ebx & 0xFFFF)});
    return out;
  }
  std::vector<u32> struck() const {
    std::vector<u32> out;
    for (const auto& s : this->calls_of(L::step_object_orders_saving_registers)) out.push_back(s.ebp);
    return out;
  }
  void put_box(u32 left, u32 top, u32 right, u32 bottom, bool outer) {
    if (outer) {
      this->put(L::outer_box_left, static_cast<i16>(left));
      this->put(L::outer_box_top, static_cast<i16>(top));
      this->put(L::outer_box_right, static_cast<i16>(right));
      this->put(L::outer_box_bottom, static_cast<i16>(bottom));
    } else {
      this->put(L::working_point_x, static_cast<u16>(left));
      this->put(L::working_point_y, static_cast<u16>(top));
      this->put(L::working_point_z, static_cast<u16>(right));
      this->put(L::scratch_word, static_cast<u16>(bottom));
    }
  }
};
TYPED_TEST_SUITE(UpdatePathsTrample, testing::Releases);

// The object at (200, 300): inner box (192, 292)-(216, 316); outer box
// (177, 277)-(231, 327), or (182, 282)-(226, 322) on terrain 7. A scatter
// runs away from (204, 302).
TYPED_TEST(UpdatePathsTrample, OnePastTheInnerBoxScatters) {
  using L = TypeParam;
  using T = UpdatePathsTrample<L>;
  struct Case {
    const char* name;
    u8 terrain;
    i16 x, y;
    bool scattered;
    i16 to_x, to_y;
  };
  const Case cases[] = {
      {"left of the inner box", 0, 191, 300, true, 178, 298},
      {"above the inner box", 0, 200, 291, true, 196, 280},
      {"right of the inner box", 0, 217, 300, true, 230, 298},
      {"below the inner box", 0, 200, 317, true, 196, 332},
      {"past the outer left", 0, 176, 300, false, 0, 0},
      {"past the outer top", 0, 200, 276, false, 0, 0},
      {"past the outer bottom", 0, 200, 328, false, 0, 0},
      {"terrain 7, on the outer right", 7, 226, 322, true, 248, 342},
      {"terrain 7, past the outer right", 7, 227, 300, false, 0, 0},
      {"terrain 51, past the outer bottom", 51, 200, 323, false, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    T f;
    f.set_byte(T::cell, k.terrain);
    const u32 r = f.candidate(40, 2, static_cast<u16>(k.x), static_cast<u16>(k.y));
    f.run(L::trample_and_scatter_enemies);
    EXPECT_TRUE(f.struck().empty());
    EXPECT_TRUE(f.calls_of(L::knock_down_object).empty());
    const auto moves = f.moves();
    if (!k.scattered) {
      EXPECT_TRUE(moves.empty());
      EXPECT_EQ(f.byte(r + ObjectRecord::flags98), 0);
      continue;
    }
    EXPECT_EQ(moves, (std::vector<typename T::Move>{{r, k.to_x, k.to_y}}));
    EXPECT_EQ(f.byte(r + ObjectRecord::flags98), 0x40);
    EXPECT_EQ(f.calls_of(L::set_object_substate_4).size(), 1u);
  }
}

TYPED_TEST(UpdatePathsTrample, BoxesRewrittenByACalleeApplyToLaterCandidates) {
  using L = TypeParam;
  using T = UpdatePathsTrample<L>;
  {
    SCOPED_TRACE("the orders step of a struck candidate moves the inner box");
    T f;
    const u32 first = f.candidate(40, 2, 200, 300);
    const u32 far = f.candidate(41, 2, 410, 510);   // in the moved inner box
    const u32 near = f.candidate(42, 2, 200, 300);  // now only in the outer box
    f.stub(L::step_object_orders_saving_registers, {.body = [&f](CpuState&) { f.put_box(400, 500, 420, 520, false); }});
    f.run(L::trample_and_scatter_enemies);
    EXPECT_EQ(f.struck(), (std::vector<u32>{first, far}));
    EXPECT_EQ(f.moves(), (std::vector<typename T::Move>{{near, 196, 298}}));
  }
  {
    SCOPED_TRACE("the give-way test widens the outer box");
    T f;
    const u32 grouped = f.candidate(40, 2, 180, 320);
    f.set_byte(grouped + ObjectRecord::group_link, 1);
    f.set_byte(grouped + ObjectRecord::group_index, 6);
    const u32 far = f.candidate(41, 2, 600, 400);  // outside the box the pass set up
    f.stub(L::try_group_give_way, {.body = [&f](CpuState& c) {
             f.put_box(static_cast<u32>(-100), static_cast<u32>(-100), 1100, 700, true);
             c.cf = false;
           }});
    f.run(L::trample_and_scatter_enemies);
    // The centre is now (500, 300), for the candidate that was asked too.
    EXPECT_EQ(f.moves(), (std::vector<typename T::Move>{{grouped, -140, 340}, {far, 700, 500}}));
    EXPECT_TRUE(f.struck().empty());
  }
  {
    SCOPED_TRACE("an outer box turned inside out halves its spans arithmetically");
    T f;
    const u32 grouped = f.candidate(40, 2, 180, 320);
    f.set_byte(grouped + ObjectRecord::group_link, 1);
    f.set_byte(grouped + ObjectRecord::group_index, 6);
    f.stub(L::try_group_give_way, {.body = [&f](CpuState& c) {
             f.put_box(100, 300, 91, 280, true);
             c.cf = false;
           }});
    f.run(L::trample_and_scatter_enemies);
    // Centre (100 + (-9 >> 1), 300 + (-20 >> 1)) = (95, 290).
    EXPECT_EQ(f.moves(), (std::vector<typename T::Move>{{grouped, 265, 350}}));
  }
}

// The object at (2, 4): inner box (-6, -4)-(18, 20), outer box
// (-21, -19)-(33, 31), centre (6, 6).
TYPED_TEST(UpdatePathsTrample, NearTheOriginBoxesAndDestinationsGoNegative) {
  using L = TypeParam;
  using T = UpdatePathsTrample<L>;
  this->set_word(UpdateFixture<L>::object + ObjectRecord::x, 2);
  this->set_word(UpdateFixture<L>::object + ObjectRecord::y, 4);
  const u32 corner = this->candidate(40, 2, static_cast<u16>(-6), static_cast<u16>(-4));
  const u32 below = this->candidate(41, 2, 0, 25);
  const u32 left = this->candidate(42, 3, static_cast<u16>(-16), 0);
  this->candidate(43, 2, static_cast<u16>(-22), 0);  // one past the outer box
  this->run(L::trample_and_scatter_enemies);
  EXPECT_EQ(static_cast<i16>(this->get(L::working_point_x)), -6);
  EXPECT_EQ(static_cast<i16>(this->get(L::working_point_y)), -4);
  EXPECT_EQ(static_cast<i16>(this->get(L::working_point_z)), 18);
  EXPECT_EQ(static_cast<i16>(this->get(L::scratch_word)), 20);
  EXPECT_EQ(this->get(L::outer_box_left), -21);
  EXPECT_EQ(this->get(L::outer_box_top), -19);
  EXPECT_EQ(this->get(L::outer_box_right), 33);
  EXPECT_EQ(this->get(L::outer_box_bottom), 31);
  EXPECT_EQ(this->struck(), (std::vector<u32>{corner}));
  EXPECT_EQ(this->moves(), (std::vector<typename T::Move>{{below, -6, 44}, {left, -38, -6}}));
  EXPECT_EQ(this->t.c.ebp, UpdateFixture<L>::object);
}

// A mark left at x = 0 has the first word of a free record, so the next
// search hands the same record out again.
TYPED_TEST(UpdatePathsTrample, MarkAtXZeroLooksFree) {
  using L = TypeParam;
  this->set_word(UpdateFixture<L>::object + ObjectRecord::x, 4);  // inner box x -4..20
  this->stub(L::find_free_crush_mark, {.body = [](CpuState& c) {
               c.cf = true;
               for (u32 n = 0; n < 50 && c.cf; ++n)
                 if (recomp::rd16(c, L::crush_mark_table + 6 * n) == 0) {
                   c.edi = L::crush_mark_table + 6 * n;
                   c.cf = false;
                 }
             }});
  const u32 at_zero = this->candidate(40, 2, 0, 310);
  this->set_byte(at_zero + ObjectRecord::flags103, 4);
  this->set_byte(at_zero + ObjectRecord::flags98, 1);
  this->set_byte(at_zero + ObjectRecord::direction, 2);  // the mirrored image: -0 is still 0
  const u32 next = this->candidate(41, 2, 10, 312);
  this->set_byte(next + ObjectRecord::flags103, 4);
  this->set_byte(next + ObjectRecord::flags98, 2);
  this->set_byte(L::crush_mark_table + 5, 0x5A);
  std::vector<u32> first_mark;  // record 0 when the second candidate is struck
  this->stub(L::step_object_orders_saving_registers, {.body = [&](CpuState& c) {
               if (c.ebp == next)
                 first_mark = {recomp::rd16(c, L::crush_mark_table), recomp::rd16(c, L::crush_mark_table + 2),
                               recomp::rd8(c, L::crush_mark_table + 4)};
             }});
  this->run(L::trample_and_scatter_enemies);
  EXPECT_EQ(first_mark, (std::vector<u32>{0, 310, 1}));
  EXPECT_EQ(this->calls_of(L::find_free_crush_mark).size(), 2u);
  EXPECT_EQ(this->word(L::crush_mark_table), 10);
  EXPECT_EQ(this->word(L::crush_mark_table + 2), 312);
  EXPECT_EQ(this->byte(L::crush_mark_table + 4), 2);
  EXPECT_EQ(this->byte(L::crush_mark_table + 5), 0x5A);
  EXPECT_EQ(this->word(L::crush_mark_table + 6), 0);
}

// Outside link play the relation table is not read; in link play it is
// indexed by 4 x the candidate's side + the object's side, and only an entry
// equal to the object's side passes the candidate over.
TEST(UpdatePathsTrampleWin, SideRelationNeedsLinkPlay) {
  using L = Win;
  struct Case {
    const char* name;
    u8 link;
    u32 entry;  // index of the entry set to 1 (the object's side)
    u8 value;
    bool trampled;
  };
  const Case cases[] = {
      {"no link play", 0, 4 * 2 + 1, 1, true},
      {"link play, entry of the candidate's side", 1, 4 * 2 + 1, 1, false},
      {"link play, transposed entry", 1, 4 * 1 + 2, 1, true},
      {"link play, entry holding the candidate's side", 1, 4 * 2 + 1, 2, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Trample<L> f;
    f.candidate(40, 2, 200, 300);
    f.put(L::link_session_flag, k.link);
    f.set_byte(L::side_relation_table + k.entry, k.value);
    f.run(L::trample_and_scatter_enemies);
    EXPECT_EQ(f.calls_of(L::step_object_orders_saving_registers).size(), k.trampled ? 1u : 0u);
  }
}

}  // namespace
}  // namespace kolv
