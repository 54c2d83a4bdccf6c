// The per-frame routine of a producing structure with one fixed exit: its
// culling and drawing, its production step through idle, working, delivery
// and hold, and its overlays, as logs of the calls it makes with every
// callee stubbed. Over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_drawing/exit_production.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// Runs the handler on one structure. The members below are what the stubs answer; a stub reads
// them when it is called, so a test may change them between runs. The defaults give a structure
// that is owned, in view, powered and working on product 5 at 10 per call.
template <class L>
class ExitProduction : public StructureHarness<L> {
 protected:
  static constexpr u32 draw_routine = 0x00F10000;
  static constexpr u32 player_routine = 0x00F20000;
  static constexpr u32 overlay_list = 0x00F30000;
  static constexpr u8 player_type = 3;
  static constexpr u16 powered_image = 3001, unpowered_image = 3002, marker = 3100;

  // What the stubs answer.
  bool owned = true;
  // Each of these three comes back as a set carry and means a refusal: no smoke, no work this
  // call, or the product dropped.
  bool no_unit_room = false;
  bool room_refused = false;
  bool limit_reached = false;
  // Makes the delivery stub raise `product_handover_flag`, which is how the handler learns that
  // the product wasn't taken.
  bool refuse_handover = false;
  // Becomes the production step, the amount one call takes from `work_left`.
  u32 rate = 10;
  u8 computer_choice = 9;
  // Written to `work_left` by the timer stub, so 1000 there means that the work was set anew.
  u32 next_work = 1000;
  // What the player routine leaves in EBX; the handler looks at it only for a structure without
  // power.
  u32 player_ebx = 0;
  std::vector<u8> handover_flag_seen;  // by each choice of the computer player

  // An image the driver drew: number and view position.
  struct Drawn {
    u16 image;
    i16 x, y;
    bool operator==(const Drawn&) const = default;
  };
  std::vector<Drawn> drawn;

  void SetUp() override {
    this->set_dword(L::render_driver_table, draw_routine);
    this->t.stub(draw_routine, {.body = [this](CpuState&) {
                                  const auto& k = this->t.calls().back();
                                  drawn.push_back({static_cast<u16>(k.ecx), static_cast<i16>(k.eax),
                                                   static_cast<i16>(k.ebx)});
                                },
                                .kept = kept::none});
    this->set_byte(L::side_player_type + 0, player_type);
    this->set_byte(L::side_player_type + 1, player_type);
    this->set_dword(L::player_routine_table + 4 * player_type, player_routine);
    this->t.stub(player_routine, {.body = [this](CpuState& c) { c.ebx = player_ebx; }, .kept = kept::none});
    this->put(L::structure_image_set, 2);
    // The image set is 2 and each set takes 4 bytes, so its two words lie at 8 and 10, powered
    // first.
    this->set_word(L::exit_structure_image_table + 8, powered_image);
    this->set_word(L::exit_structure_image_table + 10, unpowered_image);
    this->put(L::exit_marker_image, marker);
    // Only the low byte is the product, 7; the 0x44 above it must not reach the record.
    this->put(L::exit_default_product_type, 0x4407);
    this->put(L::view_width, 272);
    this->put(L::view_height, 184);
    this->put(L::camera_x, 900);
    this->put(L::camera_y, 1900);

    // The mask also keeps EDI and EDX. EAX, EBX and ECX are not kept, so the handler can't rely on
    // them after these calls.
    const unsigned keeps_ebp_esi = kept::ebp | kept::esi | kept::edi | kept::edx;
    for (recomp::Routine r : {L::draw_structure_quantity_image, L::draw_exit_cycle_animation, L::draw_exit_status_lamp})
      this->stub(r);
    for (recomp::Routine r : {L::draw_exit_blink_light, L::draw_exit_work_animation, L::emit_exit_structure_smoke})
      this->stub(r, {.body = nullptr, .kept = keeps_ebp_esi});
    this->stub(L::compute_record_timer_a, {.body = [this](CpuState&) {
                                             this->set_dword(this->s() + SR::work_left, next_work);
                                           }});
    // Carry set means owned, the reverse of the checks below, where it means refused.
    this->stub(L::structure_region_is_owned, {.body = [this](CpuState& c) { c.cf = owned; }});
    this->stub(L::draw_countdown_text);
    this->stub(L::draw_structure_countdown_label, {.body = nullptr, .kept = kept::ebp});
    this->stub(L::check_unit_room, {.body = [this](CpuState& c) { c.cf = no_unit_room; }});
    this->stub(L::percent_of_capacity_alt, {.body = [this](CpuState& c) { c.eax = rate; },
                                            .kept = kept::ebp | kept::esi | kept::edi});
    // The checks overwrite the production step, which the handler keeps.
    this->stub(L::check_room_and_limit, {.body = [this](CpuState& c) {
                                           this->put(L::production_step, 0xDEAD);
                                           c.cf = room_refused;
                                         }});
    this->stub(L::check_product_limit, {.body = [this](CpuState& c) {
                                          this->put(L::production_step, 0xBEEF);
                                          c.cf = limit_reached;
                                        }});
    this->stub(L::choose_ai_exit_production_type, {.body = [this](CpuState& c) {
                                                     handover_flag_seen.push_back(this->get(L::product_handover_flag));
                                                     c.eax = computer_choice;
                                                   },
                                                   .kept = kept::ebp});
    this->stub(L::deliver_product_at_fixed_exit, {.body = [this](CpuState&) {
                                                    if (refuse_handover) this->put(L::product_handover_flag, 1);
                                                  },
                                                  .kept = kept::ebp});
    this->stub(L::run_structure_overlays);

    this->set_region(0, 0);
    this->set_region(1, 1);
    // Owner 4 means that nobody owns the region; sides 0 and 1 get the regions of their own
    // number.
    this->set_region(4, 4);
    this->place(0, 1, 0, 100, 50, 1000, 2000);  // view position (100, 100)
    // This address must arrive in EDI at the overlay call and still be there when the handler
    // ends.
    this->set_dword(s() + SR::extra_pointer, overlay_list);
    this->set_byte(s() + SR::product_type, 5);
    this->set_dword(s() + SR::work_left, 500);
  }

  u32 s() { return this->structure(0); }
  void run_handler() {
    // Cleared so that each run's images and log stand alone; the record and the variables in guest
    // memory carry over to the next run.
    drawn.clear();
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = s();
    this->run(L::run_exit_production_structure);
    EXPECT_EQ(this->t.c.edi, overlay_list);
  }
  // The callees in the order they were reached (the driver and the player
  // routine by their stub addresses).
  std::vector<u32> log() { return this->calls(); }
  // The last overlay call: deficit and pool.
  std::pair<u16, u16> overlay_arguments() {
    // EAX carries what the pool lacks and EBX what it holds: 21 of 100 gives 79 and 21.
    const auto calls = this->calls_of(L::run_structure_overlays);
    EXPECT_EQ(calls.size(), 1u);
    if (calls.empty()) return {0, 0};
    EXPECT_EQ(calls.back().edi, overlay_list);
    return {static_cast<u16>(calls.back().eax), static_cast<u16>(calls.back().ebx)};
  }
  u8 product() { return this->byte(s() + SR::product_type); }
  u32 work_left() { return this->dword(s() + SR::work_left); }
  i16 cycle_counter() { return static_cast<i16>(this->word(s() + SR::cycle_counter)); }
};
TYPED_TEST_SUITE(ExitProduction, testing::Releases);

TYPED_TEST(ExitProduction, WorkingStructureOnScreen) {
  using L = TypeParam;
  this->set_word(this->s() + SR::pool_current, 21);  // above a fifth of 100: lamps
  this->player_ebx = 9;  // the powered mark doesn't look at it
  this->run_handler();
  const u32 draw = this->draw_routine, player = this->player_routine;
  EXPECT_EQ(this->log(),
            (std::vector<u32>{draw, player, draw, L::draw_structure_quantity_image.address,
                              L::draw_exit_blink_light.address, L::draw_exit_cycle_animation.address,
                              L::draw_exit_work_animation.address, L::structure_region_is_owned.address,
                              L::draw_exit_status_lamp.address, L::draw_exit_status_lamp.address,
                              L::draw_structure_countdown_label.address, L::check_unit_room.address,
                              L::emit_exit_structure_smoke.address, L::percent_of_capacity_alt.address,
                              L::check_room_and_limit.address, L::run_structure_overlays.address}));
  using D = typename TestFixture::Drawn;
  // The marker sits 32 right of and 48 below the structure's view position.
  EXPECT_EQ(this->drawn, (std::vector<D>{{TestFixture::powered_image, 100, 100}, {TestFixture::marker, 132, 148}}));
  // AH is 1 for both lamps and AL numbers their places, 0 and 1.
  EXPECT_EQ(this->calls_of(L::draw_exit_status_lamp)[0].eax & 0xFFFF, 0x100u);
  EXPECT_EQ(this->calls_of(L::draw_exit_status_lamp)[1].eax & 0xFFFF, 0x101u);
  EXPECT_EQ(this->calls_of(L::check_room_and_limit)[0].eax & 0xFF, 5u);
  EXPECT_EQ(this->t.calls()[1].ebx, TestFixture::player_type);
  const auto label = this->calls_of(L::draw_structure_countdown_label)[0];
  // Offsets within the structure, not view positions: the held structure out of view gets the same
  // 32 and 57.
  EXPECT_EQ(label.eax & 0xFFFF, 32u);
  EXPECT_EQ(label.ebx & 0xFFFF, 57u);
  EXPECT_EQ(this->get(L::structure_view_x), 100);
  EXPECT_EQ(this->get(L::structure_view_y), 100);
  EXPECT_EQ(this->get(L::structure_drawn_flag), 1);
  EXPECT_EQ(this->get(L::visible_production_flag), 2);
  EXPECT_EQ(this->get(L::production_step), 10u);  // kept around the room check
  EXPECT_EQ(this->work_left(), 490u);
  EXPECT_EQ(this->byte(this->s() + SR::flags) & 1, 1);
  EXPECT_EQ(this->overlay_arguments(), (std::pair<u16, u16>{79, 21}));
}

TYPED_TEST(ExitProduction, StatusLampsAboveAFifthOfTheFullPoolWhileOwned) {
  using L = TypeParam;
  struct Case {
    u16 full, current;
    bool owned;
    u32 lamps;
  };
  // The pool has to lie above a fifth, so 20 of 100 is too little, and ownership is required even
  // with a full pool. Small pools don't follow the exact fraction: 6 of 7 shows both lamps, but 3
  // of 7 and 4 of 4 show none. A change to the comparison must keep these rows.
  for (const Case k : {Case{100, 21, true, 2}, Case{100, 20, true, 0}, Case{100, 100, false, 0}, Case{7, 7, true, 2},
                       Case{7, 6, true, 2}, Case{7, 3, true, 0}, Case{4, 4, true, 0}}) {
    SCOPED_TRACE(::testing::Message() << k.current << " of " << k.full << (k.owned ? " owned" : ""));
    this->set_word(this->s() + SR::pool_full, k.full);
    this->set_word(this->s() + SR::pool_current, k.current);
    this->owned = k.owned;
    this->run_handler();
    EXPECT_EQ(this->calls_of(L::draw_exit_status_lamp).size(), k.lamps);
  }
}

TYPED_TEST(ExitProduction, CullingAtTheViewMargins) {
  using L = TypeParam;
  struct Case {
    i16 vx, vy;
    bool drawn;
  };
  // Both ends of each range still draw: x from -63 to the view width 272, y from -111 to the view
  // height 184. One step further on any side hides the structure.
  for (const Case k : {Case{-63, 0, true}, Case{-64, 0, false}, Case{272, 0, true}, Case{273, 0, false},
                       Case{0, -111, true}, Case{0, -112, false}, Case{0, 184, true}, Case{0, 185, false}}) {
    SCOPED_TRACE(::testing::Message() << "view " << k.vx << ", " << k.vy);
    this->set_word(this->s() + SR::x, static_cast<u16>(900 + k.vx));
    this->set_word(this->s() + SR::y, static_cast<u16>(1900 + k.vy));
    // Put back to 0 for each case, because a hidden structure leaves the old value, and a 2 from
    // an earlier case would look like a new one.
    this->put(L::visible_production_flag, 0);
    this->run_handler();
    EXPECT_EQ(!this->drawn.empty(), k.drawn);
    EXPECT_EQ(this->get(L::structure_drawn_flag), k.drawn ? 1 : 0);
    // Out of view it still works and may smoke, but isn't heard.
    EXPECT_EQ(this->calls_of(L::emit_exit_structure_smoke).size(), 1u);
    EXPECT_EQ(this->calls_of(L::check_room_and_limit).size(), 1u);
    EXPECT_EQ(this->get(L::visible_production_flag), k.drawn ? 2 : 0);
  }
}

TYPED_TEST(ExitProduction, UnpoweredStructureOnlyDrawsAndRunsItsOverlays) {
  using L = TypeParam;
  using D = typename TestFixture::Drawn;
  this->set_word(this->s() + SR::pool_current, 0);
  // A marker value, to show that the view position isn't written for a structure without power.
  this->put(L::structure_view_x, 7);
  struct Case {
    u32 ebx;
    bool mark;
  };
  // The mark is drawn for EBX below 4 as a signed number: 3 draws it, 4 doesn't, and 0xFFFFFFFF
  // counts as -1 and does.
  for (const Case k : {Case{0, true}, Case{3, true}, Case{4, false}, Case{0xFFFFFFFF, true}}) {
    SCOPED_TRACE(::testing::Message() << "player routine leaves EBX " << k.ebx);
    this->player_ebx = k.ebx;
    this->run_handler();
    std::vector<D> expected{{TestFixture::unpowered_image, 100, 100}};
    // The mark without power is the image after the powered one, at the same place.
    if (k.mark) expected.push_back({TestFixture::marker + 1, 132, 148});
    EXPECT_EQ(this->drawn, expected);
    const u32 draw = this->draw_routine, player = this->player_routine;
    std::vector<u32> log{draw, player};
    if (k.mark) log.push_back(draw);
    log.push_back(L::run_structure_overlays.address);
    EXPECT_EQ(this->log(), log);
    // A fixed -2 goes out in place of the deficit, which would be 100 here.
    EXPECT_EQ(this->overlay_arguments().first, 0xFFFE);
    EXPECT_EQ(this->get(L::structure_view_x), 7);
    EXPECT_EQ(this->get(L::structure_drawn_flag), 0);
    EXPECT_EQ(this->work_left(), 500u);
  }
  // Out of view: its production step sends it to the same overlays.
  this->set_word(this->s() + SR::x, 0);
  this->run_handler();
  EXPECT_EQ(this->log(), (std::vector<u32>{L::run_structure_overlays.address}));
  EXPECT_EQ(this->overlay_arguments().first, 0xFFFE);
}

TYPED_TEST(ExitProduction, UnownedOrHaltedStructureOnlyRunsItsOverlays) {
  using L = TypeParam;
  this->set_word(this->s() + SR::x, 0);  // out of view
  // Region 4 exists but has owner 4, while -1 is passed for no region. Either way the handler goes
  // to the overlays without trying any work.
  for (int region : {4, -1}) {
    SCOPED_TRACE(::testing::Message() << "region " << region);
    this->place(0, 1, region, 100, 60, 0, 2000);
    this->run_handler();
    EXPECT_EQ(this->log(), (std::vector<u32>{L::run_structure_overlays.address}));
    EXPECT_EQ(this->overlay_arguments(), (std::pair<u16, u16>{40, 60}));
  }
  // In view without an owner: no player routine and no mark.
  this->place(0, 1, -1, 100, 60, 1000, 2000);
  this->run_handler();
  using D = typename TestFixture::Drawn;
  EXPECT_EQ(this->drawn, (std::vector<D>{{TestFixture::powered_image, 100, 100}}));
  // Drawing goes ahead without an owner, but no work is tried.
  EXPECT_TRUE(this->calls_of(L::check_unit_room).empty());

  this->place(0, 1, 0, 100, 60, 0, 2000);
  // The region is owned again, so the halt flag alone keeps the work at 500.
  this->put(L::production_halt_flag, 1);
  this->run_handler();
  EXPECT_EQ(this->log(), (std::vector<u32>{L::run_structure_overlays.address}));
  EXPECT_EQ(this->work_left(), 500u);
}

TYPED_TEST(ExitProduction, HeldStructureBlinksZeroAndHoldsItsCycle) {
  using L = TypeParam;
  this->set_word(this->s() + SR::x, 0);
  // Set once for all five runs of this test, and each of them still finds the structure held.
  this->set_word(this->s() + SR::hold_counter, 5);
  for (u16 phase : {0, 1, 2, 3}) {
    SCOPED_TRACE(::testing::Message() << "blink phase " << phase);
    this->set_word(this->s() + SR::cycle_counter, 3);
    this->put(L::blink_phase, phase);
    this->run_handler();
    // Bit 1 of the phase decides, so the zero shows in phases 2 and 3 and is gone in 0 and 1.
    const bool shows = (phase & 2) != 0;
    std::vector<u32> log;
    if (shows) log.push_back(L::draw_countdown_text.address);
    log.push_back(L::run_structure_overlays.address);
    EXPECT_EQ(this->log(), log);
    if (shows) {
      const auto k = this->calls_of(L::draw_countdown_text)[0];
      EXPECT_EQ(k.ecx, 0u);
      EXPECT_EQ(k.eax & 0xFFFF, 32u);
      EXPECT_EQ(k.ebx & 0xFFFF, 57u);
    }
    EXPECT_EQ(this->cycle_counter(), 0);
    EXPECT_EQ(this->work_left(), 500u);
  }
  // Without a product a held structure chooses none.
  this->set_byte(this->s() + SR::product_type, 255);
  this->run_handler();
  EXPECT_TRUE(this->calls_of(L::compute_record_timer_a).empty());
  EXPECT_EQ(this->product(), 255);
}

TYPED_TEST(ExitProduction, IdleStructureTakesItsFirstProduct) {
  using L = TypeParam;
  struct Case {
    int region;
    bool linked;
    u8 flags;
    u8 product;
    bool chooses;
    bool works;
  };
  // Side 0 takes the default product 7 when bit 0 of its flags is clear; with the bit set it stays
  // idle at 255. Side 1 asks for the computer's choice whatever the bit says, unless link play is
  // active, which makes it follow the same rule as side 0.
  for (const Case k : {Case{0, false, 0, 7, false, true}, Case{0, false, 1, 255, false, false},
                       Case{1, false, 1, 9, true, true}, Case{1, false, 0, 9, true, true},
                       Case{1, true, 0, 7, false, true}, Case{1, true, 1, 255, false, false}}) {
    SCOPED_TRACE(::testing::Message() << "side " << k.region << (k.linked ? " linked" : "") << " flags "
                                      << int{k.flags});
    this->place(0, 1, k.region, 100, 50, 0, 2000);
    this->set_byte(this->s() + SR::product_type, 255);
    this->set_byte(this->s() + SR::flags, k.flags);
    this->put(L::link_play_active, k.linked ? 1 : 0);
    // Starts at 1 so that a 0 afterwards can only come from the path that asks for the computer's
    // choice.
    this->put(L::product_handover_flag, 1);
    this->run_handler();
    EXPECT_EQ(this->product(), k.product);
    EXPECT_EQ(this->calls_of(L::choose_ai_exit_production_type).size(), k.chooses ? 1u : 0u);
    EXPECT_EQ(this->get(L::product_handover_flag), k.chooses ? 0 : 1);
    EXPECT_EQ(this->calls_of(L::compute_record_timer_a).size(), 1u);
    EXPECT_EQ(this->byte(this->s() + SR::flags) & 1, 1);
    EXPECT_EQ(this->calls_of(L::draw_structure_countdown_label).size(), k.works ? 1u : 0u);
    // A first product is worked on in the same call: 1000 - 10 = 990. Without one the fresh 1000
    // stays.
    EXPECT_EQ(this->work_left(), k.works ? 990u : 1000u);
  }
}

TYPED_TEST(ExitProduction, RateZeroStopsTheWorkButNotTheLabelOrSmoke) {
  using L = TypeParam;
  this->rate = 0;
  // The alternate flag would step the busy frame, so the unchanged 3 shows that rate 0 stops it.
  this->put(L::alternate_frame_flag, 1);
  this->set_byte(this->s() + SR::busy_frame, 3);
  this->set_word(this->s() + SR::cycle_counter, 0xFFFB);
  this->run_handler();
  EXPECT_EQ(this->calls_of(L::draw_structure_countdown_label).size(), 1u);
  EXPECT_EQ(this->calls_of(L::emit_exit_structure_smoke).size(), 1u);
  EXPECT_TRUE(this->calls_of(L::check_room_and_limit).empty());
  EXPECT_EQ(this->byte(this->s() + SR::busy_frame), 3);
  EXPECT_EQ(this->cycle_counter(), -5);
  EXPECT_EQ(this->work_left(), 500u);
  EXPECT_EQ(this->get(L::production_step), 0u);
  // No room for a unit: no smoke, the work goes on.
  this->rate = 10;
  this->no_unit_room = true;
  this->run_handler();
  EXPECT_TRUE(this->calls_of(L::emit_exit_structure_smoke).empty());
  EXPECT_EQ(this->work_left(), 490u);
  // The alternate flag is still 1 from above, so the frame moves from 3 to 4.
  EXPECT_EQ(this->byte(this->s() + SR::busy_frame), 4);
}

TYPED_TEST(ExitProduction, CycleCounterPacesByTheRate) {
  using L = TypeParam;
  struct Case {
    u32 rate;
    std::vector<i16> counters;
  };
  // For these rates the counter runs down from a top n to 1 - n and then starts at n again. Rates
  // 26 and 200 have n = 1 (1, 0), rate 25 has 2 (2, 1, 0, -1) and rate 24 has 3. Starting at 0
  // with n = 2, the first call gives -1; the second would reach -2, so it reloads 2.
  for (const Case& k : {Case{26, {1, 0, 1, 0, 1}}, Case{200, {1, 0, 1}}, Case{25, {-1, 2, 1, 0, -1, 2, 1}},
                        Case{24, {-1, -2, 3, 2, 1, 0, -1, -2, 3}}}) {
    SCOPED_TRACE(::testing::Message() << "rate " << k.rate);
    this->rate = k.rate;
    this->set_word(this->s() + SR::cycle_counter, 0);
    // Enough work that no run finishes a unit: the most any case takes is 3 * 200 = 600.
    this->set_dword(this->s() + SR::work_left, 100000);
    std::vector<i16> seen;
    for (std::size_t i = 0; i < k.counters.size(); ++i) {
      this->run_handler();
      seen.push_back(this->cycle_counter());
    }
    EXPECT_EQ(seen, k.counters);
  }
  // The busy frame steps only on frames with the alternate flag, through 0-7.
  this->set_byte(this->s() + SR::busy_frame, 6);
  std::vector<u8> busy;
  for (u8 flag : {1, 0, 1, 1, 0}) {
    this->put(L::alternate_frame_flag, flag);
    this->run_handler();
    busy.push_back(this->byte(this->s() + SR::busy_frame));
  }
  EXPECT_EQ(busy, (std::vector<u8>{7, 7, 0, 1, 1}));
}

TYPED_TEST(ExitProduction, RefusedRoomKeepsTheWorkForTheNextCall) {
  using L = TypeParam;
  this->room_refused = true;
  this->run_handler();
  EXPECT_EQ(this->work_left(), 500u);
  // The stub left 0xDEAD in the step, so 10 proves that the handler restores it even after a
  // refusal.
  EXPECT_EQ(this->get(L::production_step), 10u);
  EXPECT_EQ(this->calls_of(L::check_room_and_limit)[0].eax & 0xFF, 5u);
  this->room_refused = false;
  this->run_handler();
  EXPECT_EQ(this->work_left(), 490u);
}

TYPED_TEST(ExitProduction, FinishedProductIsDeliveredAndHeld) {
  using L = TypeParam;
  this->set_dword(this->s() + SR::work_left, 10);  // 0 left goes on working
  this->run_handler();
  EXPECT_EQ(this->work_left(), 0u);
  EXPECT_TRUE(this->calls_of(L::deliver_product_at_fixed_exit).empty());

  this->set_dword(this->s() + SR::work_credit, 77);
  // This step takes the work from 0 to -10, and only a result below zero finishes the unit. The
  // order in the log matters: the timer sets the next unit's work first, the delivery follows, and
  // the product limit is checked last.
  this->run_handler();
  EXPECT_EQ(this->log(),
            (std::vector<u32>{TestFixture::draw_routine, TestFixture::player_routine, TestFixture::draw_routine,
                              L::draw_structure_quantity_image.address, L::draw_exit_blink_light.address,
                              L::draw_exit_cycle_animation.address, L::draw_exit_work_animation.address,
                              L::structure_region_is_owned.address, L::draw_exit_status_lamp.address,
                              L::draw_exit_status_lamp.address, L::draw_structure_countdown_label.address,
                              L::check_unit_room.address, L::emit_exit_structure_smoke.address,
                              L::percent_of_capacity_alt.address, L::check_room_and_limit.address,
                              L::compute_record_timer_a.address, L::deliver_product_at_fixed_exit.address,
                              L::check_product_limit.address, L::run_structure_overlays.address}));
  const auto d = this->calls_of(L::deliver_product_at_fixed_exit)[0];
  EXPECT_EQ(d.eax, 0x0005u);  // the product, owner side 0 in AH
  EXPECT_EQ(d.ebx, this->region(0));
  EXPECT_EQ(d.ebp, this->s());
  // The hold that starts here sends the following calls down the held path.
  EXPECT_EQ(this->word(this->s() + SR::hold_counter), 68);
  EXPECT_EQ(this->work_left(), 1000u);  // the next unit's, set before the delivery
  EXPECT_EQ(this->dword(this->s() + SR::work_credit), 0u);
  EXPECT_EQ(this->product(), 5);
  EXPECT_EQ(this->get(L::production_step), 10u);
}

TYPED_TEST(ExitProduction, ProductAtItsLimitIsDropped) {
  using L = TypeParam;
  this->limit_reached = true;
  // 5 - 10 falls below zero, so this one call finishes the unit and reaches the limit check.
  this->set_dword(this->s() + SR::work_left, 5);
  this->set_word(this->s() + SR::cycle_counter, 0);
  this->run_handler();
  EXPECT_EQ(this->product(), 255);
  // Dropping the product also wipes the 1000 that the timer wrote before the delivery.
  EXPECT_EQ(this->work_left(), 0u);
  EXPECT_EQ(this->cycle_counter(), 0);
  EXPECT_EQ(this->calls_of(L::check_product_limit)[0].eax & 0xFF, 5u);
  EXPECT_EQ(this->get(L::production_step), 10u);
}

TYPED_TEST(ExitProduction, ComputerPlayerChoosesTheNextProductAfterTheDelivery) {
  using L = TypeParam;
  this->place(0, 1, 1, 100, 50, 1000, 2000);
  this->set_dword(this->s() + SR::work_left, 5);
  this->set_dword(this->s() + SR::work_credit, 40);
  this->put(L::production_credit_total, 1000u);
  this->next_work = 4321;
  this->run_handler();
  // Side 1 in AH, product 5 in AL; the choice of 9 comes too late for this delivery.
  EXPECT_EQ(this->calls_of(L::deliver_product_at_fixed_exit)[0].eax, 0x0105u);
  EXPECT_EQ(this->product(), 9);
  EXPECT_EQ(this->work_left(), 4321u);  // computed for the product just delivered
  EXPECT_EQ(this->dword(this->s() + SR::work_credit), 0u);
  // The delivery was accepted, so the credit of 40 is cleared without being paid into the total.
  EXPECT_EQ(this->get(L::production_credit_total), 1000u);
  // On the computer's path the choice of the next product takes the place of the limit check.
  EXPECT_TRUE(this->calls_of(L::check_product_limit).empty());
  EXPECT_EQ(this->calls_of(L::choose_ai_exit_production_type).size(), 1u);
}

TYPED_TEST(ExitProduction, RefusedHandOverCreditsTheWork) {
  using L = TypeParam;
  this->place(0, 1, 1, 100, 50, 1000, 2000);
  this->set_dword(this->s() + SR::work_left, 5);
  this->set_dword(this->s() + SR::work_credit, 40);
  this->put(L::production_credit_total, 1000u);
  this->refuse_handover = true;
  this->run_handler();
  const auto choices = this->calls_of(L::choose_ai_exit_production_type);
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(this->handover_flag_seen, (std::vector<u8>{1}));  // the choice sees the refusal
  // 1000 + 40: a refusal pays the record's credit into the total but leaves the 40 in the record,
  // where an accepted delivery clears it.
  EXPECT_EQ(this->get(L::production_credit_total), 1040u);
  EXPECT_EQ(this->dword(this->s() + SR::work_credit), 40u);
  // Cleared only after the choice has seen it, so the refusal doesn't carry over to the next
  // delivery.
  EXPECT_EQ(this->get(L::product_handover_flag), 0);
  EXPECT_EQ(this->product(), 9);
  EXPECT_TRUE(this->calls_of(L::check_product_limit).empty());
}

}  // namespace
}  // namespace kolv
