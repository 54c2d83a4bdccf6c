#include <array>
#include <string>

#include "../core_services/core_services_fixture.h"
#include "object_orders/engage_handlers.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

constexpr u32 distances = 0x00600000;  // the squared-tile-distance table
constexpr u32 steps = 0x00610000;      // the target's step records
constexpr u16 shooter_x = 1000, shooter_y = 1000;

// The shooter is id 2, the target id 7 (walking, direction 2 = right). The
// jump tables point at the routine's own step entries in direction order;
// the distance table gives entry d = d & 63.
template <class L>
class AimLead : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  AimLead() {
    for (u32 d = 0; d < 1024; ++d) this->set_byte(distances + d, d & 63);
    this->put(L::distance_table_pointer, distances);
    const recomp::Routine walk[] = {L::lead_walk_step_0, L::lead_walk_step_1, L::lead_walk_step_2, L::lead_walk_step_3,
                                    L::lead_walk_step_4, L::lead_walk_step_5, L::lead_walk_step_6, L::lead_walk_step_7};
    const recomp::Routine span[] = {L::lead_span_step_0, L::lead_span_step_1, L::lead_span_step_2, L::lead_span_step_3,
                                    L::lead_span_step_4, L::lead_span_step_5, L::lead_span_step_6, L::lead_span_step_7};
    for (u32 i = 0; i < 8; ++i) {
      this->set_dword(L::lead_walk_jump_table + 4 * i, walk[i].address);
      this->set_dword(L::lead_span_jump_table + 4 * i, span[i].address);
    }
    this->place_object(2, 0, shooter_x, shooter_y);
    this->place_object(7, 1, shooter_x, shooter_y);
    this->set_byte(this->record(7) + ObjectRecord::state, 2);
    this->set_byte(this->record(7) + ObjectRecord::direction, 2);
    this->set_dword(this->record(7) + ObjectRecord::queued_record, 0);
    // A ring of step records of lengths 1, 2, 3, 1, 2, 3, ...
    for (u32 i = 0; i < 3; ++i) {
      this->set_dword(steps + 8 * i, 0xABCD0000 | (i + 1));
      this->set_dword(steps + 8 * i + 4, steps + 8 * ((i + 1) % 3));
    }
    this->set_dword(this->record(7) + 32, steps);
    this->stub(L::random_pick_with_mask, {.body = [this](CpuState& c) {
                                            c.eax = 0x5A5A5A5A;
                                            c.cf = roll_fails;
                                          },
                                          .kept = kept::all & ~kept::eax});
  }
  // Leads the target point (x, y); the target point sits `tiles` tiles
  // right of the shooter unless given.
  void lead(u32 target, u16 x, u16 y) {
    auto& c = this->t.c;
    this->t.forget_calls();
    this->t.poison_registers();
    c.ebp = this->record(2);
    c.esi = target;
    c.eax = 0x11110000 | shooter_x;
    c.ebx = 0x22220000 | shooter_y;
    c.ecx = 0x33330000 | x;
    c.edx = 0x44440000 | y;
    before = c;
    this->run(L::lead_moving_target);
    EXPECT_EQ(c.eax, before.eax);
    EXPECT_EQ(c.ebx, before.ebx);
    EXPECT_EQ(c.esi, before.esi);
    EXPECT_EQ(c.ebp, before.ebp);
    EXPECT_EQ(c.ecx >> 16, 0x3333u);
    EXPECT_EQ(c.edx >> 16, 0x4444u);
  }
  u16 x() { return recomp::cx(this->t.c); }
  u16 y() { return recomp::dx(this->t.c); }
  bool roll_fails = false;
  CpuState before{};
};

TYPED_TEST_SUITE(AimLead, Releases);

TYPED_TEST(AimLead, NoTargetOrATargetAtRestIsNotLed) {
  using L = TypeParam;
  this->lead(0xFFFFFFFF, 1200, 1000);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.edi, this->before.edi);
  EXPECT_TRUE(this->calls().empty());
  // state, mode, queued record's moving bit -> led
  struct Case {
    u8 state, mode, queued_moving;
    bool led;
  };
  const Case cases[] = {
      {2, 1, 0, true},  {7, 1, 0, true},  {7, 0, 0, true},  {8, 0, 0, true},  {8, 1, 0, false},
      {8, 1, 1, true},  {0, 1, 1, true},  {0, 1, 0, false}, {0, 0, 1, false}, {3, 4, 0, false},
  };
  const u32 queued = 0x00620000;
  this->set_dword(this->record(7) + ObjectRecord::queued_record, queued);
  for (const Case& k : cases) {
    this->set_byte(this->record(7) + ObjectRecord::state, k.state);
    this->set_byte(this->record(7) + ObjectRecord::mode, k.mode);
    this->set_byte(queued + 23, k.queued_moving);
    this->lead(this->record(7), 1200, 1000);
    EXPECT_EQ(this->t.c.cf, k.led) << int(k.state) << " " << int(k.mode);
    EXPECT_EQ(this->calls_of(L::random_pick_with_mask).size(), k.led ? 1u : 0u);
    EXPECT_EQ(this->t.c.edi & 0xFFFF, shooter_x);
    EXPECT_EQ(this->t.c.edi >> 16, this->before.edi >> 16);
  }
}

TYPED_TEST(AimLead, AFailedRollAimsAtThePresentPosition) {
  using L = TypeParam;
  this->roll_fails = true;
  this->put(L::launch_target_index, 0);
  this->put(L::lead_walk_flag, 0);
  this->lead(this->record(7), 1200, 1000);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->x(), 1200);
  EXPECT_EQ(this->y(), 1000);
  EXPECT_EQ(this->get(L::launch_target_index), 0);
  EXPECT_EQ(this->get(L::lead_walk_flag), 0);
}

// The walk form takes max(1, lead & 63) steps from the step list, each
// through the entry of the target's direction.
TYPED_TEST(AimLead, TheWalkFollowsTheStepListInTheTargetsDirection) {
  using L = TypeParam;
  struct Case {
    u8 direction;
    u16 target_x, target_y;
    u8 divisor;
    int dx, dy;  // expected movement
  };
  // Distance (0, 0) tiles: table entry 0, lead 0 -> one step of length 1.
  // 3 tiles right: d = 9, AX = 144, / 48 = 3 steps: 1 + 2 + 3 = 6.
  // 2 tiles down and 2 tiles left: d = 8, AX = 128, / 16 = 8 steps = 2 x 6 + 1 + 2 = 15.
  const Case cases[] = {
      {0, 1000, 1000, 8, 0, -1},    {1, 1000, 1000, 8, 1, -1},  {2, 1000, 1000, 8, 1, 0},
      {3, 1000, 1000, 8, 1, 1},     {4, 1000, 1000, 8, 0, 1},   {5, 1000, 1000, 8, -1, 1},
      {6, 1000, 1000, 8, -1, 0},    {7, 1000, 1000, 8, -1, -1}, {2, 1048, 1000, 48, 6, 0},
      {7, 968, 1032, 16, -15, -15},
  };
  for (const Case& k : cases) {
    this->set_byte(this->record(7) + ObjectRecord::direction, k.direction);
    this->put(L::launch_target_index, k.divisor);
    this->put(L::working_point_x, 0x1200);
    this->set_byte(this->record(7) + 136, 0x77);
    this->put(L::lead_walk_flag, 0);
    this->lead(this->record(7), k.target_x, k.target_y);
    EXPECT_TRUE(this->t.c.cf);
    EXPECT_EQ(static_cast<i16>(this->x() - k.target_x), k.dx) << int(k.direction) << " " << int(k.divisor);
    EXPECT_EQ(static_cast<i16>(this->y() - k.target_y), k.dy) << int(k.direction) << " " << int(k.divisor);
    EXPECT_EQ(this->get(L::lead_walk_flag), 1);
    EXPECT_EQ(this->get(L::working_point_x), 0x1277);
    EXPECT_EQ(this->t.c.edi, (this->before.edi & 0xFFFF0000) | shooter_x);
  }
}

TYPED_TEST(AimLead, TheLeadDivisor) {
  using L = TypeParam;
  // A divisor of 0 is stored as 8; a quotient above 255 keeps its low bits
  // (entry 20 x 16 = 320 / 1 -> 64 -> & 63 = 0: one step).
  this->set_byte(distances + 0, 20);
  this->put(L::launch_target_index, 0);
  this->lead(this->record(7), 1000, 1000);
  EXPECT_EQ(this->get(L::launch_target_index), 8);
  EXPECT_EQ(this->x(), 1000 + 13 * 6 + 1);  // 320 / 8 = 40 steps: 13 rings and one step
  this->put(L::launch_target_index, 1);
  this->lead(this->record(7), 1000, 1000);
  EXPECT_EQ(this->x(), 1001);
  // Squared distances of 1024 and more read entry 1023.
  this->set_byte(distances + 1023, 4);
  this->put(L::launch_target_index, 32);
  this->lead(this->record(7), 1000 + 40 * 16, 1000);  // 40 tiles: 1600
  EXPECT_EQ(this->x(), 1000 + 40 * 16 + 1 + 2);
  EXPECT_EQ(this->get(L::working_point_z), 2);
}

TYPED_TEST(AimLead, TheSpanFormMovesByLeadTimesSpeed) {
  using L = TypeParam;
  // Speed byte 40 (byte +6 = 160), lead 10 steps: (10 x 40) >> 3 = 50.
  this->set_byte(this->record(2) + ObjectRecord::kind, 22);
  this->set_byte(this->record(7) + 6, 160);
  this->set_byte(distances + 0, 5);
  struct Case {
    u8 kind, direction, divisor, entry;
    int dx, dy;
  };
  // Entry 20 over divisor 1: 320, whose low bits 64 give (64 x 40) >> 3.
  const Case cases[] = {{22, 0, 8, 5, 0, -50},  {33, 3, 8, 5, 50, 50},  {34, 5, 8, 5, -50, 50},
                        {22, 6, 4, 5, -100, 0}, {22, 1, 1, 5, 400, -400}, {22, 2, 1, 20, 320, 0}};
  for (const Case& k : cases) {
    this->set_byte(distances + 0, k.entry);
    this->set_byte(this->record(2) + ObjectRecord::kind, k.kind);
    this->set_byte(this->record(7) + ObjectRecord::direction, k.direction);
    this->put(L::launch_target_index, k.divisor);
    this->put(L::lead_walk_flag, 0);
    this->lead(this->record(7), 1000, 1000);
    EXPECT_TRUE(this->t.c.cf);
    EXPECT_EQ(static_cast<i16>(this->x() - 1000), k.dx) << int(k.kind) << " " << int(k.direction);
    EXPECT_EQ(static_cast<i16>(this->y() - 1000), k.dy) << int(k.kind) << " " << int(k.direction);
    EXPECT_EQ(this->get(L::working_point_x) & 0xFF, 40);
    EXPECT_EQ(this->get(L::lead_walk_flag), 0);
  }
  // In mode 1 the queued record's byte +7 gives the speed.
  const u32 queued = 0x00620000;
  this->set_dword(this->record(7) + ObjectRecord::queued_record, queued);
  this->set_byte(this->record(7) + ObjectRecord::state, 0);
  this->set_byte(this->record(7) + ObjectRecord::mode, 1);
  this->set_byte(queued + 7, 80);
  this->set_byte(distances + 0, 5);
  this->set_byte(queued + 23, 1);
  this->set_byte(this->record(7) + ObjectRecord::direction, 2);
  this->put(L::launch_target_index, 8);
  this->lead(this->record(7), 1000, 1000);
  EXPECT_EQ(this->x(), 1000 + 25);
}

TYPED_TEST(AimLead, TheDirectionIndexesTheJumpTableUnmasked) {
  using L = TypeParam;
  // Direction 255 reads the dword 1020 bytes into the table.
  this->set_byte(this->record(7) + ObjectRecord::direction, 255);
  this->set_dword(L::lead_walk_jump_table + 4 * 255, L::lead_walk_step_4.address);
  this->put(L::launch_target_index, 8);
  this->lead(this->record(7), 1000, 1000);
  EXPECT_EQ(this->x(), 1000);
  EXPECT_EQ(this->y(), 1001);
  // An entry that is none of the step entries is jumped to, and stops there
  // when no code is at it.
  this->set_dword(L::lead_walk_jump_table + 4 * 255, 0x00630000);
  auto& c = this->t.c;
  c.ebp = this->record(2);
  c.esi = this->record(7);
  const std::string stop = panic_message([&] { this->t.run(L::lead_moving_target.address); });
  EXPECT_NE(stop.find("no recompiled code"), std::string::npos) << stop;
}

TEST(AimLeadWindows, AQueuedPointerOfNoneReadsTheScratchRecord) {
  AimLead<Win> s;
  s.set_byte(s.record(7) + ObjectRecord::state, 0);
  s.set_byte(s.record(7) + ObjectRecord::mode, 1);
  s.put(Win::launch_target_index, 8);
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    for (const u8 moving : {0, 1}) {
      s.set_dword(s.record(7) + ObjectRecord::queued_record, pointer);
      s.set_byte(Win::scratch_queued_record + 23, moving);
      s.lead(s.record(7), 1000, 1000);
      EXPECT_EQ(s.t.c.cf, moving == 1) << pointer;
      EXPECT_EQ(s.x(), 1000 + moving);
    }
  }
}

}  // namespace
}  // namespace kolv
