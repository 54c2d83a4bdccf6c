// The per-frame routine of the structures that make units: its drawing
// paths and culling, its production step with the callees stubbed, and its
// overlays. Over both releases.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "object_drawing/production_handler.h"
#include "object_types/type_records.h"
#include "panic_message.h"
#include "production_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// One call of the overlays: the list, AX and BX.
struct Overlays {
  u32 list;
  // AX is the missing part of the pool and BX the part present: 60 of 100 gives 40 and 60. An
  // unpowered structure passes 0xFFFE in AX instead, unless production is halted.
  u16 ax, bx;
  bool operator==(const Overlays&) const = default;
};

// Runs the whole per-frame routine on one structure and checks which callees it reaches, in what
// order, and what it leaves in the record and the globals. SetUp stubs the callees, and the stubs
// read the fields below when they are called, so a test may change a field between two runs of
// handle(). Derived fixtures override stub_rate or stub_decorations to put the real routines back
// under the same handler.
template <class L>
class ProductionHandler : public ProductionHarness<L> {
 protected:
  static constexpr u32 overlay_list = 0x00F70000;
  static constexpr u16 powered_image = 3001;
  static constexpr u16 unpowered_image = 3002;
  static constexpr u16 marker_image = 4000;

  // What the stubbed rate routine returns, and so what one frame takes off the work: 1000 becomes
  // 990.
  u32 rate = 10;
  bool room_refused = false;
  bool limit_reached = false;
  // Differs from the product 5 set in SetUp and from the default 7 in FirstProduct, so the type
  // left in the record tells where it came from.
  u8 ai_product = 9;
  // What the timer stub writes as the work of the next product.
  u32 next_work = 500;
  bool hand_over = false;
  std::deque<u16> random_values;
  u32 random_count = 0;
  bool random_stubbed = false;
  std::vector<Overlays> overlays;

  void SetUp() override {
    // The virtual calls pick the derived fixture's answer because SetUp runs after construction;
    // from the constructor they would reach this class's versions.
    if (stub_decorations())
      for (recomp::Routine r : {L::draw_structure_blink_light, L::draw_structure_work_animation,
                                L::draw_structure_cycle_animation, L::draw_structure_running_lights,
                                L::draw_structure_intact_part, L::draw_structure_busy_animation,
                                L::draw_structure_random_lights})
        this->stub(r, {.body = nullptr, .kept = kept::ebp});
    this->stub(L::draw_structure_quantity_image, {.body = nullptr, .kept = kept::ebp});
    this->script_stream(L::random_second_stream, {0x77}, random_values, random_count, random_stubbed);
    // Restarting the timer also clears the cycle counter, so a test that watches the counter must
    // not let a product finish on the way.
    this->stub(L::compute_record_timer_b, {.body = [this](CpuState& c) {
                 wr32(c, this->record0 + SR::work_left, next_work);
                 wr16(c, this->record0 + SR::cycle_counter, 0);
               }});
    this->stub(L::choose_ai_production_type,
               {.body = [this](CpuState& c) { recomp::set_al(c, ai_product); }, .kept = kept::all & ~kept::eax});
    this->stub(L::return_carry_clear, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::draw_countdown_text);
    this->stub(L::draw_structure_countdown_label);
    if (stub_rate())
      this->stub(L::percent_of_capacity_alt, {.body = [this](CpuState& c) { c.eax = rate; },
                                              .kept = kept::all & ~kept::eax});
    // Both checks overwrite production_step on purpose. The handler has to save the step before
    // the room check and restore it afterwards, or the tests would find 0xDEAD.
    for (recomp::Routine r : {L::check_room_and_limit, L::check_product_limit})
      this->stub(r, {.body = [this, r](CpuState& c) {
                       this->put(L::production_step, 0xDEADu);
                       c.cf = r.address == L::check_room_and_limit.address ? room_refused : limit_reached;
                     }});
    // Raises the hand-over flag during the delivery, which is where the handler looks for it when
    // it decides what becomes of the work credit.
    this->stub(L::deliver_structure_product, {.body = [this](CpuState&) {
                                                if (hand_over) this->put(L::product_handover_flag, 1);
                                              },
                                              .kept = kept::none});
    // The newest recorded call is this one, so its registers are the arguments the handler passed.
    this->stub(L::run_structure_overlays, {.body = [this](CpuState&) {
                 const auto& k = this->t.calls().back();
                 overlays.push_back({k.edi, static_cast<u16>(k.eax), static_cast<u16>(k.ebx)});
               }});
    // An image set takes two words, powered then unpowered, so set 2 starts at byte 8 and its
    // unpowered image is at byte 10.
    this->put(L::structure_image_set, 2);
    this->set_word(L::structure_image_table + 8, powered_image);
    this->set_word(L::structure_image_table + 10, unpowered_image);
    this->set_word(L::side_marker_image, marker_image);
    // Types 2 and 3 differ from the side numbers 0 and 1, so indexing the handler table by side
    // instead of by type would call the wrong stub.
    this->set_byte(L::side_player_type + 0, 2);
    this->set_byte(L::side_player_type + 1, 3);
    // A working structure of side 0 at view position (100, 100).
    this->place(0, 1, 0, 100, 60);
    this->set32(SR::extra_pointer, overlay_list);
    this->set8(SR::product_type, 5);
    this->set32(SR::work_left, 1000);
    // Nonzero and left alone by the stubbed blink light, so by default no new lamp bits are drawn
    // from the random stream.
    this->set8(SR::blink_counter, 3);
  }
  virtual bool stub_rate() const { return true; }
  virtual bool stub_decorations() const { return true; }
  // Clears the recordings of the previous run first, so each check sees one frame. The registers
  // are poisoned and then EBP alone is set, so the handler cannot lean on values left over from an
  // earlier call.
  void handle() {
    this->t.forget_calls();
    this->drawn.clear();
    overlays.clear();
    this->t.poison_registers();
    this->run_on_record(L::run_production_structure);
  }
  u32 draw() const { return this->draw_routine; }
};
TYPED_TEST_SUITE(ProductionHandler, testing::Releases);

TYPED_TEST(ProductionHandler, PoweredStructureInViewDrawsDecoratesAndWorks) {
  using L = TypeParam;
  this->set8(SR::blink_counter, 0);  // the stubbed blink light leaves it at 0: new lamp bits
  this->handle();
  // The exact order matters. The player-type routine comes between the two images because its EBX
  // decides about the marker, and the random stream is read just before the lights that show its
  // value. The overlays close the frame, after the production step.
  EXPECT_EQ(this->calls(),
            (std::vector<u32>{this->draw(), this->player_routine(2), this->draw(),
                              L::draw_structure_blink_light.address, L::draw_structure_quantity_image.address,
                              L::draw_structure_work_animation.address, L::draw_structure_cycle_animation.address,
                              L::draw_structure_running_lights.address, L::draw_structure_intact_part.address,
                              L::draw_structure_busy_animation.address, L::random_second_stream.address,
                              L::draw_structure_random_lights.address, L::draw_structure_countdown_label.address,
                              L::percent_of_capacity_alt.address, L::check_room_and_limit.address,
                              L::run_structure_overlays.address}));
  EXPECT_EQ(this->drawn, (std::vector<Drawn>{{this->powered_image, 100, 100}, {this->marker_image, 116, 164}}));
  EXPECT_EQ(this->get(L::structure_view_x), 100);
  EXPECT_EQ(this->get(L::structure_view_y), 100);
  EXPECT_EQ(this->get(L::structure_drawn_flag), 1);
  EXPECT_EQ(this->get(L::visible_production_flag), 1);
  EXPECT_EQ(this->field8(SR::random_lights), 0x77);
  EXPECT_EQ(this->calls_of(L::draw_structure_random_lights)[0].eax & 0xFF, 0x77u);
  const auto label = this->calls_of(L::draw_structure_countdown_label)[0];
  EXPECT_EQ(label.eax & 0xFFFF, 35u);
  EXPECT_EQ(label.ebx & 0xFFFF, 58u);
  EXPECT_EQ(this->calls_of(L::check_room_and_limit)[0].eax & 0xFF, 5u);
  // The room check accepted the product, so the step of 10 is taken off 1000.
  EXPECT_EQ(this->field32(SR::work_left), 990u);
  EXPECT_EQ(this->get(L::production_step), 10u) << "kept around the room check";
  EXPECT_EQ(this->field8(SR::flags) & 1, 1);
  EXPECT_EQ(this->overlays, (std::vector<Overlays>{{this->overlay_list, 40, 60}}));

  // With the blink counter nonzero the lamp bits stand.
  this->set8(SR::blink_counter, 4);
  this->handle();
  EXPECT_TRUE(this->calls_of(L::random_second_stream).empty());
}

TYPED_TEST(ProductionHandler, CullingAtTheViewEdges) {
  using L = TypeParam;
  struct Case {
    i16 vx, vy;
    bool drawn;
  };
  // In view means x from -63 to 272 and y from -111 to 184, both ends included. The upper bounds
  // are the view width and height themselves, so a structure exactly at 272 or 184 still counts as
  // drawn.
  for (const Case k : {Case{-63, 0, true}, Case{-64, 0, false}, Case{272, 0, true}, Case{273, 0, false},
                       Case{0, -111, true}, Case{0, -112, false}, Case{0, 184, true}, Case{0, 185, false}}) {
    SCOPED_TRACE(::testing::Message() << k.vx << ", " << k.vy);
    this->set16(SR::x, static_cast<u16>(900 + k.vx));
    this->set16(SR::y, static_cast<u16>(1900 + k.vy));
    // Cleared for each case, because a flag left by an earlier drawn case would hide that a culled
    // structure does not raise it.
    this->put(L::visible_production_flag, 0);
    this->handle();
    EXPECT_EQ(this->get(L::structure_drawn_flag), k.drawn ? 1 : 0);
    EXPECT_EQ(this->drawn.empty(), !k.drawn);
    // Out of view the structure works all the same, unseen.
    EXPECT_EQ(this->calls_of(L::check_room_and_limit).size(), 1u);
    EXPECT_EQ(this->get(L::visible_production_flag), k.drawn ? 1 : 0);
  }
}

TYPED_TEST(ProductionHandler, UnpoweredStructure) {
  using L = TypeParam;
  this->set16(SR::pool_current, 0);
  struct Case {
    u32 player_ebx;
    bool marker;
  };
  // The marker is drawn for an EBX below 4 in a signed comparison: 3 passes, 4 does not, and
  // 0xFFFFFFFF and 0x80000000 pass as negative numbers.
  for (const Case k : {Case{3, true}, Case{4, false}, Case{0xFFFFFFFF, true}, Case{0x80000000, true}}) {
    SCOPED_TRACE(k.player_ebx);
    this->player_ebx = k.player_ebx;
    // A value the powered path would replace with 100, so finding 7 again proves that this path
    // does not store the view position.
    this->put(L::structure_view_x, 7);
    this->handle();
    std::vector<Drawn> expected{{this->unpowered_image, 100, 100}};
    if (k.marker) expected.push_back({static_cast<u16>(this->marker_image + 1), 116, 164});
    EXPECT_EQ(this->drawn, expected);
    ASSERT_EQ(this->overlays.size(), 1u);
    EXPECT_EQ(this->overlays[0].list, this->overlay_list);
    EXPECT_EQ(this->overlays[0].ax, 0xFFFE);
    EXPECT_EQ(this->get(L::structure_view_x), 7) << "not written on this path";
    EXPECT_TRUE(this->calls_of(L::draw_structure_blink_light).empty());
    EXPECT_TRUE(this->calls_of(L::percent_of_capacity_alt).empty());
  }
  // Out of view: -2 as well, unless production halts.
  this->set16(SR::x, 0);
  this->handle();
  EXPECT_TRUE(this->drawn.empty());
  ASSERT_EQ(this->overlays.size(), 1u);
  EXPECT_EQ(this->overlays[0].ax, 0xFFFE);
  // With production halted the overlays get the plain pool numbers even though the pool is empty:
  // 100 missing, 0 present.
  this->put(L::production_halt_flag, 1);
  this->handle();
  EXPECT_EQ(this->overlays, (std::vector<Overlays>{{this->overlay_list, 100, 0}}));
}

TYPED_TEST(ProductionHandler, NoStepWhileHaltedOrUnowned) {
  using L = TypeParam;
  // Region 4 belongs to owner 4, -1 stands for no region at all, and region 0 is owned by side 0
  // but runs with the halt flag set. In all three the work stands while the overlays still run.
  for (int region : {4, -1, 0}) {
    SCOPED_TRACE(region);
    this->set32(SR::region, region < 0 ? no_region : this->region(region));
    this->put(L::production_halt_flag, region == 0 ? 1 : 0);
    this->handle();
    EXPECT_TRUE(this->calls_of(L::percent_of_capacity_alt).empty());
    EXPECT_EQ(this->field32(SR::work_left), 1000u);
    EXPECT_EQ(this->overlays, (std::vector<Overlays>{{this->overlay_list, 40, 60}}));
  }
}

TYPED_TEST(ProductionHandler, RateZeroShowsTheLabelAndStops) {
  using L = TypeParam;
  // The rate is stored and the label drawn before the zero test, so production_step reads 0. The
  // cycle counter and the room check come after it and are not reached.
  this->rate = 0;
  this->set16(SR::cycle_counter, 7);
  this->handle();
  EXPECT_EQ(this->calls_of(L::draw_structure_countdown_label).size(), 1u);
  EXPECT_TRUE(this->calls_of(L::check_room_and_limit).empty());
  EXPECT_EQ(this->field32(SR::work_left), 1000u);
  EXPECT_EQ(this->field16(SR::cycle_counter), 7);
  EXPECT_EQ(this->get(L::production_step), 0u);
}

// The handler over the real rate routine.
template <class L>
class ProductionCapacity : public ProductionHandler<L> {
 protected:
  bool stub_rate() const override { return false; }
};
TYPED_TEST_SUITE(ProductionCapacity, testing::Releases);

TYPED_TEST(ProductionCapacity, CapacitiesZeroAndSeventeen) {
  using L = TypeParam;
  // Side 0's territory factor 26.
  this->set_byte(L::side_territory_factors + 0, 26);
  struct Case {
    u16 full, current;
    u32 rate;
  };
  // The rate is the territory factor times current over full, rounded down: 26 * 8 / 17 is 12 and
  // 26 * 1 / 17 is 1. A capacity of 0 must give 0 rather than divide, even with 5 in the pool.
  for (const Case k : {Case{0, 0, 0}, Case{0, 5, 0}, Case{17, 17, 26}, Case{17, 8, 12}, Case{17, 1, 1}}) {
    SCOPED_TRACE(::testing::Message() << k.full << " " << k.current);
    this->set16(SR::pool_full, k.full);
    this->set16(SR::pool_current, k.current);
    this->set32(SR::work_left, 1000);
    this->handle();
    EXPECT_EQ(this->get(L::production_step), k.rate);
    EXPECT_EQ(this->field32(SR::work_left), 1000u - k.rate);
  }
}

TYPED_TEST(ProductionHandler, CycleCounterByRate) {
  struct Case {
    u32 rate;
    std::vector<i16> counts;
  };
  // The counter falls by one a frame and reloads from a low point that depends on the rate. Rates
  // 26 and 30 alternate 1 and 0, rate 25 goes down to -1 and reloads to 2, and rate 24 goes down
  // to -2 and reloads to 3, so the slower rates here have cycles of 4 and 6 frames instead of 2.
  for (const Case& k : {Case{26, {1, 0, 1, 0}}, Case{25, {-1, 2, 1, 0, -1, 2}}, Case{30, {1, 0, 1}},
                        Case{24, {-1, -2, 3, 2, 1, 0, -1, -2, 3}}}) {
    SCOPED_TRACE(k.rate);
    this->rate = k.rate;
    // The work is not reset between cases. All the frames together take 104 + 150 + 90 + 216 = 560
    // off the 1000, so no product finishes and the timer stub does not disturb the counter.
    this->set16(SR::cycle_counter, 0);
    std::vector<i16> seen;
    for (size_t i = 0; i < k.counts.size(); ++i) {
      this->handle();
      seen.push_back(static_cast<i16>(this->field16(SR::cycle_counter)));
    }
    EXPECT_EQ(seen, k.counts);
  }
}

TYPED_TEST(ProductionHandler, RefusedRoomKeepsTheWork) {
  using L = TypeParam;
  // A refusal leaves the work untouched, so the same step can be tried again on the next frame.
  this->room_refused = true;
  this->handle();
  EXPECT_EQ(this->field32(SR::work_left), 1000u);
  EXPECT_EQ(this->get(L::production_step), 10u);
  EXPECT_TRUE(this->calls_of(L::deliver_structure_product).empty());
}

TYPED_TEST(ProductionHandler, ProductDone) {
  using L = TypeParam;
  struct Case {
    u8 owner;
    bool link, hand_over, limit;
    u8 product_after;
    std::vector<u32> tail;  // the calls after the room check
  };
  const u32 timer = L::compute_record_timer_b.address, deliver = L::deliver_structure_product.address,
            choose = L::choose_ai_production_type.address, allowed = L::return_carry_clear.address,
            limit = L::check_product_limit.address, overlays = L::run_structure_overlays.address;
  // Side 0, and any side shown here during link play, keeps its product 5 if the limit check
  // allows it and otherwise ends with no_type. Owners 1 and 2 without link play get a new choice,
  // 9, and skip the limit check.
  const Case cases[] = {
      {0, false, false, false, 5, {timer, deliver, allowed, limit, overlays}},
      {0, false, false, true, no_type, {timer, deliver, allowed, limit, overlays}},
      {1, false, false, false, 9, {timer, deliver, choose, overlays}},
      {1, true, false, false, 5, {timer, deliver, allowed, limit, overlays}},
      {2, false, true, false, 9, {timer, deliver, choose, overlays}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.owner} << " link " << k.link << " hand-over " << k.hand_over);
    this->set32(SR::region, this->region(k.owner));
    this->put(L::link_play_active, k.link ? 1 : 0);
    this->hand_over = k.hand_over;
    this->limit_reached = k.limit;
    this->set8(SR::product_type, 5);
    // Less than the rate of 10, so this frame completes the product.
    this->set32(SR::work_left, 5);
    this->set32(SR::work_credit, 300);
    this->set16(SR::hold_counter, 0);
    this->set16(SR::cycle_counter, 0);
    // Set again for each case, since a hand-over adds to it.
    this->put(L::production_credit_total, 1000u);
    this->handle();
    std::vector<u32> calls = this->calls();
    const auto room = std::find(calls.begin(), calls.end(), L::check_room_and_limit.address);
    // Stops the test here if the room check never ran, because room + 1 would then lie past the
    // end.
    ASSERT_NE(room, calls.end());
    EXPECT_EQ(std::vector<u32>(room + 1, calls.end()), k.tail);
    EXPECT_EQ(this->field16(SR::hold_counter), 68);
    const auto delivery = this->calls_of(L::deliver_structure_product);
    ASSERT_EQ(delivery.size(), 1u);
    // AL carries the finished product and AH the owner: product 5 of owner 1 is 0x0105. This is
    // still the old product, since the delivery precedes the next choice.
    EXPECT_EQ(delivery[0].eax & 0xFFFF, 5u | u32{k.owner} << 8);
    EXPECT_EQ(delivery[0].ebp, this->record0);
    EXPECT_EQ(this->field8(SR::product_type), k.product_after);
    EXPECT_EQ(this->field32(SR::work_left), k.limit ? 0u : this->next_work) << "timed before the choice";
    // Without a hand-over the credit is dropped. With one, the 300 are added to the total of 1000
    // and the record keeps its own 300.
    EXPECT_EQ(this->field32(SR::work_credit), k.hand_over ? 300u : 0u);
    EXPECT_EQ(this->get(L::production_credit_total), k.hand_over ? 1300u : 1000u);
    EXPECT_EQ(this->get(L::product_handover_flag), 0);
    EXPECT_EQ(this->overlays.size(), 1u);
  }
}

TYPED_TEST(ProductionHandler, HeldStructureBlinksZero) {
  using L = TypeParam;
  this->set16(SR::hold_counter, 5);
  this->set16(SR::cycle_counter, 9);
  // Phase 2 shows the zero and phase 1 hides it. In both the cycle counter is cleared and the work
  // stands, since the hold replaces the normal label and step.
  for (u16 phase : {2, 1}) {
    this->put(L::blink_phase, phase);
    this->handle();
    const auto texts = this->calls_of(L::draw_countdown_text);
    ASSERT_EQ(texts.size(), phase == 2 ? 1u : 0u);
    if (!texts.empty()) {
      EXPECT_EQ(texts[0].ecx, 0u);
      EXPECT_EQ(texts[0].eax & 0xFFFF, 35u);
      EXPECT_EQ(texts[0].ebx & 0xFFFF, 58u);
    }
    EXPECT_EQ(this->field16(SR::cycle_counter), 0);
    EXPECT_TRUE(this->calls_of(L::draw_structure_countdown_label).empty());
    EXPECT_EQ(this->field32(SR::work_left), 1000u);
  }
}

TYPED_TEST(ProductionHandler, FirstProduct) {
  using L = TypeParam;
  // Only the low byte is used as the type, so 0x1207 gives product 7.
  this->put(L::default_product_type, 0x1207);
  struct Case {
    u8 owner;
    bool link;
    u8 flags;
    u8 product_after;
    bool works;
  };
  // Bit 0 of the flags marks a structure that has already had its first product. With the bit
  // clear, side 0 gets the default type; with it set, the structure stays without a product and
  // does not work. Owner 1 outside link play gets a choice either way.
  for (const Case k : {Case{1, false, 0, 9, true}, Case{1, false, 1, 9, true}, Case{0, false, 0, 7, true},
                       Case{0, false, 1, no_type, false}, Case{1, true, 0, 7, true}}) {
    SCOPED_TRACE(::testing::Message() << int{k.owner} << " link " << k.link << " flags " << int{k.flags});
    this->set32(SR::region, this->region(k.owner));
    this->put(L::link_play_active, k.link ? 1 : 0);
    // Raised beforehand to show that the choice path clears it and the others leave it as it is.
    this->put(L::product_handover_flag, 1);
    this->set8(SR::product_type, no_type);
    this->set8(SR::flags, k.flags);
    this->handle();
    EXPECT_EQ(this->field8(SR::product_type), k.product_after);
    EXPECT_EQ(this->field8(SR::flags) & 1, 1);
    // The timer runs even in the case that ends without a product.
    EXPECT_EQ(this->calls_of(L::compute_record_timer_b).size(), 1u);
    EXPECT_EQ(this->calls_of(L::choose_ai_production_type).size(), k.product_after == 9 ? 1u : 0u);
    EXPECT_EQ(this->get(L::product_handover_flag), k.product_after == 9 ? 0 : 1);
    EXPECT_EQ(this->calls_of(L::percent_of_capacity_alt).size(), k.works ? 1u : 0u);
    // The first step is taken in the same frame the product is set: 500 - 10 = 490.
    if (k.works) { EXPECT_EQ(this->field32(SR::work_left), this->next_work - this->rate); }
  }
}

TYPED_TEST(ProductionHandler, SecondEntries) {
  using L = TypeParam;
  // The branch not taken is discarded for the release at hand, so each release needs only the
  // names its own branch uses.
  if constexpr (L::is_dos) {
    // The production step from the product test: no drawing.
    this->t.forget_calls();
    this->run_on_record(L::run_production_structure_step);
    EXPECT_EQ(this->calls(),
              (std::vector<u32>{L::draw_structure_countdown_label.address, L::percent_of_capacity_alt.address,
                                L::check_room_and_limit.address, L::run_structure_overlays.address}));
    // Entered here, a structure without a product goes straight to the overlays. The timer is not
    // restarted, unlike on the full path.
    this->set8(SR::product_type, no_type);
    this->t.forget_calls();
    this->run_on_record(L::run_production_structure_step);
    EXPECT_EQ(this->calls(), (std::vector<u32>{L::run_structure_overlays.address}));
  } else {
    // Entering at this address must end in a panic; a non-empty message is the proof.
    EXPECT_NE(recomp::testing::panic_message([&] { this->t.run(L::production_structure_inside_call.address); }), "");
  }
}

// The handler over the real decorations.
template <class L>
class ProductionDrawing : public ProductionHandler<L> {
 protected:
  bool stub_decorations() const override { return false; }
};
TYPED_TEST_SUITE(ProductionDrawing, testing::Releases);

TYPED_TEST(ProductionDrawing, PoweredStructureWithItsDecorations) {
  using L = TypeParam;
  // Bits 0 and 5, the two outer lamps. The real blink light moves its counter from 3 to 4, which
  // is not 0, so these bits are shown instead of fresh random ones.
  this->set8(SR::random_lights, 0x21);
  this->put(L::alternate_frame_flag, 0xFF);
  this->handle();
  // The handler stores the view position (100, 100) before the decorations run, so here both of
  // their base positions agree and the cycle image stands at 100 + 13.
  std::vector<Drawn> expected{{this->powered_image, 100, 100},
                              {this->marker_image, 116, 164},
                              {image_of<L>(2108), 116, 148},
                              {image_of<L>(2091), 110, 98},
                              {image_of<L>(2872), 113, 113}};
  // The pool of 60 of 100 is above both thresholds, so the running lights step to 2 and the intact
  // part is drawn after them.
  for (i16 i = 0; i < 6; ++i) expected.push_back({image_of<L>(i == 0 ? 2904 : 2903), static_cast<i16>(134 + 4 * i), 114});
  expected.push_back({image_of<L>(2122), 116, 131});
  expected.push_back({image_of<L>(2897), 138, 139});
  for (i16 i = 0; i < 6; ++i)
    expected.push_back({static_cast<u16>(image_of<L>(2123) + ((0x21 >> i) & 1)), static_cast<i16>(126 - 3 * i), 168});
  EXPECT_EQ(this->drawn, expected);
  EXPECT_EQ(this->field8(SR::blink_counter), 4);
  EXPECT_EQ(this->field8(SR::cycle_frame), 1);
  EXPECT_EQ(this->field8(SR::light_pattern), 2);
  EXPECT_EQ(this->field32(SR::work_left), 990u);
  EXPECT_EQ(this->overlays, (std::vector<Overlays>{{this->overlay_list, 40, 60}}));
}

}  // namespace
}  // namespace kolv
