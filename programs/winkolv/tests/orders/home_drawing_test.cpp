/*
 * Checks how home points are drawn, how the gate moves and is triggered, and how crowded objects
 * are spread apart. The fixtures and tests set up guest memory and put stubs in place of called
 * routines; a stub logs the registers of its call or returns a result the test has chosen. A test
 * then runs one routine and compares logs, globals and registers with expected values. Logs grow
 * from run to run, so one that already holds entries is cleared before the next comparison. The
 * typed suites run for the types in Releases, while the gate trigger is tested on Dos alone.
 */
#include <tuple>
#include <vector>

#include "object_actions/group_record.h"
#include "orders/sides.h"
#include "orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// A picture drawn: x, y on the screen and the picture number.
using Drawn = std::tuple<u16, u16, u16>;

template <class L>
class HomeDrawing : public OrdersHarness<L> {
 protected:
  // Guest address of the stub that stands for the driver's drawing routine. It is written into the
  // first entry of render_driver_table, so a call made through that entry lands in the stub.
  static constexpr u32 draw_routine = 0x00420000;
  HomeDrawing() {
    auto& c = this->t.c;
    wr32(c, L::render_driver_table, draw_routine);
    this->t.stub(draw_routine, keeping(kept::none, [this](CpuState& c) {
                   const auto& in = this->t.calls().back();
                   // The registers come from the recorded call. Storing them as u16 drops their
                   // upper halves, so the comparisons cover the low words only.
                   drawn.emplace_back(in.eax, in.ebx, in.ecx);
                 }));
    this->stub(L::add_sprite_to_draw_list, keeping(kept::none, [this](CpuState& c) {
                 const auto& in = this->t.calls().back();
                 sprites.emplace_back(in.eax, in.ebx, in.ecx);
                 // The low word of EDX has to be 0 for each sprite added; the upper half is not
                 // looked at.
                 EXPECT_EQ(in.edx & 0xFFFF, 0u);
               }));
    put(c, L::camera_x, 10);
    put(c, L::camera_y, 20);
    // Entry k is a pair of words, x then y, at (1000(k+1), 100(k+1)). The points lie so far apart
    // that a logged position tells which home it belongs to.
    for (u32 k = 0; k < 4; ++k) {
      wr16(c, L::side_home_points + 4 * k, 1000 * (k + 1));
      wr16(c, L::side_home_points + 4 * k + 2, 100 * (k + 1));
    }
    // The three bases are far enough apart that a logged picture number shows which of them was
    // used.
    put(c, L::home_frame_picture_base, 300);
    put(c, L::absent_home_frame_picture_base, 400);
    put(c, L::gate_picture_base, 900);
    for (u32 s = 0; s < 4; ++s) wr8(c, L::side_state + s, 255);
  }
  // The six pictures of a frame at home entry `entry`.
  static std::vector<Drawn> frame(u32 entry, u16 p, u16 q) {
    // Screen position is the home point less the camera: entry 1 gives (2000 - 10, 200 - 20) =
    // (1990, 180). The first two pictures are p and p + 1; q shifts the other four, so q = 4 makes
    // them p + 6 to p + 9. The list is in drawing order, which the comparison also checks.
    const u16 x = 1000 * (entry + 1) - 10, y = 100 * (entry + 1) - 20;
    return {{x, y + 16, p},           {x + 120, y + 16, p + 1},   {x, y, p + 2 + q},
            {x + 120, y, p + 3 + q},  {x, y + 112, p + 4 + q},    {x + 120, y + 112, p + 5 + q}};
  }
  // The gate sits 64 right of and 144 below the home point. Frames count from 1, so frame 1 is
  // picture 900 and frame 5 is 904.
  static Drawn gate(u32 entry, u16 frame) {
    return {1000 * (entry + 1) + 64 - 10, 100 * (entry + 1) + 144 - 20, 900 + frame - 1};
  }
  std::vector<Drawn> drawn, sprites;
};

TYPED_TEST_SUITE(HomeDrawing, Releases);

TYPED_TEST(HomeDrawing, FramesAndGatesBySidesPlayersAndHomes) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::gate_frame, 5);
  wr8(c, L::side_state + 0, 0);  // side 0 out of play
  const auto cat = [](std::vector<std::vector<Drawn>> parts) {
    std::vector<Drawn> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // Entry 0 is the home of side 1 and entry 1 that of side 0. Side 0 has state 0, so its frame is
  // drawn from base 400; the gate follows the frame of side 1.
  const auto sides_1_and_0 = cat({this->frame(0, 300, 0), {this->gate(0, 5)}, this->frame(1, 400, 4)});
  struct Case {
    u8 link;
    u16 players;
    u8 homes;
    std::vector<Drawn> expected;
  };
  // The first row has four players and four homes but no link, and still gets two frames. In the
  // linked rows a third frame appears with at least three players and three homes, the fourth with
  // four homes. With three players that fourth frame uses base 400 although side 3's state is 255,
  // so there the player count decides.
  const Case cases[] = {
      {0, 4, 4, sides_1_and_0},
      {1, 2, 4, sides_1_and_0},
      {1, 3, 2, sides_1_and_0},
      // Three players: side 3's frame out of play and no second gate.
      {1, 3, 4, cat({sides_1_and_0, this->frame(2, 300, 4), this->frame(3, 400, 0)})},
      {1, 4, 3, cat({sides_1_and_0, this->frame(2, 300, 4)})},
      {1, 4, 4, cat({sides_1_and_0, this->frame(2, 300, 4), this->frame(3, 300, 0), {this->gate(3, 5)}})},
  };
  for (const Case& k : cases) {
    this->drawn.clear();
    put(c, L::link_play_flag, k.link);
    put(c, L::player_count, k.players);
    put(c, L::home_point_count, k.homes);
    this->run(L::draw_home_frames);
    EXPECT_EQ(this->drawn, k.expected) << int{k.link} << " " << k.players << " " << int{k.homes};
  }
}

TYPED_TEST(HomeDrawing, GateFramesAndBothCopies) {
  using L = TypeParam;
  auto& c = this->t.c;
  // 0x0100 is a nonzero word with a zero low byte. Nothing may be drawn for it, just as for frame
  // 0, because the low byte alone tells whether there is a gate picture.
  for (const u16 frame : {0, 1, 5, 0x0100}) {
    for (const recomp::Routine copy : {L::draw_gate_picture, L::draw_gate_picture_copy}) {
      this->drawn.clear();
      put(c, L::gate_frame, frame);
      // The caller passes the home point in map coordinates; the routine itself applies the gate's
      // offset and the camera.
      c.eax = 1000;
      c.ebx = 100;
      this->run(copy);
      if ((frame & 0xFF) == 0) {
        EXPECT_TRUE(this->drawn.empty());
      } else {
        EXPECT_EQ(this->drawn, (std::vector<Drawn>{this->gate(0, frame)}));
      }
    }
  }
}

TYPED_TEST(HomeDrawing, SpritesOfSides0And2) {
  using L = TypeParam;
  auto& c = this->t.c;
  const u16 base = L::home_sprite_picture;
  for (const u8 tick : {0, 3, 4, 7}) {
    this->sprites.clear();
    put(c, L::animation_tick, tick);
    put(c, L::link_play_flag, 1);
    put(c, L::player_count, 3);
    wr8(c, L::side_state + 2, 0);
    this->run(L::add_home_point_sprites);
    // The picture changes every four ticks: 0 and 3 give the base, 4 and 7 the base plus 1. Side
    // 2, whose state is 0, keeps its still picture at all of these ticks.
    const u16 animated = base + (tick >> 2);
    EXPECT_EQ(this->sprites, (std::vector<Drawn>{{2000 + 48 - 10, 200 + 16 - 20, animated},
                                                 {3000 + 48 - 10, 300 + 16 - 20, u16(L::home_still_picture)}}));
  }
  // Alone, or linked with two players: side 0 only.
  for (const auto& [link, players] : {std::pair{0, 4}, std::pair{1, 2}}) {
    this->sprites.clear();
    put(c, L::link_play_flag, link);
    put(c, L::player_count, players);
    this->run(L::add_home_point_sprites);
    EXPECT_EQ(this->sprites.size(), 1u);
  }
}

TYPED_TEST(HomeDrawing, HomeZoneCorners) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (u32 k = 0; k < 4; ++k) {
    // Each 8-byte entry holds two pointers, to an x word and to a y word, not the coordinates
    // themselves.
    wr32(c, L::home_zone_corner_refs + 8 * k, 0x00430000 + 4 * k);
    wr32(c, L::home_zone_corner_refs + 8 * k + 4, 0x00430002 + 4 * k);
    wr16(c, 0x00430000 + 4 * k, 50 + k);
    wr16(c, 0x00430002 + 4 * k, 60 + k);
  }
  // Corner 2 is (52, 62). The routine takes 16 from the y it is given, so 78 matches 62, and EBX
  // comes back reduced. The upper halves are filled to show that they neither disturb the match
  // nor get changed.
  c.eax = 0x12340000u | 52;
  c.ebx = 0x56780000u | (62 + 16);
  this->run(L::match_home_zone_corner);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(c.ecx, 2u);
  EXPECT_EQ(c.eax, 0x12340000u | 52);
  EXPECT_EQ(c.ebx, 0x56780000u | 62);
  EXPECT_EQ(get(c, L::own_zone_centre_x), 52);
  EXPECT_EQ(get(c, L::own_zone_centre_y), 62);
  // Now 62 - 16 = 46 matches no corner's y, though x is still 52. CF reports the failure and ECX
  // has run past all four entries.
  c.ebx = 62;
  this->run(L::match_home_zone_corner);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(c.ecx, 4u);
}

template <class L>
class Gate : public OrdersHarness<L> {
 protected:
  // Sets both gate words and points ESI at the frame word before running a single step.
  void step(u16 frame, u16 step) {
    put(this->t.c, L::gate_frame, frame);
    put(this->t.c, L::gate_step, step);
    this->t.c.esi = L::gate_frame.address;
    this->run(L::step_gate_frame);
  }
  std::pair<u16, u16> gate() { return {get(this->t.c, L::gate_frame), get(this->t.c, L::gate_step)}; }
};

TYPED_TEST_SUITE(Gate, Releases);

TYPED_TEST(Gate, StepsStopAtTheBounds) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u16 frame, step, frame_after, step_after;
  };
  // Reaching 0 or 5 clears the step at once. A step that would overshoot, such as 3 + 3 or 2 - 3,
  // leaves the frame alone and clears the step too. The last row goes on from 0x7F to 0x80 with
  // its step kept, which fits a signed byte comparison: 0x80 reads as -128, below 5.
  for (const Case k : {Case{0, 1, 1, 1}, Case{4, 1, 5, 0}, Case{5, 1, 5, 0}, Case{1, 0xFFFF, 0, 0},
                       Case{3, 0xFFFF, 2, 0xFFFF}, Case{0, 0xFFFF, 0, 0}, Case{3, 0, 3, 0}, Case{3, 3, 3, 0},
                       Case{2, 0xFFFD, 2, 0}, Case{0x7F, 1, 0x80, 1}}) {
    this->step(k.frame, k.step);
    EXPECT_EQ(this->gate(), std::make_pair(k.frame_after, k.step_after)) << k.frame << " " << k.step;
    // AX returns the step as it was on entry, even when the stored step has been cleared.
    EXPECT_EQ(recomp::ax(c), k.step);
  }
  // Opening from closed shows frames 1-5 and stops.
  put(c, L::gate_present_flag, 1);
  put(c, L::gate_frame, 0);
  this->run(L::open_gate);
  for (u16 f = 1; f <= 6; ++f) {
    this->run(L::update_gate);
    EXPECT_EQ(get(c, L::gate_frame), f > 5 ? 5 : f);
  }
  EXPECT_EQ(get(c, L::gate_step), 0);
  // Without a gate present, open_gate still sets the step to 1 but update_gate does nothing. Had
  // it run, the step would be 0 again, as in the row {5, 1} above.
  put(c, L::gate_present_flag, 0);
  this->run(L::open_gate);
  this->run(L::update_gate);
  EXPECT_EQ(this->gate(), std::make_pair(u16(5), u16(1)));
}

class GateTrigger : public OrdersHarness<Dos> {};

TEST_F(GateTrigger, SideOneObjectsInTheAreaOpenTheGate) {
  using L = Dos;
  GateTrigger& h = *this;
  auto& c = h.t.c;
  // The stub does a real comparison, with the corners in EAX, EBX and ECX, EDX, the point in ESI,
  // EDI and all edges included. The rows below therefore test the rectangle that the trigger
  // passes.
  h.stub(L::point_in_rectangle, keeping(kept::all, [&](CpuState& c) {
           const auto& in = h.t.calls().back();
           c.cf = in.eax <= in.esi && in.esi <= in.ecx && in.ebx <= in.edi && in.edi <= in.edx;
         }));
  wr16(c, L::side_home_points, 500);
  wr16(c, L::side_home_points + 2, 600);
  struct Case {
    u8 side_flags, byte152;
    u16 x, y;
    u8 link, frame;
    u16 step_after;
  };
  // From the home point (500, 600) the area reaches to (700, 840) inclusive, so x = 701 is
  // outside. Flags 5 with byte 152 at 4 open the gate (step 1); flags 4, 7 or 1, or a zero byte
  // 152, close it (step 0xFFFF). In the last two rows, a linked game and a gate already at frame
  // 0, the 9 stored beforehand stays.
  for (const Case k : {Case{5, 4, 500, 600, 0, 3, 1}, Case{5, 4, 700, 840, 0, 3, 1}, Case{5, 4, 701, 840, 0, 3, 0xFFFF},
                       Case{4, 4, 550, 650, 0, 3, 0xFFFF}, Case{7, 4, 550, 650, 0, 3, 0xFFFF},
                       Case{1, 4, 550, 650, 0, 3, 0xFFFF}, Case{5, 0, 550, 650, 0, 3, 0xFFFF},
                       Case{4, 4, 550, 650, 1, 3, 9}, Case{4, 4, 550, 650, 0, 0, 9}}) {
    // Clears the flags of all objects so that nothing but object 200 can open the gate. Its own
    // flags are written after place_object, so that the row's value stands.
    for (u32 k2 = 0; k2 < OBJECT_COUNT; ++k2) wr8(c, h.record(k2 + 1) + ObjectRecord::side_flags, 0);
    h.place_object(200, 0, k.x, k.y);
    wr8(c, h.record(200) + ObjectRecord::side_flags, k.side_flags);
    wr8(c, h.record(200) + 152, k.byte152);
    recomp::put(c, L::link_play_flag, k.link);
    recomp::put(c, L::gate_frame, k.frame);
    recomp::put(c, L::gate_step, 9);
    h.run(L::update_gate_trigger);
    EXPECT_EQ(recomp::get(c, L::gate_step), k.step_after) << int{k.side_flags} << " " << k.x << " " << k.y;
  }
}

template <class L>
class Crowding : public OrdersHarness<L> {
 protected:
  Crowding() {
    auto& c = this->t.c;
    // Rebuilds the 20-byte marker records from `markers` at each call, reading the positions from
    // the object records. A test changes the marked objects by editing the vector.
    this->stub(L::reset_marker_records, keeping(kept::none, [this](CpuState& c) {
                 for (u32 k = 0; k < markers.size(); ++k) {
                   const u32 record = L::marker_list + 20 * k;
                   wr32(c, record, this->record(markers[k]));
                   wr32(c, record + 4, rd16(c, this->record(markers[k]) + ObjectRecord::x));
                   wr32(c, record + 8, rd16(c, this->record(markers[k]) + ObjectRecord::y));
                 }
                 put(c, L::marker_count, markers.size());
               }));
    this->stub(L::is_type_zero_structure_at_point, keeping(kept::all, [this](CpuState& c) {
                 c.cf = on_structure && this->t.calls().back().eax == structure_x;
               }));
    // Logs the move without changing the object's position, so a crowded pair is still crowded
    // when its second object is examined.
    this->stub(L::start_move_to_point, keeping(kept::none, [this](CpuState& c) {
                 const auto& in = this->t.calls().back();
                 moves.push_back({in.ebp, in.eax, in.ebx});
               }));
    this->stub(L::random_next, keeping(kept::all & ~kept::eax, [this](CpuState& c) { c.eax = direction; }));
    // Eight directions: (16 k + 40, 0) for direction k.
    for (u32 k = 0; k < 8; ++k) {
      // The x offset is different for each direction, so the target of a logged move shows which
      // one was taken. The shortest, 40, already clears the crowding distance.
      wr32(c, L::spread_offsets + 8 * k, 16 * k + 40);
      wr32(c, L::spread_offsets + 8 * k + 4, 0);
    }
    for (u32 g = 0; g < GROUP_COUNT; ++g) wr8(c, this->group(g) + GroupRecord::busy, 0);
    if constexpr (!L::is_dos) wr8(c, L::default_queued_record + 23, 0);
  }
  // A marked object of `side` at (x, y) in group `id`, with a queued record.
  void marked(u16 id, u8 side, u16 x, u16 y) {
    // Each object gets a group and a queued record of its own, so a test can make one of them busy
    // or held without touching the others.
    this->place_object(id, side, x, y);
    wr8(this->t.c, this->record(id) + ObjectRecord::group_index, id);
    wr32(this->t.c, this->record(id) + ObjectRecord::queued_record, 0x00440000 + 64 * id);
    markers.push_back(id);
  }
  struct Move {
    u32 object, x, y;
    bool operator==(const Move&) const = default;
  };
  std::vector<u16> markers;
  std::vector<Move> moves;
  bool on_structure = false;
  u32 structure_x = 0;
  u32 direction = 0;
};

TYPED_TEST_SUITE(Crowding, Releases);

TYPED_TEST(Crowding, EightPixelsApartIsCrowdedNineIsNot) {
  using L = TypeParam;
  // The diagonal rows rule out a test of each axis by itself: (6, 6) is not crowded although both
  // parts are below 8. They agree with straight-line distance, where 36 + 36 = 72 exceeds 64 and
  // 25 + 36 = 61 does not.
  for (const auto& [dx, dy, crowded] : {std::tuple{8, 0, true}, std::tuple{0, 8, true}, std::tuple{9, 0, false},
                                        std::tuple{6, 6, false}, std::tuple{5, 6, true}}) {
    this->markers.clear();
    this->moves.clear();
    this->marked(1, 0, 100, 100);
    this->marked(2, 0, 100 + dx, 100 + dy);
    this->run(L::spread_crowded_objects);
    // The examined object moves the other one; then the other the first.
    if (crowded) {
      ASSERT_EQ(this->moves.size(), 2u) << dx << " " << dy;
      EXPECT_EQ(this->moves[0].object, this->record(2));
      // The random draw is 0 here, so the offset is that of direction 0, (40, 0), added to the
      // moved object's own position.
      EXPECT_EQ(this->moves[0].x, 100u + dx + 40);
      EXPECT_EQ(this->moves[1].object, this->record(1));
    } else {
      EXPECT_TRUE(this->moves.empty()) << dx << " " << dy;
    }
  }
}

TYPED_TEST(Crowding, OtherSidesBusyGroupsHeldRecordsAndStructures) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->marked(1, 0, 100, 100);
  this->marked(2, 1, 100, 100);  // another side
  this->run(L::spread_crowded_objects);
  EXPECT_TRUE(this->moves.empty());
  this->markers.clear();
  this->marked(1, 0, 100, 100);
  this->marked(2, 0, 104, 100);
  wr8(c, this->group(2) + GroupRecord::busy, 1);
  this->run(L::spread_crowded_objects);
  EXPECT_TRUE(this->moves.empty());
  wr8(c, this->group(2) + GroupRecord::busy, 0);
  wr8(c, 0x00440000 + 64 * 2 + 23, 1);  // held by its queued record
  this->run(L::spread_crowded_objects);
  EXPECT_TRUE(this->moves.empty());
  wr8(c, 0x00440000 + 64 * 2 + 23, 0);
  this->on_structure = true;
  this->structure_x = 104;  // object 2 stands on a structure of type 0
  // A busy or held object 2 stopped both moves. Standing on the structure only keeps object 2
  // itself from being moved; when it is examined in turn, it still pushes object 1 away.
  this->run(L::spread_crowded_objects);
  EXPECT_EQ(this->moves.size(), 1u);
  EXPECT_EQ(this->moves[0].object, this->record(1));
  // Windows reads its stand-in record for a missing queued record.
  if constexpr (!L::is_dos) {
    this->on_structure = false;
    wr32(c, this->record(2) + ObjectRecord::queued_record, 0xFFFFFFFF);
    for (const u8 held : {0, 1}) {
      this->moves.clear();
      wr8(c, L::default_queued_record + 23, held);
      this->run(L::spread_crowded_objects);
      EXPECT_EQ(this->moves.size(), held ? 0u : 2u);
    }
  }
  this->markers.clear();
  // With no markers the rebuild of the list is the last call made, so no move or structure test
  // follows it.
  this->run(L::spread_crowded_objects);
  EXPECT_EQ(this->t.calls().back().address, L::reset_marker_records.address);
}

TYPED_TEST(Crowding, FreeSpotsAroundTheObject) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The layer has 128 tiles of 16 pixels to a row. Adding 8 rounds to the nearest tile, and (y * 8
  // + 64) & 0x7FF80 is that row times 128: y = 300 gives row 19, offset 2432.
  const u32 layer = L::tile_map + 0x4000;
  this->marked(1, 0, 300, 300);
  this->marked(2, 1, 300 + 40 + 16 * 3, 300);  // a marker of any side takes direction 3's spot
  // Direction 5's spot stands on a blocked tile.
  wr8(c, L::terrain_block_table + 9, 1);
  const u32 x5 = 300 + 40 + 16 * 5, y5 = 300;
  // x = 420 rounds to column 26; the extra 129 goes one row down and one column right, to column
  // 27 of row 20. The value 0x89 is 9, the table entry set above, with bit 7 added.
  wr8(c, layer + ((y5 * 8 + 64) & 0x7FF80) + ((x5 + 8) >> 4) + 129, 0x89);
  this->direction = 3 * 8;  // the random draw starts at direction 3
  // Fills the marker list first, since the search run here by itself needs it to see that object 2
  // takes a spot.
  this->run(L::reset_marker_records);
  c.edi = this->record(1);
  this->run(L::move_object_to_free_spot);
  EXPECT_EQ(this->moves, (std::vector<typename TestFixture::Move>{{this->record(1), 300 + 40 + 16 * 4, 300}}));
  // The direction is kept as a byte offset into the table of 8-byte entries. Starting from 3,
  // which is taken, the search goes up to 4 and stores 32.
  EXPECT_EQ(get(c, L::spread_direction), 4u * 8);
  EXPECT_EQ(rd32(c, L::view_rectangle), 300u + 40 + 16 * 4);
  // Every spot taken: no move, the direction back where it started.
  this->moves.clear();
  this->direction = 5 * 8;
  // Blocks columns 21 to 28 of row 19, the tiles nearest to the eight spots. The search tries all
  // directions from 5 and wraps round to where it began.
  for (u32 k = 0; k < 8; ++k) wr8(c, layer + ((300 * 8 + 64) & 0x7FF80) + ((300 + 40 + 16 * k + 8) >> 4), 0x09);
  this->run(L::move_object_to_free_spot);
  EXPECT_TRUE(this->moves.empty());
  EXPECT_EQ(get(c, L::spread_direction), 5u * 8);
}

}  // namespace
}  // namespace kolv
