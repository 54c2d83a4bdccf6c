// Paths of the ring walks and the ring relay that the other ring tests leave
// out: the bounds of the readiness walk and of its detaching loop, the DOS
// dword setter, a full detach, the base frame of a ring kind above 255, the
// relay's terrain cell, and the frame offset on its own.
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

constexpr u32 end_marker = 0x87654321u;
constexpr u8 holder = 0x10, joined = 0x40;

template <class L>
class SequencesPathsRings : public Sequences<L> {
 public:
  SequencesPathsRings() { this->stand_in_for_state_services(); }

  // The objects `indexes` linked in order; the last one back to the first,
  // or to the end marker.
  std::vector<u32> chain(std::initializer_list<u32> indexes, bool closed) {
    std::vector<u32> parts;
    for (u32 i : indexes) parts.push_back(this->object(i));
    for (size_t k = 0; k < parts.size(); ++k)
      this->set_dword(parts[k] + F::ring_link, k + 1 < parts.size() ? parts[k + 1] : closed ? parts[0] : end_marker);
    for (u32 p : parts) {
      this->set_byte(p + F::state, 25);
      this->set_byte(p + F::ring_flags, 0);
      this->set_byte(p + 61, 0x5A);
    }
    return parts;
  }
  bool detached(u32 p) { return this->dword(p + F::ring_link) == 0 && this->byte(p + F::state) == 1; }
};
TYPED_TEST_SUITE(SequencesPathsRings, Releases);

// The readiness walk counts four links: a ring of four is ready, one of five
// is not; an open chain is detached only when its end marker lies within
// the count, and the detaching loop has its own count of four.
TYPED_TEST(SequencesPathsRings, ReadinessWalkBounds) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::initializer_list<u32> parts;
    bool closed;
    u32 ecx_high;
    bool cf;
    size_t detached;  // the first parts detached
    size_t draws;
  };
  const Case cases[] = {
      {"ring of four", {1, 2, 3, 4}, true, 0, false, 0, 0},
      {"ring of five", {1, 2, 3, 4, 5}, true, 0, true, 0, 0},
      {"chain of four to the end marker", {1, 2, 3, 4}, false, 0, true, 4, 5},
      {"chain of five: the count runs out first", {1, 2, 3, 4, 5}, false, 0, true, 0, 0},
      {"chain of six, long count: five detached", {1, 2, 3, 4, 5, 6}, false, 0x10000, true, 5, 5},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    const std::vector<u32> parts = this->chain(k.parts, k.closed);
    this->t.c.ecx = k.ecx_high | 0x77;
    this->t.c.esi = 0x4321;
    this->run_on(L::check_ring_ready, parts[0]);
    EXPECT_EQ(this->t.c.cf, k.cf) << k.name;
    EXPECT_EQ(this->t.c.esi, 0x4321u) << k.name;
    EXPECT_EQ(this->count_of(L::random_next), k.draws) << k.name;
    for (size_t p = 0; p < parts.size(); ++p) {
      EXPECT_EQ(this->detached(parts[p]), p < k.detached) << k.name << " part " << p;
      if (p < k.detached) {
        EXPECT_EQ(this->byte(parts[p] + 61), 8) << k.name << " part " << p;
      }
    }
    if (!k.closed && k.detached < parts.size()) {
      EXPECT_EQ(this->dword(parts.back() + F::ring_link), end_marker) << k.name;
    }
  }
}

// A start that fails its own test answers before the walk: the walk's start
// is not recorded and no link is followed.
TYPED_TEST(SequencesPathsRings, StartTestedBeforeTheWalk) {
  using L = TypeParam;
  const std::vector<u32> parts = this->chain({7, 8}, false);
  this->put(L::saved_object_pointer, 0x13572468u);
  this->set_byte(parts[0] + F::state, 24);
  this->run_on(L::test_ring_in_state_25, parts[0]);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->get(L::saved_object_pointer), 0x13572468u);
  EXPECT_EQ(this->dword(parts[1] + F::ring_link), end_marker);  // not closed
  this->set_byte(parts[0] + F::ring_flags, 0x08);
  this->run_on(L::check_ring_ready, parts[0]);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->get(L::saved_object_pointer), 0x13572468u);
  EXPECT_EQ(this->dword(parts[1] + F::ring_link), end_marker);  // not detached
  EXPECT_EQ(this->byte(parts[1] + F::state), 25);
  EXPECT_EQ(this->count_of(L::random_next), 0u);
  // In state 25 the walk closes the end marker at its start.
  this->set_byte(parts[0] + F::state, 25);
  this->run_on(L::test_ring_in_state_25, parts[0]);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->get(L::saved_object_pointer), parts[0]);
  EXPECT_EQ(this->dword(parts[1] + F::ring_link), parts[0]);
}

// A full detach of a part whose link does not lead to the walk's start.
TYPED_TEST(SequencesPathsRings, FullDetach) {
  using L = TypeParam;
  const u32 o = this->object(14);
  for (u32 f : {50u, 51u, 53u, 54u, 55u, 57u, 60u, 61u, 65u, 122u}) this->set_byte(o + f, 0x5A);
  this->set_dword(o + F::ring_link, this->object(15));
  this->put(L::saved_object_pointer, this->object(16));
  this->t.c.esi = this->object(15);
  this->t.c.ebx = 0xFFFFFFFF;
  this->draws = {0x12C7};
  this->run_on(L::detach_ring_part, o);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->dword(o + F::ring_link), 0u);
  EXPECT_EQ(this->byte(o + F::state), 1);
  EXPECT_EQ(this->word(o + 50), 0u);
  EXPECT_EQ(this->byte(o + 61), 8);
  EXPECT_EQ(this->byte(o + 60), 2);
  EXPECT_EQ(this->byte(o + 122), 0xC7);
  EXPECT_EQ(this->byte(o + F::direction), 0);
  EXPECT_EQ(this->byte(o + 65), 0);
  EXPECT_EQ(this->word(o + 54), 0u);
  EXPECT_EQ(this->t.c.ebx, 53u);
  EXPECT_EQ(this->t.c.esi, this->object(15));
  EXPECT_EQ(this->count_of(L::random_next), 1u);
}

// The base frame of each part comes from the u16 ring kind (both bytes,
// entries of two bytes).
TYPED_TEST(SequencesPathsRings, BaseFrameOfAWideRingKind) {
  using L = TypeParam;
  const std::vector<u32> parts = this->chain({3, 4}, true);
  this->set_word(L::ring_base_frames + 2 * 0x0101, 0x01FD);
  this->set_word(L::ring_base_frames + 2 * 0x0001, 0x0011);
  this->set_word(L::ring_base_frames + 2 * 0x0100, 0x0022);
  this->set_word(parts[0] + F::state_param, 0x0101);
  this->set_word(parts[1] + F::state_param, 0x0100);
  this->run_on(L::set_ring_base_frames, parts[0]);
  EXPECT_EQ(this->byte(parts[0] + F::frame_counter), 0xFD);
  EXPECT_EQ(this->byte(parts[1] + F::frame_counter), 0x22);
  EXPECT_EQ(this->t.c.eax, 0x0022u);
}

// The base-frame walk has no count: every part of a ring that comes back to
// its start gets its base frame, however long the ring.
TYPED_TEST(SequencesPathsRings, BaseFramesReachEveryPartOfALongRing) {
  using L = TypeParam;
  const std::vector<u32> parts = this->chain({1, 2, 3, 4, 5, 6, 7, 8}, true);
  this->set_word(L::ring_base_frames, 0x0033);
  for (u32 p : parts) {
    this->set_word(p + F::state_param, 0);
    this->set_byte(p + F::frame_counter, 0xEE);
  }
  this->run_on(L::set_ring_base_frames, parts[0]);
  for (size_t p = 0; p < parts.size(); ++p) EXPECT_EQ(this->byte(parts[p] + F::frame_counter), 0x33) << p;
}

// A walk that can't come back to its start ends all the same: an open chain
// at its end marker, a loop that leaves the start behind once no more parts
// than there are objects are done; ESI and EBP are the caller's again.
TYPED_TEST(SequencesPathsRings, BaseFramesOfABrokenRingEnd) {
  using L = TypeParam;
  this->set_word(L::ring_base_frames, 0x0033);
  const std::vector<u32> open = this->chain({1, 2, 3}, false);
  const std::vector<u32> looped = this->chain({4, 5, 6}, true);
  this->set_dword(looped[2] + F::ring_link, looped[1]);
  for (const std::vector<u32>* parts : {&open, &looped}) {
    for (u32 p : *parts) this->set_byte(p + F::frame_counter, 0xEE);
    this->t.c.esi = 0x4321;
    this->run_on(L::set_ring_base_frames, (*parts)[0]);
    EXPECT_EQ(this->t.c.esi, 0x4321u);
    EXPECT_EQ(this->t.c.ebp, (*parts)[0]);
    for (u32 p : *parts) EXPECT_EQ(this->byte(p + F::frame_counter), 0x33);
  }
}

// The frame offset on its own: CX grows by 8 - count mod 9, EDX holds the
// remainder, EAX and EBX are kept, a remainder of 0 sets bit 7.
TYPED_TEST(SequencesPathsRings, FrameOffset) {
  using L = TypeParam;
  const u32 o = this->object(6);
  struct Case {
    u8 counter;
    u16 cx;
    u32 edx;
    u8 counter_after;
  };
  for (const Case& k : {Case{0, 0x1008, 0, 0x80}, Case{13, 0x1004, 4, 13}, Case{44, 0x1000, 8, 44},
                        Case{45, 0x1008, 0, 0xAD}, Case{0x3F, 0x1008, 0, 0xBF}}) {
    this->set_byte(o + F::ring_counter, k.counter);
    this->t.c.eax = 0xAAAAAAAA;
    this->t.c.ebx = 0xBBBBBBBB;
    this->t.c.ecx = 0xCCCC1000;
    this->t.c.edx = 0xDDDDDDDD;
    this->run_on(L::add_ring_frame_offset, o);
    EXPECT_EQ(this->t.c.ecx, 0xCCCC0000u | k.cx) << +k.counter;
    EXPECT_EQ(this->t.c.edx, k.edx) << +k.counter;
    EXPECT_EQ(this->t.c.eax, 0xAAAAAAAAu);
    EXPECT_EQ(this->t.c.ebx, 0xBBBBBBBBu);
    EXPECT_EQ(this->byte(o + F::ring_counter), k.counter_after) << +k.counter;
  }
  // The sprite keeps every register but EDX, which holds the remainder.
  this->put(L::camera_x, 0);
  this->put(L::camera_y, 0);
  this->put(L::sprite_draw_list_end, 0x200000u);
  this->put(L::sprite_part_area_end, 0u);
  this->put(L::draw_list_full_flag, 0);
  this->set_word(o + F::state_param, 0);
  this->set_byte(o + F::ring_counter, 13);
  this->t.c.edx = 0xDDDDDDDD;
  this->t.c.esi = 0x51;
  this->t.c.edi = 0x61;
  this->run_on(L::add_ring_sprite, o);
  EXPECT_EQ(this->t.c.edx, 4u);
  EXPECT_EQ(this->t.c.esi, 0x51u);
  EXPECT_EQ(this->t.c.edi, 0x61u);
  EXPECT_EQ(this->word(0x200000 + 4), L::ring_image_base + 4);
  // A count of 0 is a multiple of 9: the last image, and bit 7 from then on;
  // the end effect asks for 8.
  this->put(L::sprite_draw_list_end, 0x200000u);
  this->set_byte(o + F::ring_counter, 0);
  this->run_on(L::add_ring_sprite, o);
  EXPECT_EQ(this->word(0x200000 + 4), L::ring_image_base + 8);
  EXPECT_EQ(this->byte(o + F::ring_counter), 0x80);
  this->stub(L::spawn_point_effects, {.body = {}, .kept = kept_registers::none});
  this->set_byte(o + F::ring_counter, 0);
  this->run_on(L::show_ring_end_effect, o);
  ASSERT_EQ(this->count_of(L::spawn_point_effects), 1u);
  EXPECT_EQ(this->calls_of(L::spawn_point_effects)[0].ecx & 0xFFFF, 8u);
  EXPECT_EQ(this->byte(o + F::ring_counter), 0x80);
  // A write pointer beyond its limit counts as full.
  this->put(L::sprite_draw_list_end, L::sprite_draw_list_limit + 8);
  this->run_on(L::add_ring_sprite, o);
  EXPECT_EQ(this->get(L::draw_list_full_flag), 1);
  EXPECT_EQ(this->get(L::sprite_draw_list_end), L::sprite_draw_list_limit + 8);
}

// The DOS release's dword setter: the start and at most five more parts, an
// end marker closed at the start, every register kept.
using SequencesPathsDwordSetter = SequencesPathsRings<Dos>;
TEST_F(SequencesPathsDwordSetter, WritesTheWholeValue) {
  std::vector<u32> parts = chain({1, 2, 3, 4, 5, 6, 7, 8}, true);
  for (u32 p : parts) set_dword(p + 140, 0);
  t.c.eax = 0xCAFEF00D;
  t.c.ebx = 140;
  t.c.ecx = 0x1234;
  t.c.esi = 0x99;
  const CpuState before = t.c;
  run_on(Dos::set_ring_dword_field, parts[0]);
  expect_registers_kept(before, kept_registers::ebp);
  EXPECT_FALSE(t.c.cf);
  for (size_t p = 0; p < parts.size(); ++p) EXPECT_EQ(dword(parts[p] + 140), p < 6 ? 0xCAFEF00Du : 0u) << p;
  parts = chain({20, 21}, false);
  t.c.eax = 0x01020304;
  run_on(Dos::set_ring_dword_field, parts[0]);
  EXPECT_EQ(dword(parts[1] + 140), 0x01020304u);
  EXPECT_EQ(dword(parts[1] + F::ring_link), parts[0]);
  EXPECT_EQ(get(Dos::saved_object_pointer), parts[0]);
}

// The relay handler over its own ring walks, with the terrain cell taken for
// real.
template <class L>
class SequencesPathsRelay : public SequencesPathsRings<L> {
 public:
  SequencesPathsRelay() {
    for (recomp::Routine r : {L::show_ring_end_effect, L::queue_state_33_or_36, L::queue_state_32,
                              L::release_group_members_in_state_44, L::add_ring_sprite, L::set_ring_idle})
      this->stub(r, {.body = {}, .kept = kept_registers::ebp});
    this->stub(L::random_between, {.body = [](CpuState& c) { recomp::set_ax(c, 0); }, .kept = kept_registers::ebp});
  }
};
TYPED_TEST_SUITE(SequencesPathsRelay, Releases);

// The cell tested is the one under (x, y) itself, not under the reference
// point (x + 5, y + 11) of the starters.
TYPED_TEST(SequencesPathsRelay, TerrainCellUnderThePositionItself) {
  using L = TypeParam;
  struct Case {
    u16 x, y;
    u32 col, row;  // where the code 9 lies
    bool dissolves;
  };
  const Case cases[] = {
      {11, 4, 0, 0, true}, {11, 4, 1, 0, false}, {10, 5, 0, 1, false}, {10, 5, 0, 0, true}, {31, 47, 1, 2, true},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    const std::vector<u32> parts = this->chain({30, 31}, true);
    for (u32 p : parts) this->set_byte(p + F::ring_flags, joined);
    for (u32 a = L::tile_map + 0x4000; a < L::tile_map + 0x4000 + 4 * 128; ++a) this->set_byte(a, 0);
    this->set_byte(L::tile_map + 0x4000 + 128 * k.row + k.col, 0x89);
    this->set_word(parts[0] + F::x, k.x);
    this->set_word(parts[0] + F::y, k.y);
    this->run_on(L::run_state_ring_relay, parts[0]);
    EXPECT_EQ(this->count_of(L::queue_state_33_or_36), k.dissolves ? 1u : 0u) << k.x << "," << k.y;
    EXPECT_EQ(this->count_of(L::release_group_members_in_state_44), k.dissolves ? 1u : 0u);
  }
}

// Only the relay holder's countdown and frames wait for the even passes: a
// ring joins, and a leaving part dissolves it, on any pass.
TYPED_TEST(SequencesPathsRelay, JoinAndDissolveIgnoreThePhase) {
  using L = TypeParam;
  this->put(L::frame_phase_flag, 0xFF);
  std::vector<u32> parts = this->chain({50, 51, 52}, true);
  this->set_word(L::ring_base_frames, 12);
  for (u32 p : parts) this->set_word(p + F::state_param, 0);
  this->run_on(L::run_state_ring_relay, parts[2]);
  for (u32 p : parts) {
    EXPECT_EQ(this->byte(p + F::ring_flags), p == parts[2] ? joined | holder : joined);
    EXPECT_EQ(this->byte(p + F::frame_counter), 12);
  }
  EXPECT_EQ(this->byte(parts[2] + F::state_countdown), 2);
  EXPECT_EQ(this->count_of(L::release_group_members_in_state_44), 0u);
  // A part flagged to leave dissolves the ring on the next odd pass.
  this->set_byte(parts[1] + F::ring_flags, joined | 0x80);
  this->run_on(L::run_state_ring_relay, parts[1]);
  EXPECT_EQ(this->count_of(L::set_ring_idle), 1u);
  EXPECT_EQ(this->calls_of(L::queue_state_33_or_36).at(0).ebp, parts[1]);
  EXPECT_EQ(this->count_of(L::release_group_members_in_state_44), 1u);
}

// On an odd pass the holder only draws its sprite, whatever its count of
// relay steps: the count is looked at only when its five frames are over.
template <class L>
class SequencesPathsRelayHolder : public SequencesPathsRelay<L> {
 public:
  // A joined ring of two whose first part holds the relay with `counter`,
  // at frame 4 of base 0; runs one pass of the holder.
  u32 pass(u8 counter, u8 phase, u8 countdown) {
    this->t.forget_calls();
    std::vector<u32> parts = this->chain({60, 61}, true);
    for (u32 p : parts) {
      this->set_byte(p + F::ring_flags, joined);
      this->set_byte(p + F::ring_counter, counter);
    }
    const u32 o = parts[0];
    this->set_byte(o + F::ring_flags, joined | holder);
    this->set_byte(o + F::state_countdown, countdown);
    this->set_byte(o + F::frame_counter, 4);
    this->set_word(o + F::state_param, 0);
    this->set_word(L::ring_base_frames, 0);
    this->put(L::frame_phase_flag, phase);
    this->run_on(L::run_state_ring_relay, o);
    return o;
  }
  void expect_only_drawn(u32 o, u8 counter, u8 countdown) {
    EXPECT_EQ(this->count_of(L::add_ring_sprite), 1u) << +counter;
    EXPECT_EQ(this->count_of(L::set_ring_idle), 0u) << +counter;
    EXPECT_EQ(this->count_of(L::queue_state_33_or_36), 0u) << +counter;
    EXPECT_EQ(this->count_of(L::release_group_members_in_state_44), 0u) << +counter;
    EXPECT_EQ(this->byte(o + F::frame_counter), 4) << +counter;
    EXPECT_EQ(this->byte(o + F::state_countdown), countdown) << +counter;
    EXPECT_EQ(this->byte(o + F::ring_flags), joined | holder) << +counter;
    EXPECT_EQ(this->byte(o + F::ring_counter), counter) << +counter;
  }
};
TYPED_TEST_SUITE(SequencesPathsRelayHolder, Releases);

TYPED_TEST(SequencesPathsRelayHolder, OddPassOnlyDraws) {
  for (u8 counter : {u8{0x01}, u8{0x41}, u8{0x80}, u8{0x81}, u8{0x05}}) {
    const u32 o = this->pass(counter, 0xFF, 0);
    this->expect_only_drawn(o, counter, 0);
  }
}

// With the real sprite routine a count of 0 takes the last image and sets
// bit 7 at once; the holder then waits out its countdown like any other.
template <class L>
class SequencesPathsRelaySprite : public SequencesPathsRings<L> {
 public:
  SequencesPathsRelaySprite() {
    for (recomp::Routine r : {L::show_ring_end_effect, L::queue_state_33_or_36, L::queue_state_32,
                              L::release_group_members_in_state_44, L::set_ring_idle})
      this->stub(r, {.body = {}, .kept = kept_registers::ebp});
    this->stub(L::random_between, {.body = [](CpuState& c) { recomp::set_ax(c, 0); }, .kept = kept_registers::ebp});
    this->put(L::sprite_part_area_end, 0u);
    this->put(L::draw_list_full_flag, 0);
  }
};
TYPED_TEST_SUITE(SequencesPathsRelaySprite, Releases);

TYPED_TEST(SequencesPathsRelaySprite, CountOfZeroTakesTheLastImage) {
  using L = TypeParam;
  struct Case {
    u8 phase, countdown;
    u8 countdown_after;
  };
  for (const Case& k : {Case{0xFF, 0, 0}, Case{0, 5, 4}}) {
    this->t.forget_calls();
    const u32 list = 0x200000;
    this->put(L::sprite_draw_list_end, list);
    std::vector<u32> parts = this->chain({62, 63}, true);
    for (u32 p : parts) {
      this->set_byte(p + F::ring_flags, joined);
      this->set_byte(p + F::ring_counter, 0);
    }
    const u32 o = parts[0];
    this->set_byte(o + F::ring_flags, joined | holder);
    this->set_byte(o + F::state_countdown, k.countdown);
    this->set_byte(o + F::frame_counter, 4);
    this->set_word(o + F::state_param, 0);
    this->put(L::frame_phase_flag, k.phase);
    this->run_on(L::run_state_ring_relay, o);
    EXPECT_EQ(this->word(list + 4), L::ring_image_base + 8) << +k.phase;
    EXPECT_EQ(this->byte(o + F::ring_counter), 0x80) << +k.phase;
    EXPECT_EQ(this->byte(parts[1] + F::ring_counter), 0) << +k.phase;
    EXPECT_EQ(this->count_of(L::set_ring_idle), 0u) << +k.phase;
    EXPECT_EQ(this->byte(o + F::state_countdown), k.countdown_after) << +k.phase;
    EXPECT_EQ(this->byte(o + F::frame_counter), 4) << +k.phase;
  }
}

// A ring kind above 255: the base frame comes from the u16 index, the
// hand-over is at the low byte of base + 5 and the frame goes back to the
// base's low byte.
TYPED_TEST(SequencesPathsRelay, HandOverWithAWideRingKind) {
  using L = TypeParam;
  const std::vector<u32> parts = this->chain({40, 41}, true);
  for (u32 p : parts) {
    this->set_byte(p + F::ring_flags, joined);
    this->set_byte(p + F::ring_counter, 5);
    this->set_word(p + F::state_param, 0x0101);
  }
  this->set_word(L::ring_base_frames + 2 * 0x0101, 0x01FD);
  this->set_word(L::ring_base_frames + 2 * 0x0001, 0x0000);
  const u32 o = parts[0];
  this->set_byte(o + F::ring_flags, joined | holder);
  this->set_byte(o + F::frame_counter, 1);
  this->set_byte(o + F::state_countdown, 0);
  this->put(L::frame_phase_flag, 0);
  this->draws = {0x00C0};
  this->run_on(L::run_state_ring_relay, o);
  EXPECT_EQ(this->get(L::state_scratch_word), 0x01FD);
  EXPECT_EQ(this->byte(o + F::frame_counter), 0xFD);
  EXPECT_EQ(this->byte(o + F::ring_flags), joined);
  EXPECT_EQ(this->byte(parts[1] + F::ring_flags), joined | holder);
  EXPECT_EQ(this->byte(parts[1] + F::state_countdown), 2);
  for (u32 p : parts) EXPECT_EQ(this->byte(p + F::ring_counter), 4);
  EXPECT_EQ(this->count_of(L::random_next), 1u);
  EXPECT_EQ(this->count_of(L::release_group_members_in_state_44), 0u);
}

}  // namespace
}  // namespace kolv
