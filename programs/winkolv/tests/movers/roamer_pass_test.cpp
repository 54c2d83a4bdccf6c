/*
 * Drives the roamer pass frame by frame on roamer 0 and checks its timing, drawing, sound, flight,
 * falling and landing. The constructor sets up an open view, empty draw lists and stubs for the
 * random numbers and the routines that the pass calls. A test places the roamer, changes single
 * fields, queues draws and then reads the record, the draw lists or the recorded calls. A carry
 * from a stubbed phase or edge routine steers the pass, so tests name the routines that should
 * report one. Setting the tick high leaves just the drawing of a frame.
 */
#include <deque>
#include <set>
#include <vector>

#include "effects/draw_list.h"
#include "mover_fixture.h"
#include "movers/roamers.h"

namespace kolv::testing {
namespace {

// The roamer pass over stubbed behaviour routines: a 320 x 200 view at the
// map's corner whose screen edges lie at 16, random numbers from the test's
// streams, every flight step (3, -5).
template <class L>
class RoamerPass : public MoverHarness<L> {
 public:
  // Everything here is about the first record; the field helpers below add their offset to it.
  static constexpr u32 r0 = roamer_record<L>(0);

  RoamerPass() {
    this->put(L::roamers_option, 1);
    this->put(L::detail_level, 3);
    this->put(L::camera_x, 0);
    this->put(L::camera_y, 0);
    this->put(L::view_width, 320);
    this->put(L::view_height, 200);
    this->put(L::view_clip_left, 16);
    this->put(L::clip_top, 16);
    this->put(L::draw_lists_full, 0);
    this->put(L::sound_effects_on, 1);
    // Both lists start empty, so the first entry made lies at the start of its area.
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->put(L::sprite_part_area_end, L::sprite_part_area);
    for (u32 k = 0; k < 32; ++k) {
      // Steps are pairs of signed bytes, x first. All 32 directions share one step, so the heading
      // has no effect on where a roamer moves.
      this->set_byte(L::roamer_step_table + 2 * k, 3);
      this->set_byte(L::roamer_step_table + 2 * k + 1, static_cast<u8>(-5));
    }
    for (u32 q = 0; q < 4; ++q) {
      // One pair for each quadrant; the landing test adds (4, 8) to the position before it looks
      // at the ground.
      this->set_byte(L::roamer_landing_offsets + 2 * q, 4);
      this->set_byte(L::roamer_landing_offsets + 2 * q + 1, 8);
    }
    // The stream is captured by reference, so a test can assign a new queue to the member later
    // and the stub draws from it. Once the queue is empty, the stub keeps giving the fallback.
    const auto from = [](std::deque<u16>& stream, u16 otherwise) {
      return [&stream, otherwise](CpuState& c) {
        recomp::set_ax(c, stream.empty() ? otherwise : stream.front());
        if (!stream.empty()) stream.pop_front();
      };
    };
    const unsigned all_but_eax = kept_registers::all & ~kept_registers::eax;
    // The fallbacks keep a roamer on its way: 0x1FF takes up none of the speed choices, 1 asks for
    // no sound, and 512 starts no turn.
    this->stub(L::random_next, {.body = from(randoms, 0x1FF), .kept = all_but_eax});
    this->stub(L::random_second_stream, {.body = from(second_randoms, 1), .kept = all_but_eax});
    this->stub(L::random_between, {.body = from(betweens, 512),
                                   .kept = all_but_eax & ~kept_registers::ecx & ~kept_registers::edx});
    for (recomp::Routine r : {L::run_roamer_phase_08, L::run_roamer_phase_20, L::run_roamer_phase_10,
                              L::turn_roamer_at_map_edge})
      this->t.stub(r.address, {.body = [this, r](CpuState& c) { c.cf = carrying.contains(r.address); }});
    this->stub(L::start_state_43_near_roamer);
    this->stub(L::spawn_mover_burst);
    this->stub(L::create_roamer);
    this->stub(L::set_channel_sound_level);
    this->stub(L::tile_cell_address,
               {.body =
                    [this](CpuState& c) {
                      const StubCall& in = this->t.calls().back();
                      // A row is 128 cells of one byte. For the point (507, 603) this gives 37 *
                      // 128 + 31 = 4767 from the start of the map. The masks drop the high halves
                      // of the registers.
                      c.esi = L::tile_map + ((in.ebx & 0xFFF0) << 3) + ((in.eax >> 4) & 0xFFF);
                    },
                .kept = kept_registers::all & ~kept_registers::eax & ~kept_registers::ebx & ~kept_registers::esi});
    if constexpr (L::is_dos) {
      this->stub(L::play_sound_effect_dos, {.body = [](CpuState& c) { recomp::set_al(c, 3); }, .kept = all_but_eax});
    } else {
      // Only the low byte, 3, is the channel. The 0x12 above it would show if more than a byte
      // were stored.
      this->stub(L::play_sound_effect_win, {.body = [](CpuState& c) { c.eax = 0x1203; }, .kept = all_but_eax});
    }
  }
  u8 f8(u32 field) { return this->byte(r0 + field); }
  u16 f16(u32 field) { return this->word(r0 + field); }
  void s8(u32 field, u32 v) { this->set_byte(r0 + field, v); }
  void s16(u32 field, u32 v) { this->set_word(r0 + field, v); }
  // Roamer 0 in flight at (x, y): moving, a behaviour step every frame, four
  // frames a quadrant from image 1000.
  void place(u16 x, u16 y, u8 heading) {
    // Clears the whole record, so a test has to place the roamer before it changes any other
    // field.
    for (u32 k = 0; k < ROAMER_RECORD_SIZE; ++k) this->set_byte(r0 + k, 0);
    s16(Roamer::x, x);
    s16(Roamer::y, y);
    s8(Roamer::heading, heading);
    s8(Roamer::motion_flags, roamer_motion::moving);
    // A tick of 1 runs out on the next frame, so the roamer acts at once. Tests that set it to 10
    // get a frame that draws the roamer where it was placed.
    s8(Roamer::tick, 1);
    s8(Roamer::tick_reload, 1);
    s8(Roamer::frames_per_quadrant, 4);
    s16(Roamer::base_image, 1000);
    s16(Roamer::ground_image, 2000);
    s16(Roamer::phase20_image, 3000);
    s16(Roamer::glide_image, 4000);
    s8(Roamer::counter, 8);
  }
  // A frame's pass; whether the roamer was drawn.
  bool frame() {
    // The end of the list moves only when an entry was added, which serves as the sign that the
    // roamer was drawn.
    const u32 before = this->get(L::sprite_draw_list_end);
    this->run(L::run_roamer_pass);
    return this->get(L::sprite_draw_list_end) != before;
  }
  // A frame without movement or turns: no moving, the edge turning.
  void hold_course() { carrying.insert(L::turn_roamer_at_map_edge.address); }
  // A flight step calls this routine once, while a fall or a ground phase that ends the step never
  // gets there.
  std::size_t behaviour_steps() { return this->calls_of(L::start_state_43_near_roamer).size(); }
  u32 entry() { return L::sprite_draw_list; }

  // Addresses of the stubbed phase and edge routines that return with carry set; the others return
  // with carry clear.
  std::set<u32> carrying;
  std::deque<u16> randoms, second_randoms, betweens;
};
TYPED_TEST_SUITE(RoamerPass, Releases);

TYPED_TEST(RoamerPass, ThePassRunsOnlyWithTheOptionOnAtFullDetail) {
  using L = TypeParam;
  struct Case {
    u16 option;
    u8 detail;
    bool runs;
  };
  for (const Case& k : {Case{1, 3, true}, Case{0, 3, false}, Case{1, 2, false}, Case{1, 0, false}}) {
    FreshMachine<RoamerPass<L>> f;
    f.place(100, 100, 0);
    f.put(L::roamers_option, k.option);
    f.put(L::detail_level, k.detail);
    EXPECT_EQ(f.frame(), k.runs);
    EXPECT_EQ(f.f16(Roamer::x), k.runs ? 103 : 100);
    // A pass that is switched off must not even draw a random number, or it would disturb the
    // stream.
    EXPECT_EQ(f.t.calls().empty(), !k.runs);
  }
}

TYPED_TEST(RoamerPass, ADelayedRoamerSitsOutItsFrames) {
  this->place(100, 100, 0);
  this->s16(Roamer::delay, 3);
  std::vector<bool> drawn;
  // A delay of 3 costs three whole frames, without drawing or behaviour; the fourth runs as usual.
  for (int n = 0; n < 4; ++n) drawn.push_back(this->frame());
  EXPECT_EQ(drawn, (std::vector<bool>{false, false, false, true}));
  EXPECT_EQ(this->behaviour_steps(), 1u);
}

TYPED_TEST(RoamerPass, TheTickReloadSetsHowOftenTheRoamerActs) {
  using L = TypeParam;
  struct Case {
    // With a reload of 2 the roamer acts in frames 1, 3, 5 and 7. Reloads of 0, 129 and 255 are
    // zero or negative as signed bytes and act every frame. A standing roamer acts half as often,
    // twice in eight frames.
    u8 reload;
    u8 state_flags;
    std::size_t steps_in_8;
  };
  // In a ground phase the phase routines (here: one that ends the step)
  // show the behaviour steps.
  for (const Case& k : {Case{2, 0, 4}, Case{1, 0, 8}, Case{0, 0, 8}, Case{129, 0, 8}, Case{255, 0, 8},
                        Case{2, roamer_state::standing, 2}}) {
    FreshMachine<RoamerPass<L>> f;
    f.place(100, 100, 0);
    f.s8(Roamer::tick_reload, k.reload);
    f.s8(Roamer::state_flags, k.state_flags);
    f.carrying.insert(L::run_roamer_phase_08.address);
    for (int n = 0; n < 8; ++n) {
      // The roamer is drawn in every frame, also in those where it doesn't act.
      EXPECT_TRUE(f.frame());
    }
    const std::size_t steps = k.state_flags ? f.calls_of(L::run_roamer_phase_08).size() : f.behaviour_steps();
    EXPECT_EQ(steps, k.steps_in_8) << int(k.reload);
  }
}

TYPED_TEST(RoamerPass, TheDrawPointMustLieInTheViewAndItsMargin) {
  using L = TypeParam;
  struct Case {
    // The draw point relative to the camera. The bounds belong to the view: 320 and 200 are still
    // drawn, and so is -112, which lies 128 before the clip edge at 16.
    i16 x, y;
    bool drawn;
  };
  for (const Case& k : {Case{320, 50, true}, Case{321, 50, false}, Case{-112, 50, true}, Case{-113, 50, false},
                        Case{50, 200, true}, Case{50, 201, false}, Case{50, -112, true}, Case{50, -113, false}}) {
    FreshMachine<RoamerPass<L>> f;
    // Adding the camera position turns the draw point back into a map position; without that the
    // negative cases couldn't be placed.
    f.place(static_cast<u16>(k.x + 500), static_cast<u16>(k.y + 400), 0);
    f.put(L::camera_x, 500);
    f.put(L::camera_y, 400);
    f.s8(Roamer::tick, 10);
    EXPECT_EQ(f.frame(), k.drawn) << k.x << " " << k.y;
    if (k.drawn) {
      EXPECT_EQ(static_cast<i16>(f.word(f.entry() + SpriteDrawEntry::x)), k.x);
      EXPECT_EQ(static_cast<i16>(f.word(f.entry() + SpriteDrawEntry::y)), k.y);
    }
  }
}

TYPED_TEST(RoamerPass, TheImageAndDrawPointFollowTheRoamersPhase) {
  using L = TypeParam;
  struct Case {
    // Gliding adds the quadrant to the glide image: heading 130 lies in quadrant 2 and gives 4002.
    // Landing and taking off add the frame to the ground image, standing adds it to the phase-20
    // image. The frame is signed, so 0xFF gives 1999. Landing and taking off shift x only at
    // exactly 64 or 192; 65 gets no shift.
    u8 motion, state, heading, frame;
    u16 image;
    i16 dx, dy;
  };
  for (const Case& k : {Case{0, roamer_state::gliding, 130, 7, 4002, 0, 0}, Case{1, 0, 200, 7, 4003, 0, 0},
                        Case{0, roamer_state::landing, 64, 2, 2002, 4, 4},
                        Case{0, roamer_state::taking_off, 192, 2, 2002, 4, 4},
                        Case{0, roamer_state::landing, 65, 2, 2002, 0, 4},
                        Case{0, roamer_state::landing, 0, 0xFF, 1999, 0, 4},
                        Case{0, roamer_state::standing, 0, 5, 3005, 4, 4}, Case{0, 0, 10, 0xFE, 998, 0, 0}}) {
    FreshMachine<RoamerPass<L>> f;
    f.place(100, 100, k.heading);
    f.s8(Roamer::motion_flags, k.motion);
    f.s8(Roamer::state_flags, k.state);
    f.s8(Roamer::frame, k.frame);
    f.s16(Roamer::loop_first, 1000);
    f.s8(Roamer::tick, 10);
    f.s8(Roamer::shade, 70);
    ASSERT_TRUE(f.frame());
    const u32 e = f.entry();
    EXPECT_EQ(f.word(e + SpriteDrawEntry::image), k.image) << int(k.state) << " " << int(k.heading);
    EXPECT_EQ(f.word(e + SpriteDrawEntry::x), 100 + k.dx);
    EXPECT_EQ(f.word(e + SpriteDrawEntry::y), 100 + k.dy);
    EXPECT_EQ(f.byte(e + SpriteDrawEntry::attributes), k.motion & 3);
    // The shade of 70 is 64 + 6, and only the 6 reaches the entry.
    EXPECT_EQ(f.byte(e + SpriteDrawEntry::attributes + 1), 6);
    // A plain entry uses up no part.
    EXPECT_EQ(f.get(L::sprite_part_area_end), L::sprite_part_area);
  }
}

TYPED_TEST(RoamerPass, AnExtendedEntryCarriesSpeedAndSpin) {
  using L = TypeParam;
  struct Case {
    u8 motion;
    u16 speed;
    // The colour is minus half the speed as a byte: 34 gives -17 or 0xEF, and 5 gives -2 or 0xFE.
    // The spun entry has flag 0x10 in addition and takes its blend from the spin; the other one
    // leaves the old byte 0x77 alone.
    u8 colour, flags, blend;
  };
  for (const Case& k : {Case{roamer_motion::spun_entry, 34, 0xEF, 0x31, 0x2A},
                        Case{roamer_motion::spun_entry, 0, 0, 0x31, 0x2A},
                        Case{roamer_motion::extended_entry, 5, 0xFE, 0x21, 0x77}}) {
    FreshMachine<RoamerPass<L>> f;
    f.place(100, 60, 0);
    f.s8(Roamer::motion_flags, k.motion | roamer_motion::moving);
    f.s16(Roamer::speed, k.speed);
    f.s8(Roamer::spin, 0x2A);
    f.s8(Roamer::shade, 100);
    f.s8(Roamer::tick, 10);
    f.s16(Roamer::loop_first, 1000);
    // Starting at the third part shows that the routine appends at the end pointer and not at the
    // start of the area.
    const u32 part = L::sprite_part_area + 2 * SpriteDrawPart::size;
    f.put(L::sprite_part_area_end, part);
    f.set_byte(part + SpriteDrawPart::blend, 0x77);
    ASSERT_TRUE(f.frame());
    const u32 e = f.entry();
    EXPECT_EQ(f.word(e + SpriteDrawEntry::x), 100);
    // The entry and its part stand 96 below the roamer's y of 60, while x is unchanged.
    EXPECT_EQ(f.word(e + SpriteDrawEntry::y), 156);
    // For a composite entry the image word holds the byte offset of its part in the area, here two
    // parts of 16 bytes.
    EXPECT_EQ(f.word(e + SpriteDrawEntry::image), 32);
    EXPECT_EQ(f.word(e + SpriteDrawEntry::attributes), composite_entry);
    EXPECT_EQ(f.word(part + SpriteDrawPart::x), 100);
    EXPECT_EQ(f.word(part + SpriteDrawPart::y), 156);
    EXPECT_EQ(f.word(part + SpriteDrawPart::image), 1000);
    EXPECT_EQ(f.byte(part + SpriteDrawPart::colour), k.colour) << k.speed;
    EXPECT_EQ(f.byte(part + SpriteDrawPart::flags), k.flags);
    EXPECT_EQ(f.byte(part + SpriteDrawPart::blend), k.blend);
    EXPECT_EQ(f.byte(part + 14), 4);
    EXPECT_EQ(f.get(L::sprite_part_area_end), part + SpriteDrawPart::size);
  }
}

TYPED_TEST(RoamerPass, FullListsStopTheDrawingAndTheSound) {
  using L = TypeParam;
  struct Case {
    u32 list_end, part_end;
    u8 full;
  };
  const u32 part_limit = L::sprite_part_area + 300 * SpriteDrawPart::size;
  // Room for one last entry of 8 bytes is enough. A full part area stops even a plain entry, which
  // needs no part, and a flag that is already set stops everything although both lists are empty.
  for (const Case& k : {Case{L::sprite_draw_list_limit, L::sprite_part_area, 0},
                        Case{L::sprite_draw_list_limit - 8, L::sprite_part_area, 0},
                        Case{L::sprite_draw_list, part_limit, 0}, Case{L::sprite_draw_list, L::sprite_part_area, 1}}) {
    FreshMachine<RoamerPass<L>> f;
    f.place(100, 100, 0);
    f.s8(Roamer::tick, 10);
    f.put(L::sprite_draw_list_end, k.list_end);
    f.put(L::sprite_part_area_end, k.part_end);
    f.put(L::draw_lists_full, k.full);
    // A 0 would ask for the sound, so a roamer that isn't drawn must not draw this number at all.
    f.second_randoms = {0};
    const bool room = k.list_end < L::sprite_draw_list_limit && k.part_end < part_limit && !k.full;
    EXPECT_EQ(f.frame(), room);
    EXPECT_EQ(f.get(L::draw_lists_full), room ? 0 : 1);
    EXPECT_EQ(f.calls_of(L::random_second_stream).size(), room ? 1u : 0u);
    // Once full, the lists stay full for the next frames.
    if (!room) {
      // The flag set by the first frame is enough to stop the second.
      EXPECT_FALSE(f.frame());
    }
  }
}

TYPED_TEST(RoamerPass, ADrawnRoamerAsksForItsSoundOnceInAHundredAndTwentyEight) {
  using L = TypeParam;
  struct Case {
    u16 r;
    u8 sound_on;
    bool requested;
    u8 channel;
  };
  // The sound is due when the low seven bits of the draw are 0, as in 0x80 and 0x0100. With sound
  // effects off no request is made, but the channel is set to 255 and the level routine still gets
  // it.
  for (const Case& k : {Case{0x80, 1, true, 3}, Case{0x81, 1, false, 0xEE}, Case{0x0100, 0, false, 255}}) {
    FreshMachine<RoamerPass<L>> f;
    f.place(100, 100, 0);
    f.s8(Roamer::tick, 10);
    f.put(L::sound_effects_on, k.sound_on);
    // The marker stays in place when no sound is due.
    f.put(L::last_sound_channel, 0xEE);
    f.second_randoms = {k.r};
    EXPECT_TRUE(f.frame());
    const auto requests = L::is_dos ? f.calls_of(L::play_sound_effect_dos) : f.calls_of(L::play_sound_effect_win);
    ASSERT_EQ(requests.size(), k.requested ? 1u : 0u);
    if (k.requested) {
      // The releases pass the effect number in different ways: the DOS one in eax, the Windows one
      // as the first argument.
      EXPECT_EQ(L::is_dos ? requests[0].eax : requests[0].arguments[0], 122u);
    }
    EXPECT_EQ(f.get(L::last_sound_channel), k.channel);
    const auto levels = f.calls_of(L::set_channel_sound_level);
    ASSERT_EQ(levels.size(), (k.r & 0x7F) == 0 ? 1u : 0u);
    if (!levels.empty()) {
      EXPECT_EQ(levels[0].eax & 0xFF, k.channel);
    }
  }
}

TYPED_TEST(RoamerPass, TheRoamerMovesByItsStepPlusTheSpeedsShare) {
  using L = TypeParam;
  struct Case {
    u16 speed;
    u16 x, y;
  };
  // (3, -5) at speed s: 3 + 3s/34 and -5 - 5s/34, truncated towards zero.
  for (const Case& k : {Case{0, 103, 95}, Case{34, 106, 90}, Case{17, 104, 93}, Case{0xFFF0, 103, 95}}) {
    FreshMachine<RoamerPass<L>> f;
    f.place(100, 100, 0);
    f.s16(Roamer::speed, k.speed);
    // With the target equal to the speed, the step has no reason to change the speed.
    f.s16(Roamer::target_speed, k.speed);
    f.hold_course();
    f.frame();
    EXPECT_EQ(f.f16(Roamer::x), k.x) << k.speed;
    EXPECT_EQ(f.f16(Roamer::y), k.y);
    EXPECT_EQ(f.get(L::working_point_y), 3);
    // The working point holds the bare table step, so it is the same at every speed; 0xFFFB is -5.
    EXPECT_EQ(f.get(L::working_point_z), 0xFFFB);
  }
}

TYPED_TEST(RoamerPass, ARandomTurnHeadsForAMainHeadingTheChosenWay) {
  using L = TypeParam;
  struct Case {
    u16 d;
    u8 target;
    // The direction follows the sign of the delta and not the shorter way. A draw of 0x10 gives
    // 0x10 * 2 - 64 = -32, and 0x50 - 0x20 = 0x30 rounds down to the main heading 0x00, with the
    // heading falling. For 0x20 the delta is 0 and the target 0x40 lies just below, yet the
    // heading is to rise and so goes nearly all the way round.
    u8 lowers;
  };
  // From heading 0x50: deltas -64, -32, 0 and +32.
  for (const Case& k : {Case{0x00, 0x00, 2}, Case{0x10, 0x00, 2}, Case{0x20, 0x40, 0}, Case{0x30, 0x40, 0}}) {
    FreshMachine<RoamerPass<L>> f;
    f.place(100, 100, 0x57);
    f.betweens = {16};
    f.randoms = {k.d};
    f.frame();
    const auto chance = f.calls_of(L::random_between);
    ASSERT_EQ(chance.size(), 1u);
    EXPECT_EQ(chance[0].ebx & 0xFFFF, 0u);
    EXPECT_EQ(chance[0].ecx & 0xFFFF, 512u);
    EXPECT_EQ(f.f8(Roamer::target_heading), k.target) << k.d;
    // The low three bits of 0x57 are dropped when the turn starts.
    EXPECT_EQ(f.f8(Roamer::heading), 0x50);
    EXPECT_EQ(f.f8(Roamer::state_flags), roamer_state::turning | k.lowers);
    EXPECT_TRUE(f.randoms.empty());
  }
}

TYPED_TEST(RoamerPass, ATurnRunsTheChosenWayUntilItReachesItsTarget) {
  using L = TypeParam;
  struct Case {
    u8 lowers;
    int steps;
    u8 heading;
  };
  // Towards 0x40 from 0x50: 120 steps up through 0xFE and 0x00 to 0x40, or
  // 5 down to 0x46, whose top five bits already match.
  for (const Case& k : {Case{0, 120, 0x40}, Case{roamer_state::turn_lowers_heading, 5, 0x46}}) {
    FreshMachine<RoamerPass<L>> f;
    f.place(100, 100, 0x50);
    f.s8(Roamer::state_flags, roamer_state::turning | k.lowers);
    f.s8(Roamer::target_heading, 0x40);
    int n = 0;
    // The limit ends the loop if a turn never meets its target.
    while ((f.f8(Roamer::state_flags) & roamer_state::turning) && n < 300) {
      f.frame();
      ++n;
    }
    // Each step changes the heading by 2, so 120 steps cover 240. One more frame is needed to
    // notice the match and clear the flag.
    EXPECT_EQ(n, k.steps + 1);
    EXPECT_EQ(f.f8(Roamer::heading), k.heading);
    // The edge routine stays out while a turn is under way and is first asked in the frame that
    // ends it.
    EXPECT_TRUE(f.calls_of(L::turn_roamer_at_map_edge).size() == 1u);
  }
}

TYPED_TEST(RoamerPass, SpeedChoicesSetTheirTargetsAndFlags) {
  using L = TypeParam;
  struct Case {
    u16 speed;
    std::deque<u16> randoms;
    u16 between;
    u16 target;
    u8 motion, state, frame;
  };
  const u8 moving = roamer_motion::moving;
  // The first draw decides on speeding up and the second on slowing or gliding; 0x100 turns either
  // down. The amount is then added or taken off within 0 to 34: 30 + 20 stops at 34, and 5 - 12 at
  // 0. At the top speed of 34 a 16 can't speed the roamer up, so the second draw follows.
  for (const Case& k : {Case{30, {16}, 20, 34, moving | roamer_motion::speeding_up, 0, 0},
                        Case{10, {3}, 4, 14, moving | roamer_motion::speeding_up, 0, 0},
                        Case{5, {0x100, 16}, 12, 0, moving | roamer_motion::slowing, 0, 0},
                        Case{30, {0x100, 17}, 2, 28, moving, roamer_state::gliding, 3},
                        Case{34, {16, 0x100}, 0, 34, moving, 0, 0}}) {
    FreshMachine<RoamerPass<L>> f;
    f.place(100, 100, 0x40);
    f.s16(Roamer::speed, k.speed);
    f.s16(Roamer::target_speed, k.speed);
    // Frame 0 after the advance: the loop ends at the fourth frame.
    f.s8(Roamer::frame, 3);
    f.s8(Roamer::half_step, 0);
    // Reporting a turn at the edge keeps the pass from drawing for a turn of its own, so the
    // queued `between` is left for the speed.
    f.hold_course();
    f.randoms = k.randoms;
    f.betweens = {k.between};
    f.frame();
    EXPECT_EQ(f.f16(Roamer::target_speed), k.target) << k.speed;
    EXPECT_EQ(f.f8(Roamer::motion_flags), k.motion);
    EXPECT_EQ(f.f8(Roamer::state_flags), k.state);
    EXPECT_EQ(f.f8(Roamer::frame), k.frame);
    // Shows that the step drew as often as the case expects at least.
    EXPECT_TRUE(f.randoms.empty());
    if (k.state) {
      EXPECT_EQ(f.f16(Roamer::glide_timer), 4);
    }
  }
}

TYPED_TEST(RoamerPass, SpeedMovesOneUnitAStepAndGlidingOneInFour) {
  using L = TypeParam;
  struct Case {
    u8 motion, state;
    u16 speed, target;
    std::vector<u16> speeds;
    u8 motion_after, state_after;
  };
  const u8 moving = roamer_motion::moving;
  // The flag goes out in the step that reaches the target, and later steps leave the speed alone.
  // A glide has a timer of 4: the speed stays at 3 for three steps, drops to 2 on the fourth, and
  // the glide ends there.
  for (const Case& k : {Case{moving | roamer_motion::speeding_up, 0, 32, 34, {33, 34, 34}, moving, 0},
                        Case{moving | roamer_motion::slowing, 0, 3, 1, {2, 1, 1}, moving, 0},
                        Case{moving, roamer_state::gliding, 3, 2, {3, 3, 3, 2, 2}, moving, 0}}) {
    FreshMachine<RoamerPass<L>> f;
    f.place(100, 100, 0x40);
    f.s8(Roamer::motion_flags, k.motion);
    f.s8(Roamer::state_flags, k.state);
    f.s16(Roamer::speed, k.speed);
    f.s16(Roamer::target_speed, k.target);
    f.s16(Roamer::glide_timer, 4);
    f.s8(Roamer::frame, 1);
    f.hold_course();
    // Numbers that start no new speed choice, so only the running change is seen.
    f.randoms = std::deque<u16>(20, 0x1FF);
    std::vector<u16> speeds;
    for (std::size_t n = 0; n < k.speeds.size(); ++n) {
      f.frame();
      speeds.push_back(f.f16(Roamer::speed));
    }
    EXPECT_EQ(speeds, k.speeds);
    EXPECT_EQ(f.f8(Roamer::motion_flags), k.motion_after);
    EXPECT_EQ(f.f8(Roamer::state_flags), k.state_after);
  }
}

TYPED_TEST(RoamerPass, AFallingRoamerBurstsOnceItsSpeedIsSpentAndANewOneEnters) {
  using L = TypeParam;
  struct Case {
    u16 speed;
    u8 world;
    // The speed drops by 2 a step and the fall ends when it would go below 0. From 1 that is the
    // first step; from 34 it is 0 after 17 steps and spent in the 18th.
    int steps;
    u8 settings;
  };
  for (const Case& k : {Case{1, 0, 1, 2}, Case{34, 2, 18, 1}}) {
    FreshMachine<RoamerPass<L>> f;
    f.put(L::current_level_number, 3);
    f.set_byte(L::level_records + 3 * 240 + 110, k.world);
    f.place(300, 400, 0x40);
    f.s8(Roamer::state_flags, roamer_state::falling);
    f.s16(Roamer::speed, k.speed);
    f.s8(Roamer::spin, 0xF8);
    int n = 0;
    while (f.f16(Roamer::x) != free_record && n < 40) {
      f.frame();
      ++n;
    }
    EXPECT_EQ(n, k.steps);
    // The spin grows by 16 a step and wraps as a byte: after 18 steps 0xF8 has become 0x18.
    EXPECT_EQ(f.f8(Roamer::spin), static_cast<u8>(0xF8 + 16 * k.steps));
    const auto bursts = f.calls_of(L::spawn_mover_burst);
    ASSERT_EQ(bursts.size(), 1u);
    // The burst is at the place where the roamer started falling, so it doesn't move during the
    // fall.
    EXPECT_EQ(bursts[0].eax & 0xFFFF, 300u);
    EXPECT_EQ(bursts[0].ebx & 0xFFFF, 400u);
    const auto created = f.calls_of(L::create_roamer);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].eax & 0xFFFF, 256u);
    // 0xFFC0 is -64, so the new roamer starts above the top edge of the map.
    EXPECT_EQ(created[0].ebx & 0xFFFF, 0xFFC0u);
    EXPECT_EQ(created[0].ecx & 0xFFFF, 0xFF00u);
    EXPECT_EQ(created[0].edx & 0xFF, k.settings);
    EXPECT_EQ(created[0].esi, k.world);
    EXPECT_EQ(f.get(L::working_point_x), 128);
    // The creator is a stub, so the first record stays free and its delay can be read here.
    EXPECT_EQ(f.f16(Roamer::delay), 100);
    EXPECT_TRUE(f.calls_of(L::start_state_43_near_roamer).empty());
  }
}

TYPED_TEST(RoamerPass, GroundPhasesRunInTurnAndAnyOfThemMayEndTheStep) {
  using L = TypeParam;
  struct Case {
    u32 carrying;
    // The order is 08, 20, 10, and a carry ends the step at once. Without any carry all three run
    // and the flight step follows.
    std::size_t phases;
    bool flies;
  };
  for (const Case& k : {Case{L::run_roamer_phase_08.address, 1, false}, Case{L::run_roamer_phase_20.address, 2, false},
                        Case{L::run_roamer_phase_10.address, 3, false}, Case{0, 3, true}}) {
    FreshMachine<RoamerPass<L>> f;
    f.place(100, 100, 0);
    f.s8(Roamer::state_flags, roamer_state::taking_off);
    f.hold_course();
    if (k.carrying) f.carrying.insert(k.carrying);
    f.frame();
    const std::size_t phases = f.calls_of(L::run_roamer_phase_08).size() + f.calls_of(L::run_roamer_phase_20).size() +
                               f.calls_of(L::run_roamer_phase_10).size();
    EXPECT_EQ(phases, k.phases);
    EXPECT_EQ(f.behaviour_steps(), k.flies ? 1u : 0u);
  }
}

TYPED_TEST(RoamerPass, ARoamerAtRestSetsDownOnOpenGroundOnHalfItsTries) {
  using L = TypeParam;
  struct Case {
    u8 heading;
    u16 ground_image;
    u8 code;
    u16 landing_draw;
    // The ground is looked at only on an exact quadrant heading and with a ground image, so 0x81
    // and 0xFFFF skip the test. Bit 0x40 of the second draw then refuses the landing.
    bool tested, lands;
  };
  for (const Case& k : {Case{0x80, 2000, 2, 0, true, true}, Case{0xC0, 2000, 2, 0x40, true, false},
                        Case{0x80, 2000, 3, 0, true, false}, Case{0x80, 0xFFFF, 2, 0, false, false},
                        Case{0x81, 2000, 2, 0, false, false}}) {
    FreshMachine<RoamerPass<L>> f;
    f.place(500, 600, k.heading);
    f.s8(Roamer::counter, 0);
    f.s16(Roamer::ground_image, k.ground_image);
    f.hold_course();
    // After the move to (503, 595) the test point is (507, 603): tiles
    // (31, 37) to (32, 38).
    for (u32 col : {31u, 32u})
      for (u32 row : {37u, 38u}) f.set_code(col, row, 2);
    // Only the far corner of the four tiles varies, so all of them must be checked. The high bit
    // is set to show that it isn't part of the code.
    f.set_code(32, 38, k.code | 0x80);
    // The 0x100 turns down the speeding up that is drawn for first; a roamer at speed 0 goes on to
    // the landing without a draw for slowing.
    f.randoms = {0x100, k.landing_draw};
    f.frame();
    EXPECT_EQ(f.calls_of(L::tile_cell_address).size(), k.tested ? 1u : 0u) << int(k.heading);
    // Open ground sets the hold-off to 6 even if the draw then refuses the landing; blocked ground
    // leaves it at 0, so the next step may try again.
    EXPECT_EQ(f.f8(Roamer::counter), (k.tested && k.code == 2) ? 6 : 0);
    EXPECT_EQ((f.f8(Roamer::state_flags) & roamer_state::landing) != 0, k.lands);
    if (k.lands) {
      EXPECT_EQ(f.f8(Roamer::frame), 8);
    }
    if (k.tested) {
      EXPECT_EQ(f.get(L::working_point_x), 4);
    }
  }
}

TYPED_TEST(RoamerPass, ALandingHoldOffCountsDownFirst) {
  this->place(500, 600, 0x80);
  // Heading and ground image would allow a landing test, so the counter alone holds it back for
  // these two frames.
  this->s8(Roamer::counter, 2);
  this->hold_course();
  this->frame();
  this->frame();
  EXPECT_EQ(this->f8(Roamer::counter), 0);
  EXPECT_TRUE(this->calls_of(TypeParam::tile_cell_address).empty());
}

}  // namespace
}  // namespace kolv::testing
