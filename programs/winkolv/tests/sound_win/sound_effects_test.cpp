// The sound-effect entries and the effect slots.
#include <gtest/gtest.h>

#include "sound_fixture.h"

namespace kolv::testing {
namespace {

using recomp::rd32;
using recomp::wr32;
using L = Win;
namespace m = sound_buffer_method;

// The on bit sits just above the level byte, so 0x100 | 127 means effects on at full level.
constexpr u32 effects_on = 0x100;

class WinSoundEffects : public SoundTest {
 protected:
  WinSoundEffects() {
    // Marks the table as already cleared. Otherwise the first routine that clears it on demand
    // would empty the slots a test has just filled.
    put(c, L::SoundTableCleared, 1);
    use_device();
    put(c, L::effects_settings, effects_on | 127);
  }
};

TEST_F(WinSoundEffects, VolumeFollowsTheEffectLevelAndTheSampleVolume) {
  struct Case {
    u32 level, sample_volume, volume;
  };
  // The cases fit ((level + 1) * sample volume / 256 - 128) * 2000 / 128, with both divisions cut
  // toward zero. For level 64 and sample volume 127, 65 * 127 / 256 gives 32, and -96 * 2000 / 128
  // is -1500. Level 126 at 256 gives -1 * 15.625, cut to -15. The on bit does not enter the sum.
  for (const Case k : {Case{127, 256, 0}, Case{64, 256, minus(984)}, Case{0, 256, minus(1984)},
                       Case{127, 128, minus(1000)}, Case{126, 256, minus(15)}, Case{64, 127, minus(1500)},
                       Case{255, 256, 2000}}) {
    EXPECT_EQ(sound_effect_volume(effects_on | k.level, k.sample_volume), k.volume) << k.level << " " << k.sample_volume;
  }
  fill_slot(5, 0, 128);
  put(c, L::effects_settings, effects_on | 127);
  // The record's volume of 128 must reach set_volume through the same sum: 128 * 128 / 256 = 64,
  // so -64 * 15.625 = -1000.
  EXPECT_EQ(call(L::play_sound_effect_win, {5}), 5u);
  EXPECT_EQ(buffer_calls(m::set_volume), (std::vector<std::vector<u32>>{{minus(1000)}}));
}

TEST_F(WinSoundEffects, PlayingRewindsAndPlaysOnceOrInALoop) {
  // Just 0xffffffff asks for a loop; 1 and 2 are there to show that the mark is not a flag or a
  // repeat count.
  for (const u32 loop_mark : {0xffffffffu, 0u, 1u, 2u}) {
    buffer.forget_calls();
    t.forget_calls();
    const u32 object = fill_slot(5, loop_mark);
    put(c, L::effects_settings, effects_on | 64);
    // Fills the registers first, so that a routine which fails to put back a callee-saved one is
    // noticed.
    t.poison_registers();
    const u32 ebx = c.ebx, esi = c.esi, edi = c.edi, ebp = c.ebp;
    EXPECT_EQ(call(L::play_sound_effect_win, {5}), 5u);
    EXPECT_EQ(c.ebx, ebx);
    EXPECT_EQ(c.esi, esi);
    EXPECT_EQ(c.edi, edi);
    EXPECT_EQ(c.ebp, ebp);
    // The rewind comes before the play because a stop leaves the position where it was.
    EXPECT_EQ(called(), (std::vector<u32>{buffer.method_address(m::set_volume),
                                          buffer.method_address(m::set_current_position),
                                          buffer.method_address(m::play)}));
    for (const ComCall& k : buffer.calls()) EXPECT_EQ(k.object(), object);
    EXPECT_EQ(buffer_calls(m::set_volume).at(0), std::vector<u32>{minus(984)});
    EXPECT_EQ(buffer_calls(m::set_current_position).at(0), std::vector<u32>{0});
    EXPECT_EQ(buffer_calls(m::play).at(0), (std::vector<u32>{0, 0, loop_mark == 0xffffffffu ? 1u : 0u})) << loop_mark;
  }
}

TEST_F(WinSoundEffects, EffectsOffReturnTheSlotWithoutPlaying) {
  fill_slot(5);
  put(c, L::effects_settings, 127);
  // Effects off is not a failure: the slot comes back, not 0xffffffff.
  EXPECT_EQ(call(L::play_sound_effect_win, {5}), 5u);
  EXPECT_TRUE(called().empty());
}

TEST_F(WinSoundEffects, NoDeviceEmptySlotsAndSlotsOutsideTheTableFail) {
  fill_slot(5);
  // Slot 0xffffffff times 4 wraps to -4 and would reach this dword. A real buffer there turns a
  // missing range check into a recorded call.
  wr32(c, L::SoundBufferTable - 4, make_buffer());  // the dword below the table, never read
  // Slot 6 is inside the table but empty, 256 is one past its end, and 0xffffffff is -1.
  for (const u32 slot : {6u, 256u, 0xffffffffu}) EXPECT_EQ(call(L::play_sound_effect_win, {slot}), 0xffffffffu) << slot;
  for (const u32 slot : {6u, 256u, 0xffffffffu}) {
    call(L::stop_sound_effect_win, {slot});
    call(L::set_sound_effect_level_win, {slot, 50});
  }
  put(c, L::SoundDevice, 0);
  EXPECT_EQ(call(L::play_sound_effect_win, {5}), 0xffffffffu);
  call(L::stop_sound_effect_win, {5});
  call(L::set_sound_effect_level_win, {5, 50});
  call(L::stop_all_sound_effects_win);
  // called() also holds the hook stub's calls, so these refusals are silent as well as harmless to
  // the buffers.
  EXPECT_TRUE(called().empty());
}

TEST_F(WinSoundEffects, ALostBufferIsRestoredOnceAndNotPlayedAgain) {
  for (const u32 restored : {0u, 0x80004005u}) {
    buffer.forget_calls();
    t.forget_calls();
    hook_calls.clear();
    fill_slot(7);
    answer(buffer, m::play, 0x88780096);
    answer(buffer, m::restore, restored);
    // A successful restore returns the slot although nothing is playing: the play is not repeated,
    // as the single play call below shows. If the restore fails too, the answer is 0xffffffff.
    EXPECT_EQ(call(L::play_sound_effect_win, {7}), restored == 0 ? 7u : 0xffffffffu);
    EXPECT_EQ(buffer.calls_to(m::play).size(), 1u);
    EXPECT_EQ(buffer.calls_to(m::restore).size(), 1u);
    ASSERT_EQ(hook_calls.size(), 1u);
    EXPECT_EQ(hook_calls[0][0], L::text_sound_buffer_lost);
    EXPECT_EQ(hook_calls[0][1], 7u);
  }
  answer(buffer, m::play, 0x80004005);
  EXPECT_EQ(call(L::play_sound_effect_win, {7}), 0xffffffffu);
}

TEST_F(WinSoundEffects, BanksMapToSlots) {
  struct Case {
    u32 n, bank, slot;
  };
  // Bank 0 adds 127 up to number 60 and 147 from 61 on, so 60 gives 187 and 61 gives 208. The gap
  // holds bank 1, which adds 187: number 20 gives 207. Other banks take the number as the slot.
  // Numbers are signed, so -5 in bank 0 gives 122.
  for (const Case k : {Case{60, 0, 187}, Case{61, 0, 208}, Case{0, 0, 127}, Case{minus(5), 0, 122}, Case{0, 1, 187},
                       Case{20, 1, 207}, Case{255, 2, 255}, Case{3, minus(1), 3}}) {
    fill_slot(k.slot);
    buffer.forget_calls();
    EXPECT_EQ(call(L::play_bank_sound, {9, k.n, k.bank}), k.slot) << k.n << " " << k.bank;
    EXPECT_EQ(buffer.calls_to(m::play).size(), 1u);
    wr32(c, L::SoundBufferTable + 4 * k.slot, 0);
    // The same number with its slot emptied fails, so the slot is returned just when it holds a
    // buffer.
    EXPECT_EQ(call(L::play_bank_sound, {9, k.n, k.bank}), 0xffffffffu);
  }
  buffer.forget_calls();
  EXPECT_EQ(call(L::play_bank_sound, {0, 109, 0}), 0xffffffffu);  // slot 256
  // -200 + 187 is -13, below the table.
  EXPECT_EQ(call(L::play_bank_sound, {0, minus(200), 1}), 0xffffffffu);
  EXPECT_TRUE(buffer.calls().empty());

  // The entries: bank 1 by its number alone, bank 0 with the caller's tag.
  fill_slot(190);
  fill_slot(130);
  t.forget_calls();
  // 3 + 187 = 190 for bank 1, and 3 + 127 = 130 for bank 0 below.
  EXPECT_EQ(call(L::play_bank1_sound_win, {3}), 190u);
  EXPECT_EQ(call(L::play_bank0_sound_win, {77, 3}), 130u);
  // The start's result is not the answer: effects off or no device still
  // give the slot of a filled one.
  put(c, L::SoundDevice, 0);
  EXPECT_EQ(call(L::play_bank1_sound_win, {3}), 190u);
}

TEST_F(WinSoundEffects, TheEffectLevelChangesEveryFilledSlotInOrder) {
  const u32 a = fill_slot(3, 0, 256), b = fill_slot(200, 0, 128);
  put(c, L::effects_settings, 0x17f);
  // The comma runs the call and then reads the setting. Levels outside 0 to 127 are dropped whole:
  // the setting keeps 0x17f and no buffer is called.
  for (const u32 bad : {128u, minus(1)}) EXPECT_EQ((call(L::set_sound_effects_volume_win, {bad}), get(c, L::effects_settings)), 0x17fu);
  EXPECT_TRUE(called().empty());
  call(L::set_sound_effects_volume_win, {100});
  // The level byte is replaced and the on bit stays: 0x100 | 100.
  EXPECT_EQ(get(c, L::effects_settings), 0x164u);
  ASSERT_EQ(buffer.calls().size(), 2u);
  EXPECT_EQ(buffer.calls()[0].object(), a);
  EXPECT_EQ(buffer.calls()[0].argument(1), sound_effect_volume(100, 256));
  EXPECT_EQ(buffer.calls()[1].object(), b);
  EXPECT_EQ(buffer.calls()[1].argument(1), sound_effect_volume(100, 128));
  // The on bit is neither tested nor changed.
  buffer.forget_calls();
  put(c, L::effects_settings, 5);
  call(L::set_sound_effects_volume_win, {0});
  EXPECT_EQ(get(c, L::effects_settings), 0u);
  EXPECT_EQ(buffer.calls().size(), 2u);
  // Without a device only the setting changes.
  buffer.forget_calls();
  put(c, L::SoundDevice, 0);
  call(L::set_sound_effects_volume_win, {127});
  EXPECT_EQ(get(c, L::effects_settings), 127u);
  EXPECT_TRUE(buffer.calls().empty());
}

TEST_F(WinSoundEffects, ALevelChangeOfOneSlotSetsTheVolumeItWouldStartWith) {
  fill_slot(9, 0, 200);
  put(c, L::effects_settings, 90);  // effects off: the level still changes
  call(L::set_sound_effect_level_win, {9, 3});
  put(c, L::effects_settings, effects_on | 90);
  call(L::play_sound_effect_win, {9});
  const auto volumes = buffer_calls(m::set_volume);
  ASSERT_EQ(volumes.size(), 2u);
  // Both paths must use the same sum, or a sound would change loudness at its next start.
  EXPECT_EQ(volumes[0], volumes[1]);
  EXPECT_EQ(volumes[0].at(0), sound_effect_volume(90, 200));
}

TEST_F(WinSoundEffects, StopsLeaveThePositionToTheNextStart) {
  const u32 a = fill_slot(0), b = fill_slot(255);
  fill_slot(40);
  // Slot 40 keeps its record but loses its buffer, so the stops must go by the buffer table.
  wr32(c, L::SoundBufferTable + 4 * 40, 0);
  call(L::stop_sound_effect_win, {255});
  ASSERT_EQ(buffer.calls().size(), 1u);
  EXPECT_EQ(buffer.calls()[0].object(), b);
  buffer.forget_calls();
  call(L::stop_all_sound_effects_win);
  // Slot 255 is stopped a second time, since a stop does not empty the slot. The two filled slots
  // are the first and last of the table, so the walk covers both ends.
  ASSERT_EQ(buffer.calls().size(), 2u);
  EXPECT_EQ(buffer.calls()[0].object(), a);
  EXPECT_EQ(buffer.calls()[1].object(), b);
  for (const ComCall& k : buffer.calls()) EXPECT_EQ(k.offset, m::stop);
}

TEST_F(WinSoundEffects, OnlyTheFirstClearOfTheRunEmptiesTheSlots) {
  put(c, L::SoundTableCleared, 0);
  fill_slot(4);
  const u32 record = slot_record(4);
  call(L::clear_sound_buffer_table);
  EXPECT_EQ(slot_buffer(4), 0u);
  // The clear empties the buffer table and leaves the record pointers.
  EXPECT_EQ(slot_record(4), record);
  EXPECT_EQ(get(c, L::SoundTableCleared), 1u);
  fill_slot(4);
  call(L::clear_sound_buffer_table);
  EXPECT_NE(slot_buffer(4), 0u);
}

TEST_F(WinSoundEffects, ReleasingEmptiesTheSlotsOnlyWithADevice) {
  const u32 a = fill_slot(1), b = fill_slot(254);
  const u32 record = slot_record(1);
  call(L::release_sound_effects_win);
  ASSERT_EQ(buffer.calls().size(), 2u);
  EXPECT_EQ(buffer.calls()[0].object(), a);
  EXPECT_EQ(buffer.calls()[1].object(), b);
  for (const ComCall& k : buffer.calls()) EXPECT_EQ(k.offset, m::release);
  EXPECT_EQ(slot_buffer(1), 0u);
  EXPECT_EQ(slot_buffer(254), 0u);
  // The record pointer outlives the buffer, so a filled record entry does not mean the slot can
  // play.
  EXPECT_EQ(slot_record(1), record);

  buffer.forget_calls();
  const u32 kept = fill_slot(1);
  put(c, L::SoundDevice, 0);
  call(L::release_all_sound_buffers);
  EXPECT_EQ(slot_buffer(1), kept);
  EXPECT_TRUE(buffer.calls().empty());

  // The first release of the run clears the table before it looks.
  put(c, L::SoundTableCleared, 0);
  call(L::release_all_sound_buffers);
  // There is still no device here, so the slot was emptied by the clear, which runs ahead of the
  // device check.
  EXPECT_EQ(slot_buffer(1), 0u);
}

TEST_F(WinSoundEffects, TheFrontEndsBytesBecomeTheSoundWords) {
  struct Case {
    u8 effect_level, effects_on_byte, music_level, music_on;
    u32 effects, music;
  };
  // A level byte is sign-extended and a nonzero on byte adds 0x100. So 0xff with the on byte set
  // is -1 + 256 = 0xff, with no on bit left, and 0x80 becomes -128 + 256 = 0x80.
  for (const Case k : {Case{100, 1, 20, 0, 0x164, 20}, Case{0, 0, 127, 7, 0, 0x17f},
                       Case{0xff, 1, 0x80, 1, 0xff, 0xffffff80u + 0x100}}) {
    put(c, L::sound_effects_volume, k.effect_level);
    put(c, L::sound_effects_on, k.effects_on_byte);
    put(c, L::music_volume, k.music_level);
    put(c, L::music_on_flag, k.music_on);
    fill_slot(2);
    buffer.forget_calls();
    call(L::apply_front_end_sound_options);
    EXPECT_EQ(get(c, L::effects_settings), k.effects);
    EXPECT_EQ(get(c, L::audio_settings), k.music);
    // The words are stored without passing the new level to filled slots; a buffer gets it at its
    // next start or level change.
    EXPECT_TRUE(buffer.calls().empty());
  }
}

}  // namespace
}  // namespace kolv::testing
