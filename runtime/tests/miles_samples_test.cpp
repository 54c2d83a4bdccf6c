/*
 * Drives the sample side of the Miles layer through its guest entry points and checks what the
 * mixer makes of it. A test writes bytes into guest memory, sets up a sample handle by calls, and
 * pulls stereo float frames with mix. The entry points, the mixer and record all work on the one
 * machine state in the harness, so a test can compare the answer the guest gets with the stored
 * fields. Playback moves on as mix is called, which makes the order and length of the mix calls
 * part of each expectation. A status of 4 is a playing sample, 2 one that has ended or is not in
 * use.
 */
#include <gtest/gtest.h>

#include "cpu/guest_memory.h"
#include "host/miles/miles.h"
#include "miles_test_support.h"

namespace recomp {
namespace {

using testing::call_miles;
using testing::GuestHarness;

constexpr u32 data = 0x100000;
constexpr u32 second_data = 0x180000;
constexpr u32 callback = 0x401000;
constexpr u32 bad_handle = 0x53000077;

// GoogleTest builds a new fixture for each test, so no sample carries over from one test to
// another and the first handle is again the base.
class MilesSamples : public ::testing::Test {
 protected:
  GuestHarness t;

  u32 call(HostFunction entry, const std::vector<u32>& arguments = {}) { return call_miles(t, entry, arguments); }
  u32 allocate() { return call(miles_allocate_sample, {miles_driver_one}); }
  // A handle is the base plus the record's index. One below the base wraps to a huge unsigned
  // index, which at() rejects by throwing, as it does an index past the end.
  SampleRecord& record(u32 handle) { return t.machine.miles.samples.at(handle - miles_sample_base); }

  // A sample over `bytes` at `address`, set up and started.
  u32 playing_sample(const std::vector<u8>& bytes, u32 format, u32 rate, u32 address = data) {
    // The loop count is not set here. Tests that depend on it set it on the returned handle, after
    // the start but before the first mix.
    const u32 s = allocate();
    for (std::size_t i = 0; i < bytes.size(); ++i) wr8(t.c, address + static_cast<u32>(i), bytes[i]);
    // The length counts bytes, not frames: eight bytes in format 3 are only two frames.
    call(miles_set_sample_address, {s, address, static_cast<u32>(bytes.size())});
    call(miles_set_sample_type, {s, format});
    call(miles_set_sample_playback_rate, {s, rate});
    call(miles_start_sample, {s});
    return s;
  }

  std::vector<float> mix(std::size_t frames, float* peak = nullptr) {
    // Frames are interleaved: frame i has its left side at 2i and its right at 2i + 1, so out[8]
    // is the left of the fifth frame.
    std::vector<float> out(2 * frames, 0.0f);
    const float p = mix_miles_samples(t.c, out);
    if (peak) *peak = p;
    return out;
  }
};

TEST_F(MilesSamples, DriversAndMasterVolumes) {
  // Each install call stores its driver's handle at the guest address it is given and answers 0.
  EXPECT_EQ(call(miles_install_driver_one, {0x10000}), 0u);
  EXPECT_EQ(call(miles_install_driver_two, {0x10004}), 0u);
  EXPECT_EQ(rd32(t.c, 0x10000), 0x4D440001u);
  EXPECT_EQ(rd32(t.c, 0x10004), 0x4D440002u);
  EXPECT_EQ(call(miles_report_three), 3u);

  GuestHarness fresh;
  call_miles(fresh, miles_set_digital_master_volume, {miles_driver_one, 50});
  EXPECT_EQ(fresh.machine.miles.digital_master, 50u);  // set before any other call, it survives
  EXPECT_EQ(fresh.machine.miles.midi_master, 127u);
  // 0xFFFFFFFF counts as a large unsigned value, not as -1, and is limited to 127. Since 127 is
  // also the starting value, the 0 that follows is what proves the call stores anything.
  call_miles(fresh, miles_set_midi_master_volume, {miles_driver_two, 0xFFFFFFFF});
  EXPECT_EQ(fresh.machine.miles.midi_master, 127u);
  call_miles(fresh, miles_set_midi_master_volume, {miles_driver_two, 0});
  EXPECT_EQ(fresh.machine.miles.midi_master, 0u);
}

TEST_F(MilesSamples, HandlesAreReusedAfterRelease) {
  const u32 a = allocate(), b = allocate();
  EXPECT_EQ(a, 0x53000000u);
  EXPECT_EQ(b, 0x53000001u);
  // A volume other than the 127 of a new sample, so that a record reused without a reset would
  // show.
  call(miles_set_sample_volume, {a, 5});
  EXPECT_EQ(call(miles_release_sample, {a}), 0u);
  EXPECT_EQ(allocate(), a);
  EXPECT_EQ(record(a).volume, 127u);  // reset on allocation
  // Still two records: the third allocation filled the released one instead of adding another.
  EXPECT_EQ(t.machine.miles.samples.size(), 2u);
}

TEST_F(MilesSamples, BadAndFreeHandlesAreIgnored) {
  const u32 freed = allocate();
  call(miles_release_sample, {freed});
  // Three ways to be wrong: an index past the records, a record that was released, and a value
  // below the base.
  for (const u32 h : {bad_handle, freed, 0u}) {
    EXPECT_EQ(call(miles_sample_status, {h}), 2u);
    EXPECT_EQ(call(miles_sample_buffer_ready, {h}), 0xFFFFFFFFu);
    EXPECT_EQ(call(miles_sample_position, {h}), 0u);
    EXPECT_EQ(call(miles_register_sample_callback, {h, callback}), 0u);
    call(miles_start_sample, {h});
    call(miles_init_sample, {h});
    call(miles_load_sample_buffer, {h, 0, data, 16});
  }
  // Had the load been accepted, these would read slot 1 and status 4, as they do after the first
  // load in the double buffer test.
  EXPECT_EQ(record(freed).slot, 2u);
  EXPECT_EQ(record(freed).status, 2u);
}

TEST_F(MilesSamples, SettersLimitTheirValues) {
  const u32 s = allocate();
  // The rate is held between 1 and 200000, and volume and pan to 127 at most. A loop count of 0
  // must be stored unchanged, because it means endless looping.
  const struct {
    HostFunction entry;
    u32 value;
    u32 SampleRecord::*field;
    u32 stored;
  } cases[] = {
      {miles_set_sample_playback_rate, 0, &SampleRecord::rate, 1},
      {miles_set_sample_playback_rate, 300000, &SampleRecord::rate, 200000},
      {miles_set_sample_playback_rate, 22050, &SampleRecord::rate, 22050},
      {miles_set_sample_volume, 0xFFFFFFFF, &SampleRecord::volume, 127},
      {miles_set_sample_volume, 100, &SampleRecord::volume, 100},
      {miles_set_sample_pan, 200, &SampleRecord::pan, 127},
      {miles_set_sample_type, 7, &SampleRecord::format, 3},
      {miles_set_sample_loop_count, 0, &SampleRecord::loop_count, 0},
  };
  for (const auto& c : cases) {
    call(c.entry, {s, c.value});
    EXPECT_EQ(record(s).*c.field, c.stored) << c.value;
  }
}

TEST_F(MilesSamples, RatesAndFormatsSetHowFastTheDataIsRead) {
  // The mixer runs at 44,100 frames a second, so a frame moves rate / 44100 sample frames on. At
  // 11025 that is a quarter byte: four frames repeat 0xC0, which is (192 - 128) / 128 = 0.5, the
  // fifth reads 0x40, and the position ends at 1.25.
  const struct {
    std::vector<u8> bytes;
    u32 format, rate;
    std::size_t frames;
    std::vector<float> left;  // the left side of each frame
    double position;
  } cases[] = {
      {{0xC0, 0x40}, 0, 22050, 4, {0.5f, 0.5f, -0.5f, -0.5f}, 2.0},
      {{0xC0, 0x40}, 0, 11025, 5, {0.5f, 0.5f, 0.5f, 0.5f, -0.5f}, 1.25},
      {{0x00, 0x40, 0, 0, 0x00, 0xC0, 0, 0}, 3, 44100, 2, {0.5f, -0.5f}, 8.0},
  };
  for (const auto& c : cases) {
    GuestHarness h;
    // Replaces all Miles state with that of a new harness, so the samples of earlier rows are not
    // mixed into this one.
    t.machine.miles = {};
    std::swap(t.machine.miles, h.machine.miles);
    const u32 s = playing_sample(c.bytes, c.format, c.rate);
    const std::vector<float> out = mix(c.frames);
    std::vector<float> left;
    for (std::size_t i = 0; i < c.frames; ++i) left.push_back(out[2 * i]);
    // 63/63.5 on the left at the centre pan.
    for (float& v : left) v = v * 63.5f / 63.0f;
    for (std::size_t i = 0; i < c.frames; ++i) EXPECT_NEAR(left[i], c.left[i], 1e-6f) << c.rate << " " << i;
    // The position is in bytes and keeps its fraction. The steps of 0.5, 0.25 and 4 are exact in
    // binary, so it can be compared without a tolerance.
    EXPECT_EQ(record(s).position, c.position) << c.rate;
  }
}

TEST_F(MilesSamples, VolumePanAndTheDigitalMaster) {
  const u32 s = playing_sample({0xFF, 0xFF}, 0, 44100);
  // The five rows take a frame each from only two bytes of data, so the sample has to loop to
  // last.
  call(miles_set_sample_loop_count, {s, 0});
  // The left gain is (127 - pan) / 63.5 and the right pan / 63.5, each held to 1. At pan 32 the
  // left is full and the right 32 / 63.5, then both are scaled by volume / 127.
  const struct {
    u32 pan, volume, master;
    float left, right;
  } cases[] = {
      {64, 127, 127, 63.0f / 63.5f, 1.0f},
      {0, 127, 127, 1.0f, 0.0f},
      {127, 127, 127, 0.0f, 1.0f},
      {0, 127, 0, 0.0f, 0.0f},
      {32, 64, 127, 64.0f / 127.0f, 32.0f / 63.5f * 64.0f / 127.0f},
  };
  for (const auto& c : cases) {
    call(miles_set_sample_pan, {s, c.pan});
    call(miles_set_sample_volume, {s, c.volume});
    call(miles_set_digital_master_volume, {miles_driver_one, c.master});
    float peak = 0;
    const std::vector<float> out = mix(1, &peak);
    const float sample = 127.0f / 128.0f;
    EXPECT_NEAR(out[0], sample * c.left, 1e-6f) << c.pan << " " << c.volume;
    EXPECT_NEAR(out[1], sample * c.right, 1e-6f) << c.pan << " " << c.volume;
    // The peak is taken after volume and pan, from the louder side.
    EXPECT_NEAR(peak, sample * std::max(c.left, c.right), 1e-6f);
  }
}

TEST_F(MilesSamples, LoopCountsAndTheEnd) {
  const u32 twice = playing_sample({0xC0, 0xC0}, 0, 44100);
  // Set after the start, and it still governs the pass already begun.
  call(miles_set_sample_loop_count, {twice, 2});
  std::vector<float> out = mix(6);
  EXPECT_NE(out[6], 0.0f);  // the fourth frame is the second pass's end
  EXPECT_EQ(out[8], 0.0f);
  EXPECT_EQ(call(miles_sample_status, {twice}), 2u);
  EXPECT_EQ(record(twice).position, 2.0);  // kept at the end

  const u32 forever = playing_sample({0xC0, 0xC0}, 0, 44100, second_data);
  call(miles_set_sample_loop_count, {forever, 0});
  // A thousand frames at a byte each are exactly 500 passes over two bytes, so the block stops
  // right at the end of a pass.
  mix(1000);
  EXPECT_EQ(call(miles_sample_status, {forever}), 4u);
  call(miles_end_sample, {forever});
  EXPECT_EQ(call(miles_sample_status, {forever}), 2u);
  EXPECT_EQ(mix(4), std::vector<float>(8, 0.0f));
  EXPECT_EQ(call(miles_sample_position, {forever}), 2u);  // at the end of a pass; the wrap comes with the next frame
}

TEST_F(MilesSamples, DoubleBuffersHandOverWithACallback) {
  std::vector<u32> called;
  // On entry the stack pointer is at the return address, so the callback's one argument, the
  // sample handle, lies four bytes above it.
  t.stub(callback, {.body = [&](CpuState& c) { called.push_back(rd32(c, c.esp + 4)); }});
  const u32 s = allocate();
  call(miles_register_sample_callback, {s, callback});
  call(miles_set_sample_playback_rate, {s, 44100});
  // 0xC0 plays as 0.5 and 0x40 as -0.5, so the sign of a frame tells which buffer it came from.
  for (u32 i = 0; i < 4; ++i) wr8(t.c, data + i, 0xC0), wr8(t.c, second_data + i, 0x40);

  // The answer is the number of a buffer that can be loaded, or 0xFFFFFFFF while both are taken.
  EXPECT_EQ(call(miles_sample_buffer_ready, {s}), 0u);
  // Loading a buffer starts the sample by itself; no start call is made.
  call(miles_load_sample_buffer, {s, 0, data, 4});
  EXPECT_EQ(call(miles_sample_status, {s}), 4u);
  EXPECT_EQ(record(s).slot, 1u);
  EXPECT_EQ(call(miles_sample_buffer_ready, {s}), 1u);
  call(miles_load_sample_buffer, {s, 1, second_data, 4});
  EXPECT_EQ(call(miles_sample_buffer_ready, {s}), 0xFFFFFFFFu);

  // Buffer 0 covers four frames. Its end is met when the fifth is wanted, so there is one callback
  // here, and buffer 1 has two frames left over.
  std::vector<float> out = mix(6);
  EXPECT_EQ(called, std::vector<u32>{s});
  EXPECT_GT(out[6], 0.0f);  // the fourth frame comes from buffer 0
  EXPECT_LT(out[8], 0.0f);  // the fifth from buffer 1
  EXPECT_EQ(call(miles_sample_buffer_ready, {s}), 0u);

  out = mix(4);  // buffer 1 runs dry with nothing after it
  EXPECT_EQ(called, (std::vector<u32>{s, s}));
  EXPECT_EQ(call(miles_sample_status, {s}), 2u);
  EXPECT_EQ(record(s).slot, 0u);
  EXPECT_EQ(out[4], 0.0f);
}

TEST_F(MilesSamples, ABufferShorterThanAFrameIsUsedUpAtOnce) {
  int calls = 0;
  t.stub(callback, {.body = [&](CpuState&) { ++calls; }});
  const u32 s = allocate();
  call(miles_register_sample_callback, {s, callback});
  call(miles_load_sample_buffer, {s, 0, data, 1});  // shorter than a 16-bit frame
  // The type changes after the load, so the length has to be held against the frame size while
  // mixing: one byte is a whole frame in format 0 but half of one in format 1.
  call(miles_set_sample_type, {s, 1});
  EXPECT_EQ(mix(8), std::vector<float>(16, 0.0f));
  EXPECT_EQ(call(miles_sample_status, {s}), 2u);  // used up at once, nothing after it
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(record(s).slot, 0u);
}

TEST_F(MilesSamples, AtMostSixtyFourCallbacksABlock) {
  int calls = 0;
  // Declared before the stub because the callback captures it by reference; it must hold the
  // handle before the first mix.
  u32 s = 0;
  // Every callback hands over a buffer of one frame.
  t.stub(callback, {.body = [&](CpuState& c) {
                      ++calls;
                      // The first call gives 1 and later ones alternate, so the buffer loaded is
                      // the one not just used up.
                      call_miles(t, miles_load_sample_buffer, {s, static_cast<u32>(calls & 1), data, 1});
                      (void)c;
                    }});
  s = allocate();
  wr8(t.c, data, 0xFF);
  call(miles_register_sample_callback, {s, callback});
  call(miles_set_sample_playback_rate, {s, 44100});
  call(miles_load_sample_buffer, {s, 0, data, 1});
  const std::vector<float> out = mix(100);
  EXPECT_EQ(calls, 64);
  EXPECT_NE(out[2 * 63], 0.0f);
  EXPECT_EQ(out[2 * 64], 0.0f);  // the rest of the block is silent
  EXPECT_EQ(out[2 * 99], 0.0f);
  // The first frame plays the buffer left by callback 64; the second needs a new one, which makes
  // callback 65.
  mix(2);
  EXPECT_EQ(calls, 65);  // the next block goes on where the last callback left it
}

TEST_F(MilesSamples, DataOutsideTheGuestSpacePlaysSilence) {
  const u32 s = allocate();
  // Address plus length passes the end of the 32-bit range, so a bounds check on their wrapped sum
  // would be misled.
  call(miles_set_sample_address, {s, 0xFFFFFF00u, 0x1000});
  call(miles_set_sample_type, {s, 3});
  call(miles_set_sample_playback_rate, {s, 44100});
  call(miles_start_sample, {s});
  float peak = 1;
  EXPECT_EQ(mix(16, &peak), std::vector<float>(32, 0.0f));
  EXPECT_EQ(peak, 0.0f);
  // Silent data still uses up time: 16 frames of 4 bytes each.
  EXPECT_EQ(record(s).position, 64.0);
}

}  // namespace
}  // namespace recomp
