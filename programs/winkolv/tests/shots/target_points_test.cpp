/*
 * Runs the routines for target points, the area hit and the movie clock on a simulated CPU and
 * checks the registers, flags and calls they leave. The fixtures write object records and globals
 * into its memory, put stubs in place of called routines, poison the registers and read the
 * results back. A point getter answers with carry clear and the point in AX and BX, or with carry
 * set when it has none. The getters are tested for each release in `Releases`, the area hit and
 * the clock for DOS alone.
 */
#include "shots/target_points.h"

#include <string>
#include <vector>

#include "object_movement/movement_records.h"
#include "panic_message.h"
#include "shot_fixture.h"
#include "shots/movie_clock.h"
#include "shots/object_fields.h"

namespace kolv::testing {
namespace {

// Object 8, reached through the game's table of getters as the view does.
template <class L>
class TargetPoints : public ShotHarness<L> {
 public:
  u32 o = this->object(8);
  static constexpr u32 node(u32 i) { return L::path_nodes + i * PATH_NODE_SIZE; }

  TargetPoints() {
    // The order here fixes the numbers passed to `get`: 0 is the path's destination, 1 the
    // reference target, 2 no target and 3 the current object's reference point.
    const recomp::Routine getters[] = {L::get_path_destination_if_moving, L::get_reference_target_point,
                                       L::get_no_target_point, L::get_current_object_reference_point};
    for (u32 k = 0; k < 4; ++k) this->set_dword(table() + 4 * k, getters[k].address);
    // The path getter answers in mode 1; in mode 2 it gives no point even when the object has a
    // path.
    this->set_byte(o + ObjectRecord::mode, 1);
  }
  // The Windows release keeps no such table: the test lays one out.
  static constexpr u32 table() { return L::is_dos ? L::target_point_getters : 0x00C90000u; }
  void path(std::vector<std::pair<u32, u32>> links) {  // node index, next node index (or raw 0)
    // Coordinates come from the node index, so a result names its node: node 9 lies at (109, 209).
    // A next of 0 is stored as a null link, so node 0 can't follow another node here.
    this->set_dword(o + ObjectRecord::own_path, links.empty() ? 0 : node(links[0].first));
    for (const auto& [i, next] : links) {
      this->set_word(node(i) + PathNode::x, 100 + i);
      this->set_word(node(i) + PathNode::y, 200 + i);
      this->set_dword(node(i) + PathNode::next, next == 0 ? 0 : node(next));
    }
  }
  // The getter of entry `kind`: carry clear and the point, or carry set.
  bool get(u32 kind, u16& x, u16& y) {
    this->t.poison_registers();
    // A getter that finds a point may change only the low halves of EAX and EBX, so the poisoned
    // upper halves are saved before the run.
    const u32 upper_a = this->t.c.eax & 0xFFFF0000u, upper_b = this->t.c.ebx & 0xFFFF0000u;
    this->t.c.ebp = o;
    const u32 entry = this->dword(table() + 4 * kind);
    EXPECT_TRUE(this->t.run(entry));
    // Both outputs are written even when carry is set and they hold no point; callers use them
    // only after a true result.
    x = static_cast<u16>(this->t.c.eax);
    y = static_cast<u16>(this->t.c.ebx);
    if (!this->t.c.cf) {
      EXPECT_EQ(this->t.c.eax & 0xFFFF0000u, upper_a);
      EXPECT_EQ(this->t.c.ebx & 0xFFFF0000u, upper_b);
    }
    return !this->t.c.cf;
  }
};
TYPED_TEST_SUITE(TargetPoints, Releases);

TYPED_TEST(TargetPoints, AMovingObjectShowsTheLastNodeOfItsPath) {
  struct Case {
    std::vector<std::pair<u32, u32>> links;
    u8 mode;
    bool found;
    u16 x;
  };
  // The walk follows the links to the node that has none after it: 5, 9, 2 ends at node 2, hence x
  // 102 and y 202.
  const Case cases[] = {{{{5, 0}}, 1, true, 105},
                        {{{5, 9}, {9, 2}, {2, 0}}, 1, true, 102},
                        {{{5, 9}, {9, 9}}, 1, true, 109},  // a node naming itself ends the path
                        {{}, 1, false, 0},
                        {{{5, 0}}, 2, false, 0},
                        {{}, 2, false, 0}};
  for (const Case& k : cases) {
    this->path(k.links);
    this->set_byte(this->o + ObjectRecord::mode, k.mode);
    u16 x = 0, y = 0;
    EXPECT_EQ(this->get(0, x, y), k.found);
    if (k.found) {
      EXPECT_EQ(x, k.x);
      EXPECT_EQ(y, k.x + 100);
    }
  }
}

// A path whose nodes run in a cycle has no end: the walk stops after as many
// steps as the node pool has nodes, and the node reached gives the point.
TYPED_TEST(TargetPoints, APathThatRunsInACycleEndsAtTheNodeReached) {
  using L = TypeParam;
  this->path({{5, 9}, {9, 2}, {2, 5}});
  this->t.c.ebp = this->o;
  this->t.run(L::find_path_destination.address);
  EXPECT_FALSE(this->t.c.cf);
  const u16 x = recomp::ax(this->t.c);
  // Where the walk stops depends on the size of the node pool, so each of the three nodes is
  // accepted. The y check then proves that both coordinates come from the same node.
  EXPECT_TRUE(x == 105 || x == 109 || x == 102) << x;
  EXPECT_EQ(recomp::bx(this->t.c), x + 100);
}

TYPED_TEST(TargetPoints, TheReferenceGetterShowsAPlainPointOrAnEnemy) {
  using L = TypeParam;
  const u32 enemy = this->object(60);
  this->set_word(enemy + ObjectRecord::x, 1234);
  this->set_word(enemy + ObjectRecord::y, 1500);
  struct Case {
    u16 reference, px, py;
    bool enemy_found;
    bool found;
    u16 x, y;
  };
  // Reference 3456 means the stored point itself, and (0, 0) counts as a point there. Reference 21
  // has to be resolved: the enemy's own position (1234, 1500) wins over the stored (700, 800), and
  // a failed search gives no point.
  const Case cases[] = {{3456, 0, 0, false, true, 0, 0},
                        {3456, 700, 800, false, true, 700, 800},
                        {21, 700, 800, true, true, 1234, 1500},
                        {21, 700, 800, false, false, 0, 0}};
  for (const Case& k : cases) {
    this->set_word(this->o + Weapon::target_reference, k.reference);
    this->set_word(this->o + Weapon::target_point_x, k.px);
    this->set_word(this->o + Weapon::target_point_y, k.py);
    // The stub answers as the getter expects: carry clear for an enemy, with its record in ESI.
    this->stub(L::is_enemy_target, {.body =
                                        [&k, enemy](CpuState& c) {
                                          c.cf = !k.enemy_found;
                                          c.esi = enemy;
                                        },
                                    .kept = kept_registers::all & ~kept_registers::esi});
    // Earlier calls are dropped so that the count below belongs to this case alone.
    this->t.forget_calls();
    u16 x = 1, y = 1;
    EXPECT_EQ(this->get(1, x, y), k.found) << k.reference;
    EXPECT_EQ(this->calls_of(L::is_enemy_target).size(), k.reference == 3456 ? 0u : 1u);
    if (k.found) {
      EXPECT_EQ(x, k.x);
      EXPECT_EQ(y, k.y);
    }
  }
}

TYPED_TEST(TargetPoints, TheOtherGettersShowNothingOrTheCurrentObjectsReference) {
  using L = TypeParam;
  u16 x = 0, y = 0;
  EXPECT_FALSE(this->get(2, x, y));
  const u32 current = this->object(3);
  this->stub(L::current_object_record, {.body = [current](CpuState& c) { c.ebp = c.eax = current; },
                                        .kept = kept_registers::all & ~(kept_registers::ebp | kept_registers::eax)});
  // The resolver takes the record in EBP and returns the point in CX and DX; the getter has to
  // move it to AX and BX. EDI must reach the resolver as the caller set it, which is why it is set
  // after the poisoning.
  this->stub(L::resolve_target_reference_position, {.body = [current](CpuState& c) {
                                                      EXPECT_EQ(c.ebp, current);
                                                      EXPECT_EQ(c.edi, 0xFFFFFFFFu);
                                                      recomp::set_cx(c, 640);
                                                      recomp::set_low16(c.edx, 480);
                                                    }});
  this->t.poison_registers();
  this->t.c.edi = 0xFFFFFFFFu;
  this->t.run(L::get_current_object_reference_point.address);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.eax & 0xFFFF, 640u);
  EXPECT_EQ(this->t.c.ebx & 0xFFFF, 480u);
}

class AreaHit : public ShotHarness<Dos> {};

TEST_F(AreaHit, TheBoxLiesBelowAndRightOfThePoint) {
  using L = Dos;
  const u32 point = 0x00C80000;
  set_word(point, 1000);
  set_word(point + 2, 2000);
  // This stub keeps no registers and returns EDI as 0, so the EDI check at the end passes only if
  // the routine saves and restores it.
  stub(L::gather_objects_in_box, {.body = [](CpuState& c) { c.edi = 0; }, .kept = kept_registers::none});
  stub(L::hit_listed_objects);
  t.poison_registers();
  t.c.ebp = point;
  const u32 edi = t.c.edi;
  run(L::hit_objects_around_point);
  const auto boxes = calls_of(L::gather_objects_in_box);
  ASSERT_EQ(boxes.size(), 1u);
  // The corners are offsets from the point (1000, 2000): x runs from 1000 - 6 to 1000 + 38, y from
  // 2000 + 10 to 2000 + 36.
  EXPECT_EQ(boxes[0].eax & 0xFFFF, 994u);
  EXPECT_EQ(boxes[0].ebx & 0xFFFF, 2010u);
  EXPECT_EQ(boxes[0].ecx & 0xFFFF, 1038u);
  EXPECT_EQ(boxes[0].edx & 0xFFFF, 2036u);
  const auto hits = calls_of(L::hit_listed_objects);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ((hits[0].edx >> 8) & 0xFF, 80u);
  EXPECT_EQ(t.c.edi, edi);
  EXPECT_FALSE(Win::hit_objects_around_point.exists());
}

// The DOS movie clock: milliseconds since the start at time scale 1000.
class MovieClock : public ShotHarness<Dos> {
 public:
  u32 played = 0;
  MovieClock() {
    stub(Dos::sound_stream_position, {.body = [this](CpuState& c) { c.eax = played; },
                                      .kept = kept_registers::all & ~kept_registers::eax});
    put(Dos::movie_sound_rate, 11025);
    put(Dos::movie_sound_flag, 0);
    put(Dos::movie_time_scale, 1000);
  }
  u32 clock() {
    t.poison_registers();
    // The snapshot is taken after the poisoning, so a change to a register other than EAX, which
    // carries the result, shows up.
    const CpuState before = t.c;
    run(Dos::movie_clock);
    expect_registers_kept(before, kept_registers::eax);
    return t.c.eax;
  }
};

TEST_F(MovieClock, WithSoundTheClockFollowsTheBytesPlayed) {
  put(Dos::movie_sound_clock_on, 1);
  struct Case {
    u32 played, flag, clock;
  };
  // With the flag set the same bytes count for twice the time: 1000 bytes give 45 instead of 22.
  // The expected values include the routine's own rounding: 22,050 * 60 bytes are 60 seconds but
  // read 60025, so an exact formula would fail here.
  const Case cases[] = {{0, 0, 0},
                        {1000, 0, 22},
                        {1000, 1, 45},
                        // Stereo at 22,050 bytes a second, five seconds in: the
                        // product passes 2^31 and still counts on.
                        {110250, 1, 5002},
                        {22050 * 60, 1, 60025}};
  for (const Case& k : cases) {
    played = k.played;
    put(Dos::movie_sound_flag, k.flag);
    EXPECT_EQ(clock(), k.clock) << k.played;
    EXPECT_EQ(calls_of(Dos::movie_tick_clock_dos).size(), 0u);
  }
}

TEST_F(MovieClock, WithoutSoundTheClockFollowsTheTicks) {
  put(Dos::movie_sound_clock_on, 0);
  struct Case {
    u32 start, now, scale, clock;
  };
  // Seventy ticks make one second: 570 - 500 gives 1000 at scale 1000 and 15 at scale 15. One tick
  // gives 14 at scale 1000 and 0 at scale 70. In the last case the counter wraps, and the unsigned
  // difference 0x36 - 0xFFFFFFF0 is still 70.
  const Case cases[] = {{500, 500, 1000, 0}, {500, 570, 15, 15}, {500, 570, 1000, 1000},
                        {500, 501, 70, 0},   {500, 501, 1000, 14}, {0xFFFFFFF0u, 0x36, 1000, 1000}};
  for (const Case& k : cases) {
    put(Dos::movie_start_tick, k.start);
    put(Dos::timer_tick_count, k.now);
    put(Dos::movie_time_scale, k.scale);
    EXPECT_EQ(clock(), k.clock) << k.now - k.start << " " << k.scale;
  }
  EXPECT_TRUE(calls_of(Dos::sound_stream_position).empty());
}

}  // namespace
}  // namespace kolv::testing
