// The sound output fed where the game hands control to the host: the Windows
// release's message check and DirectInput reads, and the DOS release's device
// tick at the service point, where the Miles callbacks run between two of the
// game's instructions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "com_test_support.h"
#include "cpu/calls.h"
#include "cpu/instructions.h"
#include "dos_test_support.h"
#include "host/dinput/directinput.h"
#include "host/machine_state.h"
#include "miles_test_support.h"
#include "user32_windows_test_support.h"
#include "video_test_support.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using testing::call_miles;

constexpr u32 sample_data = 0x2000000;
constexpr u32 callback = 0x2001000;
constexpr u32 scratch = 0x2002000;

// A Miles sample of full-scale 8-bit bytes that loops for ever, and an output
// whose last pump lies 20 ms back, so the next pump renders 882 frames.
void play_loud_sample(testing::GuestHarness& t) {
  t.machine.audio.output.opened = true;  // no device in a test
  for (u32 i = 0; i < 16; ++i) wr8(t.c, sample_data + i, 0xFF);
  const u32 s = call_miles(t, miles_allocate_sample, {miles_driver_one});
  call_miles(t, miles_set_sample_address, {s, sample_data, 16});
  call_miles(t, miles_set_sample_playback_rate, {s, 44100});
  call_miles(t, miles_set_sample_loop_count, {s, 0});
  call_miles(t, miles_start_sample, {s});
  t.machine.audio.last_pump_time = MonotonicClock::now() - 20ms;
  t.machine.sound_peaks = {};
}

void expect_pumped(const testing::GuestHarness& t, const MonotonicClock::time_point before) {
  EXPECT_GT(t.machine.sound_peaks.sound, 0.99f);  // (255 - 128) / 128
  EXPECT_GE(t.machine.audio.last_pump_time, before);
}

TEST(SoundServicePoints, TheMessageCheckFeedsTheOutput) {
  testing::GuestHarness t;  // the real host services, without a window
  play_loud_sample(t);
  const auto before = MonotonicClock::now();
  EXPECT_EQ(testing::call_user32(t, "PeekMessageA", {scratch, 0, 0, 0, 1}), 0u);
  expect_pumped(t, before);
}

TEST(SoundServicePoints, DirectInputReadsFeedTheOutputWhenTheyServeTheHost) {
  testing::FakeDisplayClock clock;
  testing::GuestHarness t;
  constexpr u32 out = 0x100000, guid = 0x100100, data = 0x100200;
  ASSERT_EQ(testing::call_entry(t, match_dinput_name("DirectInputCreateA"), {0x400000, 0x500, out, 0}), 0u);
  const u32 di = rd32(t.c, out);
  wr32(t.c, guid, 0x6F1D2B61);  // the keyboard
  ASSERT_EQ(testing::call_method(t, di, 0x0C, {guid, out, 0}), 0u);
  const u32 keyboard = rd32(t.c, out);

  t.machine.script.last_input_poll = clock.now;
  play_loud_sample(t);
  clock.now += 1ms;  // too soon after the last service: the read leaves the sound alone
  testing::call_method(t, keyboard, 0x24, {256, data});
  EXPECT_EQ(t.machine.sound_peaks.sound, 0.0f);

  clock.now += 15ms;
  const auto before = MonotonicClock::now();
  testing::call_method(t, keyboard, 0x24, {256, data});
  expect_pumped(t, before);
}

TEST(SoundServicePoints, TheDosDeviceTickFeedsTheOutput) {
  testing::DosHarness t;
  play_loud_sample(t);
  const auto before = MonotonicClock::now();
  run_service_point(t.c);
  expect_pumped(t, before);

  // A tick reached from inside a tick (a handler at a service point) leaves
  // the output to the outer one.
  play_loud_sample(t);
  t.machine.pc.in_tick = true;
  run_service_point(t.c);
  EXPECT_EQ(t.machine.sound_peaks.sound, 0.0f);
}

// Port 61h and channel 2 of the timer are taken and do nothing: the PC
// speaker makes no sound, and no port goes unserved.
TEST(SoundServicePoints, TheDosSpeakerPortsAreSilent) {
  testing::DosHarness t;
  t.machine.audio.output.opened = true;
  t.machine.audio.last_pump_time = MonotonicClock::now() - 20ms;
  CaptureStdout();
  write_io_port(t.c, 0x43, 1, 0xB6);  // channel 2, square wave
  write_io_port(t.c, 0x42, 1, 0xA9);  // about 440 Hz
  write_io_port(t.c, 0x42, 1, 0x0A);
  write_io_port(t.c, 0x61, 1, read_io_port(t.c, 0x61, 1) | 3);  // gate and speaker on
  run_service_point(t.c);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(t.machine.sound_peaks.sound, 0.0f);
  EXPECT_EQ(t.machine.sound_peaks.music, 0.0f);
  EXPECT_EQ(t.machine.pc.pit_reload, 65536u);  // channel 0 untouched
}

// A double-buffered sample whose buffer runs out at the device tick calls
// the game's callback between two of the game's instructions; the
// interrupted code finds its registers, flags, stack and x87 state as it
// left them.
TEST(SoundServicePoints, AMilesCallbackAtTheDeviceTickLeavesTheGamesStateAlone) {
  testing::DosHarness t;
  t.machine.audio.output.opened = true;
  std::vector<u32> handles;
  t.stub(callback, {.body =
                        [&](CpuState& c) {
                          handles.push_back(rd32(c, c.esp + 4));
                          EXPECT_EQ(c.df, 0);
                          c.cf = c.zf = c.sf = c.of = 0;
                          c.df = 1;
                          c.esp -= 64;  // a callback that leaves the stack unbalanced
                          c.fpu_top = 2;
                          c.fpu_stack[5] = 0;
                          c.fpu_control = 0x0C7F;
                        },
                    .kept = testing::kept_registers::none});
  for (u32 i = 0; i < 4; ++i) wr8(t.c, sample_data + i, 0xFF);
  const u32 s = call_miles(t, miles_allocate_sample, {miles_driver_one});
  call_miles(t, miles_register_sample_callback, {s, callback});
  call_miles(t, miles_set_sample_playback_rate, {s, 44100});
  call_miles(t, miles_load_sample_buffer, {s, 0, sample_data, 4});
  t.machine.audio.last_pump_time = MonotonicClock::now() - 20ms;

  t.c.eax = 0xA1, t.c.ecx = 0xC1, t.c.edx = 0xD1, t.c.ebx = 0xB1, t.c.ebp = 0xB2, t.c.esi = 0x51, t.c.edi = 0xD2;
  t.c.cf = t.c.zf = t.c.sf = t.c.of = 1;
  t.c.df = 1;
  t.c.fpu_top = 5;
  t.c.fpu_stack[5] = 1.5;
  t.c.fpu_control = 0x037F;
  const u32 esp = t.c.esp;
  run_service_point(t.c);

  EXPECT_EQ(t.c.esp, esp);
  EXPECT_EQ((std::vector<u32>{t.c.eax, t.c.ecx, t.c.edx, t.c.ebx, t.c.ebp, t.c.esi, t.c.edi}),
            (std::vector<u32>{0xA1, 0xC1, 0xD1, 0xB1, 0xB2, 0x51, 0xD2}));
  EXPECT_EQ((std::vector<int>{t.c.cf, t.c.zf, t.c.sf, t.c.of, t.c.df}), (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(t.c.fpu_top, 5u);
  EXPECT_EQ(t.c.fpu_stack[5], 1.5);
  EXPECT_EQ(t.c.fpu_control, 0x037F);
  EXPECT_EQ(handles, std::vector<u32>{s});
  EXPECT_EQ(call_miles(t, miles_sample_status, {s}), miles_done);
}

}  // namespace
}  // namespace recomp
