// The per-frame routine of the structures on a side's base point: its early
// ends, the product cycle with the callees stubbed, the exits by side and
// the registers it ends with. Over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_drawing/product_delivery.h"
#include "object_drawing/side_production.h"
#include "object_types/type_records.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// SetUp() builds one structure that is ready to work and replaces the callees with stubs steered
// by the fields below. Tests change a field or a record value, call handle() for one frame, and
// read the stage number to see how far the routine got. State carries over between calls of
// handle(), so a test that loops over cases has to reset what the last one changed.
template <class L>
class SideProduction : public StructureHarness<L> {
 protected:
  static constexpr u32 record0 = structure_record<L>(0);
  static constexpr u32 overlay_list = 0x00F70000;

  u32 rate = 10;
  // The base lookup stub returns this in ecx and sets carry from 4 up, which is how the routine
  // learns that no base was found.
  u32 base_side = 0;  // 4: on no base point
  bool room_refused = false;
  bool limit_reached = false;
  u8 ai_product = 9;
  u32 next_work = 500;
  // They are captured during the delivery because the routine puts the default offsets back
  // afterwards.
  std::vector<std::vector<i16>> exits;  // the exit offsets each delivery saw

  void SetUp() override {
    // Region n belongs to owner n; region 4 thus has an owner beyond the four sides.
    for (u8 owner = 0; owner <= 4; ++owner) this->set_region(owner, owner);
    for (u8 side = 0; side < 4; ++side) this->set_byte(L::side_state_table + side, 255);
    this->place(0, 1, 0, 100, 60, 1000, 2000);
    this->set_dword(record0 + SR::extra_pointer, overlay_list);
    this->set_byte(record0 + SR::product_type, 5);
    this->set_dword(record0 + SR::work_left, 1000);
    // The product byte takes the low half, 7; the 0x12 above it must not show up anywhere.
    this->put(L::default_product_type, 0x1207);
    this->stub(L::find_side_base_at_point, {.body = [this](CpuState& c) {
                                              c.ecx = base_side;
                                              c.cf = base_side >= 4;
                                            },
                                            .kept = kept::all & ~kept::ecx & ~kept::esi & ~kept::edi});
    // The pool copy does nothing here except spoil every register, so the routine has to reload
    // what it needs after the call.
    this->stub(L::copy_side_pool_to_structure, {.body = nullptr, .kept = kept::none});
    this->stub(L::choose_ai_production_type_b,
               {.body = [this](CpuState& c) { recomp::set_al(c, ai_product); }, .kept = kept::all & ~kept::eax});
    // It stands in for a fresh timing: new work and a cleared cycle counter, as the real routine
    // leaves them.
    this->stub(L::compute_record_timer_b, {.body = [this](CpuState& c) {
                 wr32(c, record0 + SR::work_left, next_work);
                 wr16(c, record0 + SR::cycle_counter, 0);
               }});
    this->stub(L::draw_countdown_text);
    this->stub(L::draw_structure_countdown_label);
    this->stub(L::percent_of_capacity_alt, {.body = [this](CpuState& c) { c.eax = rate; },
                                            .kept = kept::all & ~kept::eax});
    for (recomp::Routine r : {L::check_room_and_limit, L::check_product_limit})
      this->stub(r, {.body = [this, r](CpuState& c) {
                       // Both checks overwrite the step on purpose. A routine that did not put its
                       // own step back would leave 0xDEAD for the tests to find.
                       this->put(L::production_step, 0xDEADu);
                       // Carry set means refused, or limit reached, depending on which of the two
                       // was called.
                       c.cf = r.address == L::check_room_and_limit.address ? room_refused : limit_reached;
                     }});
    this->stub(L::deliver_structure_product, {.body = [this](CpuState&) {
                                                std::vector<i16> seen;
                                                for (u32 i = 0; i < 3; ++i)
                                                  seen.push_back(static_cast<i16>(
                                                      this->word(L::product_exit_offsets + 2 * i)));
                                                exits.push_back(seen);
                                              },
                                              .kept = kept::none});
  }
  // Earlier calls are dropped first, so the call lists a test reads belong to this frame alone.
  // The record pointer must come back in ebp even though some stubs spoil it.
  void handle() {
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = record0;
    this->run(L::run_side_production_structure);
    EXPECT_EQ(this->t.c.ebp, record0);
  }
  u8 product() { return this->byte(record0 + SR::product_type); }
  u32 work_left() { return this->dword(record0 + SR::work_left); }
  i16 cycle() { return static_cast<i16>(this->word(record0 + SR::cycle_counter)); }
};
TYPED_TEST_SUITE(SideProduction, testing::Releases);

TYPED_TEST(SideProduction, EarlyEndsChangeOnlyTheScratchGlobals) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 stage;
    size_t calls;
  };
  // The stage tells which check ended the call: 1 before the region is looked at, 2 at the region
  // and its owner, 3 after the base lookup, the only callee reached.
  const Case cases[] = {{"halt", 1, 0}, {"no pool", 1, 0}, {"no owner", 2, 0}, {"no region", 2, 0},
                        {"no base", 3, 1}, {"side out", 3, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string what = k.what;
    // Every condition is written in every round, so the obstacle of the previous case is gone
    // before the next one is tested.
    this->put(L::production_halt_flag, what == "halt" ? 1 : 0);
    this->set_word(this->record0 + SR::pool_current, what == "no pool" ? 0 : 60);
    this->set_dword(this->record0 + SR::region, what == "no region"  ? no_region
                                                : what == "no owner" ? this->region(4)
                                                                     : this->region(0));
    this->base_side = what == "no base" ? 4 : 1;
    // The base belongs to side 1 while the region belongs to side 0. The state byte that stops the
    // call is therefore the one of the base's side.
    this->set_byte(L::side_state_table + 1, what == "side out" ? 0 : 255);
    this->put(L::production_step, 77u);
    this->put(L::working_point_x, 0x1234);
    this->handle();
    EXPECT_EQ(this->calls().size(), k.calls);
    EXPECT_EQ(this->get(L::production_step), 0u);
    // Just the low byte of the working point is cleared, so 0x1234 becomes 0x1200.
    EXPECT_EQ(this->get(L::working_point_x), 0x1200);
    EXPECT_EQ(this->get(L::production_stage), k.stage);
    EXPECT_EQ(this->work_left(), 1000u);
    EXPECT_EQ(this->t.c.edi, this->overlay_list);
    // The low half of eax holds the missing part of the pool: 100 - 60 = 40, or 100 when the pool
    // is empty.
    EXPECT_EQ(this->t.c.eax & 0xFFFF, what == "no pool" ? 100u : 40u);
  }
  // handle() forgets old calls, so this is the lookup of the last case alone. It gets the
  // structure's point in eax and ebx.
  const auto base = this->calls_of(L::find_side_base_at_point);
  ASSERT_EQ(base.size(), 1u);
  EXPECT_EQ(base[0].eax & 0xFFFF, 1000u);
  EXPECT_EQ(base[0].ebx & 0xFFFF, 2000u);
}

TYPED_TEST(SideProduction, WorkingCall) {
  using L = TypeParam;
  this->handle();
  // The room check comes last, once the rate is known, and neither a timer nor a delivery is
  // called while work remains.
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::find_side_base_at_point.address,
                                             L::copy_side_pool_to_structure.address,
                                             L::draw_structure_countdown_label.address,
                                             L::percent_of_capacity_alt.address, L::check_room_and_limit.address}));
  const auto label = this->calls_of(L::draw_structure_countdown_label)[0];
  EXPECT_EQ(label.eax & 0xFFFF, 74u);
  EXPECT_EQ(label.ebx & 0xFFFF, 74u);
  EXPECT_EQ(this->work_left(), 990u);
  // The step survives the 0xDEAD written by the room check.
  EXPECT_EQ(this->get(L::production_step), 10u);
  EXPECT_EQ(this->get(L::production_stage), 11u);
  EXPECT_EQ(this->t.c.edi, this->overlay_list);
  EXPECT_EQ(this->t.c.eax & 0xFFFF, 40u);
  EXPECT_EQ(this->t.c.ebx & 0xFFFF, 60u);

  // No countdown label while activity is held; the work goes on.
  this->put(L::activity_hold_word, 1u);
  this->handle();
  EXPECT_TRUE(this->calls_of(L::draw_structure_countdown_label).empty());
  EXPECT_EQ(this->work_left(), 980u);

  // Rate 0: the label, no work.
  this->put(L::activity_hold_word, 0u);
  this->rate = 0;
  this->handle();
  EXPECT_EQ(this->calls_of(L::draw_structure_countdown_label).size(), 1u);
  EXPECT_EQ(this->work_left(), 980u);
  // Stage 9 lies before the room check, so a rate of 0 ends the call there.
  EXPECT_EQ(this->get(L::production_stage), 9u);
}

TYPED_TEST(SideProduction, RateThirteenCyclesInTwentyEightCalls) {
  this->rate = 13;
  // There must be more work than the run can use up: 42 calls at rate 13 take 546.
  this->set_dword(this->record0 + SR::work_left, 100000);
  std::vector<i16> expected;
  // The counter starts at 0 and falls by 1 a call. After -13 it jumps to 14, and from there to the
  // next 14 takes 28 calls, twice the rate plus 2.
  for (i16 v = -1; v >= -13; --v) expected.push_back(v);
  for (i16 v = 14; v >= -13; --v) expected.push_back(v);
  expected.push_back(14);
  std::vector<i16> seen;
  for (size_t i = 0; i < expected.size(); ++i) {
    this->handle();
    seen.push_back(this->cycle());
  }
  EXPECT_EQ(seen, expected);
}

TYPED_TEST(SideProduction, WorkReachingZeroDeliversOnTheNextCall) {
  using L = TypeParam;
  // Work equal to the rate goes to exactly 0, which does not deliver yet; the next call finds
  // nothing left to subtract from and delivers.
  this->set_dword(this->record0 + SR::work_left, 10);
  this->handle();
  EXPECT_EQ(this->work_left(), 0u);
  EXPECT_TRUE(this->exits.empty());
  this->handle();
  ASSERT_EQ(this->exits.size(), 1u);
  // The delivery starts the pause, and the calls below fall inside it.
  EXPECT_EQ(this->word(this->record0 + SR::hold_counter), 68);
  // The product is made again, so it is timed anew and the work starts at 500.
  EXPECT_EQ(this->work_left(), this->next_work);
  const auto delivery = this->calls_of(L::deliver_structure_product)[0];
  EXPECT_EQ(delivery.eax & 0xFFFF, 5u);
  EXPECT_EQ(delivery.ebp, this->record0);
  EXPECT_EQ(this->product(), 5) << "made again";
  EXPECT_EQ(this->get(L::production_stage), 13u);

  // The pause: a blinking 0:00 at (74, 74), the counter held at 0.
  this->set_word(this->record0 + SR::cycle_counter, 5);
  // Phase 2 draws the text and phase 0 leaves it out, which makes the blinking. The work does not
  // move in either phase.
  for (u16 phase : {2, 0}) {
    this->put(L::blink_phase, phase);
    this->handle();
    const auto texts = this->calls_of(L::draw_countdown_text);
    ASSERT_EQ(texts.size(), phase == 2 ? 1u : 0u);
    if (!texts.empty()) {
      EXPECT_EQ(texts[0].ecx, 0u);
      EXPECT_EQ(texts[0].eax & 0xFFFF, 74u);
      EXPECT_EQ(texts[0].ebx & 0xFFFF, 74u);
    }
    EXPECT_EQ(this->get(L::production_stage), phase == 2 ? 8u : 6u);
    EXPECT_EQ(this->cycle(), 0);
    EXPECT_EQ(this->work_left(), this->next_work);
  }
  // While activity is held the 0:00 is not drawn and the stage stays at 7.
  this->put(L::blink_phase, 2);
  this->put(L::activity_hold_word, 1u);
  this->handle();
  EXPECT_TRUE(this->calls_of(L::draw_countdown_text).empty());
  EXPECT_EQ(this->get(L::production_stage), 7u);
}

TYPED_TEST(SideProduction, ExitsBySideAndTheNextProduct) {
  using L = TypeParam;
  struct Case {
    u8 owner;
    bool link, limit;
    std::vector<i16> exit;
    u8 product_after;
    u32 stage;
  };
  // Sides 0 and 2 use one exit and sides 1 and 3 the other. Only side 1 without a link game takes
  // the AI's choice, 9. A reached limit ends the product instead of repeating it.
  const Case cases[] = {
      {0, false, false, {72, 4, -48}, 5, 13},   {2, false, true, {72, 4, -48}, no_type, 13},
      {1, false, false, {71, 104, 112}, 9, 12}, {3, false, false, {71, 104, 112}, 5, 13},
      {1, true, false, {71, 104, 112}, 5, 13},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.owner} << " link " << k.link);
    this->set_region(0, k.owner);
    this->put(L::link_play_active, k.link ? 1 : 0);
    this->limit_reached = k.limit;
    this->exits.clear();
    this->set_byte(this->record0 + SR::product_type, 5);
    // The delivery of the previous case left a pause running, which would block this one.
    this->set_word(this->record0 + SR::hold_counter, 0);
    // Work 1 is less than the rate of 10, so a single call is enough to deliver.
    this->set_dword(this->record0 + SR::work_left, 1);
    this->handle();
    EXPECT_EQ(this->exits, (std::vector<std::vector<i16>>{k.exit}));
    // The owner travels in the second byte of eax, above the product type. The base side is 0 in
    // all cases, so owner and exit both come from the region.
    EXPECT_EQ(this->calls_of(L::deliver_structure_product)[0].eax >> 8 & 0xFF, k.owner);
    // The offsets are shared globals, so the routine has to restore the defaults once the delivery
    // returns.
    for (u32 i = 0; i < 3; ++i)
      EXPECT_EQ(static_cast<i16>(this->word(L::product_exit_offsets + 2 * i)), default_exit_offsets[i]);
    EXPECT_EQ(this->product(), k.product_after);
    EXPECT_EQ(this->get(L::production_stage), k.stage);
    if (k.product_after == no_type) {
      // The 500 written by the timer stub must not remain when there is no product to work on.
      EXPECT_EQ(this->work_left(), 0u);
      EXPECT_EQ(this->cycle(), 0);
    }
  }
}

TYPED_TEST(SideProduction, FirstProduct) {
  using L = TypeParam;
  struct Case {
    u8 owner;
    bool link;
    u8 flags;
    u8 product_after;
    u32 stage;
  };
  // Bit 0 of the flags records that the default product was already given. With the bit clear the
  // structure starts on 7 and the bit is set; with it set the structure stays idle at stage 5.
  // Side 1 outside a link game gets the AI's 9 even with the bit set.
  for (const Case k : {Case{1, false, 1, 9, 11}, Case{0, false, 0, 7, 11}, Case{0, false, 1, no_type, 5},
                       Case{1, true, 0, 7, 11}}) {
    SCOPED_TRACE(::testing::Message() << int{k.owner} << " link " << k.link << " flags " << int{k.flags});
    this->set_region(0, k.owner);
    this->put(L::link_play_active, k.link ? 1 : 0);
    this->set_byte(this->record0 + SR::product_type, no_type);
    this->set_byte(this->record0 + SR::flags, k.flags);
    this->handle();
    EXPECT_EQ(this->product(), k.product_after);
    EXPECT_EQ(this->byte(this->record0 + SR::flags) & 1, 1);
    // The timer is computed once even when no product was found.
    EXPECT_EQ(this->calls_of(L::compute_record_timer_b).size(), 1u);
    EXPECT_EQ(this->get(L::production_stage), k.stage);
  }
}

TYPED_TEST(SideProduction, RefusedRoomKeepsTheWorkAndTheStep) {
  using L = TypeParam;
  this->room_refused = true;
  this->handle();
  // The room check comes before the subtraction, so a refusal costs no work and the same step is
  // tried again on the next call.
  EXPECT_EQ(this->work_left(), 1000u);
  EXPECT_EQ(this->get(L::production_step), 10u);
  EXPECT_EQ(this->get(L::production_stage), 10u);
}

}  // namespace
}  // namespace kolv
