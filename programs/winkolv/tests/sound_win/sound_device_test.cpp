// The sound device and the movie's streaming buffer.
#include <gtest/gtest.h>

#include "sound_fixture.h"

namespace kolv::testing {
namespace {

using recomp::rd32;
using recomp::wr32;
using L = Win;
namespace m = sound_buffer_method;
namespace d = direct_sound_method;
namespace kept_registers = recomp::testing::kept_registers;

constexpr u32 window = 0x00010020;
// The same address that use_device() stores in SoundDevice, so both ways of getting a device give
// the same object. It lies far above the buffer objects, which start at 0x32000000 and step by 16.
constexpr u32 device_object = 0x32F00000;

class WinSoundDevice : public SoundTest {
 protected:
  // DirectSoundCreate hands out the fake device unless `create_result` fails.
  WinSoundDevice() {
    // The body reads create_result when the call comes, so a test can change it after
    // construction. DirectSoundCreate is stdcall with three dword arguments, hence the 12 bytes
    // popped.
    create_import = t.stub_import(L::import_DirectSoundCreate,
                                  {.body =
                                       [this](CpuState& cpu) {
                                         const auto& k = t.calls().back();
                                         cpu.eax = create_result;
                                         // The second argument is the out pointer. On failure
                                         // nothing is written there, so SoundDevice keeps what it
                                         // held before.
                                         if (create_result == 0) wr32(cpu, k.arguments[1], device.object(device_object));
                                       },
                                   .kept = kept_registers::callee_saved,
                                   .popped_bytes = 12});
  }
  u32 create_import = 0;
  u32 create_result = 0;
};

TEST_F(WinSoundDevice, TheDeviceIsMadeOnceForTheWindow) {
  EXPECT_EQ(call(L::create_direct_sound, {window}), 1u);
  EXPECT_EQ(get(c, L::SoundDevice), device_object);
  ASSERT_EQ(t.calls().at(0).address, create_import);
  EXPECT_EQ(t.calls()[0].arguments[0], 0u);
  // The out pointer is SoundDevice itself, so the device lands in the global without a copy.
  EXPECT_EQ(t.calls()[0].arguments[1], L::SoundDevice.address);
  EXPECT_EQ(t.calls()[0].arguments[2], 0u);
  ASSERT_EQ(device.calls().size(), 1u);
  EXPECT_EQ(device.calls()[0].offset, d::set_cooperative_level);
  EXPECT_EQ(device.calls()[0].arguments, (std::vector<u32>{device_object, window, 1}));

  // A second call finds the device and calls nothing.
  t.forget_calls();
  EXPECT_EQ(call(L::create_direct_sound, {window}), 1u);
  EXPECT_EQ(called(), std::vector<u32>{L::empty_hook.address});
  // t.forget_calls() does not empty hook_calls, so entry 0 is the first hook call of the whole
  // test.
  EXPECT_EQ(hook_calls.at(0).at(0), L::text_sound_device_ready);
}

TEST_F(WinSoundDevice, FailuresLeaveNoDevice) {
  create_result = 0x88780078;
  EXPECT_EQ(call(L::create_direct_sound, {window}), 0u);
  EXPECT_EQ(get(c, L::SoundDevice), 0u);
  EXPECT_TRUE(device.calls().empty());
  EXPECT_EQ(hook_calls.at(0).at(0), L::text_sound_device_failed);

  // SoundDevice is still zero, so the next call starts from the beginning. This time the device is
  // made but its cooperative level fails, which must release it once and zero the global again.
  create_result = 0;
  hook_calls.clear();
  answer(device, d::set_cooperative_level, 0x80070057);
  EXPECT_EQ(call(L::create_direct_sound, {window}), 0u);
  EXPECT_EQ(get(c, L::SoundDevice), 0u);
  EXPECT_EQ(device.calls_to(d::release).size(), 1u);
  EXPECT_EQ(hook_calls.at(0).at(0), L::text_sound_cooperation_failed);
}

TEST_F(WinSoundDevice, StartUpPlaysThePrimaryBufferAndLetsGoOfIt) {
  for (const u32 play_result : {0u, 0x80004005u}) {
    // With the global zeroed, each pass makes the device anew instead of finding the last one.
    put(c, L::SoundDevice, 0);
    buffer.forget_calls();
    hook_calls.clear();
    descriptions.clear();
    created.clear();
    answer(buffer, m::play, play_result);
    EXPECT_EQ(call(L::start_up_sound_win, {window}), 1u);
    ASSERT_EQ(created.size(), 1u);
    // A 20-byte description with flag 1, DSBCAPS_PRIMARYBUFFER. A primary buffer is asked for with
    // no size and no format.
    EXPECT_EQ(descriptions.at(0), (std::vector<u32>{20, 1, 0, 0}));
    EXPECT_TRUE(formats.back().empty());
    ASSERT_EQ(buffer.calls().size(), 2u);
    EXPECT_EQ(buffer.calls()[0].offset, m::play);
    EXPECT_EQ(buffer.calls()[0].arguments, (std::vector<u32>{created[0], 0, 0, 1}));
    // The release follows a failed play too; the failure adds a hook call but does not change the
    // returned 1.
    EXPECT_EQ(buffer.calls()[1].offset, m::release);
    EXPECT_EQ(buffer.calls()[1].object(), created[0]);
    EXPECT_EQ(hook_calls.size(), play_result == 0 ? 0u : 1u);
    if (play_result != 0) {
      EXPECT_EQ(hook_calls[0][0], L::text_primary_play_failed);
    }
  }
  // Started again while the device lives: the primary buffer once more.
  EXPECT_EQ(call(L::start_up_sound_win, {window}), 1u);
  // One buffer was left in the list by the last pass of the loop, and this start adds the second.
  EXPECT_EQ(created.size(), 2u);
}

TEST_F(WinSoundDevice, StartUpReportsSuccessWhateverFails) {
  create_result = 0x88780078;
  EXPECT_EQ(call(L::start_up_sound_win, {window}), 1u);
  EXPECT_TRUE(device.calls().empty());

  create_result = 0;
  hook_calls.clear();
  // The device is made this time, but no buffer object comes back, so there is nothing to play or
  // release.
  answer(device, d::create_sound_buffer, 0x8007000e);
  EXPECT_EQ(call(L::start_up_sound_win, {window}), 1u);
  EXPECT_TRUE(buffer.calls().empty());
  EXPECT_EQ(hook_calls.back().at(0), L::text_primary_buffer_failed);
}

TEST_F(WinSoundDevice, ReleasingTwiceReleasesOnce) {
  use_device();
  const u32 slotted = fill_slot(3);
  EXPECT_EQ(call(L::release_direct_sound), 1u);
  // The first call zeroed SoundDevice, so this one finds no device and still answers 1.
  EXPECT_EQ(call(L::release_direct_sound), 1u);
  EXPECT_EQ(get(c, L::SoundDevice), 0u);
  EXPECT_EQ(device.calls_to(d::release).size(), 1u);
  // Filled slots are left alone. Releasing them needs the device, so a full shutdown has to empty
  // the slots before this routine runs.
  EXPECT_EQ(slot_buffer(3), slotted);
  EXPECT_TRUE(buffer.calls().empty());
}

class WinStreamBuffer : public SoundTest {
 protected:
  WinStreamBuffer() {
    use_device();
    put(c, L::effects_settings, 0x100 | 127);
    // Replaces the fixture's lock, which writes no out parameters. Arguments 3 to 6 point to the
    // first pointer and byte count, then the second pair, which stays zero because one byte cannot
    // wrap round the buffer's end.
    buffer.method(m::lock, 8, [](CpuState& cpu, const ComCall& k) {
      wr32(cpu, k.argument(3), 0x41000000);
      wr32(cpu, k.argument(4), 1);
      wr32(cpu, k.argument(5), 0);
      wr32(cpu, k.argument(6), 0);
      return 0u;
    });
  }
};

TEST_F(WinStreamBuffer, TheMoviesBufferIsALong22050HzByteBuffer) {
  const u32 b = call(L::create_stream_buffer, {0x40000});
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(b, created[0]);
  // The flags 0x100e0 are the frequency, pan and volume controls (0xe0) with
  // DSBCAPS_GETCURRENTPOSITION2 (0x10000).
  EXPECT_EQ(descriptions[0], (std::vector<u32>{20, 0x100e0, 0x40000, 0}));
  // PCM, mono, 8 bits: a block is 1 byte, so the bytes a second equal the rate, 22050 * 1.
  EXPECT_EQ(formats[0], (std::vector<u32>{1, 1, 22050, 22050, 1, 8, 0}));
  answer(device, d::create_sound_buffer, 0x8007000e);
  EXPECT_EQ(call(L::create_stream_buffer, {0x40000}), 0u);
  put(c, L::SoundDevice, 0);
  EXPECT_EQ(call(L::create_stream_buffer, {0x40000}), 0u);
  // The failed request was recorded before its result was given, which makes two. Without a device
  // no request is made.
  EXPECT_EQ(descriptions.size(), 2u);
}

TEST_F(WinStreamBuffer, TheMemoryIsFoundByLockingOneByte) {
  const u32 b = make_buffer();
  EXPECT_EQ(call(L::get_sound_buffer_memory, {b}), 0x41000000u);
  const auto locks = buffer_calls(m::lock);
  ASSERT_EQ(locks.size(), 1u);
  // buffer_calls() drops the object, so entry 0 is the offset, entry 1 the byte count and entry 6
  // the flags.
  EXPECT_EQ(locks[0].at(0), 0u);
  EXPECT_EQ(locks[0].at(1), 1u);
  EXPECT_EQ(locks[0].at(6), 0u);
  EXPECT_EQ(buffer_calls(m::unlock), (std::vector<std::vector<u32>>{{0x41000000, 1, 0, 0}}));
  EXPECT_EQ(call(L::get_sound_buffer_memory, {0}), 0u);
  // A failed lock gives 0 and must not be followed by an unlock.
  buffer.method(m::lock, 8, [](CpuState&, const ComCall&) { return 0x80004005u; });
  buffer.forget_calls();
  EXPECT_EQ(call(L::get_sound_buffer_memory, {b}), 0u);
  EXPECT_TRUE(buffer.calls_to(m::unlock).empty());
}

TEST_F(WinStreamBuffer, StartingPlaysInALoopAtTheEffectVolume) {
  const u32 b = make_buffer();
  // The movie's sound has no sample record; its volumes are those of a sample volume of 128. At
  // level 64 that is 65 * 128 / 256 = 32 steps of 128, or -2000 + 500 = -1500.
  for (const auto& [level, volume] : {std::pair<u32, u32>{127, minus(1000)}, {64, minus(1500)}}) {
    buffer.forget_calls();
    put(c, L::effects_settings, 0x100 | level);
    EXPECT_EQ(call(L::start_stream_buffer, {b}), 0u);
    ASSERT_EQ(buffer.calls().size(), 3u);
    EXPECT_EQ(buffer.calls()[0].offset, m::set_volume);
    EXPECT_EQ(buffer.calls()[0].argument(1), volume);
    EXPECT_EQ(buffer.calls()[1].arguments, (std::vector<u32>{b, 0}));
    EXPECT_EQ(buffer.calls()[2].arguments, (std::vector<u32>{b, 0, 0, 1}));
  }
  buffer.forget_calls();
  // With the on bit clear the start counts as done: it returns 0 and touches nothing.
  put(c, L::effects_settings, 127);
  EXPECT_EQ(call(L::start_stream_buffer, {b}), 0u);
  EXPECT_TRUE(buffer.calls().empty());
  put(c, L::effects_settings, 0x17f);
  EXPECT_EQ(call(L::start_stream_buffer, {0}), 0xffffffffu);
  answer(buffer, m::play, 0x88780096);
  EXPECT_EQ(call(L::start_stream_buffer, {b}), 0xffffffffu);
  // Unlike a sound effect, a lost stream buffer is reported as a failure without an attempt to
  // restore it.
  EXPECT_TRUE(buffer.calls_to(m::restore).empty());
  buffer.forget_calls();
  put(c, L::SoundDevice, 0);
  EXPECT_EQ(call(L::start_stream_buffer, {b}), 0xffffffffu);
  EXPECT_TRUE(buffer.calls().empty());
}

TEST_F(WinStreamBuffer, ReleasingNeedsABufferAndTheDevice) {
  const u32 b = make_buffer();
  call(L::release_sound_buffer, {0});
  EXPECT_TRUE(buffer.calls().empty());
  call(L::release_sound_buffer, {b});
  EXPECT_EQ(buffer.calls_to(m::release).size(), 1u);
  put(c, L::SoundDevice, 0);
  call(L::release_sound_buffer, {b});
  // The count is still 1: without the device the buffer is not called.
  EXPECT_EQ(buffer.calls_to(m::release).size(), 1u);
}

}  // namespace
}  // namespace kolv::testing
