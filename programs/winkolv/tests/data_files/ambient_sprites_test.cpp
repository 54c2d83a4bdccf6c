/*
 * Runs the ambient-sprite routines of both releases inside a guest harness and checks what they
 * leave in guest memory and registers and which other routines they call. The fixture stubs the
 * drawing, pointer and random routines through a call log, then lays out ten small animation
 * sequences that both sprites' tables point to. A test writes sprite, pointer or object state
 * straight into guest memory, runs one routine by its address, and reads the fields back or looks
 * through the logged calls. Sprite tests share the camera at (1000, 2000) and the rule that a
 * sprite whose x and y are both 0 is absent. The last test covers the search for an owned
 * structure and needs no fixture.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "call_log.h"
#include "data_files/ambient_sprites.h"
#include "release_table.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::CallLog;
using testing::LoggedCall;
namespace kept = recomp::testing::kept_registers;

// Guest address of the fixture's sequence records, 0x40 bytes apart. Each holds a base image, a
// duration and then a list of frame numbers closed by 0xFFFFFFFF.
constexpr u32 sequences_at = 0x00680000;

template <class L>
class Ambient : public ::testing::Test {
 protected:
  Ambient() : log(t) {
    testing::install_release(t, L::is_dos);
    log.stub(L::add_sprite_to_draw_list.address, 0, {.body = nullptr, .kept = kept::none});
    log.stub(L::pointer_view_position.address, 0, {.body = [this](CpuState& c) {
                                                     c.eax = pointer_x;
                                                     c.ebx = pointer_y;
                                                   }});
    // Draws are served from the front of the queue, and an empty queue answers 0, so a test that
    // sets no draws still runs the same way each time.
    log.stub(L::random_next.address, 0, {.body = [this](CpuState& c) {
                                           c.eax = randoms.empty() ? 0 : randoms.front();
                                           if (!randoms.empty()) randoms.pop_front();
                                         },
                                         .kept = kept::all & ~kept::eax});
    // Answers the same value however often it is called and ignores the bounds passed in; tests
    // that care about the bounds read them from the log.
    log.stub(L::random_between.address, 0, {.body = [this](CpuState& c) { c.eax = between; },
                                            .kept = kept::all & ~kept::eax});
    // Sequence k: base 100 k, duration 5 + k, frames 0, 1, 2 (none for 9).
    for (u32 k = 0; k < 10; ++k) {
      const u32 at = sequences_at + 0x40 * k;
      wr32(t.c, at, 100 * k);
      wr32(t.c, at + 4, 5 + k);
      // Sequence 9 has the end mark in its very first slot, so it ends at step 0 and can stand in
      // for an empty sequence.
      for (u32 f = 0; f < 3; ++f) wr32(t.c, at + 8 + 4 * f, k == 9 ? 0xFFFFFFFFu : f);
      // The end mark sits in slot 3, which is why tests put a sprite at step 3 to have its
      // sequence end at once.
      wr32(t.c, at + 8 + 12, 0xFFFFFFFFu);
      // Both tables point at the same records, but each has its own slots: redirecting a slot of
      // table A leaves sprite B's sequences as they were.
      wr32(t.c, L::ambient_sequences_a + 4 * k, at);
      wr32(t.c, L::ambient_sequences_b + 4 * k, at);
    }
    // With this camera a sprite at (1100, 2150) is drawn at view position (100, 150).
    put(t.c, L::camera_x, 1000);
    put(t.c, L::camera_y, 2000);
  }
  // Sprite A at (x, y) in `sequence` at `step`, with `countdown` frames left.
  void sprite_a(u32 x, u32 y, u32 sequence, u32 step = 0, u32 countdown = 5) {
    // The order of the values fixes the field offsets that a() and b() take: x 0, y 4, step 8,
    // sequence 12, countdown 16, sequence table 20.
    const u32 values[6] = {x, y, step, sequence, countdown, L::ambient_sequences_a};
    for (u32 i = 0; i < 6; ++i) wr32(t.c, L::ambient_sprite_a + 4 * i, values[i]);
  }
  u32 a(u32 field) { return rd32(t.c, L::ambient_sprite_a + field); }
  u32 b(u32 field) { return rd32(t.c, L::ambient_sprite_b + field); }
  // A failed ASSERT leaves only this helper; the calling test goes on to its next line.
  void step() { ASSERT_TRUE(t.run(L::step_ambient_sprite.address)); }
  // The logged draws in call order, each as {image, {x, y}}. Only the low 16 bits of the
  // coordinates are compared, as the upper halves of the registers are not part of the check.
  std::vector<std::pair<u32, std::pair<u32, u32>>> sprites() {
    std::vector<std::pair<u32, std::pair<u32, u32>>> out;
    for (const LoggedCall& k : log.calls_to(L::add_sprite_to_draw_list.address))
      out.push_back({k.ecx, {k.eax & 0xFFFF, k.ebx & 0xFFFF}});
    return out;
  }
  u32 object(u32 k) { return L::object_table + 184 * k; }
  // Writes an object that the nearest-object search accepts: at offset 49, bit 2 makes it visible
  // and the low bits give a nonzero side. The search also looks at the mode at offset 121, and the
  // position is two 16-bit values at 44 and 46.
  void counting_object(u32 k, u16 x, u16 y, u8 mode = 0) {
    wr8(t.c, object(k) + 49, 4 | 1);
    wr8(t.c, object(k) + 121, mode);
    wr16(t.c, object(k) + 44, x);
    wr16(t.c, object(k) + 46, y);
  }

  // Must stay declared before the log: members are built in declaration order, and the log is
  // constructed from the harness.
  GuestHarness t;
  CallLog log;
  std::deque<u32> randoms;
  u32 pointer_x = 0, pointer_y = 0, between = 4;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(Ambient, Releases);

TYPED_TEST(Ambient, NothingInALinkedGameOrForAnAbsentSprite) {
  using L = TypeParam;
  this->sprite_a(1100, 2100, 4);
  put(this->t.c, L::linked_game_flag, 1);
  ASSERT_TRUE(this->t.run(L::update_ambient_sprites.address));
  ASSERT_TRUE(this->t.run(L::schedule_ambient_sprites.address));
  EXPECT_TRUE(this->log.calls().empty());
  put(this->t.c, L::linked_game_flag, 0);
  // Position (0, 0) marks the sprite absent, although its sequence and countdown are still valid.
  this->sprite_a(0, 0, 4);
  this->step();
  EXPECT_TRUE(this->sprites().empty());
}

TYPED_TEST(Ambient, AFrameIsDrawnAtTheViewPositionAndCountsDown) {
  using L = TypeParam;
  // Sequence 2 at step 1 gives image 100 * 2 + 1 = 201, and the countdown goes from 3 to 2.
  this->sprite_a(1100, 2150, 2, 1, 3);
  this->step();
  EXPECT_EQ(this->sprites(), (std::vector<std::pair<u32, std::pair<u32, u32>>>{{201, {100, 150}}}));
  EXPECT_EQ(this->log.calls_to(L::add_sprite_to_draw_list.address)[0].edx, 0u);
  EXPECT_EQ(this->a(16), 2u);
  EXPECT_EQ(this->a(8), 1u);
  // The last frame of a sequence of 0-3 lasts the sequence's duration.
  this->step();
  // The countdown goes 2, 1, 0 over these two steps; on reaching 0 the sprite moves to step 2 and
  // reloads the duration, 5 + 2 = 7.
  this->step();
  EXPECT_EQ(this->a(8), 2u);
  EXPECT_EQ(this->a(16), 7u);
  // Idle frames last 8 to 15 frames, drawn from the generator.
  this->sprite_a(1100, 2150, 5, 0, 1);
  // The low bits of the draw are 3, giving 8 + 3 = 0xB. Sequence 5's own duration is 10, so the
  // expected value can't have come from there.
  this->randoms = {0x1233};
  this->step();
  EXPECT_EQ(this->a(16), 0xBu);
}

TYPED_TEST(Ambient, SequencesFollowEachOther) {
  using L = TypeParam;
  struct Case {
    u32 sequence, next;
  };
  // At the end of each sequence: arrival -> 2, reaction -> leaving, 2 and
  // the idle ones -> a random idle sequence; the next sequence's first
  // frame is drawn in the same step.
  for (const Case& k : {Case{1, 2}, Case{0, 3}, Case{2, 7}, Case{6, 7}}) {
    this->log.clear();
    this->between = 7;
    this->sprite_a(1100, 2100, k.sequence, 3);
    this->step();
    EXPECT_EQ(this->a(12), k.next) << k.sequence;
    EXPECT_EQ(this->a(8), 0u);
    // For sequence 7 this is 5 + 7 - 1 = 11: even an idle sequence takes its first countdown from
    // the stored duration, not from the generator.
    EXPECT_EQ(this->a(16), 5 + k.next - 1) << "the new sequence's duration, counted once";
    EXPECT_EQ(this->sprites().at(0).first, 100 * k.next);
    const bool random = k.sequence >= 2;
    EXPECT_EQ(this->log.calls_to(L::random_between.address).size(), random ? 1u : 0u);
    if (random) {
      // The bounds handed to the generator are 4 and 8, the first and last idle sequences.
      EXPECT_EQ(this->log.calls_to(L::random_between.address)[0].ebx & 0xFFFF, 4u);
      EXPECT_EQ(this->log.calls_to(L::random_between.address)[0].ecx & 0xFFFF, 8u);
    }
  }
  // The end of the leaving sequence removes the sprite.
  this->sprite_a(1100, 2100, 3, 3);
  this->step();
  // The OR is 0 only if both coordinates are 0, which is the mark of an absent sprite.
  EXPECT_EQ(this->a(0) | this->a(4), 0u);
}

TYPED_TEST(Ambient, SequencesThatAllEndAtOnceStopAfterTheTable) {
  using L = TypeParam;
  // Every idle sequence empty: the chain is cut after eleven changes.
  for (u32 k = 4; k <= 8; ++k) wr32(this->t.c, L::ambient_sequences_a + 4 * k, sequences_at + 0x40 * 9);
  // The stub picks 5 every time and sequence 5 is now empty, so without a limit on changes the
  // chain would never end.
  this->between = 5;
  this->sprite_a(1100, 2100, 2, 3);
  this->step();
  EXPECT_EQ(this->log.calls_to(L::random_between.address).size(), 11u);
  EXPECT_TRUE(this->sprites().empty());
}

TYPED_TEST(Ambient, ThePointerWindowIsOneToTwelvePixels) {
  using L = TypeParam;
  struct Case {
    int dx, dy;
    bool on;
  };
  // Offsets 1 and 12 are inside on both axes, while 0, 13 and -1 are outside; each rejected case
  // fails on one axis only.
  for (const Case& k : {Case{0, 5, false}, Case{5, 0, false}, Case{1, 1, true}, Case{12, 12, true},
                        Case{13, 5, false}, Case{5, 13, false}, Case{-1, 5, false}}) {
    this->log.clear();
    this->sprite_a(1100, 2100, 4, 0, 5);
    // The sprite stands at view position (100, 100), so dx and dy are the pointer's offset from
    // it.
    this->pointer_x = static_cast<u32>(100 + k.dx);
    this->pointer_y = static_cast<u32>(100 + k.dy);
    put(this->t.c, L::ambient_sprite_instance, 1);
    this->step();
    const auto drawn = this->sprites();
    ASSERT_EQ(drawn.size(), k.on ? 2u : 1u) << k.dx << "," << k.dy;
    if (k.on) {
      // The marker is drawn after the frame, 12 pixels above the sprite (100 - 12 = 88), and
      // instance 1 selects the image one past the marker's base.
      EXPECT_EQ(drawn[1], (std::pair<u32, std::pair<u32, u32>>{L::ambient_marker_image + 1, {100, 88}}));
    }
  }
}

TYPED_TEST(Ambient, AHeldButtonOnASpriteStartsTheReactionOfBoth) {
  using L = TypeParam;
  this->sprite_a(1100, 2100, 4, 1, 5);
  const u32 b_values[6] = {1116, 2100, 2, 6, 9, L::ambient_sequences_b};
  for (u32 i = 0; i < 6; ++i) wr32(this->t.c, L::ambient_sprite_b + 4 * i, b_values[i]);
  // The pointer is 5 pixels inside sprite A but 11 to the left of B, whose view x is 116. Only A
  // is hit, yet both must react.
  this->pointer_x = 105, this->pointer_y = 105;
  put(this->t.c, L::button_state_byte, 1);
  ASSERT_TRUE(this->t.run(L::update_ambient_sprites.address));
  EXPECT_EQ(get(this->t.c, L::ambient_sprite_touched), 1);
  for (u32 field : {8u, 12u}) {
    EXPECT_EQ(this->a(field), 0u);
    EXPECT_EQ(this->b(field), 0u);
  }
  // The reaction starts with a countdown of 2, not with sequence 0's duration of 5.
  EXPECT_EQ(this->a(16), 2u);
  EXPECT_EQ(this->b(16), 2u);
  EXPECT_EQ(this->b(0), 1116u) << "positions stay";
  EXPECT_EQ(get(this->t.c, L::ambient_sprite_instance), 1);
  // In the leaving sequence a click does nothing.
  this->sprite_a(1100, 2100, 3, 0, 5);
  // With B absent, only A could set the touched flag in this run.
  wr32(this->t.c, L::ambient_sprite_b, 0);
  wr32(this->t.c, L::ambient_sprite_b + 4, 0);
  ASSERT_TRUE(this->t.run(L::update_ambient_sprites.address));
  // The flag was left at 1 by the first run and is not reset here, so the update itself has to
  // clear it.
  EXPECT_EQ(get(this->t.c, L::ambient_sprite_touched), 0);
  EXPECT_EQ(this->a(12), 3u);
  EXPECT_EQ(this->a(16), 4u);
}

TYPED_TEST(Ambient, AnObjectWithinAbout190PixelsTouchesTheSprite) {
  using L = TypeParam;
  u32 nearest = 0;
  // Replaces the real search so that each case can dictate its answer; the lambda holds a
  // reference, so changing the variable is enough.
  this->log.stub(L::nearest_object_distance_sq.address, 0,
                 {.body = [&nearest](CpuState& c) { c.eax = nearest; }, .kept = kept::none});
  struct Case {
    u32 sequence, nearest;
    bool touches;
  };
  // The limit is 36096, just under 190 squared (36100). The answer 0xFFFFFFFF for no object must
  // be compared as unsigned, since as -1 it would pass for very near. Sequences 0 and 3 ignore
  // even an object at distance 0.
  for (const Case& k : {Case{4, 36096, true}, Case{4, 36097, false}, Case{4, 0xFFFFFFFFu, false},
                        Case{2, 0, true}, Case{0, 0, false}, Case{3, 0, false}}) {
    this->log.clear();
    nearest = k.nearest;
    put(this->t.c, L::ambient_sprite_touched, 0);
    this->sprite_a(1100, 2100, k.sequence, 0, 5);
    this->step();
    EXPECT_EQ(get(this->t.c, L::ambient_sprite_touched), k.touches ? 1 : 0) << k.sequence << " " << k.nearest;
    const auto asked = this->log.calls_to(L::nearest_object_distance_sq.address);
    // During the reaction and leaving sequences the search isn't even called.
    ASSERT_EQ(asked.size(), k.sequence == 0 || k.sequence == 3 ? 0u : 1u);
    if (!asked.empty()) {
      EXPECT_EQ(asked[0].eax, 1100u);
      EXPECT_EQ(asked[0].ebx, 2100u);
    }
    EXPECT_EQ(this->a(16), k.touches ? 5u : 4u) << "a touch returns before the countdown";
  }
}

TYPED_TEST(Ambient, NearestObjectsAreListedAndSorted) {
  using L = TypeParam;
  ASSERT_TRUE(this->t.run(L::nearest_object_distance_sq.address));
  EXPECT_EQ(this->t.c.eax, 0xFFFFFFFFu) << "no object counts";
  this->counting_object(3, 130, 140);        // 30^2 + 40^2 = 2500
  this->counting_object(9, 100, 110, 16);    // 100
  this->counting_object(20, 100, 100, 15);   // 0
  this->counting_object(30, 90, 100, 3);     // 100, after object 9 in the table
  this->counting_object(40, 100, 100, 2);    // mode 2: no
  this->counting_object(50, 100, 100);
  wr8(this->t.c, this->object(50) + 49, 4);  // side bits 0: no
  this->counting_object(60, 100, 100);
  wr8(this->t.c, this->object(60) + 49, 1);  // not visible: no
  this->counting_object(70, 65535, 100);     // x - 100 taken as a signed 16-bit value: -101
  // The reference point goes in through EAX and EBX; the squared distance of the nearest object
  // comes back in EAX.
  this->t.c.eax = 100, this->t.c.ebx = 100;
  ASSERT_TRUE(this->t.run(L::nearest_object_distance_sq.address));
  EXPECT_EQ(this->t.c.eax, 0u);
  EXPECT_EQ(this->t.c.esi, L::object_distance_list);
  // Objects 3, 9, 20, 30 and 70 count; 40, 50 and 60 each fail one condition.
  EXPECT_EQ(get(this->t.c, L::object_distance_count), 5);
  EXPECT_EQ(get(this->t.c, L::distance_reference_x), 100u);
  std::vector<std::pair<u32, u32>> list;
  // A list entry is 8 bytes: the object's address, then its squared distance.
  for (u32 k = 0; k < 5; ++k)
    list.push_back({rd32(this->t.c, L::object_distance_list + 8 * k), rd32(this->t.c, L::object_distance_list + 8 * k + 4)});
  // Equal neighbours swap on each pass: five passes leave 9 and 30 in the
  // order the swaps give.
  EXPECT_EQ(list[0], (std::pair<u32, u32>{this->object(20), 0}));
  // Objects 9 and 30 tie at 100, so only the distances are checked here and either order passes.
  EXPECT_EQ(list[1].second, 100u);
  EXPECT_EQ(list[2].second, 100u);
  EXPECT_EQ(list[3], (std::pair<u32, u32>{this->object(3), 2500}));
  EXPECT_EQ(list[4], (std::pair<u32, u32>{this->object(70), 101u * 101}));
}

TYPED_TEST(Ambient, TheSpawnChanceAndThePause) {
  using L = TypeParam;
  // The carry flag reports that no region was found, so nothing is placed; the number of lookups
  // still shows whether a spawn was tried.
  this->log.stub(L::find_region_at_point.address, 0, {.body = [](CpuState& c) { c.cf = 1; }});
  struct Case {
    u8 side_0, side_1;
    u32 phase, drawn;
    bool spawns;
  };
  // A spawn needs a first share of at least 80, a second of at most 15, phase 0 and a draw of at
  // most 42. Each failing case breaks just one of these.
  for (const Case& k : {Case{80, 15, 0, 42, true}, Case{80, 15, 0, 43, false}, Case{79, 15, 0, 0, false},
                        Case{80, 16, 0, 0, false}, Case{100, 0, 1, 0, false}}) {
    this->log.clear();
    wr8(this->t.c, L::side_territory_shares, k.side_0);
    wr8(this->t.c, L::side_territory_shares + 1, k.side_1);
    put(this->t.c, L::frame_phase_counter, k.phase);
    put(this->t.c, L::ambient_spawn_pause, 0);
    this->between = k.drawn;
    ASSERT_TRUE(this->t.run(L::schedule_ambient_sprites.address));
    EXPECT_EQ(this->log.calls_to(L::find_region_at_point.address).size(), k.spawns ? 1u : 0u) << k.drawn;
    // The pause starts whether the placement worked or not.
    EXPECT_EQ(get(this->t.c, L::ambient_spawn_pause), k.spawns ? 10000u : 0u);
  }
  // While the pause is nonzero, a call takes one off it.
  put(this->t.c, L::ambient_spawn_pause, 3);
  ASSERT_TRUE(this->t.run(L::schedule_ambient_sprites.address));
  EXPECT_EQ(get(this->t.c, L::ambient_spawn_pause), 2u);
}

TYPED_TEST(Ambient, PlacingThePair) {
  using L = TypeParam;
  constexpr u32 region = 0x00690000;
  wr16(this->t.c, region + 0, 10);
  wr16(this->t.c, region + 2, 20);
  wr16(this->t.c, region + 4, 30);
  wr16(this->t.c, region + 6, 40);
  this->log.stub(L::find_region_at_point.address, 0, {.body = [](CpuState& c) {
                                                         c.cf = 0;
                                                         c.esi = region;
                                                       }});
  this->log.stub(L::tile_cell_address.address, 0, {.body = [](CpuState& c) {
                                                     // The map has 128 cells per row and 16 pixels per
                                                     // tile: for (192, 192) the column is 192 >> 4 = 12
                                                     // and the row part 192 * 8 = 12 * 128.
                                                     c.esi = L::tile_map + ((c.eax >> 4) & 0xFFF) + (c.ebx & 0xFFF0) * 8;
                                                   }});
  this->log.stub(L::start_map_point_effect.address);
  put(this->t.c, L::home_point_x, 560);
  put(this->t.c, L::home_point_y, 1248);
  // A draw below 4 (one in 16): next to the home point, whatever the terrain.
  this->randoms = {0x0043};
  ASSERT_TRUE(this->t.run(L::spawn_ambient_sprites.address));
  // The pair lands 64 right of and 48 below the home point, (560 + 64, 1248 + 48), with B another
  // 16 to the right.
  EXPECT_EQ(this->a(0), 624u);
  EXPECT_EQ(this->a(4), 1296u);
  EXPECT_EQ(this->b(0), 640u);
  EXPECT_EQ(this->a(12), 1u);
  // Arrival also starts with a countdown of 2, although the stored duration of sequence 1 is 6.
  EXPECT_EQ(this->a(16), 2u);
  EXPECT_EQ(this->a(20), L::ambient_sequences_a);
  EXPECT_EQ(this->b(20), L::ambient_sequences_b);
  // While sprite A is present nothing is placed.
  this->randoms = {0x0004};
  this->log.clear();
  ASSERT_TRUE(this->t.run(L::spawn_ambient_sprites.address));
  EXPECT_TRUE(this->log.calls().empty());
  // On a random tile of the region: its terrain and its right and lower
  // neighbours must be clear (0 or 7, bit 7 ignored).
  wr32(this->t.c, L::ambient_sprite_a, 0);
  // Only A is cleared. B keeps its earlier coordinates and placing goes ahead all the same, so
  // presence is judged by A alone.
  wr32(this->t.c, L::ambient_sprite_a + 4, 0);
  // The same answer serves both axes, and tile 12 starts at pixel 12 * 16 = 192.
  this->between = 12;  // tile 12, 12
  const u32 cell = L::tile_map + 12 * 128 + 12;
  // Terrain bytes lie 0x4000 past the map cell; adding 1 gives the right neighbour and 0x80 the
  // one below. 0x87 without bit 7 is 7, which is clear.
  for (u32 offset : {0x4000u, 0x4001u, 0x4080u, 0x4081u}) wr8(this->t.c, cell + offset, 0x87);
  wr8(this->t.c, cell + 0x4081, 5);
  this->randoms = {0x0004};
  ASSERT_TRUE(this->t.run(L::spawn_ambient_sprites.address));
  EXPECT_EQ(this->a(0), 0u) << "the lower-right terrain is not clear";
  wr8(this->t.c, cell + 0x4081, 0);
  // The failed try used up its draw, and an empty queue would answer 0, which means the home
  // point.
  this->randoms = {0x0004};
  ASSERT_TRUE(this->t.run(L::spawn_ambient_sprites.address));
  EXPECT_EQ(this->a(0), 192u);
  EXPECT_EQ(this->a(4), 192u);
  // With the effect mode 2, about one spawn in four starts the map-point
  // effect: bit 5 of one draw and bit 6 of the next.
  put(this->t.c, L::ambient_effect_mode, 2);
  for (const std::pair<u32, u32>& draws : {std::pair<u32, u32>{0x20, 0x40}, std::pair<u32, u32>{0x20, 0x00}}) {
    wr32(this->t.c, L::ambient_sprite_a, 0);
    wr32(this->t.c, L::ambient_sprite_a + 4, 0);
    this->log.clear();
    // The first draw, 1, is below 4 and chooses the home point, so the effect is expected at (624,
    // 1296). The other two feed the effect's chance: 0x20 has bit 5 set and 0x40 bit 6, and both
    // are needed.
    this->randoms = {0x0001, draws.first, draws.second};
    ASSERT_TRUE(this->t.run(L::spawn_ambient_sprites.address));
    const auto effects = this->log.calls_to(L::start_map_point_effect.address);
    ASSERT_EQ(effects.size(), draws.second ? 1u : 0u);
    if (!effects.empty()) {
      EXPECT_EQ(effects[0].eax & 0xFFFF, 624u);
      EXPECT_EQ(effects[0].ebx & 0xFFFF, 1296u);
    }
  }
}

TEST(AmbientWin, AnOwnedActiveStructureOfType8) {
  GuestHarness t;
  testing::install_release(t, false);
  constexpr u32 region_ours = 0x00690000, region_theirs = 0x00690100;
  wr8(t.c, region_ours + 8, 2);
  wr8(t.c, region_theirs + 8, 3);
  put(t.c, Win::local_player_side, 2);
  // Fills in the fields the scan tests: type at 4, active at 28 and the region pointer at 30, in
  // records of 80 bytes. The owner isn't in the record itself but in the region's byte 8.
  auto structure = [&](u32 k, u8 type, u16 active, u32 region) {
    const u32 at = Win::structure_table + 80 * k;
    wr8(t.c, at + 4, type);
    wr16(t.c, at + 28, active);
    wr32(t.c, at + 30, region);
  };
  // Runs the test and returns its answer, which comes back in the carry flag. The registers are
  // poisoned before the copy is taken, so a changed EBP or ECX shows up against distinctive
  // values.
  auto owns = [&] {
    t.poison_registers();
    const recomp::CpuState before = t.c;
    EXPECT_TRUE(t.run(Win::local_side_owns_structure_type_8.address));
    EXPECT_EQ(t.c.ebp, before.ebp);
    EXPECT_EQ(t.c.ecx, before.ecx);
    return t.c.cf == 1;
  };
  EXPECT_FALSE(owns()) << "no structure of type 8";
  // Three near misses, each failing one condition: not active, another side's region, another
  // type.
  structure(3, 8, 0, region_ours);
  structure(4, 8, 1, region_theirs);
  structure(5, 7, 1, region_ours);
  EXPECT_FALSE(owns());
  // Record 34 is the last of the table, so this also checks that the scan reaches its end.
  structure(34, 8, 1, region_ours);
  EXPECT_TRUE(owns());
  // The first match ends the scan: a later record with a bad region
  // pointer is never read.
  structure(6, 8, 1, region_ours);
  // Record 7 has the right type and is active, so a scan that got this far would have to follow
  // its pointer to learn the side.
  structure(7, 8, 1, 0xFFFFFFF0u);
  EXPECT_TRUE(owns());
}

}  // namespace
}  // namespace kolv
