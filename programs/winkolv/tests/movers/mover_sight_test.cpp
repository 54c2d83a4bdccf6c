#include <vector>

#include "core_services/object_record.h"
#include "mover_fixture.h"
#include "movers/mover_steps.h"

namespace kolv::testing {
namespace {

// One 8-byte entry of the sprite draw list.
struct Entry {
  u16 x, y, image;
  // In an extended entry these two bytes are both 0xFF, and image holds an offset into the part
  // area instead.
  u8 mode, shading;
  bool operator==(const Entry&) const = default;
};

// The camera stands at (1000, 2000), so a mover at (1100, 2100) appears at (100, 100) in the view.
// The part area starts empty, with its end at its start.
template <class L>
class MoverSight : public MoverHarness<L> {
 public:
  MoverSight() {
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->put(L::view_width, 592);
    this->put(L::view_height, 384);
    this->put(L::view_clip_left, 16);
    this->put(L::clip_top, 26);
    this->put(L::sprite_part_area_end, L::sprite_part_area);
  }
  // Draws slot 0; the entries written.
  std::vector<Entry> draw() {
    this->t.poison_registers();
    this->t.c.esi = this->mover(0);
    // EDI is input and result: it goes in as the place for the next entry and comes back 8 bytes
    // further for each entry written, which is how the loop below knows where to stop.
    this->t.c.edi = L::sprite_draw_list;
    this->run(L::add_mover_to_draw_list);
    EXPECT_EQ(this->t.c.esi, this->mover(0));
    std::vector<Entry> out;
    for (u32 e = L::sprite_draw_list; e < this->t.c.edi; e += 8)
      out.push_back({this->word(e), this->word(e + 2), this->word(e + 4), this->byte(e + 6), this->byte(e + 7)});
    return out;
  }
};
TYPED_TEST_SUITE(MoverSight, Releases);

// The frame is added as a signed byte, so 0xFF gives 400 - 1 = 399. kind_image_a wins over stopped
// when both are set. Stopped alone shows image b, ignores the frame and turns the shading to 16.
// Standing has two images per eighth of the compass: direction 0x50 is eighth 2, so frame 1 gives
// 700 + 2 * 2 + 1 = 705, and at 0xFF frame 2 counts as 0, giving 700 + 7 * 2 = 714.
TYPED_TEST(MoverSight, TheImageComesFromTheStateFlagsAndTheSignedFrame) {
  struct Case {
    u8 state, frame, direction;
    u16 image;
    u8 shading;
  };
  for (const Case& k : {Case{0, 2, 0, 402, 7}, Case{0, 0xFF, 0, 399, 7}, Case{mover_state::kind_image_a, 1, 0, 501, 7},
                        Case{mover_state::kind_image_a | mover_state::stopped, 1, 0, 501, 7},
                        Case{mover_state::stopped, 3, 0, 600, 16}, Case{mover_state::standing, 1, 0x50, 705, 7},
                        Case{mover_state::standing, 2, 0xFF, 714, 7}}) {
    FreshMachine<MoverSight<TypeParam>> f;
    f.place_mover(0, 1100, 2100);
    f.set16(0, Mover::image, 400);
    f.set16(0, Mover::kind_image_a, 500);
    f.set16(0, Mover::kind_image_b, 600);
    f.set16(0, Mover::kind_image_c, 700);
    f.set8(0, Mover::state_flags, k.state);
    f.set8(0, Mover::frame, k.frame);
    f.set8(0, Mover::direction, k.direction);
    f.set8(0, Mover::draw_byte, 7);
    // The entry's mode must come out as 2, without the high bits of the flags.
    f.set8(0, Mover::flags, 0xF2);
    EXPECT_EQ(f.draw(), (std::vector<Entry>{{100, 100, k.image, 2, k.shading}})) << int{k.state} << " " << int{k.frame};
    // The shading is also written back to the record, so a stopped mover keeps 16 as its draw
    // byte.
    EXPECT_EQ(f.field8(0, Mover::draw_byte), k.shading);
  }
}

// The far edges are inclusive at the view's width and height, 592 and 384. On the near side a
// mover may lie up to 128 before the clip edges: 16 - 128 = -112 and 26 - 128 = -102.
TYPED_TEST(MoverSight, AMoverIsDrawnFromTheViewsMarginToItsFarEdges) {
  struct Case {
    i32 vx, vy;
    bool drawn;
  };
  for (const Case& k : {Case{592, 384, true}, Case{593, 0, false}, Case{0, 385, false}, Case{-112, -102, true},
                        Case{-113, 0, false}, Case{0, -103, false}}) {
    FreshMachine<MoverSight<TypeParam>> f;
    f.place_mover(0, static_cast<u16>(1000 + k.vx), static_cast<u16>(2000 + k.vy));
    EXPECT_EQ(f.draw().size(), k.drawn ? 1u : 0u) << k.vx << "," << k.vy;
  }
}

// A flag that is already raised is enough to refuse the mover, even with room in both lists.
// Callers can rely on EDI coming back unchanged whichever of the three reasons applies.
TYPED_TEST(MoverSight, FullListsRaiseTheFlagAndDrawNothing) {
  using L = TypeParam;
  struct Case {
    u8 flag;
    bool list_full, parts_full;
  };
  for (const Case& k : {Case{1, false, false}, Case{0, true, false}, Case{0, false, true}}) {
    FreshMachine<MoverSight<L>> f;
    f.place_mover(0, 1100, 2100);
    f.put(L::draw_list_full_flag, k.flag);
    if (k.parts_full) f.put(L::sprite_part_area_end, L::sprite_part_area_limit);
    f.t.c.esi = f.mover(0);
    f.t.c.edi = k.list_full ? L::sprite_draw_list_limit : L::sprite_draw_list;
    const u32 start = f.t.c.edi;
    f.run(L::add_mover_to_draw_list);
    EXPECT_EQ(f.t.c.edi, start);
    EXPECT_EQ(f.get(L::draw_list_full_flag), 1);
  }
}

TYPED_TEST(MoverSight, TranslucentAndExtendedMoversGoOutThroughAnExtendedEntry) {
  using L = TypeParam;
  for (const u8 flags : {mover_flags::translucent, mover_flags::extended}) {
    FreshMachine<MoverSight<L>> f;
    // The part area already has 32 bytes in use, so the entry must carry offset 32 where the image
    // would be, not an address.
    const u32 part = L::sprite_part_area + 32;
    f.put(L::sprite_part_area_end, part);
    // The fill shows which bytes of the 16-byte part are left unwritten; they keep whatever was
    // there before.
    for (u32 b = 0; b < 16; ++b) f.set_byte(part + b, 0xCC);
    f.place_mover(0, 1100, 2100);
    f.set16(0, Mover::image, 400);
    f.set8(0, Mover::flags, flags | 3);
    f.set8(0, Mover::byte_51, 0x77);
    f.set8(0, Mover::draw_byte, 0x99);
    f.draw();
    EXPECT_EQ(f.t.c.edi, L::sprite_draw_list + 8);
    EXPECT_EQ(f.word(L::sprite_draw_list + 4), 32);
    EXPECT_EQ(f.word(L::sprite_draw_list + 6), 0xFFFF);
    EXPECT_EQ(f.word(part), 100);
    EXPECT_EQ(f.word(part + 2), 100);
    EXPECT_EQ(f.word(part + 4), 400);
    EXPECT_EQ(f.byte(part + 6), 0);
    const bool translucent = flags == mover_flags::translucent;
    EXPECT_EQ(f.byte(part + 7), translucent ? 0x31 : 0x21);
    // byte_51 goes out for a translucent mover alone; an extended one leaves this byte of the part
    // as it was.
    EXPECT_EQ(f.byte(part + 9), translucent ? 0x77 : 0xCC);
    EXPECT_EQ(f.byte(part + 14), 0x99);
    for (const u32 b : {8u, 10u, 11u, 12u, 13u, 15u}) EXPECT_EQ(f.byte(part + b), 0xCC) << b;
    EXPECT_EQ(f.get(L::sprite_part_area_end), part + 16);
    EXPECT_EQ(f.t.c.ebp, part);
  }
}

// Direction 0x65 is 101, and 101 / 32 gives eighth 3. With 4 frames each, the images start at 100
// + 3 * 4 = 112 and end before 116. byte_51 is reset along the way.
TYPED_TEST(MoverSight, DirectionImagesAreLaidOutPerEighthOfTheCompass) {
  using L = TypeParam;
  this->place_mover(0, 1, 1);
  this->set16(0, Mover::base_image, 100);
  this->set8(0, Mover::frames, 4);
  this->set8(0, Mover::direction, 0x65);
  this->set8(0, Mover::byte_51, 9);
  const CpuState before = this->step(L::set_mover_direction_images, 0);
  EXPECT_EQ(this->field16(0, Mover::image), 112);
  EXPECT_EQ(this->field16(0, Mover::image_end), 116);
  EXPECT_EQ(this->field8(0, Mover::byte_51), 0);
  // AX returns the end image and BX the frame count, while the upper halves of both registers
  // survive.
  EXPECT_EQ(this->t.c.eax, (before.eax & 0xFFFF0000) | 116);
  EXPECT_EQ(this->t.c.ebx, (before.ebx & 0xFFFF0000) | 4);
  this->expect_kept(before, kept_registers::all & ~kept_registers::eax & ~kept_registers::ebx);
}

// Carry set means not yet due. The timer is lowered before it is tested, so 1 is due, while 0
// wraps to 255 and waits on. A standing mover on an even frame waits longer, 64 for a delay of 40,
// and moves to the next frame; on an odd frame it takes the plain delay and stays, even with
// half_delay. Otherwise half_delay rounds down, 7 to 3.
TYPED_TEST(MoverSight, TheStepTimerReloadsFromTheDelayScaledByStateAndFlags) {
  using L = TypeParam;
  struct Case {
    u8 timer, delay, state, flags, frame;
    bool due;
    u8 reload, frame_after;
  };
  for (const Case& k : {Case{2, 40, 0, 0, 0, false, 1, 0}, Case{1, 40, 0, 0, 0, true, 40, 0},
                        Case{1, 40, mover_state::standing, 0, 0, true, 64, 1},
                        Case{1, 40, mover_state::standing, 0, 1, true, 40, 1},
                        Case{1, 40, mover_state::standing, 0, 2, true, 64, 3},
                        Case{1, 7, 0, mover_flags::half_delay, 0, true, 3, 0},
                        Case{1, 7, mover_state::standing, mover_flags::half_delay, 1, true, 7, 1},
                        Case{0, 9, 0, 0, 0, false, 255, 0}}) {
    this->place_mover(0, 1, 1);
    this->set8(0, Mover::step_timer, k.timer);
    this->set8(0, Mover::step_delay, k.delay);
    this->set8(0, Mover::state_flags, k.state);
    this->set8(0, Mover::flags, k.flags);
    this->set8(0, Mover::frame, k.frame);
    this->step(L::count_down_step_timer, 0);
    EXPECT_EQ(this->t.c.cf, k.due ? 0 : 1) << int{k.timer};
    EXPECT_EQ(this->field8(0, Mover::step_timer), k.reload) << int{k.delay} << " " << int{k.frame};
    EXPECT_EQ(this->field8(0, Mover::frame), k.frame_after);
    if (k.due) {
      EXPECT_EQ(recomp::al(this->t.c), k.reload);
    }
  }
}

// The age goes up on each call, armed or not, and wraps from 255 to 0, where an event age of 0
// matches. An event age of 127 does not fire even when the age reaches it.
TYPED_TEST(MoverSight, TheEventRoutineRunsWhenTheAgeReachesTheEventAge) {
  using L = TypeParam;
  constexpr u32 routine = 0x00D30000;
  this->t.stub(routine);
  struct Case {
    u8 flags, age, event_age;
    u8 age_after;
    bool called;
  };
  for (const Case& k : {Case{mover_flags::event_armed, 4, 5, 5, true}, Case{mover_flags::event_armed, 3, 5, 4, false},
                        Case{mover_flags::event_armed, 126, 127, 127, false},
                        Case{mover_flags::event_armed, 255, 0, 0, true}, Case{0, 4, 5, 4, false}}) {
    this->t.forget_calls();
    this->place_mover(0, 300, 400);
    this->set8(0, Mover::flags, k.flags);
    this->set8(0, Mover::age, k.age);
    this->set8(0, Mover::event_age, k.event_age);
    this->set8(0, Mover::direction, 0xC4);
    this->set16(0, Mover::kind_image_b, 0x1234);
    this->set_dword(this->mover(0) + Mover::event_routine, routine);
    this->step(L::run_mover_event_at_age, 0);
    EXPECT_EQ(this->field8(0, Mover::age), k.age_after) << int{k.age};
    const auto calls = this->t.calls();
    ASSERT_EQ(calls.size(), k.called ? 1u : 0u) << int{k.age};
    if (k.called) {
      // The routine gets the position in AX and BX, the direction widened to a word in CX, the low
      // byte of kind_image_b in DL and the record in ESI.
      EXPECT_EQ(calls[0].eax & 0xFFFF, 300u);
      EXPECT_EQ(calls[0].ebx & 0xFFFF, 400u);
      EXPECT_EQ(calls[0].ecx & 0xFFFF, 0xC4u);
      EXPECT_EQ(calls[0].edx & 0xFF, 0x34u);
      EXPECT_EQ(calls[0].esi, this->mover(0));
    }
  }
}

// Replaces the gatherer with a stub that lists the object numbers in near. The stub reads near
// when it is called, so a test can change it between steps.
template <class L>
class MoverObjects : public MoverSight<L> {
 public:
  static constexpr u32 object(u32 i) { return L::object_table + i * OBJECT_RECORD_SIZE; }
  MoverObjects() {
    // The gatherer lists the objects the test chooses.
    const auto gather = [this](CpuState& c) {
      u32 k = 0;
      for (const u8 i : near) this->set_byte(L::near_object_list + k++, i);
      // The list ends with 0xFF and EDI is left on that end mark, so an empty near gives EDI at
      // the list's start.
      this->set_byte(L::near_object_list + k, 0xFF);
      c.edi = L::near_object_list + k;
    };
    this->stub(L::gather_nearby_objects_from_offsets,
               {.body = gather, .kept = kept_registers::edx | kept_registers::ebp});
  }
  void set_object(u32 i, u16 x, u16 y, u8 mode, u8 state) {
    this->set_word(object(i) + ObjectRecord::x, x);
    this->set_word(object(i) + ObjectRecord::y, y);
    this->set_byte(object(i) + ObjectRecord::mode, mode);
    this->set_byte(object(i) + ObjectRecord::state, state);
  }
  std::vector<u8> near;
};
TYPED_TEST_SUITE(MoverObjects, Releases);

// The box reaches from 8 before the mover to 16 after it on both axes, edges included: dx = 16
// stops the mover, 17 and -9 do not. Mode 1 or state 18 is enough on its own. A mover of mode 3
// does not look at all, even with a matching object on top of it.
TYPED_TEST(MoverObjects, AnObjectOfModeOneOrStateEighteenInsideTheBoxStopsTheMover) {
  using L = TypeParam;
  struct Case {
    u8 mover_mode;
    i32 dx, dy;
    u8 mode, state;
    bool stopped;
  };
  for (const Case& k : {Case{0, 16, -8, 1, 0, true}, Case{1, 17, -8, 1, 0, false}, Case{2, -8, 16, 0, 18, true},
                        Case{0, -9, 0, 1, 0, false}, Case{0, 0, 17, 1, 0, false}, Case{0, 0, 0, 2, 17, false},
                        Case{3, 0, 0, 1, 18, false}}) {
    FreshMachine<MoverObjects<L>> f;
    f.place_mover(0, 300, 400);
    f.set8(0, Mover::mode, k.mover_mode);
    f.set8(0, Mover::frame, 3);
    f.set_object(7, 0, 0, 1, 0);
    f.set_object(12, static_cast<u16>(300 + k.dx), static_cast<u16>(400 + k.dy), k.mode, k.state);
    // Object 12 comes second in the gathered list, so the scan has to go past object 5 to find it.
    f.near = {5, 12};
    const CpuState before = f.step(L::stop_mover_at_object, 0);
    f.expect_kept(before, kept_registers::all);
    EXPECT_EQ((f.field8(0, Mover::state_flags) & mover_state::stopped) != 0, k.stopped) << k.dx << "," << k.dy;
    EXPECT_EQ(f.field8(0, Mover::frame), k.stopped ? 0 : 3);
    if (k.stopped) {
      // Stopping also resets the frame to 0 and sets the step timer to 127, whatever the mover's
      // own delay.
      EXPECT_EQ(f.field8(0, Mover::step_timer), 127);
    }
    const auto gathered = f.calls_of(L::gather_nearby_objects_from_offsets);
    ASSERT_EQ(gathered.size(), k.mover_mode <= 2 ? 1u : 0u);
    if (k.mover_mode > 2) continue;
    // Cell (300 >> 7) + (400 >> 7) * 16.
    EXPECT_EQ(gathered[0].edx, 2u + 3 * 16);
    // The inner box runs from 300 - 8 = 292 to 300 + 16 = 316 across and down to 400 + 16 = 416.
    // The outer box is wider: its first word is 292 - 15 = 277 and its fourth 416 + 11 = 427.
    EXPECT_EQ(f.get(L::working_point_x), 292);
    EXPECT_EQ(f.get(L::working_point_z), 316);
    EXPECT_EQ(f.get(L::working_point_w), 416);
    EXPECT_EQ(f.word(L::outer_box), 277);
    EXPECT_EQ(f.word(L::outer_box + 6), 427);
    EXPECT_EQ(f.get(L::saved_record_pointer), f.mover(0));
  }
}

// A step counter of 3 uses up three calls without a search, and the fourth one gathers. Carry set
// means something was found; object 9 is given no mode, state or position, since being listed is
// enough.
TYPED_TEST(MoverObjects, SensingWaitsItsCountThenFindsAnyObjectNearby) {
  using L = TypeParam;
  this->place_mover(0, 300, 400);
  this->set16(0, Mover::step_counter, 3);
  this->set16(0, Mover::cell, 0x1234);
  this->near = {9};
  for (u32 call = 0; call < 3; ++call) {
    this->step(L::sense_objects_near_mover, 0);
    EXPECT_EQ(this->t.c.cf, 0);
  }
  EXPECT_TRUE(this->calls().empty());
  const CpuState before = this->step(L::sense_objects_near_mover, 0);
  EXPECT_EQ(this->t.c.cf, 1);
  this->expect_kept(before, kept_registers::all);
  ASSERT_EQ(this->calls().size(), 1u);
  // The low byte of the mover's cell, 0x34 of 0x1234, is what the gatherer receives.
  EXPECT_EQ(this->t.calls()[0].edx, 0x34u);
  this->near = {};
  this->step(L::sense_objects_near_mover, 0);
  EXPECT_EQ(this->t.c.cf, 0);
  // Modes 5 and 6 and a mover that sensed already do not look.
  for (const auto& [mode, flags] : {std::pair<u8, u8>{5, 0}, {6, 0}, {0, mover_flags::heads_for_target}}) {
    this->t.forget_calls();
    this->near = {9};
    this->set8(0, Mover::mode, mode);
    this->set8(0, Mover::flags, flags);
    this->step(L::sense_objects_near_mover, 0);
    EXPECT_EQ(this->t.c.cf, 0);
    EXPECT_TRUE(this->calls().empty());
  }
}

// Near means within 2 on each axis, so (98, 202) is near (100, 200) but 97 or 203 is too far. The
// point with x 0xFFFF equals the free mark in spot 1 and must still not match, so free records
// have to be skipped.
TYPED_TEST(MoverSight, SpotTestsFindASpotAtOrNearThePoint) {
  using L = TypeParam;
  this->set_spot(0, 500, 500);
  this->set_word(this->spot(1), free_record);
  this->set_spot(2, 100, 200);
  struct Case {
    u16 x, y;
    bool on, near;
  };
  for (const Case& k : {Case{100, 200, true, true}, Case{101, 200, false, true}, Case{98, 202, false, true},
                        Case{97, 200, false, false}, Case{100, 203, false, false}, Case{0xFFFF, 0, false, false}}) {
    for (const bool near : {false, true}) {
      // The near test exists for DOS. This check is made at run time and the call below is
      // compiled for each release, hence the name Dos there instead of L.
      if (near && !L::is_dos) continue;
      this->t.poison_registers();
      this->t.c.eax = 0xAAAA0000u | k.x;
      this->t.c.ebx = 0xBBBB0000u | k.y;
      const CpuState before = this->t.c;
      this->run(near ? Dos::is_point_near_mover_spot : L::is_point_on_mover_spot);
      EXPECT_EQ(this->t.c.cf, near ? k.near : k.on) << k.x << "," << k.y << " " << near;
      this->expect_kept(before, kept_registers::all);
      EXPECT_EQ(this->get(L::working_point_x), k.x);
      EXPECT_EQ(this->get(L::working_point_y), k.y);
    }
  }
}

// Distances are compared squared: the target is 30 * 30 + 40 * 40 = 2500 away, and (70, 60), also
// at 2500, is turned down with it. (200, 100) and (100, 200) tie at 10000 and the first one stays.
// A spot nearer than the target, such as (99, 99), can still be chosen.
TEST(ChooseNextMoverSpot, TakesTheSpotFarthestFromTheMoverButNotTheTargetOrItsDistance) {
  struct Case {
    std::vector<std::pair<u16, u16>> spots;
    bool found;
    u16 x, y;
  };
  // The mover at (100, 100), its target at (130, 140): 2500 away.
  for (const Case& k : {Case{{}, false, 0, 0}, Case{{{130, 140}}, false, 0, 0}, Case{{{70, 60}}, false, 0, 0},
                        Case{{{110, 100}, {200, 100}, {100, 40}}, true, 200, 100},
                        Case{{{200, 100}, {100, 200}}, true, 200, 100}, Case{{{130, 140}, {99, 99}}, true, 99, 99}}) {
    FreshMachine<MoverHarness<Dos>> f;
    // The spots go into records 1, 3 and 5, so the search must step over the free records between
    // them and not end at the first.
    for (u32 i = 0; i < k.spots.size(); ++i) f.set_spot(2 * i + 1, k.spots[i].first, k.spots[i].second);
    f.t.poison_registers();
    f.t.c.eax = 0xAAAA0064, f.t.c.ebx = 0xBBBB0064, f.t.c.ecx = 0xCCCC0082, f.t.c.edx = 0xDDDD008C;
    const CpuState before = f.t.c;
    f.run(Dos::choose_next_mover_spot);
    EXPECT_EQ(f.t.c.cf, k.found ? 0 : 1) << k.spots.size();
    // On failure AX and BX keep the mover's position, so the caller has to look at carry before
    // using them as a spot.
    f.expect_kept(before, k.found ? kept_registers::all & ~kept_registers::eax & ~kept_registers::ebx
                                  : kept_registers::all);
    if (k.found) {
      EXPECT_EQ(f.t.c.eax, 0xAAAA0000u | k.x);
      EXPECT_EQ(f.t.c.ebx, 0xBBBB0000u | k.y);
    }
    // The target is left in the working point whether or not a spot was found.
    EXPECT_EQ(f.get(Dos::working_point_z), 130);
    EXPECT_EQ(f.get(Dos::working_point_w), 140);
  }
}

}  // namespace
}  // namespace kolv::testing
