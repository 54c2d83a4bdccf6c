// The watch structure's handler and its sprite, over both releases.
#include <gtest/gtest.h>

#include "bay_watch_fixture.h"
#include "object_drawing/watch_structure.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// Checks the watch structure's handler and the sprite cycle that draws its moving part. update
// runs the whole handler, which keeps the cue countdown and the side flags, draws the structure
// when it is in view and runs the overlays in any case. sprite runs the cycle alone from a chosen
// frame and position, so that the draw list entry, the frame's stepping and the sound can be
// checked apart. The tests share one draw list, whose end moves on with an added sprite and is put
// back where the place matters. The last test enters the Windows routine in the middle of its
// store.
template <class L>
class WatchStructure : public BayWatchHarness<L> {
 protected:
  using Draw = typename BayWatchHarness<L>::Draw;
  static constexpr u32 s = BayWatchHarness<L>::s;
  static constexpr u32 list = L::sprite_draw_list_limit - 64;

  void SetUp() override {
    for (const recomp::Routine r : {L::draw_watch_status_lamp, L::draw_watch_blink_lamp,
                                    L::draw_watch_cycle_animation, L::run_structure_overlays, L::start_player_cue_9,
                                    L::set_channel_sound_level})
      this->stub(r);
    // EDX and EDI are lost here, so the handler cannot carry a value in them past the base image.
    this->stub(L::draw_watch_base_image, {.body = {}, .kept = kept::all & ~(kept::edx | kept::edi)});
    this->stub(L::is_on_screen, {.body = {}, .kept = kept::all & ~kept::edx});
    const recomp::Routine play = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
    // The answer in EAX is the channel, 3, which the sound test expects to find stored and passed
    // on.
    this->stub(play, {.body = [](CpuState& c) { c.eax = 0x00000003; }, .kept = kept::callee_saved});
    this->put(L::local_player_side, 1);
    this->set_byte(L::side_player_type + 1, 3);
    this->set_word(L::watch_image_table + 0, 5001);
    this->set_word(L::watch_image_table + 2, 5002);
    this->put(L::watch_marker_image, 6000);
    this->put(L::sprite_draw_list_end, list);
    this->put(L::sprite_part_area_end, 0);
    this->put(L::sound_effects_on, 1);
    // The lifts run from -10 to 11 as signed bytes, so a table read without its sign would put the
    // first four frames far off.
    for (u8 f = 0; f < 8; ++f) this->set_byte(L::watch_lift_table + f, static_cast<u8>(static_cast<i8>(f * 3 - 10)));
  }
  void update() {
    this->t.poison_registers();
    this->run_on_structure(L::update_watch_structure);
  }
  void sprite(u8 frame, u16 x = 100, u16 y = 50) {
    this->set_byte(s + SR::sprite_frame, frame);
    this->t.poison_registers();
    // The upper halves are marked and DL holds 5, so the tests can see both what is filed and that
    // the registers come back whole.
    this->t.c.eax = 0x12340000u | x;
    this->t.c.ebx = 0x56780000u | y;
    this->t.c.edx = 0x9ABC0005u;
    this->run_on_structure(L::draw_watch_sprite_cycle);
  }
};
TYPED_TEST_SUITE(WatchStructure, testing::Releases);

TYPED_TEST(WatchStructure, TheCueComesOnceFiftyCallsAfterTheLocalPlayerTakesIt) {
  using L = TypeParam;
  const u32 s = TestFixture::s;
  this->set_view_position(-500, 0);
  this->set_byte(s + SR::flags, 0x40);
  this->update();
  EXPECT_EQ(this->byte(s + SR::flags), 0x60);
  // The call that first finds the owner only starts the countdown and does not lower it yet.
  EXPECT_EQ(this->byte(s + SR::cue_countdown), 50);
  // 49 further calls bring 50 down to 1; the next one reaches zero and plays the cue.
  for (int call = 2; call <= 50; ++call) this->update();
  EXPECT_EQ(this->byte(s + SR::cue_countdown), 1);
  this->t.forget_calls();
  this->update();  // the 51st call
  EXPECT_EQ(this->calls_of(L::start_player_cue_9).size(), 1u);
  this->update();
  // Bit 0x20 stays set after the cue, which keeps the countdown from starting again under the same
  // owner.
  EXPECT_TRUE(this->calls_of(L::start_player_cue_9).empty());
  // Nobody's: nothing changes; another side's: the cue state is cleared but
  // keeps its countdown.
  this->set_owner(4);
  this->update();
  EXPECT_EQ(this->byte(s + SR::flags), 0x60);
  this->set_owner(5);  // side 1 in its low bits
  this->update();
  EXPECT_EQ(this->byte(s + SR::flags), 0x60);
  this->set_owner(2);
  this->set_byte(s + SR::cue_countdown, 20);
  this->update();
  EXPECT_EQ(this->byte(s + SR::flags), 0x40);
  EXPECT_EQ(this->byte(s + SR::cue_countdown), 20);
  // Coming back to the local player starts a fresh 50; the 20 left over is not resumed.
  this->set_owner(1);
  this->update();
  EXPECT_EQ(this->byte(s + SR::cue_countdown), 50);
}

TYPED_TEST(WatchStructure, TheLocalPlayersWatchSetsEverySidesFlag) {
  using L = TypeParam;
  this->set_view_position(-500, 0);
  struct Case {
    u8 owner;
    bool set;
  };
  // Owner 5 has side 1 in its low bits but counts as nobody here, so the whole owner value matters
  // and not just the side.
  for (const Case k : {Case{1, true}, Case{2, false}, Case{5, false}, Case{4, false}}) {
    // Side 0 starts at 1 to show that a watch which is not the local player's leaves flags
    // standing instead of clearing them.
    for (u32 side = 0; side < 4; ++side) this->set_byte(L::watch_side_flags + side, side == 0 ? 1 : 0);
    this->set_owner(k.owner);
    this->update();
    for (u32 side = 0; side < 4; ++side)
      EXPECT_EQ(this->byte(L::watch_side_flags + side), k.set || side == 0 ? 1 : 0) << int{k.owner} << " " << side;
  }
  // A structure outside every territory belongs to nobody: no flags, and
  // its cue state stays.
  this->set_dword(TestFixture::s + SR::region, no_region);
  this->set_byte(TestFixture::s + SR::flags, 0x60);
  this->set_byte(TestFixture::s + SR::cue_countdown, 7);
  this->set_byte(L::watch_side_flags + 2, 0);
  this->update();
  EXPECT_EQ(this->byte(L::watch_side_flags + 2), 0);
  EXPECT_EQ(this->byte(TestFixture::s + SR::flags), 0x60);
  EXPECT_EQ(this->byte(TestFixture::s + SR::cue_countdown), 7);
}

TYPED_TEST(WatchStructure, DrawsInViewWithItsPartsAndRunsTheOverlaysAlways) {
  using L = TypeParam;
  using Draw = typename TestFixture::Draw;
  struct Case {
    i16 x, y;
    bool drawn;
  };
  const u32 owner_routine = TestFixture::player_type_routine + 16 * 3;
  // Drawn for x from -63 to 272 and for y from -47; a position of -64 or -48 puts the structure
  // wholly outside.
  for (const Case k : {Case{-64, 10, false}, Case{-63, 10, true}, Case{10, -48, false}, Case{10, -47, true},
                       Case{272, 200, true}, Case{273, 10, false}}) {
    SCOPED_TRACE(::testing::Message() << k.x << ", " << k.y);
    this->set_view_position(k.x, k.y);
    this->set_word(TestFixture::s + SR::pool_current, 70);
    // A drawn round adds its sprite to the list, so the end is put back before each case.
    this->put(L::sprite_draw_list_end, TestFixture::list);
    this->update();
    const std::vector<u32> drawn{L::draw_watch_base_image.address,
                                 owner_routine,
                                 TestFixture::draw_routine,
                                 L::structure_region_is_owned.address,
                                 L::draw_watch_status_lamp.address,
                                 L::draw_watch_blink_lamp.address,
                                 L::draw_watch_cycle_animation.address,
                                 L::run_structure_overlays.address};
    EXPECT_EQ(this->calls(), k.drawn ? drawn : std::vector<u32>{L::run_structure_overlays.address});
    const auto overlays = this->calls_of(L::run_structure_overlays)[0];
    // The overlays get the missing part of the pool in AX (100 - 70 = 30) and the current value in
    // BX.
    EXPECT_EQ(static_cast<u16>(overlays.eax), 30);
    EXPECT_EQ(static_cast<u16>(overlays.ebx), 70);
    if (k.drawn) {
      EXPECT_EQ(this->get(L::structure_view_x), static_cast<u16>(k.x));
      EXPECT_EQ(this->get(L::structure_view_y), static_cast<u16>(k.y));
      // The marker lies 32 below the structure's own position.
      EXPECT_EQ(this->draws(), (std::vector<Draw>{{6000, static_cast<u16>(k.x), static_cast<u16>(k.y + 32)}}));
      EXPECT_EQ(this->t.calls()[1].ebx, 3u);
      EXPECT_EQ(static_cast<u16>(this->calls_of(L::draw_watch_base_image)[0].eax), static_cast<u16>(k.x));
    }
  }
}

TYPED_TEST(WatchStructure, UnpoweredOrUnownedDrawsLess) {
  using L = TypeParam;
  using Draw = typename TestFixture::Draw;
  this->set_word(TestFixture::s + SR::pool_current, 0);
  this->update();
  EXPECT_EQ(this->calls(), (std::vector<u32>{TestFixture::draw_routine, L::run_structure_overlays.address}));
  // At an empty pool the second image of the pair is the whole drawing: no marker, no player-type
  // routine, no lamps.
  EXPECT_EQ(this->draws(), (std::vector<Draw>{{5002, 100, 50}}));
  EXPECT_EQ(this->t.calls()[0].esi, L::watch_image_table);
  // An empty pool is passed as -2 here too, not as 100.
  EXPECT_EQ(static_cast<u16>(this->calls_of(L::run_structure_overlays)[0].eax), 0xFFFE);
  this->set_word(TestFixture::s + SR::pool_current, 100);
  this->set_owner(4);
  this->update();
  // Without an owner just the marker falls away; the base image has its own routine and does not
  // show up among these draws.
  EXPECT_TRUE(this->draws().empty());
  EXPECT_EQ(this->calls_of(L::draw_watch_base_image).size(), 1u);
  EXPECT_EQ(this->calls_of(L::draw_watch_cycle_animation).size(), 1u);
}

TYPED_TEST(WatchStructure, TheSpriteRisesAndFallsByItsLiftTable) {
  using L = TypeParam;
  const u32 s = TestFixture::s, list = TestFixture::list;
  this->set_owner(2);  // owned, not by the local player: no sound
  this->put(L::alternate_frame_flag, 0xFF);
  for (u8 frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(int{frame});
    this->put(L::sprite_draw_list_end, list);
    this->sprite(frame);
    EXPECT_EQ(this->word(list), 116);
    // The lift is added to a fixed offset: frame 0 gives 50 - 18 - 10 + 50 = 72 and frame 7 gives
    // 50 - 18 + 11 + 50 = 93.
    EXPECT_EQ(this->word(list + 2), static_cast<u16>(50 - 18 + (frame * 3 - 10) + 50));
    EXPECT_EQ(this->word(list + 4), L::watch_sprite_image + frame);
    EXPECT_EQ(this->word(list + 6), 0xCE05);
    EXPECT_EQ(this->get(L::sprite_draw_list_end), list + 8);
    // The entry shows the frame before the step. The frame then runs from 0 to 7 and wraps to 0.
    EXPECT_EQ(this->byte(s + SR::sprite_frame), (frame + 1) & 7);
    EXPECT_EQ(this->t.c.eax, 0x12340000u | 100);
    EXPECT_EQ(this->t.c.ebx, 0x56780000u | 50);
    EXPECT_EQ(this->t.c.edx, 0x9ABC0005u);
    EXPECT_TRUE(this->calls_of(L::is_on_screen).empty());
  }
}

TYPED_TEST(WatchStructure, TheFrameStepsOnlyWhenOwnedAboveAFifthOnAlternateFrames) {
  using L = TypeParam;
  const u32 s = TestFixture::s;
  struct Case {
    u8 owner;
    u16 current;
    u8 flag;
    bool steps;
  };
  // The pool must be above a fifth of 100: 21 steps, 20 does not. Having an owner and the
  // alternate frame flag are needed as well.
  for (const Case k : {Case{2, 21, 0xFF, true}, Case{2, 20, 0xFF, false}, Case{4, 100, 0xFF, false},
                       Case{2, 100, 0, false}}) {
    this->set_owner(k.owner);
    this->set_word(s + SR::pool_current, k.current);
    this->put(L::alternate_frame_flag, k.flag);
    this->sprite(3);
    EXPECT_EQ(this->byte(s + SR::sprite_frame), k.steps ? 4 : 3);
  }
}

TYPED_TEST(WatchStructure, AFullSpriteListSkipsTheSpriteButTheCycleGoesOn) {
  using L = TypeParam;
  const u32 s = TestFixture::s;
  this->put(L::alternate_frame_flag, 0xFF);
  struct Case {
    const char* name;
    u32 end, part_end;
    u8 flag;
  };
  // Any one of the three conditions is enough to leave the sprite out, and the flag is set
  // afterwards in each case.
  for (const Case k : {Case{"list at its limit", L::sprite_draw_list_limit, 0, 0},
                       Case{"part area at its limit", TestFixture::list, L::sprite_part_area_limit, 0},
                       Case{"flag set", TestFixture::list, 0, 1}}) {
    SCOPED_TRACE(k.name);
    this->put(L::sprite_draw_list_end, k.end);
    this->put(L::sprite_part_area_end, k.part_end);
    this->put(L::draw_list_full_flag, k.flag);
    // Cleared so that a stray write to the list would show.
    this->set_dword(TestFixture::list, 0);
    // Frame 7 wraps to 0, the step at which the sound is due, so the case also proves that a full
    // list does not silence it.
    this->sprite(7);
    EXPECT_EQ(this->get(L::sprite_draw_list_end), k.end);
    EXPECT_EQ(this->get(L::draw_list_full_flag), 1);
    EXPECT_EQ(this->dword(TestFixture::list), 0u);
    EXPECT_EQ(this->byte(s + SR::sprite_frame), 0);
    EXPECT_EQ(this->calls_of(L::set_channel_sound_level).size(), 1u);  // the local player's: the sound as well
  }
  this->put(L::draw_list_full_flag, 0);
  this->put(L::sprite_part_area_end, 0);
  // Room for exactly one more entry: it is taken, and the end then stands at the limit.
  this->put(L::sprite_draw_list_end, L::sprite_draw_list_limit - 8);
  this->sprite(1);
  EXPECT_EQ(this->get(L::sprite_draw_list_end), L::sprite_draw_list_limit);
}

TYPED_TEST(WatchStructure, TheOwningPlayerHearsEachNewCycle) {
  using L = TypeParam;
  const u32 s = TestFixture::s;
  const recomp::Routine play = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  this->put(L::alternate_frame_flag, 0xFF);
  struct Case {
    u8 frame, owner, sound_on;
    bool sound;
  };
  // The sound belongs to the wrap from 7 to 0, for the local player's own watch and with sound
  // effects on. Each other case fails one of these conditions, but its frame still steps.
  for (const Case k : {Case{7, 1, 1, true}, Case{6, 1, 1, false}, Case{7, 2, 1, false},
                       Case{7, 1, 0, false}}) {
    SCOPED_TRACE(::testing::Message() << int{k.frame} << " owner " << int{k.owner} << " on " << int{k.sound_on});
    this->set_owner(k.owner);
    this->put(L::sound_effects_on, k.sound_on);
    // A mark that stays when no sound is played and is replaced by the returned channel when one
    // is.
    this->put(L::sound_effect_channel, 77);
    this->sprite(k.frame);
    EXPECT_EQ(this->byte(s + SR::sprite_frame), (k.frame + 1) & 7);
    if (!k.sound) {
      EXPECT_TRUE(this->calls_of(L::is_on_screen).empty());
      EXPECT_EQ(this->get(L::sound_effect_channel), 77);
      continue;
    }
    EXPECT_EQ(this->calls(), (std::vector<u32>{L::structure_region_is_owned.address, L::is_on_screen.address,
                                               play.address, L::set_channel_sound_level.address}));
    EXPECT_EQ(static_cast<u16>(this->calls_of(L::is_on_screen)[0].eax), this->word(s + SR::x));
    // The effect number is on the stack, and in EAX for the DOS copy.
    EXPECT_EQ(this->calls_of(play)[0].arguments[0], 16u);
    EXPECT_EQ(this->calls_of(play)[0].eax, 16u);
    EXPECT_EQ(this->get(L::sound_effect_channel), 3);
    EXPECT_EQ(this->calls_of(L::set_channel_sound_level)[0].eax & 0xFF, 3u);
    EXPECT_EQ(this->t.c.eax, 0x12340000u | 100);
    // The effect number pushed for the call is taken off the stack again.
    EXPECT_EQ(this->t.c.esp, recomp::testing::initial_stack_pointer);
  }
}

// One byte into the sprite store: the bytes compare EAX (flags only), then
// the store goes to the caller's EDI whatever the list's state, with AX, BX
// as the position; the frame, EDX, EBX and EAX that the routine saved lie
// above the return address.
TYPED_TEST(WatchStructure, WindowsEntryInsideTheSpriteStoreStoresAtEdiAndRestoresTheSavedRegisters) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    const u32 s = TestFixture::s;
    constexpr u32 entry = 0x00F60000;
    this->set_owner(2);
    this->put(L::alternate_frame_flag, 0xFF);
    // The flag is set, yet the entry below is written: the list's tests lie before this entry
    // point.
    this->put(L::draw_list_full_flag, 1);
    this->set_byte(s + SR::sprite_frame, 6);
    this->t.poison_registers();
    this->t.c.ebp = s;
    this->t.c.edi = entry;
    this->t.c.eax = 0x11110123u;
    this->t.c.ebx = 0x22220456u;
    this->t.c.edx = 0x9ABC0007u;
    recomp::push32(this->t.c, 0xAAAA0001u);  // the saved EAX
    recomp::push32(this->t.c, 0xBBBB0002u);  // the saved EBX
    recomp::push32(this->t.c, 0xDDDD0003u);  // the saved EDX
    // Pushed last, so it is the first to be taken off. It differs from the record's frame, 6, to
    // show which of the two picks the image.
    recomp::push32(this->t.c, 2);            // the frame
    this->t.forget_calls();
    ASSERT_TRUE(this->t.run(L::watch_sprite_inside_store.address));
    EXPECT_EQ(this->t.c.esp, recomp::testing::initial_stack_pointer) << "the saved dwords are removed";
    EXPECT_EQ(this->word(entry), 0x0123);
    // AX is filed as it comes and BX gets just the 50: the shift by 16 and the lift have been
    // applied before this point.
    EXPECT_EQ(this->word(entry + 2), 0x0456 + 50);
    EXPECT_EQ(this->word(entry + 4), L::watch_sprite_image + 2) << "the frame from the stack";
    EXPECT_EQ(this->word(entry + 6), 0xCE07);
    // The list's end follows the EDI given, even though this address lies outside the list.
    EXPECT_EQ(this->get(L::sprite_draw_list_end), entry + 8);
    EXPECT_EQ(this->get(L::draw_list_full_flag), 1);
    EXPECT_EQ(this->byte(s + SR::sprite_frame), 7) << "the record's frame steps on";
    EXPECT_EQ(this->t.c.eax, 0xAAAA0001u);
    EXPECT_EQ(this->t.c.ebx, 0xBBBB0002u);
    EXPECT_EQ(this->t.c.edx, 0xDDDD0003u);
    // Owner 2 is not the local player, so after the question of ownership the cycle ends without a
    // sound.
    EXPECT_EQ(this->calls(), (std::vector<u32>{L::structure_region_is_owned.address}));
  }
}

}  // namespace
}  // namespace kolv
