/*
 * Runs the forming of an idle group circle against a small prepared world and checks what it
 * leaves in the objects, the group's slot bookkeeping and the stubbed calls. The fixture lays out
 * the group and replaces movement and searches with stubs whose answers a test sets through
 * refused and object_there. Draws are consumed in a fixed order, so a test has to queue them with
 * draws_for before form runs the routine and compares the registers. The tests go through complete
 * rings, refusals before anything is listed and failures halfway, then call the member pick and
 * the standing point check on their own.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

// What random_between(1, 3) turns into 1, 2 or 3.
constexpr u32 between_1_3(u32 v) { return (v - 1) * 0x5556; }

// The ring_next value of an object whose circle was given up; a closed ring holds object addresses
// there instead.
constexpr u32 open_end = 0x87654321u;
// Byte offsets in the object. ring_next is a dword and position a word; the others are read as
// bytes.
constexpr u32 ring_next = 36, claim_kind = 91, circle_flags = 123, phase = 124, position = 127, turns = 132;

// A group of idle objects (20) led by the object under test; members 6, 7
// and 8 idle in its slots 1 to 3, the rest of the slots empty. The circle
// points lie 20 pixels up, right, down and left of the spot.
template <class L>
class Circles : public HandlerWorld<L> {
 public:
  static constexpr u32 group_index = 20;
  static constexpr u32 group = L::group_records + 72 * group_index;
  static constexpr u32 terrain_byte = L::tile_map + 0x4000 + 5;
  static constexpr i16 offsets[4][2] = {{0, -20}, {20, 0}, {0, 20}, {-20, 0}};

  Circles() {
    for (u32 s = 0; s < 21; ++s) this->set_byte(group + 19 + s, 255);
    // Slot 0 holds the object under test itself, so its own cell marks the spot in these tests.
    member_slot(0, 5);
    for (u32 index : {6u, 7u, 8u}) member_slot(index - 5, index);
    for (u32 index : {5u, 6u, 7u, 8u}) {
      const u32 o = this->object_at(index);
      this->set_byte(o + 53, 1);
      this->set_byte(o + 92, 1);
      this->set_byte(o + 93, group_index);
      this->set_dword(o + 16, terrain_byte);
      // 9 is a marker: an object whose phase was cleared shows 0, one left alone still shows 9.
      this->set_byte(o + phase, 9);
    }
    // The cell corner is (0x210, 0x320), the base that point() adds the offsets to.
    this->set_word(this->object + 44, 0x215);
    this->set_word(this->object + 46, 0x327);
    for (u32 p = 0; p < 4; ++p) {
      this->set_word(L::circle_position_offsets + 4 * p, static_cast<u16>(offsets[p][0]));
      this->set_word(L::circle_position_offsets + 4 * p + 2, static_cast<u16>(offsets[p][1]));
    }
    this->stub(L::approach_group_circle_member, {.body = {}, .kept = kept_registers::ebp});
    // Carry set refuses the move. The set is looked up by object address at call time, so tests
    // can fill it after construction.
    this->stub(L::start_move_to_point, {.body = [this](CpuState& c) { c.cf = refused.count(c.ebp) != 0; },
                                        .kept = kept_registers::ebp});
    this->stub_carry(L::find_map_item_at_point_filtered, false);
    // The carry is the reverse of the flag: set when the point is free of objects.
    this->stub(L::find_object_at_point, {.body = [this](CpuState& c) { c.cf = !object_there; },
                                         .kept = kept_registers::none});
  }
  void member_slot(u32 slot, u32 index) { this->set_byte(group + 19 + slot, index); }

  // The first draw, the spot draws (0x40: no shift), the turns, the member
  // count, the first position and then the slots tried.
  void draws_for(u32 turns_value, u32 members, u32 p0, std::vector<u32> slots) {
    this->randoms = {1, 0x40, 0x40, between_1_3(turns_value), between_1_3(members), p0};
    for (u32 s : slots) this->randoms.push_back(s);
  }
  // Runs the circle from the object under test; every register but EAX
  // comes back.
  void form() {
    // A different pattern in each register makes a swapped or overwritten one show up in the
    // comparison.
    this->t.c.ebx = 0xB0B0B0B0, this->t.c.ecx = 0xC0C0C0C0, this->t.c.edx = 0xD0D0D0D0;
    this->t.c.esi = 0x5E5E5E5E, this->t.c.edi = 0xD1D1D1D1;
    this->t.c.ebp = this->object;
    // The copy must be taken after EBP is set and before the run, as it is the reference for the
    // comparison.
    const CpuState before = this->t.c;
    this->run(L::form_idle_group_circle);
    this->expect_registers_kept(before, kept_registers::eax);
  }
  // The point of circle position p, with the spot at the first member's cell.
  static std::pair<u16, u16> point(u32 p) {
    return {static_cast<u16>(0x210 + offsets[p][0]), static_cast<u16>(0x320 + offsets[p][1])};
  }
  // What giving up has to restore on an object that was already listed: idle state, open ring end,
  // and cleared claim, flags and word at +54.
  void expect_idle_with_open_end(u32 o) {
    EXPECT_EQ(this->byte(o + 53), 1);
    EXPECT_EQ(this->dword(o + ring_next), open_end);
    EXPECT_EQ(this->word(o + 54), 0);
    EXPECT_EQ(this->byte(o + claim_kind), 0);
    EXPECT_EQ(this->byte(o + circle_flags), 0);
  }

  std::set<u32> refused;  // objects whose move does not start
  bool object_there = false;
};
TYPED_TEST_SUITE(Circles, Releases);

TYPED_TEST(Circles, OneTimeInFourTheObjectApproachesACircleInstead) {
  using L = TypeParam;
  // A first draw of 4 leads to the approach, while the tests that form a circle start with 1.
  this->randoms = {4};
  // The list keeps this marker because the approach branches off before the participants are
  // reset.
  this->set_dword(L::circle_participants, 0x1234);
  this->set_byte(this->object + ring_next, 0x77);
  this->run_on_object(L::form_idle_group_circle);
  EXPECT_EQ(this->count(L::approach_group_circle_member), 1u);
  EXPECT_EQ(this->draws, 1u);
  EXPECT_EQ(this->dword(L::circle_participants), 0x1234u);
  EXPECT_EQ(this->byte(this->object + ring_next), 0x77);
  EXPECT_EQ(this->byte(this->object + 53), 1);
}

TYPED_TEST(Circles, ThreeMembersTakeAllFourPointsAndCloseTheRing) {
  using L = TypeParam;
  TestFixture& w = *this;
  w.draws_for(2, 3, 2, {1, 2, 3});
  w.form();
  // Success is reported as 1 in AX; form() leaves EAX out of its register check for this reason.
  EXPECT_EQ(w.t.c.eax & 0xFFFF, 1u);
  const u32 ring[] = {w.object_at(5), w.object_at(6), w.object_at(7), w.object_at(8)};
  // The initiator starts at the drawn position 2 and the members take the following ones modulo 4:
  // 3, 0, 1.
  const u32 positions[] = {2, 3, 0, 1};
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const u32 o = ring[i];
    EXPECT_EQ(w.byte(o + 53), 25);
    // Each object points at the next, and the last one back at the initiator.
    EXPECT_EQ(w.dword(o + ring_next), ring[(i + 1) % 4]);
    EXPECT_EQ(w.word(o + position), positions[i]);
    // Two turns are 2 * 9 = 18 steps; with bit 6 set that is 0x52, the same value as
    // circle_turns_code below.
    EXPECT_EQ(w.byte(o + turns), 18 | 0x40);
    EXPECT_EQ(w.byte(o + claim_kind), 1);
    EXPECT_EQ(w.word(o + 54), 0xFFFF);
    // The initiator carries bit 4 on top of the 15 that the members get.
    EXPECT_EQ(w.byte(o + circle_flags), i == 0 ? 0x1F : 15);
    // The last member's phase is left as it was.
    EXPECT_EQ(w.byte(o + phase), i == 3 ? 9 : 0);
  }
  const auto moves = w.calls_of(L::start_move_to_point);
  ASSERT_EQ(moves.size(), 4u);
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(moves[i].ebp, ring[i]);
    EXPECT_EQ(moves[i].eax & 0xFFFF, w.point(positions[i]).first);
    EXPECT_EQ(moves[i].ebx & 0xFFFF, w.point(positions[i]).second);
  }
  // Six draws set up the circle and three more pick a slot each.
  EXPECT_EQ(w.draws, 9u);
  EXPECT_EQ(w.get(L::circle_turns_code), 0x52);
  // 16 slots are open to the search at the start, and three of them were used up.
  EXPECT_EQ(w.get(L::member_slots_left), 13);
}

TYPED_TEST(Circles, MemberPositionsFollowTheMemberCount) {
  struct Case {
    u32 members, p0;
    std::vector<u32> positions;  // initiator first
  };
  // A single member stands opposite the initiator, two steps on: 3 gives (3 + 2) mod 4 = 1. Two or
  // three members follow one step apart, so 3 gives 3, 0, 1.
  const Case cases[] = {{1, 3, {3, 1}}, {1, 0, {0, 2}}, {2, 3, {3, 0, 1}}, {3, 1, {1, 2, 3, 0}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.members * 10 + k.p0);
    TestFixture w;
    // Three slots are queued in every case; with fewer members the rest stay undrawn.
    w.draws_for(1, k.members, k.p0, {1, 2, 3});
    w.form();
    for (u32 i = 0; i < k.positions.size(); ++i) EXPECT_EQ(w.word(w.object_at(5 + i) + position), k.positions[i]);
    EXPECT_EQ(w.dword(w.object_at(5 + k.members) + ring_next), w.object);
    EXPECT_EQ(w.byte(w.object + turns), 9 | 0x40);
  }
}

// The refusals before the initiator is listed leave every object as it was.
TYPED_TEST(Circles, SpecialTerrainOrNoGroupLinkStartsNothing) {
  using L = TypeParam;
  struct Case {
    u8 code, link;
  };
  // Codes 9, 38, 39 and 42 refuse the circle. 42 | 0x80 refuses as well, so the top bit is masked
  // off before the comparison. The last case has plain terrain but 255 as its group link.
  for (const Case& k : {Case{42, 1}, Case{9, 1}, Case{38, 1}, Case{39, 1}, Case{42 | 0x80, 1}, Case{0, 255}}) {
    SCOPED_TRACE(int(k.code) * 1000 + k.link);
    TestFixture w;
    w.set_byte(w.terrain_byte, k.code);
    w.set_byte(w.object + 92, k.link);
    // Nonzero markers, so that clearing these fields would show.
    w.set_byte(w.object + circle_flags, 3);
    w.set_dword(w.object + ring_next, 0x1111);
    w.randoms = {1};
    w.form();
    EXPECT_EQ(w.byte(w.object + 53), 1);
    EXPECT_EQ(w.byte(w.object + circle_flags), 3);
    EXPECT_EQ(w.dword(w.object + ring_next), 0x1111u);
    // The participant list is already reset to 0xFFFFFFFF when the refusal comes, unlike on the
    // approach path, which leaves it untouched.
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(w.dword(L::circle_participants + 4 * i), 0xFFFFFFFFu);
    // Only the first draw was taken: the refusal comes before the spot is drawn.
    EXPECT_EQ(w.draws, 1u);
  }
}

TYPED_TEST(Circles, EveryFailureLeavesTheListedObjectsIdleWithOpenEnds) {
  using L = TypeParam;
  enum Failure { second_member_missing, move_refused, last_move_refused, point_taken };
  for (Failure f : {second_member_missing, move_refused, last_move_refused, point_taken}) {
    SCOPED_TRACE(int(f));
    TestFixture w;
    w.draws_for(1, 2, 0, {1, 2});
    // With 7 and 8 busy, object 6 is the only member the search can find.
    if (f == second_member_missing) {
      w.set_byte(w.object_at(7) + 53, 3);
      w.set_byte(w.object_at(8) + 53, 3);
    }
    if (f == move_refused) w.refused.insert(w.object_at(6));
    if (f == last_move_refused) w.refused.insert(w.object_at(7));
    if (f == point_taken) w.object_there = true;
    w.form();
    // The next member is picked and listed before the current object's move starts. With the very
    // first point taken, the initiator and object 6 are therefore listed already; when 6 is
    // refused its move, 7 is listed too.
    const u32 listed = f == point_taken || f == second_member_missing ? 2 : 3;
    for (u32 i = 0; i < listed; ++i) w.expect_idle_with_open_end(w.object_at(5 + i));
    if (f == second_member_missing) {
      // The first member was placed and set moving before the search failed.
      EXPECT_EQ(w.count(L::start_move_to_point), 1u);
      EXPECT_EQ(w.byte(w.object_at(7) + 53), 3);
    }
    // A refused move still counts as a call: the initiator and 6 make two, the initiator, 6 and 7
    // make three. A taken point stops the circle before the first call.
    EXPECT_EQ(w.count(L::start_move_to_point), f == point_taken ? 0u : f == last_move_refused ? 3u : f == move_refused ? 2u : 1u);
  }
}

TYPED_TEST(Circles, AGroupWithoutIdleMembersIsTriedSlotBySlotOnce) {
  using L = TypeParam;
  TestFixture& w = *this;
  for (u32 index : {6u, 7u}) w.set_byte(w.object_at(index) + 53, 2);
  // Object 8 keeps the idle state but loses its group link, which alone rules it out.
  w.set_byte(w.object_at(8) + 92, 255);
  w.draws_for(1, 1, 0, {});
  // The repeated 7 makes the probe move on from tried slots and wrap past 15 to reach the low
  // ones. Each draw uses up one slot, so 16 draws empty the search.
  for (u32 s = 0; s < 16; ++s) w.randoms.push_back(s == 0 ? 0 : 7);
  w.form();
  w.expect_idle_with_open_end(w.object);
  EXPECT_EQ(w.draws, 6u + 16u);
  EXPECT_EQ(w.get(L::member_slots_left), 0);
  for (u32 s = 0; s < 16; ++s) EXPECT_EQ(w.byte(L::member_slot_untried + s), 0) << s;
  EXPECT_EQ(w.count(L::start_move_to_point), 0u);
}

TYPED_TEST(Circles, APickKeepsItsRegistersAndSkipsTriedSlots) {
  using L = TypeParam;
  TestFixture& w = *this;
  // 255 marks a slot as untried and 0 as tried; member_slots_left has to agree with the number of
  // 255 entries, here two.
  for (u32 s = 0; s < 16; ++s) w.set_byte(L::member_slot_untried + s, s == 3 || s == 1 ? 255 : 0);
  w.put(L::member_slots_left, 2);
  // Slot 2 is tried already: the probe goes on to 3, member 8.
  w.randoms = {0x12};
  w.t.c.eax = 0xAAAA, w.t.c.ecx = 0xCCCC, w.t.c.edx = 0xDDDD, w.t.c.edi = 0x1D1D, w.t.c.ebp = w.object;
  const CpuState before = w.t.c;
  w.run(L::pick_idle_group_member);
  EXPECT_FALSE(w.t.c.cf);
  // The pick returns the object's address in ESI and its index in BX.
  EXPECT_EQ(w.t.c.esi, w.object_at(8));
  EXPECT_EQ(w.t.c.ebx & 0xFFFF, 8u);
  w.expect_registers_kept(before, kept_registers::ebx | kept_registers::esi);
  EXPECT_EQ(w.dword(L::circle_member_list.address), w.group + 19);
  EXPECT_EQ(w.byte(L::member_slot_untried + 3), 0);
  EXPECT_EQ(w.get(L::member_slots_left), 1);

  // Slot 1 holds member 6, not idle: nothing is left.
  w.set_byte(w.object_at(6) + 53, 2);
  // The draw lands on slot 0, already tried, and the probe goes on to slot 1. That slot is used up
  // although its member is busy, so the count drops to 0.
  w.randoms = {0};
  w.run_on_object(L::pick_idle_group_member);
  EXPECT_TRUE(w.t.c.cf);
  EXPECT_EQ(w.get(L::member_slots_left), 0);
  // One draw for each of the two picks: moving on from a tried slot costs no further draw.
  EXPECT_EQ(w.draws, 2u);

  // A count of untried slots that none of them matches ends the search.
  w.put(L::member_slots_left, 5);
  // All the flags are 0 by now, so the probe has to stop after a full round instead of looping
  // until the count reaches 0.
  w.run_on_object(L::pick_idle_group_member);
  EXPECT_TRUE(w.t.c.cf);
  EXPECT_EQ(w.get(L::member_slots_left), 5);
}

TYPED_TEST(Circles, AStandingPointNeedsOpenGroundNoMapItemAndNoObject) {
  using L = TypeParam;
  struct Case {
    u32 cell;  // offset of the terrain byte from the point's cell
    u8 code;
    bool map_item, object, taken;
  };
  // A map row is 128 bytes, so offsets 0, 1, 128 and 129 are the two by two block of cells from
  // the point's cell to the right and down. Codes 0 and 22 are open ground, with or without bit 7;
  // 5 and 23 are not.
  const Case cases[] = {
      {0, 22, false, false, false},  {129, 22, false, false, false}, {129, 23, false, false, true},
      {1, 5, false, false, true},    {128, 0x80 | 22, false, false, false}, {0, 0x80, false, false, false},
      {0, 0, true, false, true},     {0, 0, false, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cell * 1000 + k.code);
    TestFixture w;
    const u16 x = 0x135, y = 0x249;
    // For (0x135, 0x249) the row part is 0x240 * 8 = 0x1200 and the column 0x13, so the cell lies
    // 0x1213 bytes into the map layer.
    const u32 cell = L::tile_map + 0x4000 + (y & 0xFFF0) * 8 + (x >> 4);
    w.set_byte(cell + k.cell, k.code);
    w.stub_carry(L::find_map_item_at_point_filtered, k.map_item);
    w.object_there = k.object;
    // Starts at 1 so that the clearing before the object search can be seen.
    if constexpr (!L::is_dos) w.put(L::object_probe_flag, 1);
    // The upper halves are filler: the point is taken from AX and BX alone, and all registers must
    // come back.
    w.t.c.eax = 0xAB0000 | x, w.t.c.ebx = 0xCD0000 | y, w.t.c.ecx = 0x1C, w.t.c.edx = 0x1D, w.t.c.esi = 0x15,
    w.t.c.edi = 0x1E, w.t.c.ebp = 0xBB;
    const CpuState before = w.t.c;
    w.run(L::check_standing_point_free);
    EXPECT_EQ(w.t.c.cf, k.taken);
    w.expect_registers_kept(before);
    EXPECT_EQ(w.get(L::standing_point_x), x);
    EXPECT_EQ(w.get(L::standing_point_y), y);
    const auto searches = w.calls_of(L::find_object_at_point);
    const u8 ground = k.code & 0x7F;
    // The object search comes last and is skipped once the ground or a map item has ruled the
    // point out.
    if ((ground != 0 && ground != 22) || k.map_item) {
      EXPECT_TRUE(searches.empty());
    } else {
      ASSERT_EQ(searches.size(), 1u);
      EXPECT_EQ(searches[0].ebp, L::object_table);
      EXPECT_EQ(searches[0].eax & 0xFFFF, x);
      EXPECT_EQ(searches[0].ebx & 0xFFFF, y);
      // The hit box table has to be switched to the pointer's boxes for this search.
      EXPECT_EQ(w.get(L::hit_box_table_ptr), L::pointer_hit_boxes);
      if constexpr (!L::is_dos) {
        EXPECT_EQ(w.get(L::object_probe_flag), 0);
      }
    }
  }
}

TYPED_TEST(Circles, AnEmptyFirstSlotFormsNoCircle) {
  using L = TypeParam;
  TestFixture& w = *this;
  w.member_slot(0, 255);
  // A marker: the ring link stays as it was because the circle is dropped before the initiator is
  // listed.
  w.set_dword(w.object + ring_next, 0x1111);
  w.draws_for(1, 1, 0, {1});
  w.form();
  EXPECT_EQ(w.dword(w.object + ring_next), 0x1111u);
  EXPECT_EQ(w.count(L::start_move_to_point), 0u);
  // The other queued draws stay unused, as slot 0 is looked at before the spot is drawn.
  EXPECT_EQ(w.draws, 1u);
}

}  // namespace
}  // namespace kolv::testing
