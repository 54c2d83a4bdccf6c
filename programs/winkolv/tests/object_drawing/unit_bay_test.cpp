// The unit bay's handler, over both releases, and the DOS release's
// shifted sprite adders.
#include <gtest/gtest.h>

#include "bay_watch_fixture.h"
#include "object_drawing/unit_bay.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;
namespace OR = ObjectRecord;

// Drives the unit bay's handler through one call at a time and checks its drawing, its countdown
// of work, the gradual restoring of the held unit and the unit's release. hold puts a unit and an
// amount of work into the bay, update runs the handler with poisoned registers, and released tells
// from the recorded calls whether the unit was sent out. The tests steer the replaced routines
// through rate and seconds, and place the bay far out of view where drawing calls would clutter
// the list. Two tests enter the Windows routine at inner points with the registers and stack
// prepared by hand.
template <class L>
class UnitBay : public BayWatchHarness<L> {
 protected:
  using Draw = typename BayWatchHarness<L>::Draw;
  static constexpr u32 s = BayWatchHarness<L>::s;
  // The bay stores its unit as a byte offset into the object table, not as an index, so the sixth
  // object is 5 times the record size.
  static constexpr u16 held = 5 * OBJECT_RECORD_SIZE;
  static constexpr u32 unit = L::object_table + held;
  static constexpr u32 queued = 0x00F40000;
  static constexpr u8 unit_group = 7;

  // Both values are read by the replaced routines when they are called, so a test may change them
  // between two updates.
  u32 rate = 50;
  u32 seconds = 0;

  void SetUp() override {
    for (const recomp::Routine r : {L::open_bay_door, L::draw_bay_status_lamp, L::draw_bay_cycle_animation,
                                    L::draw_bay_door_lamp, L::draw_bay_door, L::emit_bay_smoke, L::draw_bay_blink_lamp,
                                    L::draw_structure_countdown_label, L::structure_no_op, L::run_structure_overlays,
                                    L::release_object_paths, L::set_group_sprite, L::start_player_cue_7})
      this->stub(r);
    this->stub(L::halt_object_in_place, {.body = {}, .kept = kept::all & ~(kept::eax | kept::ecx)});
    // EBP is lost in the order call. The release test checks that the handler still returns with
    // the structure in EBP.
    this->stub(L::submit_order, {.body = {}, .kept = kept::all & ~kept::ebp});
    this->stub(L::percent_of_capacity, {.body = [this](CpuState& c) { c.eax = rate; }, .kept = kept::all & ~kept::eax});
    // The seconds come back in DX alone; the upper half of EDX means nothing to the handler.
    this->stub(L::production_seconds_left, {.body = [this](CpuState& c) { recomp::set_dx(c, seconds); },
                                            .kept = kept::all & ~kept::edx});
    // Side 1 has player type 2, which is why the tests below expect the player-type routine at 16
    // * 2.
    this->set_byte(L::side_player_type + 1, 2);
    this->put(L::local_player_side, 1);
    // The image table holds a pair: the first image is for a bay with pool left, the second for
    // one at zero.
    this->set_word(L::bay_image_table + 0, 3001);
    this->set_word(L::bay_image_table + 2, 3002);
    this->put(L::bay_marker_image, 4000);
  }
  // A unit of `side` held in the bay with `work` left; its queued record at
  // (current, full).
  void hold(u8 side, u32 work, i16 current, i16 full, bool alive = true) {
    this->set_word(s + SR::held_object, held);
    this->set_dword(s + SR::work_left, work);
    // The side and the bit for being on the map share one byte. Without that bit the handler takes
    // the unit as dead.
    this->set_byte(unit + OR::side_flags, side | (alive ? present_on_map : 0));
    this->set_dword(unit + OR::queued_record, queued);
    // The queued record keeps its current value at byte 8 and its full value at byte 10, both as
    // signed words.
    this->set_word(queued + 8, static_cast<u16>(current));
    this->set_word(queued + 10, static_cast<u16>(full));
    this->set_byte(unit + OR::group_index, unit_group);
    this->set_word(unit + OR::x, 700);
    this->set_word(unit + OR::y, 900);
    // These start values make the release visible: 0xFF loses bit 0x40, 0x01 gains bits 0x14, and
    // the action sequence goes from 9 to 0.
    this->set_byte(unit + OR::flags103, 0xFF);
    this->set_byte(unit + OR::flags152, 0x01);
    this->set_byte(unit + OR::action_sequence, 9);
  }
  void update() {
    this->t.poison_registers();
    this->run_on_structure(L::update_bay_structure);
  }
  // The order is the one call that sets a release apart from a bay that is merely freed, and the
  // list covers the latest update alone.
  bool released() { return !this->calls_of(L::submit_order).empty(); }
};
TYPED_TEST_SUITE(UnitBay, testing::Releases);

TYPED_TEST(UnitBay, DrawsInViewAndRunsTheOverlaysAlways) {
  using L = TypeParam;
  struct Case {
    i16 x, y;
    bool drawn;
  };
  // The bay is drawn for x from -79 to 272 and y from -63 to 200. At -80 or -64 it lies wholly
  // outside to the left or above.
  for (const Case k : {Case{-80, 10, false}, Case{-79, 10, true}, Case{10, -64, false}, Case{10, -63, true},
                       Case{272, 200, true}, Case{273, 10, false}, Case{10, 201, false}}) {
    SCOPED_TRACE(::testing::Message() << k.x << ", " << k.y);
    this->set_view_position(k.x, k.y);
    this->update();
    // The view position is stored even when the bay is then found to be out of view.
    EXPECT_EQ(this->get(L::structure_view_x), static_cast<u16>(k.x));
    EXPECT_EQ(this->get(L::structure_view_y), static_cast<u16>(k.y));
    const u32 owner_routine = TestFixture::player_type_routine + 16 * 2;
    const std::vector<u32> drawn{L::open_bay_door.address,      TestFixture::draw_routine,
                                 L::draw_bay_status_lamp.address, L::draw_bay_cycle_animation.address,
                                 L::draw_bay_door_lamp.address,  owner_routine,
                                 TestFixture::draw_routine,      L::draw_bay_door.address,
                                 L::run_structure_overlays.address};
    const std::vector<u32> hidden{L::open_bay_door.address, L::run_structure_overlays.address};
    EXPECT_EQ(this->calls(), k.drawn ? drawn : hidden);
    const auto overlays = this->calls_of(L::run_structure_overlays)[0];
    EXPECT_EQ(overlays.edi, TestFixture::overlay_list);
    // AX is what the pool lacks: nothing here, and 40 in the next test, where the pool stands at
    // 60 of 100.
    EXPECT_EQ(static_cast<u16>(overlays.eax), 0);
    EXPECT_EQ(static_cast<u16>(overlays.ebx), 100);
  }
}

TYPED_TEST(UnitBay, PoweredAndUnpoweredImagesWithTheOwnersMarker) {
  using L = TypeParam;
  using Draw = typename TestFixture::Draw;
  this->set_word(TestFixture::s + SR::pool_current, 60);
  this->update();
  // The marker lies 48 below the bay's own image: 50 + 48 = 98.
  EXPECT_EQ(this->draws(), (std::vector<Draw>{{3001, 100, 50}, {4000, 100, 98}}));
  EXPECT_EQ(this->calls_of(L::run_structure_overlays)[0].eax & 0xFFFF, 40u);
  const u32 owner_routine = TestFixture::player_type_routine + 16 * 2;
  // The sixth call, after the door, the image, the two lamps and the cycle animation. It gets the
  // owner's player type in EBX.
  EXPECT_EQ(this->t.calls()[5].address, owner_routine);
  EXPECT_EQ(this->t.calls()[5].ebx, 2u);
  // Unpowered: the second image of the pair, the next marker while the
  // player-type routine leaves a type below 4, and no parts.
  this->set_word(TestFixture::s + SR::pool_current, 0);
  this->update();
  EXPECT_EQ(this->draws(), (std::vector<Draw>{{3002, 100, 50}, {4001, 100, 98}}));
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::open_bay_door.address, TestFixture::draw_routine, owner_routine,
                                             TestFixture::draw_routine, L::run_structure_overlays.address}));
  // An empty pool is passed as -2 instead of the 100 that the subtraction would give.
  EXPECT_EQ(this->calls_of(L::run_structure_overlays)[0].eax & 0xFFFF, 0xFFFEu);
  // The routine's answer in EBX decides on the marker: 4 is the first value that suppresses it.
  this->t.stub(owner_routine, {.body = [](CpuState& c) { c.ebx = 4; }});
  this->update();
  EXPECT_EQ(this->draws(), (std::vector<Draw>{{3002, 100, 50}}));
  // No owner: no player-type routine and no marker.
  this->set_owner(4);
  this->update();
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::open_bay_door.address, TestFixture::draw_routine,
                                             L::run_structure_overlays.address}));
}

TYPED_TEST(UnitBay, TheLoneReturnIsCalledOnWorkingFramesWithTheFlag) {
  using L = TypeParam;
  this->hold(1, 1000, 0, 0);
  // With production halted the work stays as it was set, so the cases depend on the work and the
  // flag alone.
  this->put(L::production_halt_flag, 1);
  struct Case {
    u32 work;
    u8 flag;
    bool called;
  };
  for (const Case k : {Case{1000, 0xFF, true}, Case{1000, 0, false}, Case{0, 0xFF, false}}) {
    this->set_dword(TestFixture::s + SR::work_left, k.work);
    this->put(L::alternate_frame_flag, k.flag);
    this->update();
    EXPECT_EQ(this->calls_of(L::structure_no_op).size(), k.called ? 1u : 0u);
    // The call comes straight after the door's and before the drawing.
    if (k.called) { EXPECT_EQ(this->t.calls()[1].address, L::structure_no_op.address); }
  }
}

TYPED_TEST(UnitBay, NoCountdownWithoutOwnerOrWorkOrWhileHalted) {
  using L = TypeParam;
  const u32 s = TestFixture::s;
  struct Case {
    const char* name;
    u8 owner;
    bool unbound, halted;
    u32 work;
  };
  // Owners 4 and 6 both count as no owner although their low bits name a side. In the last case
  // there is no release either: a unit without work stays where it is.
  for (const Case k : {Case{"no owner", 4, false, false, 500}, Case{"owner 6", 6, false, false, 500},
                       Case{"no region", 1, true, false, 500}, Case{"halted", 1, false, true, 500},
                       Case{"no work", 1, false, false, 0}}) {
    SCOPED_TRACE(k.name);
    this->hold(1, k.work, 0, 10);
    this->set_owner(k.owner);
    // Written in each round, since the case without a region would otherwise spoil the ones after
    // it.
    this->set_dword(s + SR::region, k.unbound ? no_region : this->region(5));
    this->put(L::production_halt_flag, k.halted ? 1 : 0);
    // Far out of view, so that no drawing calls stand between the two expected ones.
    this->set_view_position(-500, 0);
    this->update();
    EXPECT_EQ(this->calls(), (std::vector<u32>{L::open_bay_door.address, L::run_structure_overlays.address}));
    EXPECT_EQ(this->dword(s + SR::work_left), k.work);
  }
}

TYPED_TEST(UnitBay, RateZeroShowsTheLabelButLeavesTheWork) {
  using L = TypeParam;
  const u32 s = TestFixture::s;
  this->hold(1, 500, 0, 10);
  this->rate = 0;
  // A leftover value, to show that a rate of zero writes a step of zero and does not just skip the
  // store.
  this->put(L::production_step, 0x1234);
  this->set_byte(s + SR::tick_counter, 40);
  this->set_view_position(-500, 0);
  this->update();
  EXPECT_EQ(this->calls(),
            (std::vector<u32>{L::open_bay_door.address, L::run_structure_overlays.address,
                              L::draw_structure_countdown_label.address, L::emit_bay_smoke.address,
                              L::draw_bay_blink_lamp.address, L::percent_of_capacity.address}));
  const auto label = this->calls_of(L::draw_structure_countdown_label)[0];
  // The label's position does not follow the view position, which is -500 here.
  EXPECT_EQ(static_cast<u16>(label.eax), 26);
  EXPECT_EQ(static_cast<u16>(label.ebx), 41);
  EXPECT_EQ(this->get(L::production_step), 0u);
  EXPECT_EQ(this->dword(s + SR::work_left), 500u);
  // The counter is raised before the rate is looked at. At 41 a restoring step would be due, but
  // with a rate of zero none is taken and the counter is not reset.
  EXPECT_EQ(this->byte(s + SR::tick_counter), 41);
}

TYPED_TEST(UnitBay, WorkCountsDownAndTheUnitLeavesRestoredWhenItRunsOut) {
  using L = TypeParam;
  const u32 s = TestFixture::s, unit = TestFixture::unit;
  // At the rate of 50 each update takes 50 off the work, so 100 lasts for two updates.
  this->hold(1, 100, 3, 80);
  this->set_byte(unit + OR::group_link, 0x85);
  // 15 is raised to 16, which is not yet enough; the second update reaches 17, asks for the
  // seconds and resets the counter.
  this->set_byte(s + SR::tick_counter, 15);
  this->set_view_position(-500, 0);  // out of view: the work goes on
  this->update();
  EXPECT_EQ(this->byte(s + SR::tick_counter), 16);
  EXPECT_EQ(this->dword(s + SR::work_left), 50u);
  EXPECT_EQ(this->get(L::production_step), 50u);
  EXPECT_FALSE(this->released());
  this->update();  // the restoring step finds no seconds left; the work runs out
  EXPECT_EQ(this->byte(s + SR::tick_counter), 0);
  EXPECT_EQ(this->calls_of(L::production_seconds_left).size(), 1u);
  EXPECT_EQ(this->dword(s + SR::work_left), 0u);
  EXPECT_EQ(this->word(s + SR::held_object), 0xFFFF);
  // The release fills the record to its full value at once, however little the restoring steps had
  // added.
  EXPECT_EQ(this->word(TestFixture::queued + 8), 80);
  EXPECT_EQ(this->byte(unit + OR::flags103), 0xBF);
  EXPECT_EQ(this->byte(unit + OR::action_sequence), 0);
  EXPECT_EQ(this->byte(unit + OR::flags152), 0x15);
  EXPECT_EQ(this->byte(unit + OR::not_selectable), 102);
  // The group's bit 0x20 depends on the unit's group link, set to 0x85 above. The cue test leaves
  // the link alone and finds the bit clear.
  EXPECT_EQ(this->byte(this->group(TestFixture::unit_group) + GroupRecord::flags) & 0x20, 0x20);
  EXPECT_EQ(this->get(L::direct_order_flag), 0);
  EXPECT_EQ(this->get(L::order_code), 1);
  EXPECT_EQ(this->get(L::order_object), unit);
  // The unit is sent to a point 8 right of and 66 below its own position: 700 + 8 and 900 + 66.
  EXPECT_EQ(this->word(L::order_point), 708);
  EXPECT_EQ(this->word(L::order_point + 2), 966);
  EXPECT_EQ(this->word(L::order_point + 4), 4);
  const std::vector<u32> release{L::halt_object_in_place.address, L::release_object_paths.address,
                                 L::set_group_sprite.address, L::submit_order.address,
                                 L::start_player_cue_7.address};
  const auto calls = this->calls();
  // The order matters: the unit is halted and its paths are released before it gets its new order,
  // and the cue comes last.
  EXPECT_EQ(std::vector<u32>(calls.end() - 5, calls.end()), release);
  const auto halt = this->calls_of(L::halt_object_in_place)[0];
  EXPECT_EQ(halt.ebp, unit);
  EXPECT_EQ(halt.eax, this->group(TestFixture::unit_group));
  EXPECT_EQ(static_cast<u16>(this->calls_of(L::set_group_sprite)[0].eax), L::is_dos ? 2747 : 2758);
  EXPECT_EQ(this->calls_of(L::submit_order)[0].ebp, unit);
  EXPECT_EQ(this->t.c.ebp, s);
}

TYPED_TEST(UnitBay, TheRestoringStepRaisesTheRecordByItsShareOfTheMissingValue) {
  using L = TypeParam;
  const u32 s = TestFixture::s;
  struct Case {
    i16 current, full;
    u16 seconds;
    i16 after;
    bool asks;  // for the seconds left
  };
  // A step is the missing value divided by the seconds, plus one: 100 / 7 + 1 = 15 takes 10 to 25,
  // and 100 / 200 + 1 = 1 takes it to 11. Zero seconds add nothing. A step that wraps to zero or
  // below counts as 1: 32767 + 1 is negative as a signed word. The sum is not capped, so 0 of
  // 32766 ends at 32767, one above full.
  for (const Case k : {Case{10, 110, 7, 25, true}, Case{10, 110, 0, 10, true}, Case{10, 110, 200, 11, true},
                       Case{110, 110, 5, 110, false}, Case{120, 110, 5, 120, false},
                       Case{-32768, 32767, 1, -32767, true}, Case{0, 32767, 1, 1, true},
                       Case{0, 32766, 1, 32767, true}}) {
    SCOPED_TRACE(::testing::Message() << k.current << " of " << k.full << ", " << k.seconds << " s");
    this->hold(1, 1000, k.current, k.full);
    this->seconds = k.seconds;
    // Raised to 17 in the update, so a step is due in each case; the counter returns to 0 even
    // when the record is already full.
    this->set_byte(s + SR::tick_counter, 16);
    this->update();
    EXPECT_EQ(static_cast<i16>(this->word(TestFixture::queued + 8)), k.after);
    EXPECT_EQ(this->calls_of(L::production_seconds_left).size(), k.asks ? 1u : 0u);
    EXPECT_EQ(this->byte(s + SR::tick_counter), 0);
    EXPECT_EQ(this->dword(s + SR::work_left), 950u);
    EXPECT_FALSE(this->released());
  }
}

TYPED_TEST(UnitBay, TheTickCounterCountsThroughTheNegativeValues) {
  using L = TypeParam;
  const u32 s = TestFixture::s;
  struct Case {
    u8 tick;
    bool steps;
  };
  // The raised counter is compared as a signed byte and must exceed 16. 126 becomes 127 and steps;
  // 127 becomes -128 and does not; 255 becomes 0.
  for (const Case k : {Case{15, false}, Case{16, true}, Case{126, true}, Case{127, false}, Case{255, false}}) {
    SCOPED_TRACE(int{k.tick});
    this->hold(1, 1000, 0, 10);
    this->set_byte(s + SR::tick_counter, k.tick);
    this->update();
    EXPECT_EQ(this->calls_of(L::production_seconds_left).size(), k.steps ? 1u : 0u);
  }
}

TYPED_TEST(UnitBay, AUnitOfAnotherSideLeavesUnrestored) {
  using L = TypeParam;
  const u32 s = TestFixture::s;
  // The bay belongs to side 1 and the unit to side 2, with plenty of work left, so the release
  // comes from the mismatch and not from the work running out.
  this->hold(2, 1000, 3, 80);
  this->set_byte(s + SR::tick_counter, 16);
  this->update();
  EXPECT_TRUE(this->released());
  EXPECT_EQ(this->get(L::bay_owner_changed_flag), 1);
  // Neither a restoring step, though one was due, nor the filling at the release touches the
  // record.
  EXPECT_EQ(this->word(TestFixture::queued + 8), 3);
  EXPECT_EQ(this->dword(s + SR::work_left), 0u);
  EXPECT_EQ(this->word(s + SR::held_object), 0xFFFF);
  EXPECT_TRUE(this->calls_of(L::production_seconds_left).empty());
  // The flag is cleared on the next call.
  this->update();
  EXPECT_EQ(this->get(L::bay_owner_changed_flag), 0);
}

TYPED_TEST(UnitBay, ADeadUnitOrNoUnitFreesTheBay) {
  const u32 s = TestFixture::s;
  for (const bool nothing_held : {false, true}) {
    this->hold(1, 1000, 3, 80, false);
    // hold writes the offset of the unit, so the empty mark has to be put in after it.
    if (nothing_held) this->set_word(s + SR::held_object, 0xFFFF);
    this->set_byte(s + SR::tick_counter, 16);
    this->update();
    EXPECT_FALSE(this->released());
    EXPECT_EQ(this->dword(s + SR::work_left), 0u);
    EXPECT_EQ(this->word(s + SR::held_object), 0xFFFF);
    EXPECT_EQ(this->word(TestFixture::queued + 8), 3);
  }
}

TYPED_TEST(UnitBay, AMissingQueuedRecordIsStoodInForByTheSpareRecord) {
  using L = TypeParam;
  const u32 s = TestFixture::s, unit = TestFixture::unit;
  // Both 0 and 0xFFFFFFFF mean that the unit has no queued record.
  for (const u32 missing : {0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(missing);
    this->hold(1, 1000, 0, 0);
    this->set_dword(unit + OR::queued_record, missing);
    this->set_word(L::bay_spare_unit_record + 8, 10);
    this->set_word(L::bay_spare_unit_record + 10, 110);
    this->seconds = 7;
    this->set_byte(s + SR::tick_counter, 16);
    this->update();
    // The spare record has the same layout, so the usual step applies: 100 / 7 + 1 = 15 on top of
    // 10.
    EXPECT_EQ(this->word(L::bay_spare_unit_record + 8), 25);
    // One more update uses up these 50, and the release then fills the spare record to 110.
    this->set_dword(s + SR::work_left, 50);
    this->update();
    EXPECT_TRUE(this->released());
    EXPECT_EQ(this->word(L::bay_spare_unit_record + 8), 110);
  }
}

TYPED_TEST(UnitBay, TheReleaseCueIsTheLocalPlayersInLinkPlay) {
  using L = TypeParam;
  struct Case {
    u8 link, local;
    bool cue;
  };
  // Outside link play the cue comes whatever the local side is. In link play the local side must
  // be 1, the side of both the bay and its unit.
  for (const Case k : {Case{0, 3, true}, Case{1, 1, true}, Case{1, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << int{k.link} << " " << int{k.local});
    // 30 is less than one step of 50: the work ends there instead of wrapping below zero.
    this->hold(1, 30, 0, 10);
    this->put(L::link_play_active, k.link);
    this->put(L::local_player_side, k.local);
    this->update();
    EXPECT_TRUE(this->released());
    EXPECT_EQ(this->calls_of(L::start_player_cue_7).size(), k.cue ? 1u : 0u);
    EXPECT_EQ(this->byte(this->group(TestFixture::unit_group) + GroupRecord::flags) & 0x20, 0);
  }
}

// The Windows entry at the drawing: the bay at EBP is drawn at the AX, BX
// given (its own view position is not computed, nor tested against the
// view), then the overlays and the work run as in the handler.
TYPED_TEST(UnitBay, WindowsEntryAtTheDrawingTakesTheScreenPointItIsGiven) {
  using L = TypeParam;
  using Draw = typename TestFixture::Draw;
  // The DOS release has no such entry, so for it this test has an empty body.
  if constexpr (!L::is_dos) {
    const u32 s = TestFixture::s;
    this->set_word(s + SR::pool_current, 60);
    this->hold(1, 100, 3, 80);
    this->set_byte(s + SR::tick_counter, 5);
    // A mark that the handler's start would overwrite, which proves that the entry lies behind the
    // storing of the view position.
    this->put(L::structure_view_x, 1234);
    this->t.poison_registers();
    this->t.c.ebp = s;
    recomp::set_ax(this->t.c, 30);
    recomp::set_bx(this->t.c, 40);
    this->t.forget_calls();
    this->run(L::bay_body_inside_draw);
    EXPECT_EQ(this->draws(), (std::vector<Draw>{{3001, 30, 40}, {4000, 30, 88}}));
    EXPECT_TRUE(this->calls_of(L::open_bay_door).empty());
    EXPECT_EQ(this->get(L::structure_view_x), 1234) << "the view position is the caller's";
    EXPECT_EQ(this->byte(s + SR::tick_counter), 5) << "the counter is not raised";
    EXPECT_EQ(this->dword(s + SR::work_left), 50u) << "the work counts down";
    EXPECT_EQ(this->calls_of(L::run_structure_overlays).size(), 1u);
    // A point that the handler's in-view test would refuse, or a view of
    // 0 x 0: drawn all the same, and the work goes on.
    struct Case {
      i16 x, y;
      u16 view_width, view_height;
    };
    for (const Case k : {Case{-80, 40, 272, 200}, Case{30, -64, 272, 200}, Case{273, 40, 272, 200},
                         Case{30, 201, 272, 200}, Case{30, 40, 0, 0}}) {
      SCOPED_TRACE(::testing::Message() << k.x << ", " << k.y << " in " << k.view_width << " x " << k.view_height);
      this->put(L::view_width, k.view_width);
      this->put(L::view_height, k.view_height);
      // Refilled because each run takes 50 off; otherwise the work would run out during the cases
      // and the unit would be released.
      this->set_dword(s + SR::work_left, 1000);
      this->t.c.ebp = s;
      recomp::set_ax(this->t.c, static_cast<u16>(k.x));
      recomp::set_bx(this->t.c, static_cast<u16>(k.y));
      this->t.forget_calls();
      this->run(L::bay_body_inside_draw);
      const u16 x = static_cast<u16>(k.x), y = static_cast<u16>(k.y);
      EXPECT_EQ(this->draws(), (std::vector<Draw>{{3001, x, y}, {4000, x, static_cast<u16>(y + 48)}}));
      EXPECT_EQ(this->calls_of(L::draw_bay_door).size(), 1u);
      EXPECT_EQ(this->calls_of(L::run_structure_overlays).size(), 1u);
      EXPECT_FALSE(this->released());
      EXPECT_EQ(this->dword(s + SR::work_left), 950u);
    }
    // Unpowered: the second image and the next marker at the point given.
    this->set_word(s + SR::pool_current, 0);
    this->t.c.ebp = s;
    recomp::set_ax(this->t.c, static_cast<u16>(-80));
    recomp::set_bx(this->t.c, 40);
    this->t.forget_calls();
    this->run(L::bay_body_inside_draw);
    EXPECT_EQ(this->draws(), (std::vector<Draw>{{3002, static_cast<u16>(-80), 40}, {4001, static_cast<u16>(-80), 88}}));
  }
}

// The Windows entry at the release's order: EBP is the unit, AX, BX its
// position, and the caller's EDI and EBP lie above the return address.
TYPED_TEST(UnitBay, WindowsEntryAtTheReleaseOrderSendsTheUnitAndRestoresTheSavedRegisters) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    const u32 s = TestFixture::s, unit = TestFixture::unit;
    this->hold(1, 100, 3, 80);
    this->set_byte(unit + OR::group_link, 0x85);
    this->t.poison_registers();
    this->t.c.ebp = unit;
    recomp::set_ax(this->t.c, 100);
    recomp::set_bx(this->t.c, 200);
    // The caller's EBP is pushed first, so EDI lies on top and is the first to be taken off.
    recomp::push32(this->t.c, 0xEB0000EBu);  // the caller's EBP
    recomp::push32(this->t.c, 0xED0000EDu);  // the caller's EDI
    this->t.forget_calls();
    ASSERT_TRUE(this->t.run(L::bay_body_inside_release.address));
    EXPECT_EQ(this->t.c.esp, recomp::testing::initial_stack_pointer) << "the saved registers are removed";
    EXPECT_EQ(this->t.c.ebp, 0xEB0000EBu);
    EXPECT_EQ(this->t.c.edi, 0xED0000EDu);
    // Halting the unit and releasing its paths lie before this entry, so the list starts at the
    // sprite.
    EXPECT_EQ(this->calls(), (std::vector<u32>{L::set_group_sprite.address, L::submit_order.address,
                                               L::start_player_cue_7.address}));
    // The point is built from the AX, BX given (100 + 8 and 200 + 66), not from the 700, 900 in
    // the unit's record.
    EXPECT_EQ(this->word(L::order_point), 108);
    EXPECT_EQ(this->word(L::order_point + 2), 266);
    EXPECT_EQ(this->word(L::order_point + 4), 4);
    EXPECT_EQ(this->get(L::order_object), unit);
    EXPECT_EQ(this->get(L::order_code), 1);
    EXPECT_EQ(this->get(L::direct_order_flag), 0);
    EXPECT_EQ(static_cast<u16>(this->calls_of(L::set_group_sprite)[0].eax), 2758);
    EXPECT_EQ(this->calls_of(L::submit_order)[0].ebp, unit);
    EXPECT_EQ(this->byte(unit + OR::flags152), 0x15);
    EXPECT_EQ(this->byte(unit + OR::not_selectable), 102);
    EXPECT_EQ(this->byte(this->group(TestFixture::unit_group) + GroupRecord::flags) & 0x20, 0x20);
    // The earlier steps of the release are not run.
    EXPECT_EQ(this->word(s + SR::held_object), TestFixture::held);
    EXPECT_EQ(this->dword(s + SR::work_left), 100u);
    EXPECT_EQ(this->word(TestFixture::queued + 8), 3);
    EXPECT_EQ(this->byte(unit + OR::flags103), 0xFF);
  }
}

TYPED_TEST(UnitBay, TheLoneReturnChangesNothing) {
  using L = TypeParam;
  // SetUp replaced this routine for the handler's tests; here the real one goes back to its
  // address so that it is itself run.
  this->t.install(L::structure_no_op.address, &structure_no_op<L>);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::structure_no_op);
  this->expect_registers_kept(before);
}

// The DOS release's shifted sprite adders.
class ShiftedSprites : public testing::ReleaseHarness<Dos> {
 protected:
  using L = Dos;
  void SetUp() override {
    put(L::sprite_draw_list_end, L::sprite_draw_list_limit - 64);
    put(L::sprite_part_area_end, L::sprite_part_area_limit - 64);
    put(L::draw_list_full_flag, 0);
    t.c.eax = 0x77770100;
    t.c.ebx = 0x88880200;
    t.c.ecx = 0x9999FFFF;
    t.c.edx = 0x000012AB;
    t.c.edi = 0x5555AAAA;
  }
};

TEST_F(ShiftedSprites, AddersFileTheirSpritesShifted) {
  const u32 entry = L::sprite_draw_list_limit - 64;
  run(L::add_shifted_sprite_a);
  EXPECT_EQ(word(entry), 0x110);
  // The first adder files y 100 lower than BX but leaves BX itself alone; x is moved by 16 in AX.
  EXPECT_EQ(word(entry + 2), 0x200 + 100);
  EXPECT_EQ(word(entry + 4), 0xFFFF);
  // DL (0xAB) fills the low byte and the routine sets the high one, so the 0x12 in DH is dropped.
  EXPECT_EQ(word(entry + 6), 0x9CAB);
  EXPECT_EQ(get(L::sprite_draw_list_end), entry + 8);
  EXPECT_EQ(t.c.edi, entry + 8);
  EXPECT_EQ(t.c.eax, 0x77779CABu);
  EXPECT_EQ(t.c.ebx, 0x88880200u);
  // Starts over from an empty list and fresh registers, since the first adder changed both.
  SetUp();
  run(L::add_shifted_sprite_b);
  EXPECT_EQ(word(entry), 0x120);
  // The second adder keeps its 4 in BX on return, while the further 101 go into the entry alone.
  EXPECT_EQ(word(entry + 2), 0x204 + 101);
  // The image filed is CX + 1, which wraps from 0xFFFF to 0. ECX is back at its old value
  // afterwards.
  EXPECT_EQ(word(entry + 4), 0);
  EXPECT_EQ(word(entry + 6), 0x9BAB);
  EXPECT_EQ(t.c.edi, entry + 8);
  EXPECT_EQ(t.c.eax, 0x77779BABu);
  EXPECT_EQ(t.c.ebx, 0x88880204u);
  EXPECT_EQ(t.c.ecx, 0x9999FFFFu);
}

TEST_F(ShiftedSprites, FullListsTakeNothing) {
  struct Case {
    const char* name;
    u32 end, part_end;
    u8 flag;
    bool added;
  };
  // The list takes an entry while its end is below the limit, so the last 8 bytes can still be
  // used. The part area or the flag alone is enough to refuse.
  for (const Case k : {Case{"at the limit", L::sprite_draw_list_limit, L::sprite_part_area_limit - 8, 0, false},
                       Case{"one below", L::sprite_draw_list_limit - 8, L::sprite_part_area_limit - 8, 0, true},
                       Case{"part area full", L::sprite_draw_list_limit - 8, L::sprite_part_area_limit, 0, false},
                       Case{"flag set", L::sprite_draw_list_limit - 8, L::sprite_part_area_limit - 8, 1, false}}) {
    SCOPED_TRACE(k.name);
    for (const recomp::Routine r : {L::add_shifted_sprite_a, L::add_shifted_sprite_b}) {
      SetUp();
      put(L::sprite_draw_list_end, k.end);
      put(L::sprite_part_area_end, k.part_end);
      put(L::draw_list_full_flag, k.flag);
      run(r);
      EXPECT_EQ(get(L::sprite_draw_list_end), k.added ? k.end + 8 : k.end);
      // A refusal sets the flag, and a set flag refuses by itself, so later sprites are turned
      // away too until something clears it.
      EXPECT_EQ(get(L::draw_list_full_flag), k.added ? 0 : 1);
      if (!k.added) {
        // On a refusal the first adder has already moved AX by 16, while the second has changed
        // neither AX nor BX.
        EXPECT_EQ(t.c.eax, r.address == L::add_shifted_sprite_a.address ? 0x77770110u : 0x77770100u);
        EXPECT_EQ(t.c.ebx, 0x88880200u);
        // The second adder loads the list's end into EDI before its tests, so EDI changes even
        // when nothing is added.
        EXPECT_EQ(t.c.edi, r.address == L::add_shifted_sprite_a.address ? 0x5555AAAAu : k.end);
      }
    }
  }
}

}  // namespace
}  // namespace kolv
