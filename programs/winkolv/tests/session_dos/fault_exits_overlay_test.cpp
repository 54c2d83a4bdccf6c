// The overlay sequences of the DOS release's frame: delays, frames drawn
// relative to the slot and the view, the shared sound cooldown, the ends of
// the two kinds and the fatal item count.
#include <vector>

#include "../core_services/release_harness.h"
#include "session_dos/fault_exits.h"

namespace kolv::testing {
namespace {

using F = dos_session::FaultExitsLayout;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Runs the overlay sequence pass on slots and sequences laid out by hand in guest memory, then
// checks that memory and the recorded calls to stubbed routines. The fixture frees the slots and
// sets the camera, view and option words. place() fills a slot with its sequence header and
// target, item() adds a frame's images, run_pass() runs one pass, and draws() filters the driver's
// draw calls out of the record. A pass uses up a frame of the slot once its delay is over, so
// tests that try several cases place it again for each.
constexpr u32 draw_code = 0x10f0070;
constexpr u32 sequence_a = 0x1300000, sequence_b = 0x1301000;
constexpr u32 structure = 0x1310000, counted = 0x1311000;
constexpr u32 region = 0x1320000;
constexpr u16 image_base = 1000;

constexpr u32 slot_at(u32 i) { return F::overlay_sequence_slots + 24 * i; }

class DosBodyFaultExitsOverlayTest : public ReleaseHarness<Dos> {
 protected:
  DosBodyFaultExitsOverlayTest() {
    // A zero sequence pointer marks a free slot, so the pass works only on the slots a test
    // places.
    for (u32 i = 0; i < 64; ++i) wr32(t.c, slot_at(i), 0);
    wr32(t.c, F::render_driver_table + 4 * 7, draw_code);
    t.stub(draw_code, {.body = {}, .kept = kept_registers::none});
    // Carry clear means on screen. The stub reads the member when it is called, so a test can
    // still change it after the fixture is built.
    stub(F::is_on_screen, {.body = [this](CpuState& c) { c.cf = !on_screen; }});
    // The sound routine answers with channel 2 in EAX, which must then turn up in the level call
    // and in overlay_sound_channel.
    stub(F::play_sound_effect_dos, {.body = [](CpuState& c) { c.eax = 2; }, .kept = kept_registers::all & ~kept_registers::eax});
    stub(F::find_region_at_point, {.body = [](CpuState& c) { c.esi = region; }, .kept = kept_registers::all & ~kept_registers::esi});
    // No register survives these stubs, so the pass has to keep what it needs across the calls
    // itself.
    for (recomp::Routine r : {F::set_channel_sound_level, F::init_structure_from_type, F::report_sequence_end_a,
                              F::report_sequence_end_b, F::fatal_error_exit_14})
      stub(r, {.body = {}, .kept = kept_registers::none});
    put(F::camera_x, 450);
    put(F::camera_y, 280);
    put(F::view_left_bound, 0);
    put(F::view_top_bound, 0);
    put(F::view_width, 272);
    put(F::view_height, 184);
    put(F::overlay_image_base, image_base);
    put(F::sound_effects_option, 1);
    put(F::graphics_detail_level, 3);
    put(F::overlay_sound_cooldown, 0);
    put(F::link_play_flag, 0);
    put(F::local_player_side, 1);
  }

  // Slot `i` plays `sequence` (kind and `items` per frame) on `target` at
  // (500, 300), with `frames` left after `delay` passes.
  void place(u32 i, u32 sequence, u8 kind_and_items, u32 target, u8 frames, u16 delay = 0) {
    // The count at +12 runs down and names the frame as count less one: with 3 left, frame 2 is
    // drawn next.
    const u32 s = slot_at(i);
    wr32(t.c, s, sequence);
    wr32(t.c, s + 4, target);
    wr16(t.c, s + 8, 500);
    wr16(t.c, s + 10, 300);
    wr8(t.c, s + 12, frames);
    // Differs per slot; the end report hands it on in EBP.
    wr32(t.c, s + 16, 0x1330000 + i);
    wr16(t.c, s + 20, delay);
    // The top bit picks the counted kind and the low seven bits are the items per frame, so 0x80
    // is a counted sequence without items.
    wr16(t.c, sequence, kind_and_items);
    // The sequence's origin comes off an item's position before the slot's is added: 110 - 100 +
    // 500 = 510 on the map.
    wr16(t.c, sequence + 6, 100);
    wr16(t.c, sequence + 8, 100);
    // The end of the sequence copies the byte at +10 over the one at +11, so the two start out
    // different.
    wr8(t.c, sequence + 10, 0x5C);
    wr8(t.c, sequence + 11, 0);
    // Kept different from the slot's position, so a test can tell which of the two is passed to a
    // routine.
    wr16(t.c, target, 510);
    wr16(t.c, target + 2, 310);
  }
  void item(u32 sequence, u32 items, u32 frame, u32 index, u16 x, u16 y, u16 image, u8 param = 0, u8 shade = 0) {
    // Items take 10 bytes each after a 12-byte header, frame by frame: item 3 of frame 2, with 4
    // items a frame, is at 12 + 10 * 11 = 122. `items` must match the count given to place(), or
    // the pass looks elsewhere.
    const u32 at = sequence + 12 + 10 * (frame * items + index);
    wr16(t.c, at, x);
    wr16(t.c, at + 2, y);
    wr16(t.c, at + 4, image);
    wr8(t.c, at + 6, param);
    wr8(t.c, at + 7, shade);
  }
  void run_pass() {
    t.forget_calls();
    run(F::run_overlay_sequences);
  }
  struct Draw {
    u16 x, y, image;
    bool operator==(const Draw&) const = default;
  };
  std::vector<Draw> draws() const {
    std::vector<Draw> out;
    for (const auto& call : t.calls())
      if (call.address == draw_code)
        out.push_back({static_cast<u16>(call.eax), static_cast<u16>(call.ebx), static_cast<u16>(call.ecx)});
    return out;
  }
  bool on_screen = true;
};

TEST_F(DosBodyFaultExitsOverlayTest, AFrameIsDrawnAfterTheDelayRelativeToTheSlotAndTheView) {
  place(0, sequence_a, 4, structure, 3, 2);
  item(sequence_a, 4, 2, 0, 110, 120, 5, 9, 6);  // a base image: the level's base is added
  item(sequence_a, 4, 2, 1, 0, 0, 0, 1, 1);      // empty
  item(sequence_a, 4, 2, 2, 600, 120, 30);       // far right of the view
  item(sequence_a, 4, 2, 3, 130, 130, 17, 4, 7);
  item(sequence_a, 4, 1, 0, 111, 111, 40);       // the next frame, not drawn yet
  // A pass that finds a delay only lowers it: 2 becomes 1, then 0, and the third pass is the first
  // to draw.
  for (const u16 delay_left : {1, 0}) {
    run_pass();
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(rd16(t.c, slot_at(0) + 20), delay_left);
    EXPECT_EQ(rd8(t.c, slot_at(0) + 12), 3) << "frames wait for the delay";
  }
  run_pass();
  // Item 0 lands at 110 - 100 + 500 - 450 = 60 across and 120 - 100 + 300 - 280 = 40 down. The
  // third item comes out at x = 550 and is left out; image 17 goes through without the base.
  EXPECT_EQ(draws(), (std::vector<Draw>{{60, 40, image_base + 5}, {80, 50, 17}}));
  EXPECT_EQ(rd8(t.c, slot_at(0) + 12), 2);
  EXPECT_EQ(get(F::overlay_frame_index), 2);
  EXPECT_EQ(get(F::shared_step_word), 4);
  EXPECT_EQ(get(F::overlay_current_slot), slot_at(0));
  EXPECT_EQ(get(F::overlay_current_sequence), sequence_a);
  EXPECT_EQ(get(F::overlay_item_x), 530) << "the last item's map position";
  EXPECT_EQ(get(F::overlay_item_y), 330);
  EXPECT_EQ(get(F::overlay_item_param), 4u);
  EXPECT_EQ(get(F::overlay_item_shade), 7);
  EXPECT_EQ(rd16(t.c, F::overlay_item_buffer + 30 + 4), 17) << "the frame's items are buffered";
  EXPECT_EQ(rd32(t.c, slot_at(0)), sequence_a) << "the slot stays until frame 1";
}

TEST_F(DosBodyFaultExitsOverlayTest, ItemsAreDrawnOnlyNearTheView) {
  struct Case {
    i16 sx, sy;
    bool drawn;
  };
  // Screen positions: drawn within 200 before and 70 after the view.
  const Case cases[] = {
      {0, 20, true},     {-199, 20, true},  {-200, 20, false}, {341, 20, true},  {342, 20, false},
      {20, -199, true},  {20, -200, false}, {20, 253, true},   {20, 254, false},
  };
  for (const Case& k : cases) {
    place(0, sequence_a, 1, structure, 4);
    // The item's map position less the camera: x + 400 - 450, y + 200 - 280.
    item(sequence_a, 1, 3, 0, static_cast<u16>(k.sx + 50), static_cast<u16>(k.sy + 80), 20);
    run_pass();
    EXPECT_EQ(draws().size(), k.drawn ? 1u : 0u) << k.sx << ", " << k.sy;
    if (k.drawn) {
      EXPECT_EQ(draws()[0], (Draw{static_cast<u16>(k.sx), static_cast<u16>(k.sy), 20}));
    }
  }
}

TEST_F(DosBodyFaultExitsOverlayTest, TheShadeFollowsTheDetailLevel) {
  // 0x80 would pass an unsigned test for at least 3, yet its shade must be 0.
  for (const u8 level : {0, 2, 3, 0x80}) {
    put(F::graphics_detail_level, level);
    place(0, sequence_a, 1, structure, 4);
    // This item lands at (350, 320), beyond the drawing limits, so the shade and param words are
    // filled in even for an item that isn't drawn.
    item(sequence_a, 1, 3, 0, 400, 400, 20, 3, 9);
    run_pass();
    EXPECT_EQ(get(F::overlay_item_shade), level == 3 ? 9 : 0) << int(level);
    EXPECT_EQ(get(F::overlay_item_param), 3u);
  }
}

TEST_F(DosBodyFaultExitsOverlayTest, TheFrameSevenSoundSharesOneCooldown) {
  place(0, sequence_a, 0, structure, 8);
  place(1, sequence_b, 0x80, counted, 8);
  run_pass();
  const auto plays = calls_of(F::play_sound_effect_dos);
  ASSERT_EQ(plays.size(), 1u) << "the second slot waits for the cooldown";
  EXPECT_EQ(plays[0].eax, 44u);
  EXPECT_EQ(plays[0].arguments[0], 0u) << "a zero pushed for the call";
  EXPECT_EQ(calls_of(F::is_on_screen)[0].eax & 0xFFFF, 510u);
  EXPECT_EQ(calls_of(F::is_on_screen)[0].ebp, structure);
  ASSERT_EQ(calls_of(F::set_channel_sound_level).size(), 1u);
  EXPECT_EQ(calls_of(F::set_channel_sound_level)[0].eax & 0xFF, 2u);
  EXPECT_EQ(get(F::overlay_sound_channel), 2);
  EXPECT_EQ(get(F::overlay_sound_cooldown), 99u) << "set to 100, one pass gone";
  EXPECT_EQ(rd8(t.c, slot_at(0) + 12), 7);
}

TEST_F(DosBodyFaultExitsOverlayTest, WithSoundsOffTheFrameSevenSoundOnlyStartsTheCooldown) {
  put(F::sound_effects_option, 0);
  place(0, sequence_a, 0, structure, 8);
  run_pass();
  EXPECT_TRUE(calls_of(F::play_sound_effect_dos).empty());
  ASSERT_EQ(calls_of(F::set_channel_sound_level).size(), 1u);
  // Without a sound the level call is still made, with 255 as the channel. The end of a sequence
  // differs: there the call is left out.
  EXPECT_EQ(calls_of(F::set_channel_sound_level)[0].eax & 0xFF, 255u);
  EXPECT_EQ(get(F::overlay_sound_cooldown), 99u);
}

TEST_F(DosBodyFaultExitsOverlayTest, OffScreenNoSoundAndTheCooldownRunsDown) {
  on_screen = false;
  put(F::overlay_sound_cooldown, 5);
  place(0, sequence_a, 0, structure, 8);
  run_pass();
  EXPECT_TRUE(calls_of(F::play_sound_effect_dos).empty());
  EXPECT_TRUE(calls_of(F::set_channel_sound_level).empty());
  // The pass itself counts the cooldown down, whether or not a sound was wanted.
  EXPECT_EQ(get(F::overlay_sound_cooldown), 4u);
}

TEST_F(DosBodyFaultExitsOverlayTest, AStructuresSequenceEndsAtFrameOne) {
  struct Case {
    u16 reload;
    u32 countdown;
    bool sounds;
  };
  // The countdown is the reload times 17, cut to 16 bits, times 100: 0x1000 * 17 = 69632 is cut to
  // 4096 and gives 409600. 0xFFFF is a case of its own, since the formula would give 65519 * 100.
  const Case cases[] = {{3, 5100, true}, {0xFFFF, 0xFFFFFFFF, true}, {0x1000, 0x1000 * 17 % 65536 * 100, false}};
  for (const Case& k : cases) {
    put(F::sound_effects_option, k.sounds ? 1 : 0);
    // A cooldown still running would hold back the frame 7 sound. The end sound plays in spite of
    // it, and the cooldown starts again from 100.
    put(F::overlay_sound_cooldown, 50);
    place(0, sequence_a, 0, structure, 2);
    wr8(t.c, structure + 4, 7);
    wr8(t.c, structure + 55, 1);
    wr16(t.c, structure + 73, k.reload);
    run_pass();
    ASSERT_EQ(calls_of(F::init_structure_from_type).size(), 1u);
    EXPECT_EQ(calls_of(F::init_structure_from_type)[0].eax & 0xFF, 7u);
    EXPECT_EQ(calls_of(F::init_structure_from_type)[0].ebp, structure);
    EXPECT_EQ(calls_of(F::init_structure_from_type)[0].esi, slot_at(0));
    EXPECT_EQ(rd8(t.c, structure + 55), 0);
    EXPECT_EQ(rd32(t.c, structure + 69), k.countdown);
    // The end sound doesn't wait for the cooldown; the level is set only for
    // a sound that started.
    const auto plays = calls_of(F::play_sound_effect_dos);
    ASSERT_EQ(plays.size(), k.sounds ? 1u : 0u);
    if (k.sounds) {
      EXPECT_EQ(plays[0].eax, 46u);
    }
    EXPECT_EQ(calls_of(F::set_channel_sound_level).size(), k.sounds ? 1u : 0u);
    EXPECT_EQ(get(F::overlay_sound_cooldown), 99u);
    ASSERT_EQ(calls_of(F::report_sequence_end_a).size(), 1u);
    EXPECT_EQ(calls_of(F::report_sequence_end_a)[0].ebp, 0x1330000u);
    EXPECT_EQ(rd32(t.c, slot_at(0)), 0u) << "the slot is free";
    EXPECT_EQ(rd8(t.c, sequence_a + 11), 0x5C);
  }
}

TEST_F(DosBodyFaultExitsOverlayTest, InLinkPlayTheEndIsReportedWhereItsOwnerPlays) {
  put(F::link_play_flag, 1);
  // The local side is 1: owner sides 1 and 4 get a report and 2 doesn't.
  for (const u8 side : {4, 1, 2}) {
    const bool reported = side != 2;
    place(0, sequence_a, 0, structure, 2);
    // A structure reaches its owner through the region pointer at +30; for a counted record the
    // region is looked up from its map position.
    wr32(t.c, structure + 30, region);
    wr8(t.c, region + 8, side);
    run_pass();
    EXPECT_EQ(get(F::structure_owner_side), side);
    EXPECT_EQ(calls_of(F::report_sequence_end_a).size(), reported ? 1u : 0u) << int(side);
    EXPECT_EQ(rd32(t.c, slot_at(0)), 0u);

    place(1, sequence_b, 0x80, counted, 2);
    // Two runs become one in this pass, which is what lets the record finish and report.
    wr8(t.c, counted + 16, 2);
    wr8(t.c, region + 8, side);
    run_pass();
    ASSERT_EQ(calls_of(F::find_region_at_point).size(), 1u);
    EXPECT_EQ(calls_of(F::find_region_at_point)[0].eax & 0xFFFF, 510u);
    EXPECT_EQ(calls_of(F::find_region_at_point)[0].ebx & 0xFFFF, 310u);
    EXPECT_EQ(get(F::point_owner_side), side);
    EXPECT_EQ(calls_of(F::report_sequence_end_b).size(), reported ? 1u : 0u) << int(side);
  }
}

TEST_F(DosBodyFaultExitsOverlayTest, ACountedRecordFinishesOnlyWhenOneRunIsLeft) {
  struct Case {
    u8 runs;
    u16 next;
    bool finishes;
  };
  // The count is lowered first and tested after, so only 2 finishes; 0 wraps to 255 and goes on. A
  // next value of 0 is replaced by 300.
  const Case cases[] = {{3, 0, false}, {2, 0, true}, {2, 450, true}, {1, 0, false}, {0, 0, false}};
  for (const Case& k : cases) {
    put(F::screen_copy_state, 0);
    place(0, sequence_b, 0x80, counted, 2);
    wr8(t.c, counted + 16, k.runs);
    wr8(t.c, counted + 15, 0xFF);
    wr8(t.c, counted + 25, 1);
    wr16(t.c, counted + 8, 77);
    wr16(t.c, counted + 10, k.next);
    wr8(t.c, counted + 18, 3);
    // A marker that must survive when the record doesn't finish. When it does, the 3 at +18 gives
    // 3 * 17 * 100 = 5100.
    wr32(t.c, counted + 0x140, 0x12345);
    run_pass();
    SCOPED_TRACE(::testing::Message() << "runs " << int(k.runs));
    EXPECT_EQ(rd8(t.c, counted + 16), static_cast<u8>(k.runs - 1));
    EXPECT_EQ(rd8(t.c, counted + 15), k.finishes ? 0xD1 : 0xFF);
    EXPECT_EQ(rd8(t.c, counted + 25), k.finishes ? 0 : 1);
    EXPECT_EQ(rd16(t.c, counted + 8), k.finishes ? (k.next == 0 ? 300 : k.next) : 77);
    EXPECT_EQ(rd32(t.c, counted + 0x140), k.finishes ? 3u * 17 * 100 : 0x12345u);
    EXPECT_EQ(get(F::screen_copy_state), k.finishes ? 1 : 0);
    EXPECT_EQ(calls_of(F::play_sound_effect_dos).size(), k.finishes ? 1u : 0u);
    EXPECT_EQ(calls_of(F::report_sequence_end_b).size(), k.finishes ? 1u : 0u);
    EXPECT_TRUE(calls_of(F::init_structure_from_type).empty());
    EXPECT_EQ(rd32(t.c, slot_at(0)), 0u) << "freed either way";
  }
}

TEST_F(DosBodyFaultExitsOverlayTest, FortyItemsAFrameIsFatal) {
  // 39 is the largest count that runs, and 127 the largest that fits beside the kind bit.
  for (const u8 items : {39, 40, 127}) {
    t.forget_calls();
    place(0, sequence_a, items, structure, 3);
    // This item would appear at (50, 20), so its absence with 40 items shows that the count is
    // tested before anything is drawn.
    item(sequence_a, items, 2, 0, 100, 100, 20);
    t.run(F::run_overlay_sequences.address);
    const bool fatal = items >= 40;
    EXPECT_EQ(calls_of(F::fatal_error_exit_14).size(), fatal ? 1u : 0u) << int(items);
    EXPECT_EQ(draws().size(), fatal ? 0u : 1u);
    // Set back by hand, so that a fatal case can't shift the stack for the next one.
    t.c.esp = recomp::testing::initial_stack_pointer;
  }
}

}  // namespace
}  // namespace kolv::testing
