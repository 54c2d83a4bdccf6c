#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

constexpr u32 end_marker = 0x87654321u;
constexpr u32 tile = 0x300000;
constexpr u8 holder = 0x10, joined = 0x40, leaving = 0x80;

template <class L>
class RingRelay : public Sequences<L> {
 public:
  RingRelay() {
    this->stand_in_for_state_services();
    this->stub(L::tile_cell_address, {.body = [](CpuState& c) { c.esi = tile; }, .kept = kept_registers::ebp});
    for (recomp::Routine r : {L::show_ring_end_effect, L::queue_state_33_or_36, L::queue_state_32,
                              L::release_group_members_in_state_44, L::add_ring_sprite})
      this->stub(r, {.body = {}, .kept = kept_registers::ebp});
    this->stub(L::random_between, {.body = [this](CpuState& c) { recomp::set_ax(c, range_result); },
                                   .kept = kept_registers::ebp});
  }

  // Stands in for every ring walk, so that a pass shows as its call log.
  void stub_ring_walks(bool ready, bool all_in_state_25) {
    this->stub_carry(L::check_ring_ready, !ready);
    this->stub_carry(L::test_ring_in_state_25, !all_in_state_25);
    for (recomp::Routine r : {L::set_ring_byte_field, L::set_ring_base_frames, L::set_ring_idle})
      this->stub(r, {.body = {}, .kept = kept_registers::ebp});
  }

  // A ring of the objects `indexes` (closed), in state 25, joined, with the
  // ring kind 0 whose base frame is `base`.
  std::vector<u32> ring(std::initializer_list<u32> indexes, u16 base, u8 counter) {
    std::vector<u32> parts;
    for (u32 i : indexes) parts.push_back(this->object(i));
    this->set_word(L::ring_base_frames, base);
    for (size_t k = 0; k < parts.size(); ++k) {
      this->set_dword(parts[k] + F::ring_link, parts[(k + 1) % parts.size()]);
      this->set_byte(parts[k] + F::state, 25);
      this->set_byte(parts[k] + F::ring_flags, joined);
      this->set_byte(parts[k] + F::ring_counter, counter);
      this->set_word(parts[k] + F::state_param, 0);
      this->set_byte(parts[k] + F::group_link, 3);
    }
    return parts;
  }

  std::vector<u32> log() const {
    std::vector<u32> out;
    for (u32 a : this->calls())
      if (a != L::random_next.address) out.push_back(a);
    return out;
  }

  u16 range_result = 0;
};
TYPED_TEST_SUITE(RingRelay, Releases);

// One pass per branch, with every walk stood in for: the calls in order (the
// terrain-set test runs for real on the tile's layer-2 code).
TYPED_TEST(RingRelay, CallLogPerBranch) {
  using L = TypeParam;
  const u32 guard = L::check_object_state_step_allowed.address, tile_at = L::tile_cell_address.address,
            ready = L::check_ring_ready.address,
            setter = L::set_ring_byte_field.address, base = L::set_ring_base_frames.address,
            all25 = L::test_ring_in_state_25.address, sprite = L::add_ring_sprite.address,
            effect = L::show_ring_end_effect.address, idle = L::set_ring_idle.address,
            q33 = L::queue_state_33_or_36.address, range = L::random_between.address,
            release = L::release_group_members_in_state_44.address;
  struct Case {
    const char* name;
    bool refuse;
    u8 flags;
    bool self_link;
    u8 terrain;
    bool ready;
    bool all_in_25;
    u8 phase;
    u8 counter;
    std::vector<u32> log;
  };
  const std::vector<u32> dissolve_tail = {idle, q33, range, release};
  auto with_tail = [&](std::vector<u32> head) {
    head.insert(head.end(), dissolve_tail.begin(), dissolve_tail.end());
    return head;
  };
  const Case cases[] = {
      {"guard ends", true, joined | holder, false, 0, true, true, 0, 5, {guard, effect, idle, release}},
      {"leaving", false, leaving, false, 0, true, true, 0, 5, with_tail({guard})},
      {"alone, before joining", false, 0, true, 0, true, true, 0, 5, with_tail({guard})},
      {"terrain set", false, joined, false, 39, true, true, 0, 5, with_tail({guard, tile_at})},
      {"not ready", false, 0, false, 0, false, true, 0, 5, {guard, tile_at, ready}},
      {"joins", false, 0, false, 0, true, true, 0, 5, {guard, tile_at, ready, setter, setter, base}},
      {"a part left state 25", false, joined, false, 0, true, false, 0, 5, with_tail({guard, tile_at, all25})},
      {"waits for the relay", false, joined, false, 0, true, true, 0, 5, {guard, tile_at, all25}},
      {"holder, odd pass", false, joined | holder, false, 0, true, true, 0xFF, 5,
       {guard, tile_at, all25, sprite}},
      {"holder, count run out", false, joined | holder, false, 0, true, true, 0xFF, 0,
       with_tail({guard, tile_at, all25, sprite})},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->stub_ring_walks(k.ready, k.all_in_25);
    const u32 o = this->object(7);
    this->refuse = k.refuse;
    this->set_byte(o + F::ring_flags, k.flags);
    this->set_dword(o + F::ring_link, k.self_link ? o : this->object(8));
    this->set_byte(tile + 0x4000, k.terrain | 0x80);
    this->set_byte(o + F::ring_counter, k.counter);
    this->set_byte(o + F::state_countdown, 0);
    this->put(L::frame_phase_flag, k.phase);
    this->run_on(L::run_state_ring_relay, o);
    EXPECT_EQ(this->log(), k.log) << k.name;
    if (k.log == std::vector<u32>{guard, tile_at, ready, setter, setter, base}) {
      EXPECT_EQ(this->byte(o + F::ring_flags), holder) << "the stand-ins wrote nothing else";
      EXPECT_EQ(this->byte(o + F::state_countdown), 2);
      const auto sets = this->calls_of(L::set_ring_byte_field);
      EXPECT_EQ(sets[0].eax & 0xFF, joined);
      EXPECT_EQ(sets[0].ebx, F::ring_flags);
      EXPECT_EQ(sets[1].eax & 0xFF, 0u);
      EXPECT_EQ(sets[1].ebx, F::frame_counter);
    }
  }
}

// The relay runs over a real ring: the holder waits its countdown on the
// active passes, draws its sprite on every pass, counts five frames from the
// base and hands over with one draw.
TYPED_TEST(RingRelay, HandOverAfterCountdownAndFiveFrames) {
  using L = TypeParam;
  const std::vector<u32> parts = this->ring({10, 11, 12}, 253, 0x85);
  const u32 o = parts[0];
  this->set_byte(o + F::ring_flags, joined | holder);
  this->set_byte(o + F::state_countdown, 3);
  this->set_byte(o + F::frame_counter, 253);
  std::vector<u8> frames;
  u8 phase = 0;
  for (int pass = 0; pass < 16 && (this->byte(o + F::ring_flags) & holder); ++pass) {
    this->put(L::frame_phase_flag, phase);
    this->run_on(L::run_state_ring_relay, o);
    if (phase == 0) frames.push_back(this->byte(o + F::frame_counter));
    phase ^= 0xFF;
  }
  EXPECT_EQ(frames, (std::vector<u8>{253, 253, 253, 254, 255, 0, 1, 253}));
  EXPECT_EQ(this->count_of(L::add_ring_sprite), 15u);
  EXPECT_EQ(this->count_of(L::random_next), 1u);
  EXPECT_EQ(this->get(L::state_scratch_word), 253);
  EXPECT_FALSE(this->byte(o + F::ring_flags) & holder);
  EXPECT_EQ(this->byte(parts[1] + F::ring_flags), joined | holder);
  EXPECT_EQ(this->byte(parts[1] + F::state_countdown), 0x34 + 2);  // draw 0x1234
  for (u32 p : parts) EXPECT_EQ(this->byte(p + F::ring_counter), 0x84);
  EXPECT_EQ(this->count_of(L::release_group_members_in_state_44), 0u);
}

// The shared count at the hand-over: bit 6 is dropped, bit 7 kept, and a
// count of 1 dissolves the ring.
TYPED_TEST(RingRelay, CountAtTheHandOver) {
  using L = TypeParam;
  struct Case {
    u8 counter;
    bool dissolves;
    u8 written;
  };
  for (const Case& k : {Case{0x85, false, 0x84}, Case{0x47, false, 0x06}, Case{0x41, true, 0}, Case{0x81, true, 0}}) {
    this->t.forget_calls();
    const std::vector<u32> parts = this->ring({20, 21, 22, 23}, 40, k.counter);
    const u32 o = parts[2];
    this->set_byte(o + F::ring_flags, joined | holder);
    this->set_byte(o + F::frame_counter, 44);
    this->set_byte(o + F::state_countdown, 0);
    this->put(L::frame_phase_flag, 0);
    this->run_on(L::run_state_ring_relay, o);
    if (k.dissolves) {
      for (u32 p : parts) EXPECT_EQ(this->byte(p + F::state), 1) << std::hex << +k.counter;
      EXPECT_EQ(this->count_of(L::queue_state_33_or_36), 1u);
      EXPECT_EQ(this->count_of(L::release_group_members_in_state_44), 1u);
    } else {
      for (u32 p : parts) EXPECT_EQ(this->byte(p + F::ring_counter), k.written) << std::hex << +k.counter;
      EXPECT_EQ(this->byte(o + F::frame_counter), 40);
      EXPECT_EQ(this->byte(parts[3] + F::ring_flags), joined | holder);
    }
  }
}

// The last part's end marker is closed at the saved start on the hand-over.
TYPED_TEST(RingRelay, HandOverThroughAnEndMarker) {
  using L = TypeParam;
  const std::vector<u32> parts = this->ring({30, 31}, 0, 5);
  const u32 o = parts[1];
  this->set_dword(o + F::ring_link, end_marker);
  this->put(L::saved_object_pointer, parts[0]);
  this->set_byte(o + F::ring_flags, joined | holder);
  this->set_byte(o + F::frame_counter, 4);
  this->put(L::frame_phase_flag, 0);
  this->stub(L::test_ring_in_state_25, {.body = [](CpuState& c) { c.cf = 0; }, .kept = kept_registers::ebp});
  this->stub(L::set_ring_byte_field, {.body = {}, .kept = kept_registers::ebp});
  this->draws = {0xFFFF};
  this->run_on(L::run_state_ring_relay, o);
  EXPECT_EQ(this->dword(o + F::ring_link), parts[0]);
  EXPECT_EQ(this->byte(parts[0] + F::ring_flags), joined | holder);
  EXPECT_EQ(this->byte(parts[0] + F::state_countdown), 65);
}

// Joining over a real ring: every part is joined with its base frame, the
// joining object holds the relay.
TYPED_TEST(RingRelay, RingJoins) {
  using L = TypeParam;
  const std::vector<u32> parts = this->ring({40, 41, 42}, 77, 3);
  for (u32 p : parts) {
    this->set_byte(p + F::ring_flags, 0x1F & ~0x08);
    this->set_byte(p + F::frame_counter, 9);
  }
  this->run_on(L::run_state_ring_relay, parts[1]);
  for (u32 p : parts) {
    EXPECT_EQ(this->byte(p + F::ring_flags), p == parts[1] ? joined | holder : joined);
    EXPECT_EQ(this->byte(p + F::frame_counter), 77);
  }
  EXPECT_EQ(this->byte(parts[1] + F::state_countdown), 2);
  EXPECT_EQ(this->count_of(L::random_next), 0u);
  // A part that is not ready keeps the ring apart.
  for (u32 p : parts) this->set_byte(p + F::ring_flags, 0);
  this->set_byte(parts[2] + F::ring_flags, 0x08);
  this->run_on(L::run_state_ring_relay, parts[0]);
  for (u32 p : parts) EXPECT_FALSE(this->byte(p + F::ring_flags) & joined);
}

// A lone object whose link is still the end marker is detached by the
// readiness walk, and the pass returns without releasing members.
TYPED_TEST(RingRelay, LoneEndMarkerIsDetached) {
  using L = TypeParam;
  const u32 o = this->object(50);
  this->set_byte(o + F::state, 25);
  this->set_byte(o + F::ring_flags, 0);
  this->set_dword(o + F::ring_link, end_marker);
  this->run_on(L::run_state_ring_relay, o);
  EXPECT_EQ(this->dword(o + F::ring_link), 0u);
  EXPECT_EQ(this->byte(o + F::state), 1);
  EXPECT_EQ(this->count_of(L::release_group_members_in_state_44), 0u);
  EXPECT_EQ(this->count_of(L::queue_state_33_or_36), 0u);
}

// A dissolve hands state 32 to the linked part one time in five (the range
// gives 4): the object itself when it is linked to itself, nobody when it
// is detached. The release sees the registers of the pass kept.
TYPED_TEST(RingRelay, FollowUpStates) {
  using L = TypeParam;
  struct Case {
    u16 range;
    int link;  // 0: another part, 1: itself, 2: detached
    bool queues_32;
  };
  for (const Case& k : {Case{4, 0, true}, Case{3, 0, false}, Case{4, 1, true}, Case{4, 2, false}}) {
    this->t.forget_calls();
    this->stub_ring_walks(true, true);
    this->range_result = k.range;
    const u32 o = this->object(60), other = this->object(61);
    this->set_byte(o + F::ring_flags, leaving);
    this->set_dword(o + F::ring_link, k.link == 0 ? other : k.link == 1 ? o : 0);
    this->run_on(L::run_state_ring_relay, o);
    const auto q32 = this->calls_of(L::queue_state_32);
    ASSERT_EQ(q32.size(), k.queues_32 ? 1u : 0u) << k.range << " " << k.link;
    if (k.queues_32) {
      EXPECT_EQ(q32[0].ebp, k.link == 0 ? other : o);
    }
    const auto q33 = this->calls_of(L::queue_state_33_or_36);
    ASSERT_EQ(q33.size(), 1u);
    EXPECT_EQ(q33[0].ebp, o);
    const auto range = this->calls_of(L::random_between);
    ASSERT_EQ(range.size(), 1u);
    EXPECT_EQ(range[0].ebx & 0xFFFF, 0u);
    EXPECT_EQ(range[0].ecx & 0xFFFF, 4u);
    EXPECT_EQ(this->calls_of(L::release_group_members_in_state_44).at(0).ebp, o);
  }
}

// On the suspended passes the ring is still checked, and dissolves when a
// part has left state 25, but the holder's countdown and frame stand.
TYPED_TEST(RingRelay, SuspendedPassesCheckTheRingOnly) {
  using L = TypeParam;
  struct Case {
    u8 phase;
    bool part_left;
    u8 countdown, frame;  // after the pass
  };
  for (const Case& k : {Case{0xFF, false, 3, 9}, Case{0, false, 2, 9}, Case{0xFF, true, 3, 9}}) {
    SCOPED_TRACE(::testing::Message() << int(k.phase) << " " << k.part_left);
    this->t.forget_calls();
    const std::vector<u32> parts = this->ring({10, 11, 12}, 0, 5);
    const u32 o = parts[0];
    this->set_byte(o + F::ring_flags, joined | holder);
    this->set_byte(o + F::state_countdown, 3);
    this->set_byte(o + F::frame_counter, 9);
    if (k.part_left) this->set_byte(parts[2] + F::state, 7);
    this->put(L::frame_phase_flag, k.phase);
    this->run_on(L::run_state_ring_relay, o);
    if (k.part_left) {
      for (u32 p : parts) EXPECT_EQ(this->byte(p + F::state), 1);
      EXPECT_EQ(this->count_of(L::queue_state_33_or_36), 1u);
      EXPECT_EQ(this->count_of(L::add_ring_sprite), 0u);
      continue;
    }
    EXPECT_EQ(this->byte(o + F::state_countdown), k.countdown);
    EXPECT_EQ(this->byte(o + F::frame_counter), k.frame);
    EXPECT_EQ(this->count_of(L::add_ring_sprite), 1u);
    EXPECT_EQ(this->count_of(L::queue_state_33_or_36), 0u);
  }
}

// A dissolve over the real starter and the real generator entry: the choice
// of the linked part's state 32 draws one value whether the object's own
// start was refused or not.
template <class L>
class RingEnd : public Sequences<L> {
 public:
  void TestBody() override {}  // one machine per case
  RingEnd() {
    this->stand_in_for_state_services();
    this->stub(L::set_ring_idle, {.body = [](CpuState& c) { c.eax = 0; }, .kept = kept_registers::ebp});
    this->stub(L::test_object_terrain_set, {.body = [this](CpuState& c) { c.cf = starter_refuses; }});
    for (recomp::Routine r : {L::queue_state_32, L::release_group_members_in_state_44})
      this->stub(r, {.body = {}, .kept = kept_registers::ebp});
  }
  bool starter_refuses = false;
};
TYPED_TEST_SUITE(RingEnd, Releases);

TYPED_TEST(RingEnd, OneDrawChoosesTheLinkedPartsState) {
  using L = TypeParam;
  struct Case {
    bool refuses;
    std::deque<u16> draws;
    size_t drawn;
    bool queues_32;
  };
  const Case cases[] = {
      {true, {0xFFFF}, 1, true},
      {true, {0x3333}, 1, false},
      {false, {1, 0xFFFF}, 2, true},
      {false, {0, 0xCCD0}, 2, true},
      {false, {0, 0xCCCF}, 2, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.refuses << " " << k.draws.back());
    TestFixture t;
    const u32 o = t.object(60), other = t.object(61);
    t.starter_refuses = k.refuses;
    t.draws = k.draws;
    t.set_byte(o + F::ring_flags, leaving);
    t.set_byte(o + F::state, 25);
    t.set_dword(o + F::ring_link, other);
    t.run_on(L::run_state_ring_relay, o);
    EXPECT_EQ(t.count_of(L::random_next), k.drawn);
    EXPECT_EQ(t.byte(o + F::state), k.refuses ? 25 : 42);
    const auto q32 = t.calls_of(L::queue_state_32);
    ASSERT_EQ(q32.size(), k.queues_32 ? 1u : 0u);
    if (k.queues_32) {
      EXPECT_EQ(q32[0].ebp, other);
    }
    EXPECT_EQ(t.count_of(L::release_group_members_in_state_44), 1u);
  }
}

// The members of a group, as the approach and the release walk them.
template <class L>
class RingMembers : public Sequences<L> {
 public:
  RingMembers() {
    this->stand_in_for_state_services();
    this->stub(L::start_move_to_point, {.body = {}, .kept = kept_registers::ebp});
    for (u32 s = 0; s < 21; ++s) this->set_byte(list() + s, 255);
    this->set_byte(self() + F::group_index, group_index);
    this->set_byte(self() + F::group_link, 0);
    this->set_slot(2, self_index);
  }
  static constexpr u8 group_index = 6;
  static constexpr u8 self_index = 70;
  static constexpr u32 self() { return Sequences<L>::object(self_index); }
  static constexpr u32 list() { return L::group_table + 72 * group_index + 19; }
  // Member `index` in slot `slot`, in `state`.
  void set_slot(u32 slot, u8 index, u8 state = 0, bool stands_for_group = false) {
    this->set_byte(list() + slot, index);
    if (index == self_index) return;
    this->set_byte(this->object(index) + F::state, state);
    this->set_byte(this->object(index) + F::group_link, stands_for_group ? 255 : 1);
  }
  size_t draws_taken() { return this->count_of(L::random_next); }
};
TYPED_TEST_SUITE(RingMembers, Releases);

TYPED_TEST(RingMembers, ApproachFindsNothing) {
  using L = TypeParam;
  // The own slot in state 25, a member standing for its group, members in
  // other states, and state-25 members beyond slot 15: 16 draws, no move.
  this->set_byte(this->self() + F::state, 25);
  this->set_slot(0, 10, 25, true);
  this->set_slot(5, 11, 24);
  for (u32 s = 16; s < 21; ++s) this->set_slot(s, 20 + s, 25);
  for (u32 k = 0; k < 5; ++k) this->set_dword(L::group_object_list + 4 * k, k);
  this->t.c.ebp = this->self();
  const CpuState before = this->t.c;
  this->run_on(L::approach_random_member_in_state_25, this->self());
  this->expect_registers_kept(before);
  EXPECT_EQ(this->draws_taken(), 16u);
  EXPECT_EQ(this->count_of(L::start_move_to_point), 0u);
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(this->dword(L::group_object_list + 4 * k), 0xFFFFFFFFu);
  EXPECT_EQ(this->get(L::group_pick_left), 0);
  for (u32 s = 0; s < 16; ++s) EXPECT_EQ(this->byte(L::group_pick_tried + s), 0) << s;
  EXPECT_EQ(this->get(L::saved_object_pointer), this->self());
  EXPECT_EQ(this->get(L::group_member_list_address), this->list());
  EXPECT_EQ(this->word(this->self() + F::slot_index), 0u);

  // An object that stands for its group (or has none) only empties the list.
  for (auto [link, group] : {std::pair<u8, u8>{255, this->group_index}, {0, 255}}) {
    this->t.forget_calls();
    this->set_byte(this->self() + F::group_link, link);
    this->set_byte(this->self() + F::group_index, group);
    this->put(L::group_pick_left, 9);
    this->set_dword(L::group_object_list, 1);
    this->run_on(L::approach_random_member_in_state_25, this->self());
    EXPECT_EQ(this->draws_taken(), 0u);
    EXPECT_EQ(this->get(L::group_pick_left), 9);
    EXPECT_EQ(this->dword(L::group_object_list), 0xFFFFFFFFu);
  }
}

// Each draw starts at its low four bits and takes the next untried slot,
// wrapping from 15 to 0.
TYPED_TEST(RingMembers, PickOrderWraps) {
  using L = TypeParam;
  this->set_slot(0, 33, 25);
  this->draws = {0xFF0D, 0x000D, 0x123D, 0x000D, 0x0000};
  this->run_on(L::approach_random_member_in_state_25, this->self());
  EXPECT_EQ(this->draws_taken(), 4u);  // slots 13, 14, 15, 0
  EXPECT_EQ(this->get(L::group_pick_left), 12);
  for (u32 s : {13u, 14u, 15u, 0u}) EXPECT_EQ(this->byte(L::group_pick_tried + s), 0) << s;
  EXPECT_EQ(this->byte(L::group_pick_tried + 1), 0xFF);
  ASSERT_EQ(this->count_of(L::start_move_to_point), 1u);
  EXPECT_EQ(this->byte(this->self() + 91), 1);
  EXPECT_EQ(this->word(this->self() + F::slot_index), 0xFFFEu);
}

// The point above the member: y - 10, or y - 26 when its parameter word is
// 3; 16-bit arithmetic.
TYPED_TEST(RingMembers, ApproachPoint) {
  using L = TypeParam;
  struct Case {
    u16 y;
    u8 param_low, param_high;
    u16 target_y;
  };
  for (const Case& k : {Case{200, 3, 0, 174}, Case{200, 3, 1, 190}, Case{200, 2, 0, 190}, Case{5, 0, 0, 0xFFFB},
                        Case{20, 3, 0, 0xFFFA}}) {
    this->t.forget_calls();
    const u32 m = this->object(90);
    this->set_slot(9, 90, 25);
    this->set_word(m + F::x, 321);
    this->set_word(m + F::y, k.y);
    this->set_byte(m + F::state_param, k.param_low);
    this->set_byte(m + F::state_param + 1, k.param_high);
    this->draws = {9};
    this->run_on(L::approach_random_member_in_state_25, this->self());
    const auto moves = this->calls_of(L::start_move_to_point);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].ebp, this->self());
    EXPECT_EQ(moves[0].eax & 0xFFFF, 321u);
    EXPECT_EQ(moves[0].ebx & 0xFFFF, k.target_y) << k.y << " " << +k.param_high;
  }
}

TYPED_TEST(RingMembers, ReleaseOfStateFortyFour) {
  using L = TypeParam;
  this->set_byte(this->self() + F::state, 44);
  this->set_slot(0, 1, 44);
  this->set_slot(7, 2, 44);
  this->set_slot(15, 3, 45);
  this->set_slot(16, 4, 44);
  this->set_byte(this->object(1) + F::frame_counter, 0x66);
  this->run_on(L::release_group_members_in_state_44, this->self());
  EXPECT_EQ(this->byte(this->self() + F::state), 1);  // the own slot is not skipped
  EXPECT_EQ(this->byte(this->object(1) + F::state), 1);
  EXPECT_EQ(this->byte(this->object(2) + F::state), 1);
  EXPECT_EQ(this->byte(this->object(3) + F::state), 45);
  EXPECT_EQ(this->byte(this->object(4) + F::state), 44);  // beyond slot 15
  EXPECT_EQ(this->byte(this->object(1) + F::frame_counter), 0x66);
  EXPECT_EQ(this->t.c.ecx, 0u);
  // Without a group nothing is walked.
  this->set_byte(this->self() + F::group_index, 255);
  this->set_byte(this->object(2) + F::state, 44);
  this->run_on(L::release_group_members_in_state_44, this->self());
  EXPECT_EQ(this->byte(this->object(2) + F::state), 44);
}

}  // namespace
}  // namespace kolv
