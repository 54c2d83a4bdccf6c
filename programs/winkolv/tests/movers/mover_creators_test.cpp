/*
 * Checks the routines that create movers and the terrain tests that guard them. In the
 * table-driven creator test create_mover is stubbed: the stub stores its registers and the working
 * point as one Made, and the list is compared in order with the expected one. The fixture supplies
 * what the creators read: open ground, offset tables and a queue of random numbers. The terrain
 * tests are called directly on a cross of five cells and answer in the carry flag. The last two
 * tests follow a chain onward, one into a nearly full pool and one through the event routines at
 * their addresses.
 */
#include "movers/mover_creators.h"

#include <deque>
#include <utility>
#include <string>
#include <vector>

#include "mover_fixture.h"

namespace kolv::testing {
namespace {

// One call of `create_mover` as a creator made it: the point, the registers
// and the words of `working_point`.
struct Made {
  u16 x, y;
  u8 kind, ch, dl, dh;
  // ESI as the event address, recorded if DH is below 128; otherwise the constant none stands
  // here, so what ESI held does not matter to the comparison.
  u32 event, edi;
  u16 heading, delay, draw;
  bool operator==(const Made&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Made& m) {
  return o << "(" << m.x << ", " << m.y << ") kind " << +m.kind << " ch " << +m.ch << " dl " << +m.dl << " dh "
           << +m.dh << " event " << std::hex << m.event << " edi " << m.edi << std::dec << " heading " << m.heading
           << " delay " << m.delay << " draw " << m.draw;
}
inline constexpr u32 none = 0xFFFFFFFF;

template <class L>
class MoverCreators : public MoverHarness<L> {
 public:
  // The point of the terrain tests: tile (5, 5).
  static constexpr u16 px = 5 * 16 + 3, py = 5 * 16 + 7;

  MoverCreators() {
    // Open ground over the top-left corner of the map.
    for (u32 row = 0; row < 20; ++row)
      for (u32 column = 0; column < 20; ++column) this->set_code(column, row, 9);
    // Signed x, y pairs by quadrant: quadrant 0 is (3, -4), quadrant 3 is (-2, -3). As the pairs
    // differ, a wrong index or swapped axes would change a point in the expected lists. The marker
    // table is laid out alike.
    const i8 quadrant[] = {3, -4, 5, 6, -7, 8, -2, -3};
    const i8 marker[] = {1, 2, -1, 4, 2, -2, 0, 5};
    for (u32 k = 0; k < 8; ++k) {
      this->set_byte(L::quadrant_offset_table + k, static_cast<u8>(quadrant[k]));
      this->set_byte(L::marker_offset_table + k, static_cast<u8>(marker[k]));
    }
    // Word pairs by quadrant: the first table moves a pair 32 pixels, the second gives the 16
    // pixels to its other mover. Quadrant 1 at (100, 200) gives (132, 200) and then (132, 216).
    const i16 first[] = {0, -32, 32, 0, 0, 32, -32, 0};
    const i16 second[] = {16, 0, 0, 16, -16, 0, 0, -16};
    for (u32 k = 0; k < 8; ++k) {
      this->set_word(L::pair_offset_table_1 + 2 * k, static_cast<u16>(first[k]));
      this->set_word(L::pair_offset_table_2 + 2 * k, static_cast<u16>(second[k]));
    }
    // Numbers come from the queue in order and are 0 once it is empty. EAX alone is given up, so a
    // creator may hold values in the other registers across a draw.
    this->stub(L::random_next, {.body =
                                    [this](CpuState& c) {
                                      recomp::set_ax(c, randoms.empty() ? 0 : randoms.front());
                                      if (!randoms.empty()) randoms.pop_front();
                                    },
                                .kept = kept_registers::all & ~kept_registers::eax});
  }
  // Records every mover made instead of making it.
  void record_movers() {
    this->stub(L::create_mover, {.body = [this](CpuState& c) {
      // The working point is read at the moment of the call because a creator reuses those words
      // for its next mover; a later read would find the last values.
      made.push_back({recomp::ax(c), recomp::bx(c), recomp::cl(c), recomp::ch(c), recomp::dl(c), recomp::dh(c),
                      recomp::dh(c) < 128 ? c.esi : none, c.edi, this->get(L::working_point_x),
                      this->get(L::working_point_y), this->get(L::working_point_z)});
    }});
  }
  // Runs a routine with the given inputs and poisoned other registers.
  CpuState call(recomp::Routine r, u16 ax, u16 bx, u16 cx, u8 dl = 0) {
    // Poison goes in first and the inputs overwrite just the low parts, so the upper halves stay
    // poisoned. The snapshot is taken after that, so expect_kept compares with what the routine
    // was given.
    this->t.poison_registers();
    recomp::set_ax(this->t.c, ax);
    recomp::set_bx(this->t.c, bx);
    recomp::set_cx(this->t.c, cx);
    recomp::set_dl(this->t.c, dl);
    const CpuState before = this->t.c;
    this->run(r);
    return before;
  }
  u32 draws() {
    u32 n = 0;
    for (const StubCall& call : this->t.calls()) n += call.address == L::random_next.address;
    return n;
  }
  // Terrain codes of tile (5, 5) and of its right, left, upper and lower
  // neighbours (whole layer-2 bytes).
  void lay_cross(const u8 (&bytes)[5]) {
    const u32 cells[] = {this->cell(5, 5), this->cell(6, 5), this->cell(4, 5), this->cell(5, 4), this->cell(5, 6)};
    for (u32 k = 0; k < 5; ++k) this->set_byte(cells[k], bytes[k]);
  }

  std::deque<u16> randoms;
  std::vector<Made> made;
};
TYPED_TEST_SUITE(MoverCreators, Releases);

TYPED_TEST(MoverCreators, EveryCreatorMakesItsCombination) {
  using L = TypeParam;
  // The pair's follower events hand back the moved point in AX and BX, so those two registers are
  // exempt. A kept value of 0 in a row leaves the registers unchecked.
  const u32 all = kept_registers::all, moved = all & ~kept_registers::eax & ~kept_registers::ebx;
  // Values of DH: E and the literal 4 in the rows lie below 128 and come with an event, N lies
  // above and is recorded with none.
  constexpr u8 E = 127, N = 255;
  struct Case {
    const char* name;
    recomp::Routine routine;
    // CX carries a quadrant number or a heading, depending on the routine. Headings fall into
    // quadrants of 64: 63 gives 0, 64 gives 1 and 200 gives 3. In the pair row 0x105 counts as
    // quadrant 1 by its low two bits, while in the choice between kinds 38 and 40 the value 0x101
    // is not taken for 1.
    u16 ax, bx, cx;
    // The quadrant markers take the low two bits to pick an offset, which they subtract: 0x06
    // picks (2, -2), so (100, 200) becomes (98, 202), and less the draw word of 16 y is 186.
    u8 dl;
    // A first link takes the low three bits times 32 as its heading: 0xFFFD gives 5 * 32 = 160. A
    // turn link uses the low bit: odd adds 32, even subtracts 32, modulo 256, so 240 with 1
    // becomes 16 and 16 with 2 becomes 240.
    std::vector<u16> randoms;
    // Compared in order, so the sequence of creation matters. A mover with a draw word sits that
    // many pixels higher: at y 200 a draw of 16 gives 184, and in the kind 1 row 40 + 2 - 48 = -6
    // is stored as 0xFFFA.
    std::vector<Made> made;
    unsigned kept;
    u32 draws;
  };
  // Chain starts and quadrant placements snap the point to its tile's corner, (35, 70) to (32,
  // 64). A chain end in quadrant 3 snaps (100, 200) to (96, 192) and adds (-2, -3) for the mover
  // at (94, 189); its marker stands at the corner, 16 higher. A placement called directly puts its
  // mover on the corner and subtracts the offset for the marker: quadrant 2 gives 32 + 7 = 39 and
  // 64 - 8 - 16 = 40. The kind 13 and 14 one-shots negate y, so 200 becomes 0xFF38.
  const Case cases[] = {
      {"kind 5 and 12", L::create_kind5_and_kind12_event, 100, 200, 0x50, 0, {},
       {{100, 200, 5, 255, 3, E, L::create_kind14_one_shot_event.address, 0, 0x50, 0, 0},
        {100, 195, 12, 16, 2, E, L::create_kind13_one_shot_event.address, none, 0, 0, 5}}, all, 0},
      {"kind 13 one-shot", L::create_kind13_one_shot_event, 100, 200, 7, 0, {},
       {{100, 0xFF38, 13, 0, 2, N, none, none, 0, 0, 0}}, all, 0},
      {"kind 13 at y 0 stays 0", L::create_kind13_one_shot_event, 100, 0, 7, 0, {},
       {{100, 0, 13, 0, 2, N, none, none, 0, 0, 0}}, all, 0},
      {"kind 14 one-shot", L::create_kind14_one_shot_event, 100, 200, 7, 0, {},
       {{100, 0xFF38, 14, 0, 2, N, none, none, 0, 0, 0}}, all, 0},
      {"chain A start on the tile corner", L::start_chain_a, 35, 70, 0, 0, {},
       {{32, 62, 26, 0, 2, N, none, none, 0, 0, 2},
        {32, 64, 36, 0, 2, E, L::chain_a_first_link_event.address, none, 0, 0, 0}}, all, 0},
      {"chain A first link", L::chain_a_first_link_event, 100, 200, 9, 0, {0xFFFD},
       {{100, 200, 35, 0, 20, E, L::chain_a_turn_link_event_1.address, none, 160, 0, 0}}, all, 1},
      {"chain A turn left", L::chain_a_turn_link_event_1, 100, 200, 16, 0, {2},
       {{100, 200, 35, 0, 20, E, L::chain_a_turn_link_event_2.address, none, 240, 0, 0},
        {100, 184, 26, 0, 2, N, none, none, 0, 0, 16}}, all, 1},
      {"chain A turn right", L::chain_a_turn_link_event_2, 100, 200, 240, 0, {1},
       {{100, 200, 35, 0, 20, E, L::chain_a_last_event.address, none, 16, 0, 0},
        {100, 184, 26, 0, 2, N, none, none, 0, 0, 16}}, all, 1},
      {"chain A end, quadrant 3", L::chain_a_last_event, 100, 200, 200, 0, {},
       {{100, 184, 26, 0, 2, N, none, none, 0, 0, 16},
        {100, 200, 36, 0, 2, N, none, none, 0, 0, 0},
        {96, 176, 26, 0, 2, N, none, none, 0, 50, 16},
        {94, 189, 24, 0, 2, 4, L::quadrant_marker_a_event.address, none, 0, 50, 0}}, all, 0},
      {"chain A end, quadrant 0", L::chain_a_last_event, 100, 200, 63, 0, {},
       {{100, 184, 26, 0, 2, N, none, none, 0, 0, 16},
        {100, 200, 36, 0, 2, N, none, none, 0, 0, 0},
        {96, 176, 26, 0, 2, N, none, none, 0, 50, 16},
        {99, 188, 21, 0, 2, 4, L::quadrant_marker_a_event.address, none, 0, 50, 0}}, all, 0},
      {"quadrant mover A", L::place_quadrant_mover_a, 35, 70, 2, 0, {},
       {{39, 40, 26, 0, 2, N, none, none, 0, 0, 16},
        {32, 64, 23, 0, 2, 4, L::quadrant_marker_a_event.address, none, 0, 0, 0}}, 0, 0},
      {"quadrant marker A", L::quadrant_marker_a_event, 100, 200, 0, 0x06, {},
       {{98, 186, 26, 0, 2, N, none, none, 0, 0, 16}}, all, 0},
      {"pair, quadrant 1", L::place_mover_pair, 100, 200, 0x105, 0, {},
       {{132, 200, 49, 0, 2, E, L::create_kind45_event.address, none, 64, 0, 0},
        {132, 216, 49, 0, 2, E, L::create_kind47_event.address, none, 64, 0, 0}}, 0, 0},
      {"pair's first follower goes back", L::create_kind45_event, 132, 200, 64, 0, {},
       {{100, 200, 45, 4, 2, E, L::create_kind48_event.address, 0, 64, 0, 0}}, moved, 0},
      {"pair's second follower goes back", L::create_kind47_event, 100, 232, 128, 0, {},
       {{100, 200, 47, 4, 2, E, L::create_kind48_event.address, 0, 128, 0, 0}}, moved, 0},
      {"kind 48 keeps bit 6 of 192", L::create_kind48_event, 100, 200, 192, 0, {},
       {{100, 200, 48, 0, 2, N, none, none, 64, 0, 0}}, all, 0},
      {"kind 48 drops 128", L::create_kind48_event, 100, 200, 128, 0, {},
       {{100, 200, 48, 0, 2, N, none, none, 0, 0, 0}}, all, 0},
      {"chain B start", L::start_chain_b, 35, 70, 0, 0, {},
       {{32, 62, 50, 0, 2, N, none, none, 0, 0, 2},
        {32, 64, 46, 0, 2, E, L::chain_b_first_link_event.address, none, 0, 0, 0}}, all, 0},
      {"chain B first link", L::chain_b_first_link_event, 100, 200, 9, 0, {7},
       {{100, 200, 46, 0, 20, E, L::chain_b_turn_link_event_1.address, none, 224, 0, 0}}, all, 1},
      {"chain B turn", L::chain_b_turn_link_event_1, 100, 200, 16, 0, {3},
       {{100, 200, 46, 0, 20, E, L::chain_b_turn_link_event_2.address, none, 48, 0, 0},
        {100, 184, 50, 0, 2, N, none, none, 0, 0, 16}}, all, 1},
      {"chain B second turn", L::chain_b_turn_link_event_2, 100, 200, 16, 0, {0},
       {{100, 200, 46, 0, 20, E, L::chain_b_last_event.address, none, 240, 0, 0},
        {100, 184, 50, 0, 2, N, none, none, 0, 0, 16}}, all, 1},
      {"chain B end", L::chain_b_last_event, 100, 200, 200, 0, {},
       {{100, 184, 51, 0, 2, N, none, none, 0, 0, 16}}, all, 0},
      {"chain C start", L::start_chain_c, 35, 70, 0, 0, {},
       {{32, 62, 31, 0, 2, N, none, none, 0, 0, 2},
        {32, 64, 44, 0, 2, E, L::chain_c_first_link_event.address, none, 0, 0, 0}}, all, 0},
      {"chain C first link", L::chain_c_first_link_event, 100, 200, 9, 0, {8},
       {{100, 200, 43, 0, 20, E, L::chain_c_turn_link_event_1.address, none, 0, 0, 0}}, all, 1},
      {"chain C turn", L::chain_c_turn_link_event_1, 100, 200, 100, 0, {5},
       {{100, 200, 43, 0, 20, E, L::chain_c_turn_link_event_2.address, none, 132, 0, 0},
        {100, 184, 31, 0, 2, N, none, none, 0, 0, 16}}, all, 1},
      {"chain C second turn", L::chain_c_turn_link_event_2, 100, 200, 100, 0, {4},
       {{100, 200, 43, 0, 20, E, L::chain_c_last_event.address, none, 68, 0, 0},
        {100, 184, 31, 0, 2, N, none, none, 0, 0, 16}}, all, 1},
      {"chain C end, quadrant 1", L::chain_c_last_event, 100, 200, 64, 0, {},
       {{100, 184, 31, 0, 2, N, none, none, 0, 0, 16},
        {100, 200, 44, 0, 2, N, none, none, 0, 0, 0},
        {96, 176, 31, 0, 2, N, none, none, 0, 50, 16},
        {101, 198, 28, 0, 2, 4, L::quadrant_marker_c_event.address, none, 0, 50, 0}}, all, 0},
      {"quadrant mover C", L::place_quadrant_mover_c, 35, 70, 1, 0, {},
       {{27, 42, 31, 0, 2, N, none, none, 0, 0, 16},
        {32, 64, 28, 0, 2, 4, L::quadrant_marker_c_event.address, none, 0, 0, 0}}, 0, 0},
      {"quadrant marker C", L::quadrant_marker_c_event, 100, 200, 0, 0x0B, {},
       {{100, 179, 31, 0, 2, N, none, none, 0, 0, 16}}, all, 0},
      {"kind 1 with a one-shot companion", L::place_kind1_mover, 100, 40, 0, 0, {},
       {{100, 40, 1, 0, 2, E, L::create_kind7_and_kind0_event.address, 0, 0, 0, 0},
        {102, 0xFFFA, 0, 0, 2, N, none, none, 0, 0, 48}}, 0, 0},
      {"kind 40 for CX 1", L::place_kind38_or_40_mover, 100, 200, 1, 0, {},
       {{100, 200, 40, 0, 2, E, L::create_kind7_and_kind0_event.address, 0, 192, 0, 0},
        {102, 154, 0, 0, 2, N, none, none, 0, 0, 48}}, 0, 0},
      {"kind 38 for CX 0", L::place_kind38_or_40_mover, 100, 200, 0, 0, {},
       {{100, 200, 38, 0, 2, E, L::create_kind7_and_kind0_event.address, 0, 64, 0, 0},
        {102, 154, 0, 0, 2, N, none, none, 0, 0, 48}}, 0, 0},
      {"kind 38 for CX 0x101", L::place_kind38_or_40_mover, 100, 200, 0x101, 0, {},
       {{100, 200, 38, 0, 2, E, L::create_kind7_and_kind0_event.address, 0, 64, 0, 0},
        {102, 154, 0, 0, 2, N, none, none, 0, 0, 48}}, 0, 0},
      {"kind 7 and 0", L::create_kind7_and_kind0_event, 100, 200, 9, 0, {},
       {{101, 200, 7, 0, 2, N, none, none, 0, 0, 0},
        {101, 152, 0, 0, 2, N, none, none, 0, 0, 48}}, all, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FreshMachine<MoverCreators<L>> f;
    f.record_movers();
    f.randoms.assign(k.randoms.begin(), k.randoms.end());
    const CpuState before = f.call(k.routine, k.ax, k.bx, k.cx, k.dl);
    EXPECT_EQ(f.made, k.made);
    EXPECT_EQ(f.draws(), k.draws);
    f.expect_kept(before, k.kept);
    EXPECT_EQ(f.t.c.esp, before.esp);
  }
}

TYPED_TEST(MoverCreators, TheLastLinksLeaveTheirQuadrantOffsetAndThePairFollowersTheirPoint) {
  using L = TypeParam;
  this->record_movers();
  this->call(L::chain_a_last_event, 100, 200, 200);
  // 200 / 64 picks quadrant 3, whose offset (-2, -3) stays in the shared words as 0xFFFE and
  // 0xFFFD.
  EXPECT_EQ(this->get(L::quadrant_offset_x), 0xFFFE);
  EXPECT_EQ(this->get(L::quadrant_offset_y), 0xFFFD);
  this->call(L::create_kind47_event, 100, 232, 128);
  EXPECT_EQ(recomp::ax(this->t.c), 100);
  EXPECT_EQ(recomp::bx(this->t.c), 200);
}

TYPED_TEST(MoverCreators, EntryCreatorsMakeNothingWhereTheTerrainRefuses) {
  using L = TypeParam;
  const recomp::Routine entries[] = {L::start_chain_a, L::start_chain_b, L::start_chain_c,
                                     L::place_quadrant_mover_a, L::place_quadrant_mover_c, L::place_mover_pair,
                                     L::place_kind1_mover, L::place_kind38_or_40_mover};
  for (const recomp::Routine r : entries) {
    SCOPED_TRACE(r.address);
    FreshMachine<MoverCreators<L>> f;
    f.record_movers();
    // Tile (5, 5) and, for the pair, the tile it moves to (7, 5) are
    // closed ground.
    f.set_code(5, 5, 17);
    f.set_code(7, 5, 17);
    const CpuState before = f.call(r, MoverCreators<L>::px, MoverCreators<L>::py, 1);
    EXPECT_TRUE(f.made.empty());
    EXPECT_EQ(f.t.c.cf, 1);
    // The flag changes the side from which the next terrain test starts, so a refusal must leave
    // it cleared as well.
    EXPECT_EQ(f.get(L::behind_test_flag), 0);
    // place_mover_pair is left out because it moves AX and BX to the pair's point before it tests.
    if (r.address != L::place_mover_pair.address) {
      EXPECT_EQ(recomp::ax(f.t.c), MoverCreators<L>::px);
      EXPECT_EQ(recomp::bx(f.t.c), MoverCreators<L>::py);
    }
  }
}

TYPED_TEST(MoverCreators, ThePairTestsFromBothSidesOfItsMovedPoint) {
  using L = TypeParam;
  this->record_movers();
  // The pair of quadrant 1 moves 32 pixels right, onto tile (7, 5); its left
  // neighbour is closed, so the walk back from the left fails.
  this->set_code(6, 5, 5);
  // The low two bits of 0xFF01 select quadrant 1, and the routine has to clear the rest of ECX,
  // poison included, to end with 1.
  this->call(L::place_mover_pair, MoverCreators<L>::px, MoverCreators<L>::py, 0xFF01);
  EXPECT_TRUE(this->made.empty());
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->get(L::behind_test_flag), 0);
  EXPECT_EQ(recomp::ax(this->t.c), MoverCreators<L>::px + 32);
  EXPECT_EQ(recomp::bx(this->t.c), MoverCreators<L>::py);
  EXPECT_EQ(this->t.c.ecx, 1u);
  // The same walks from a chain's start need only the side ahead.
  this->call(L::start_chain_a, MoverCreators<L>::px + 32, MoverCreators<L>::py, 1);
  EXPECT_EQ(this->made.size(), 2u);
}

// The tile itself must be open; then the sides are tried in the fixed order right, left, up, down.
// The quadrant picks where to enter that order: 0 up, 1 right, 2 down, 3 left. Codes 9 and 39 end
// the walk as open, 42 passes it on to the next side, and 5 or 17 refuses. With quadrant 0 and
// {39, 0, 0, 42, 17} the walk meets 42 above, goes on to 17 below and sets carry.
TYPED_TEST(MoverCreators, TheTestAheadWalksFromTheQuadrantsSide) {
  using L = TypeParam;
  struct Case {
    u8 cell[5];  // the tile, right, left, up, down
    u16 cx;
    // A flag of 1 makes quadrant 1 start at the left and quadrant 3 at the right. With 3 and {9,
    // 42, 9, 5, 5} the walk starts at 42 on the right, goes on to 9 on the left and passes.
    u8 flag;
    u8 cf;
  };
  const Case cases[] = {
      {{39, 42, 9, 0, 0}, 1, 0, 0},      // 42 goes on to the left
      {{39, 5, 9, 0, 0}, 1, 0, 1},       // anything else stops the walk
      {{39, 0, 0, 0, 42}, 2, 0, 0},      // 42 at the last step passes
      {{39, 0, 0, 42, 17}, 0, 0, 1},     // up, then down
      {{39, 5, 9, 5, 5}, 3, 0, 0},       // left first
      {{17, 9, 9, 9, 9}, 1, 0, 1},       // the tile itself is closed
      {{0x89, 0xA7, 0, 0, 0}, 1, 0, 0},  // bit 7 is no part of the code
      {{9, 9, 5, 5, 5}, 0x103, 0, 0},    // the whole of CX picks the side
      {{9, 9, 5, 5, 5}, 1, 1, 1},        // behind: from the left, closed
      {{9, 9, 42, 9, 5}, 1, 1, 0},       // behind: left 42, then up 9
      {{9, 5, 9, 5, 5}, 3, 1, 1},        // behind for 3: from the right
      {{9, 42, 9, 5, 5}, 3, 1, 0},
      {{9, 5, 5, 5, 9}, 0, 1, 1},        // ahead for 0 starts up: closed
      {{9, 5, 5, 9, 9}, 2, 1, 0},        // ahead down, behind up
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << +k.cell[0] << " " << +k.cell[1] << " " << +k.cell[2] << " " << +k.cell[3]
                                    << " " << +k.cell[4] << " cx " << k.cx << " flag " << +k.flag);
    this->lay_cross(k.cell);
    this->put(L::behind_test_flag, k.flag);
    const CpuState before = this->call(L::terrain_ahead_test_at_point, MoverCreators<L>::px, MoverCreators<L>::py, k.cx);
    EXPECT_EQ(this->t.c.cf, k.cf);
    this->expect_kept(before, kept_registers::all);
  }
}

TYPED_TEST(MoverCreators, TheCrossTestNeedsTheTileAndAllFourNeighboursOpen) {
  using L = TypeParam;
  struct Case {
    u8 cell[5];
    u8 cf;
  };
  // Here 42 is simply open, with no walk, and 0x89 counts as 9 since bit 7 is ignored. The
  // refusals close one cell at a time, so a test that left out one of the five would be caught.
  const Case cases[] = {{{9, 39, 42, 0x89, 9}, 0}, {{17, 9, 9, 9, 9}, 1}, {{9, 5, 9, 9, 9}, 1},
                        {{9, 9, 5, 9, 9}, 1},      {{9, 9, 9, 5, 9}, 1}, {{9, 9, 9, 9, 38}, 1}};
  for (const Case& k : cases) {
    this->lay_cross(k.cell);
    const CpuState before = this->call(L::terrain_cross_test_at_point, MoverCreators<L>::px, MoverCreators<L>::py, 0);
    EXPECT_EQ(this->t.c.cf, k.cf) << +k.cell[0] << " " << +k.cell[1] << " " << +k.cell[2] << " " << +k.cell[3];
    this->expect_kept(before, kept_registers::all);
  }
}

TYPED_TEST(MoverCreators, TheZeroCodeTestPointsEdiAtTheCell) {
  using L = TypeParam;
  // 0x80 passes because bit 7 is no part of the code; EDI must point at the cell in either
  // outcome.
  for (const auto& [byte, cf] : {std::pair<u8, u8>{0, 0}, {0x80, 0}, {1, 1}, {9, 1}}) {
    this->set_byte(this->cell(5, 5), byte);
    const CpuState before = this->call(L::terrain_code_zero_test, MoverCreators<L>::px, MoverCreators<L>::py, 0);
    EXPECT_EQ(this->t.c.cf, cf) << +byte;
    EXPECT_EQ(this->t.c.edi, this->cell(5, 5));
    this->expect_kept(before, kept_registers::all & ~kept_registers::edi);
  }
}

// Unlike the terrain tests above, this read keeps bit 7: 0x89 arrives in DL as it is, not as 9.
TEST(MoverCreatorsDos, TheTerrainByteIsReadWhole) {
  FreshMachine<MoverCreators<Dos>> f;
  f.set_byte(f.cell(5, 5), 0x89);
  const CpuState before = f.call(Dos::read_terrain_byte, f.px, f.py, 0);
  EXPECT_EQ(recomp::dl(f.t.c), 0x89);
  f.expect_kept(before, kept_registers::all & ~kept_registers::edx);
}

TYPED_TEST(MoverCreators, AChainStopsAtTheFirstMoverThePoolCannotTake) {
  using L = TypeParam;
  // Leaves just the last slot free. create_mover is not stubbed here, so the pool itself decides
  // what fits.
  for (u32 i = 0; i + 1 < MOVER_COUNT; ++i) this->place_mover(i, 10, 10);
  this->call(L::start_chain_a, 35, 70, 0);
  const u32 last = MOVER_COUNT - 1;
  EXPECT_EQ(this->field16(last, Mover::x), 32);
  EXPECT_EQ(this->field16(last, Mover::y), 62);
  // The slot holds the start's first mover, which has no event; its place (32, 62) is the tile
  // corner (32, 64) less 2.
  EXPECT_EQ(this->field8(last, Mover::flags) & mover_flags::event_armed, 0);
  // The kind-36 mover found no slot; nothing holds the chain's next step.
  this->call(L::start_chain_a, 35, 70, 0);
  EXPECT_EQ(this->t.c.cf, 1);
}

TYPED_TEST(MoverCreators, AChainRunsThroughItsEventsAtTheirAddresses) {
  using L = TypeParam;
  // Each made mover ends at once: its event routine runs through its
  // address, as the update pass calls it.
  this->randoms = {2, 1, 0};
  // The calls nest: a link's event creates the next link, whose event runs inside that
  // create_mover call, before the first event goes on to its own marker. That is why the two kind
  // 26 markers of the turns come last.
  std::vector<u8> kinds;
  this->stub(L::create_mover, {.body = [&](CpuState& c) {
    kinds.push_back(recomp::cl(c));
    // The quadrant mover, with a DH of 4, also carries an event, but it is not run here, so its
    // own marker is absent from the list.
    if (recomp::dh(c) != 127) return;
    const u32 event = c.esi;
    // The event runs in the middle of the creator's call and changes registers, so the creator's
    // own are saved around it.
    recomp::push_all_registers(c);
    // The event expects the heading in CX; the creator left it in the working point's x word.
    recomp::set_cx(c, this->get(L::working_point_x) & 0xFF);
    ASSERT_TRUE(recomp::call_guest(c, event, 0x00D50000));
    recomp::pop_all_registers(c);
  }});
  this->call(L::start_chain_a, 35, 70, 0);
  // The start, three links, the end with its quadrant mover (the last link
  // turned to 64 + 32 - 32 = 64), then the links' markers as their events
  // come back.
  EXPECT_EQ(kinds, (std::vector<u8>{26, 36, 35, 35, 35, 26, 36, 26, 22, 26, 26}));
  EXPECT_EQ(this->draws(), 3u);
}

}  // namespace
}  // namespace kolv::testing
