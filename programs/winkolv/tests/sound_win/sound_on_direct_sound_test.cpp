// The sound effects and the movie's buffer against the runtime's
// DirectSound: the buffers the routines make, fill, level and play.
#include <gtest/gtest.h>

#include "function_tables.h"
#include "guest_harness.h"
#include "host/audio/directsound.h"
#include "layout/layout.h"
#include "sound_win/sound_effects.h"

namespace kolv::testing {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using L = Win;
namespace kept_registers = recomp::testing::kept_registers;

constexpr u32 records = 0x20300000;
// Both the allocation stub and the read stub use this address, so the loaded bytes are where the
// loader expects them.
constexpr u32 sample_block = 0x22000000;
constexpr u32 sample_stream = 0x21000000;

class WinSoundOnDirectSound : public ::testing::Test {
 protected:
  WinSoundOnDirectSound() {
    t.machine.audio.output.opened = true;  // no audio device in tests
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    // Binds the import to the runtime's own DirectSoundCreate, so device and buffer calls run real
    // code and the tests can look at the resulting buffer state.
    t.bind_import(L::import_DirectSoundCreate, recomp::match_dsound_name("DirectSoundCreate"));
    t.stub(L::empty_hook.address);
    // One sample file, "\x01\x02\x03\x04\x05\x06", for every record.
    t.stub(L::open_data_file_win.address, {.body = [](CpuState& cpu) { cpu.eax = sample_stream; },
                                           .kept = kept_registers::callee_saved});
    t.stub(L::get_data_file_size.address, {.body = [](CpuState& cpu) { cpu.eax = 6; },
                                           .kept = kept_registers::callee_saved});
    t.stub(L::global_alloc_and_lock.address, {.body = [](CpuState& cpu) { cpu.eax = sample_block; },
                                              .kept = kept_registers::callee_saved});
    // Ignores its arguments and writes to the fixed block. The 6 bytes match the size the
    // file-size stub reports.
    t.stub(L::fread.address, {.body = [](CpuState& cpu) {
                                for (u32 i = 0; i < 6; ++i) wr8(cpu, sample_block + i, i + 1);
                                cpu.eax = 6;
                              },
                              .kept = kept_registers::callee_saved});
    // The closing and freeing routines do nothing, so the stream and the block stay valid for the
    // next sample.
    for (const recomp::Routine r : {L::fclose, L::close_data_file, L::global_unlock_and_free})
      t.stub(r.address, {.body = {}, .kept = kept_registers::callee_saved});
  }

  u32 call(recomp::Routine routine, std::initializer_list<u32> arguments = {}) {
    recomp::push_arguments(t.c, arguments);
    EXPECT_TRUE(t.run(routine.address)) << std::hex << routine.address;
    t.c.esp += 4 * static_cast<u32>(arguments.size());
    return t.c.eax;
  }
  recomp::SoundBufferState& state(u32 object) { return t.machine.directsound.sound_buffers.at(object); }

  GuestHarness t;
  CpuState& c = t.c;
};

TEST_F(WinSoundOnDirectSound, EffectsPlayFromTheirSlotsAndLeaveWithTheRelease) {
  EXPECT_EQ(call(L::start_up_sound_win, {0x10020}), 1u);
  ASSERT_NE(get(c, L::SoundDevice), 0u);
  EXPECT_TRUE(t.machine.directsound.sound_buffers.empty());  // the primary buffer is let go of

  // A set of a looping sample in slot 10 and a single one in slot 11.
  wr32(c, L::SoundSetTable + 4 * 2, records);
  const auto record = [](u32 n) { return records + sound_sample_record::size * n; };
  // The two records differ in loop mark and rate, so a value taken from the wrong record shows up
  // below.
  for (const auto& [n, slot, loop, rate] : {std::tuple<u32, u32, u32, u32>{0, 10, 0xffffffffu, 11025}, {1, 11, 0, 22050}}) {
    wr32(c, record(n), slot);
    wr8(c, record(n) + 4, 'A' + n);
    wr32(c, record(n) + sound_sample_record::loop_mark, loop);
    wr32(c, record(n) + sound_sample_record::rate, rate);
    wr32(c, record(n) + sound_sample_record::volume, 256);
  }
  // A slot number of 0xffffffff ends the set after two records.
  wr32(c, record(2), 0xffffffff);
  // No set is current before the load.
  put(c, L::CurrentSoundSet, 0xffffffff);
  call(L::load_sound_set_win, {2});
  const u32 looping = rd32(c, L::SoundBufferTable + 4 * 10), single = rd32(c, L::SoundBufferTable + 4 * 11);
  ASSERT_NE(looping, 0u);
  ASSERT_NE(single, 0u);
  // The rate comes from the record, not from the sample file, which here is just six bytes of
  // data.
  EXPECT_EQ(state(looping).frequency, 11025.0);
  EXPECT_EQ(state(single).frequency, 22050.0);
  EXPECT_EQ(state(looping).channels, 1u);
  EXPECT_EQ(state(looping).bits, 8u);
  EXPECT_EQ(state(looping).length, 6u);
  // The bytes are read through the buffer's own memory, which shows that the loader copied them
  // out of the shared block.
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(rd8(c, state(single).memory + i), i + 1) << i;

  put(c, L::effects_settings, 0x100 | 64);
  EXPECT_EQ(call(L::play_sound_effect_win, {10}), 10u);
  EXPECT_EQ(call(L::play_sound_effect_win, {11}), 11u);
  EXPECT_TRUE(state(looping).playing);
  EXPECT_TRUE(state(looping).looping);
  EXPECT_TRUE(state(single).playing);
  EXPECT_FALSE(state(single).looping);
  // Level 64 at sample volume 256: (65 - 128) * 15.625 = -984.375, cut to -984.
  EXPECT_EQ(state(single).volume, -984.0);
  EXPECT_EQ(recomp::collect_playing_buffers(t.machine.directsound).size(), 2u);

  call(L::set_sound_effects_volume_win, {127});
  // The new level reaches a buffer that is already playing, without a restart.
  EXPECT_EQ(state(looping).volume, 0.0);
  call(L::stop_sound_effect_win, {10});
  EXPECT_FALSE(state(looping).playing);
  // The looping buffer was stopped by its slot alone above, so the single one is what this call
  // has left to stop.
  call(L::stop_all_sound_effects_win);
  EXPECT_FALSE(state(single).playing);

  call(L::release_sound_effects_win);
  EXPECT_TRUE(t.machine.directsound.sound_buffers.empty());
  EXPECT_EQ(rd32(c, L::SoundBufferTable + 4 * 10), 0u);
  // The device is still there; the start fails because the slot is empty.
  EXPECT_EQ(call(L::play_sound_effect_win, {10}), 0xffffffffu);

  // The display layer's restore builds the set again.
  call(L::reload_sound_set);
  // The reload takes no set number and brings back the two buffers of the set loaded before.
  EXPECT_EQ(t.machine.directsound.sound_buffers.size(), 2u);
  // The buffers go before the device, because their release does nothing once SoundDevice is zero.
  call(L::release_all_sound_buffers);
  EXPECT_EQ(call(L::release_direct_sound), 1u);
  EXPECT_EQ(get(c, L::SoundDevice), 0u);
}

TEST_F(WinSoundOnDirectSound, TheMovieWritesStraightIntoItsBuffer) {
  EXPECT_EQ(call(L::create_stream_buffer, {0x40000}), 0u);  // no device yet
  call(L::start_up_sound_win, {0x10020});
  const u32 b = call(L::create_stream_buffer, {0x40000});
  ASSERT_NE(b, 0u);
  EXPECT_EQ(state(b).length, 0x40000u);
  EXPECT_EQ(state(b).frequency, 22050.0);
  EXPECT_EQ(state(b).channels, 1u);
  EXPECT_EQ(state(b).bits, 8u);
  // The routine locks and unlocks one byte to learn the address, and the movie goes on writing
  // there after the unlock. This relies on the buffer's memory staying in one place.
  const u32 memory = call(L::get_sound_buffer_memory, {b});
  EXPECT_EQ(memory, state(b).memory);
  // The last byte of the buffer, 0x40000 - 1. In unsigned 8-bit PCM 0x80 is silence, so parts not
  // yet written make no sound.
  EXPECT_EQ(rd8(c, memory + 0x3ffff), 0x80);
  put(c, L::effects_settings, 0x100 | 127);
  EXPECT_EQ(call(L::start_stream_buffer, {b}), 0u);
  EXPECT_TRUE(state(b).playing);
  EXPECT_TRUE(state(b).looping);
  // Full effect level still gives -1000 for the movie, the volume of a sample at 128 of 256.
  EXPECT_EQ(state(b).volume, -1000.0);
  call(L::release_sound_buffer, {b});
  // The release removes the buffer from the runtime, so the memory address from above must not be
  // used after it.
  EXPECT_FALSE(t.machine.directsound.sound_buffers.contains(b));
}

}  // namespace
}  // namespace kolv::testing
