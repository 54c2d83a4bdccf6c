// The service points of the object orders: the jump back that an object
// reference takes to its position, the check of a group's set, the scatter
// of the fighting states, the walk over a target group's slots and the lead
// walk along a moving target's steps. Callees are stubs, so each count is
// the routine's own.
#include <tuple>
#include <vector>

#include "object_actions/group_record.h"
#include "object_orders/target_references.h"
#include "object_orders_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using testing::OrdersScene;

template <class L>
class OrderLoopServicePoints : public OrdersScene<L> {
 protected:
};
TYPED_TEST_SUITE(OrderLoopServicePoints, Releases);

// Only the object reference jumps back to load the position; a group
// reference and any other tag pass no point.
TYPED_TEST(OrderLoopServicePoints, AnObjectReferencePassesOnePoint) {
  using L = TypeParam;
  constexpr u32 queued = 0x200000;
  this->place_object(1, 0, 300, 400);
  this->place_object(6, 1, 50, 60);
  this->set_byte(this->group(0) + GroupRecord::first_member, 5);
  this->set_byte(this->group(1) + GroupRecord::first_member, 255);
  // Tag, value, the points passed.
  const std::tuple<u16, u16, std::size_t> cases[] = {
      {object_reference_tag, 0, 1},
      {group_reference_tag, 0, 0},
      {group_reference_tag, GROUP_RECORD_SIZE, 0},  // no leader: the group's point
      {u16{0}, 612, 0},
  };
  for (const auto& [tag, value, points] : cases) {
    this->set_dword(this->record(2) + ObjectRecord::queued_record, queued);
    this->set_word(queued + QueuedRecord::target_tag, tag);
    this->set_word(queued + QueuedRecord::target_value, value);
    this->t.c.ebp = this->record(2);
    EXPECT_EQ(count_service_points_of(*this, L::resolve_target_reference_position), points) << std::hex << tag;
  }
}

// The group's set must hold nothing but the group: a point after each byte
// checked, until the first other one.
TYPED_TEST(OrderLoopServicePoints, TheSetCheckPassesAPointPerByte) {
  using L = TypeParam;
  constexpr u32 set = 0x00700000;
  this->make_object(3, 0);
  this->join(3, 4, 255);
  this->make_object(10, 1);
  this->join(10, 9, 2);
  this->put(L::order_object_record, this->record(3));
  this->put(L::order_target_record, this->record(10));
  this->stub(L::find_group_detail_record, {.body = [](CpuState& c) {
                                             c.esi = set;
                                             c.cf = 0;
                                           },
                                           .kept = kept::all & ~kept::esi});
  this->stub(L::group_strength_sum, {.body = [](CpuState& c) { c.eax = 1; }, .kept = kept::all & ~kept::eax});
  this->stub(L::announce_target_stronger);
  // The other byte's place (1-240, 0 = none): the bytes checked.
  const std::pair<u32, std::size_t> cases[] = {{0, 240}, {1, 1}, {2, 2}, {100, 100}, {240, 240}};
  for (const auto& [other, checked] : cases) {
    recomp::fill_guest(this->t.c, set, 0xFF, 244);
    this->set_byte(set, 4);
    this->set_byte(set + 17, 4);
    if (other != 0) this->set_byte(set + other, 8);
    const std::size_t points = count_service_points_of(*this, L::compare_group_strengths);
    EXPECT_GE(points, checked - 1) << other;
    EXPECT_LE(points, checked) << other;
  }
  // A set led by another group: no byte is checked.
  this->set_byte(set, 6);
  EXPECT_EQ(count_service_points_of(*this, L::compare_group_strengths), 0u);
}

// The scatter of the fighting states comes back to the common tail by a
// jump back; the scatter from accuracy goes on to it.
TYPED_TEST(OrderLoopServicePoints, TheFightingScatterJumpsBackOnce) {
  using L = TypeParam;
  this->stub(L::is_object_within_32_tiles, {.body = [](CpuState& c) { c.eax = 3; }, .kept = kept::all & ~kept::eax});
  this->stub(L::scatter_aim_point);
  this->stub(L::direction_from_delta, {.body = [](CpuState& c) { c.eax = 2; }, .kept = kept::all & ~kept::eax});
  this->stub(L::test_object_direction);
  this->place_object(2, 0, 100, 100);
  this->place_object(7, 1, 300, 100);
  // The actor's state, the points passed.
  const std::pair<u8, std::size_t> cases[] = {{5, 1}, {57, 1}, {0, 0}, {19, 0}, {71, 0}};
  for (const auto& [state, points] : cases) {
    this->set_byte(this->record(2) + ObjectRecord::state, state);
    this->t.c.ebp = this->record(2);
    this->t.c.esi = this->record(7);
    EXPECT_EQ(count_service_points_of(*this, L::compute_direction_to_object), points) << int{state};
  }
}

// A target's group: the walk over its 21 slots for the member picked.
TYPED_TEST(OrderLoopServicePoints, TheMemberPickPassesAPointPerSlot) {
  using L = TypeParam;
  constexpr u32 group_target = 59;
  u16 random = 0;
  this->stub(L::engage_enemy_object);
  this->stub(L::reassign_object_from_player_query);
  this->stub(L::random_next, {.body = [&random](CpuState& c) { c.eax = random; }, .kept = kept::all & ~kept::eax});
  this->place_object(2, 0, 100, 100);
  this->place_object(7, 1, 700, 350);
  this->set_byte(this->record(7) + ObjectRecord::kind, 1);
  this->set_byte(this->record(7) + ObjectRecord::group_link, 1);
  this->set_byte(this->record(7) + ObjectRecord::group_index, 8);
  this->put(L::current_group_record, this->group(3));
  const u32 slots = this->group(8) + GroupRecord::first_member;
  // The filled slots, the member count, the random word; the slots passed
  // (the last the one chosen, or all 21).
  const std::tuple<std::vector<u32>, u8, u16, std::size_t> cases[] = {
      {{0}, 1, 0, 1},
      {{4}, 1, 0, 5},
      {{1, 6, 20}, 3, 0xFFFF, 21},
      {{2, 3}, 2, 0x8000, 4},
      {{}, 3, 0xFFFF, 21},
      {{0, 1}, 9, 0xFFFF, 21},  // more members counted than filled slots
  };
  for (const auto& [filled, count, value, passed] : cases) {
    for (u32 s = 0; s < GROUP_MEMBER_SLOTS; ++s) this->set_byte(slots + s, 255);
    for (const u32 s : filled) this->set_byte(slots + s, static_cast<u8>(10 + s));
    this->set_byte(this->group(8) + GroupRecord::member_count, count);
    this->set_byte(this->group(3) + group_target, 6);
    random = value;
    this->t.c.ebp = this->record(2);
    this->t.c.ebx = this->group(3);
    const std::size_t points = count_service_points_of(*this, L::pick_random_group_member);
    EXPECT_GE(points, passed - 1) << filled.size() << " " << int{count};
    EXPECT_LE(points, passed) << filled.size() << " " << int{count};
  }
}

// The lead walk takes max(1, lead & 63) steps along the target's step list.
TYPED_TEST(OrderLoopServicePoints, TheLeadWalkPassesAPointPerStep) {
  using L = TypeParam;
  constexpr u32 distances = 0x00600000;
  constexpr u32 steps = 0x00610000;
  constexpr u16 x0 = 1000, y0 = 1000;
  for (u32 d = 0; d < 1024; ++d) this->set_byte(distances + d, d & 63);
  this->put(L::distance_table_pointer, distances);
  const recomp::Routine walk[] = {L::lead_walk_step_0, L::lead_walk_step_1, L::lead_walk_step_2, L::lead_walk_step_3,
                                  L::lead_walk_step_4, L::lead_walk_step_5, L::lead_walk_step_6, L::lead_walk_step_7};
  for (u32 i = 0; i < 8; ++i) this->set_dword(L::lead_walk_jump_table + 4 * i, walk[i].address);
  this->place_object(2, 0, x0, y0);
  this->place_object(7, 1, x0, y0);
  this->set_byte(this->record(7) + ObjectRecord::state, 2);
  this->set_byte(this->record(7) + ObjectRecord::direction, 2);
  this->set_dword(this->record(7) + ObjectRecord::queued_record, 0);
  for (u32 i = 0; i < 3; ++i) {
    this->set_dword(steps + 8 * i, i + 1);
    this->set_dword(steps + 8 * i + 4, steps + 8 * ((i + 1) % 3));
  }
  this->set_dword(this->record(7) + 32, steps);
  this->stub(L::random_pick_with_mask, {.body = [](CpuState& c) { c.cf = 0; }, .kept = kept::all & ~kept::eax});
  // The aim point, the divisor; the steps walked.
  const std::tuple<u16, u16, u8, std::size_t> cases[] = {
      {1000, 1000, 8, 1},   // lead 0: one step
      {1048, 1000, 48, 3},  // 3 tiles: 144 / 48
      {968, 1032, 16, 8},   // d = 8: 128 / 16
      {1160, 1000, 16, 36},  // 10 tiles: d = 100, entry 36: 576 / 16
      {1032, 1000, 1, 1},    // 2 tiles: 64 / 1, of which & 63 leaves 0: one step
  };
  for (const auto& [x, y, divisor, walked] : cases) {
    this->put(L::launch_target_index, divisor);
    this->t.c.ebp = this->record(2);
    this->t.c.esi = this->record(7);
    this->t.c.eax = x0, this->t.c.ebx = y0, this->t.c.ecx = x, this->t.c.edx = y;
    const std::size_t points = count_service_points_of(*this, L::lead_moving_target);
    EXPECT_EQ(this->t.c.cf, 1);
    EXPECT_GE(points, walked - 1) << x << " " << y;
    EXPECT_LE(points, walked) << x << " " << y;
  }
}

}  // namespace
}  // namespace kolv
