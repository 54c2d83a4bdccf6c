/*
 * Checks the DirectSound objects that the runtime gives to guest code, and the mixer that turns
 * their buffers into float samples. The fixture creates an object through the import's handler and
 * then calls methods as a game would, through the vtable address stored in the object. Answers are
 * read back from guest memory, or from the host-side SoundBufferState kept under the object's
 * address. The SoundBufferMixing tests skip the vtables: they put a playing record in place and
 * pass it to mix_sound_buffer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio_test_support.h"
#include "cpu/guest_memory.h"
#include "host/audio/directsound.h"
#include "winmm_test_support.h"

namespace recomp {
namespace {

using testing::add_playing_buffer;
using testing::call_handler;
using testing::GuestHarness;

// Scratch guest addresses, 0x100 apart. out_slot is overwritten by each creation, so an object's
// address has to be read before the next one is made.
constexpr u32 out_slot = 0x10000;
constexpr u32 descriptor = 0x10100;
constexpr u32 format = 0x10200;
constexpr u32 results = 0x10300;  // four dwords for Lock's answers

class DirectSound : public ::testing::Test {
 protected:
  GuestHarness t;
  u32 direct_sound = 0;

  void SetUp() override {
    t.machine.audio.output.opened = true;  // no audio device in tests
    EXPECT_EQ(call_handler(t, match_dsound_name("DirectSoundCreate"), {0, out_slot, 0}, "DirectSoundCreate"), 0u);
    direct_sound = rd32(t.c, out_slot);
  }

  // Calls the method at `offset` of the object's vtable with the object and
  // the arguments, checking that it removes them.
  u32 method(u32 object, u32 offset, std::vector<u32> arguments) {
    // The object's first dword is its vtable, and an entry there is an import thunk whose distance
    // from import_thunk_base is its index in c.imports. at() throws on an entry that is no known
    // thunk.
    const u32 thunk = rd32(t.c, rd32(t.c, object) + offset);
    arguments.insert(arguments.begin(), object);
    return call_handler(t, t.c.imports.at(thunk - import_thunk_base).handler, arguments, "method");
  }

  // Fills in only the descriptor fields these tests vary. wave holds channels, samples a second
  // and bits a sample: {1, 11025, 8} puts 1 at format + 2, 11025 at + 4 and 8 at + 14.
  u32 create_buffer(u32 flags, u32 bytes, std::optional<std::array<u32, 3>> wave = std::nullopt) {
    wr32(t.c, descriptor + 4, flags);
    wr32(t.c, descriptor + 8, bytes);
    wr32(t.c, descriptor + 16, wave ? format : 0);
    if (wave) {
      wr16(t.c, format + 2, (*wave)[0]);
      wr32(t.c, format + 4, (*wave)[1]);
      wr16(t.c, format + 14, (*wave)[2]);
    }
    EXPECT_EQ(method(direct_sound, 0xc, {descriptor, out_slot, 0}), 0u);
    return rd32(t.c, out_slot);
  }

  // at() throws for an object without a record, where operator[] would add an empty one and hide
  // the loss.
  SoundBufferState& record(u32 object) { return t.machine.directsound.sound_buffers.at(object); }
};

TEST_F(DirectSound, ObjectsShareTheirInterfacesVtables) {
  EXPECT_EQ(call_handler(t, match_dsound_name("DirectSoundCreate"), {0, out_slot, 0}), 0u);
  const u32 second = rd32(t.c, out_slot);
  EXPECT_NE(second, direct_sound);
  EXPECT_EQ(rd32(t.c, second), rd32(t.c, direct_sound));
  EXPECT_EQ(rd32(t.c, direct_sound), t.machine.directsound.direct_sound_vtable);
  EXPECT_EQ(method(direct_sound, 0x4, {}), 1u);            // AddRef
  EXPECT_EQ(method(direct_sound, 0x18, {0x1234, 2}), 0u);  // SetCooperativeLevel
  EXPECT_EQ(method(direct_sound, 0x8, {}), 0u);            // Release: the object stays
  EXPECT_EQ(match_dsound_name("DirectSoundEnumerateA"), nullptr);
}

TEST_F(DirectSound, BuffersWithoutAFormatAreSixteenBitStereoAt22050Hz) {
  const u32 b = create_buffer(0, 6);
  EXPECT_EQ(rd32(t.c, b), t.machine.directsound.sound_buffer_vtable);
  const SoundBufferState& r = record(b);
  EXPECT_EQ(r.frequency, 22050.0);
  EXPECT_EQ(r.channels, 2u);
  EXPECT_EQ(r.bits, 16u);
  EXPECT_EQ(r.length, 6u);
  EXPECT_EQ(r.references, 1u);
  EXPECT_FALSE(r.playing);
  ASSERT_NE(r.memory, 0u);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(rd8(t.c, r.memory + i), 0) << i;
}

TEST_F(DirectSound, LockHandsOutOneOrTwoPiecesOfTheSamples) {
  const u32 b = create_buffer(0, 4000, std::array<u32, 3>{1, 11025, 8});
  const u32 memory = record(b).memory;
  EXPECT_EQ(record(b).frequency, 11025.0);
  EXPECT_EQ(rd8(t.c, memory), 0x80);
  EXPECT_EQ(rd8(t.c, memory + 3999), 0x80);

  // In the first row 3000 + 2000 runs 1000 bytes past the 4000-byte end, so the second piece holds
  // those 1000 bytes from the start of the memory. When nothing wraps, the second pointer and size
  // are both 0.
  const struct {
    u32 cursor, bytes;
    u32 first, first_size, second, second_size;
  } cases[] = {
      {3000, 2000, memory + 3000, 1000, memory, 1000},
      {0, 0, memory, 0, 0, 0},
      {0, 5000, memory, 4000, 0, 0},           // never more than the buffer
      {5000, 100, memory + 1000, 100, 0, 0},   // the cursor wraps
      {3999, 4000, memory + 3999, 1, memory, 3999},
  };
  for (const auto& c : cases) {
    // The filler shows that Lock wrote an answer: without it, an expected 0 could be a word that
    // was never touched.
    for (u32 i = 0; i < 4; ++i) wr32(t.c, results + 4 * i, 0xEEEEEEEE);
    EXPECT_EQ(method(b, 0x2c, {c.cursor, c.bytes, results, results + 4, results + 8, results + 12, 0}), 0u);
    EXPECT_EQ(rd32(t.c, results), c.first) << c.cursor << " " << c.bytes;
    EXPECT_EQ(rd32(t.c, results + 4), c.first_size) << c.cursor << " " << c.bytes;
    EXPECT_EQ(rd32(t.c, results + 8), c.second) << c.cursor << " " << c.bytes;
    EXPECT_EQ(rd32(t.c, results + 12), c.second_size) << c.cursor << " " << c.bytes;
  }
  // Without pointers for the second piece nothing is written there.
  wr32(t.c, results + 8, 0xEEEEEEEE);
  EXPECT_EQ(method(b, 0x2c, {3000, 2000, results, results + 4, 0, 0, 0}), 0u);
  EXPECT_EQ(rd32(t.c, results + 8), 0xEEEEEEEEu);
  EXPECT_EQ(method(b, 0x4c, {results, 1000, 0, 0}), 0u);  // Unlock
}

TEST_F(DirectSound, PlayStopStatusAndPosition) {
  const u32 b = create_buffer(0, 64);
  const u32 status = results;
  EXPECT_EQ(method(b, 0x30, {0, 0, 1}), 0u);  // looping
  method(b, 0x24, {status});
  // Playing adds 1 and looping 4, so a looping buffer reports 5; Stop clears both, and a later
  // Play without the loop flag gives 1.
  EXPECT_EQ(rd32(t.c, status), 5u);
  EXPECT_EQ(method(b, 0x34, {40}), 0u);
  EXPECT_EQ(method(b, 0x48, {}), 0u);
  method(b, 0x24, {status});
  EXPECT_EQ(rd32(t.c, status), 0u);
  method(b, 0x10, {results + 4, results + 8});
  EXPECT_EQ(rd32(t.c, results + 4), 40u);  // the position stays after Stop
  EXPECT_EQ(rd32(t.c, results + 8), 40u);
  method(b, 0x10, {0, 0});                 // no pointers: nothing written
  EXPECT_EQ(method(b, 0x30, {0, 0, 0}), 0u);
  method(b, 0x24, {status});
  EXPECT_EQ(rd32(t.c, status), 1u);
  // Play goes on from the stored position, here the 40 set before Stop, and doesn't rewind.
  EXPECT_EQ(record(b).position, 40.0);
  EXPECT_EQ(method(b, 0x50, {}), 0u);  // Restore
}

TEST_F(DirectSound, VolumePanAndFrequencyAreKeptAsSet) {
  const u32 b = create_buffer(0, 64);
  EXPECT_EQ(method(b, 0x3c, {500}), 0u);
  method(b, 0x18, {results});
  EXPECT_EQ(rd32(t.c, results), 500u);
  EXPECT_EQ(method(b, 0x40, {static_cast<u32>(-10000)}), 0u);
  method(b, 0x1c, {results});
  EXPECT_EQ(rd32(t.c, results), static_cast<u32>(-10000));
  EXPECT_EQ(method(b, 0x44, {0}), 0u);  // 0 leaves the frequency alone
  method(b, 0x20, {results});
  EXPECT_EQ(rd32(t.c, results), 22050u);
  EXPECT_EQ(method(b, 0x44, {48000}), 0u);
  method(b, 0x20, {results});
  EXPECT_EQ(rd32(t.c, results), 48000u);
  // What no method could store comes back saturated.
  record(b).volume = 1e12;
  record(b).pan = std::nan("");
  record(b).frequency = -5;
  method(b, 0x18, {results});
  method(b, 0x1c, {results + 4});
  method(b, 0x20, {results + 8});
  // The getters have to clamp before converting, since a plain C++ cast of 1e12, NaN or -5 to
  // these 32-bit types is undefined. NaN and the negative frequency read as 0.
  EXPECT_EQ(rd32(t.c, results), 0x7FFFFFFFu);
  EXPECT_EQ(rd32(t.c, results + 4), 0u);
  EXPECT_EQ(rd32(t.c, results + 8), 0u);
}

TEST_F(DirectSound, TheLastReleaseDropsTheRecordAndLaterCallsGetAZeroOne) {
  const u32 b = create_buffer(0, 64);
  EXPECT_EQ(method(b, 0x4, {}), 2u);
  EXPECT_EQ(method(b, 0x8, {}), 1u);
  EXPECT_EQ(method(b, 0x8, {}), 0u);
  EXPECT_FALSE(t.machine.directsound.sound_buffers.contains(b));
  // The guest object's vtable pointer outlives the record, so a stale pointer can still reach
  // Play; the handler then makes a zeroed record instead of failing.
  EXPECT_EQ(method(b, 0x30, {0, 0, 1}), 0u);
  const SoundBufferState& zero = record(b);
  EXPECT_TRUE(zero.playing);
  EXPECT_EQ(zero.memory, 0u);
  EXPECT_EQ(zero.frequency, 0.0);
  EXPECT_TRUE(collect_playing_buffers(t.machine.directsound).empty());
  EXPECT_EQ(method(b, 0x8, {}), 0u);  // a count of 0 stays 0
}

TEST_F(DirectSound, ThePrimaryBufferHasNoSamplesAndIsNeverMixed) {
  const u32 primary = create_buffer(1, 0, std::array<u32, 3>{2, 44100, 16});
  const u32 secondary = create_buffer(0, 16);
  EXPECT_EQ(record(primary).memory, 0u);
  method(primary, 0x30, {0, 0, 1});
  method(secondary, 0x30, {0, 0, 1});
  EXPECT_TRUE(record(primary).playing);
  EXPECT_EQ(collect_playing_buffers(t.machine.directsound), std::vector<u32>{secondary});
}

// ---- The mixing rule ----

struct Mixed {
  std::vector<float> mix;
  float peak;
};

// Mixes into silence, so the result is this buffer's sound alone. The call changes b: its position
// moves on and playing may be cleared.
Mixed mix_frames(GuestHarness& t, SoundBufferState& b, std::size_t frames) {
  std::vector<float> mix(2 * frames, 0.0f);
  const float peak = mix_sound_buffer(t.c, b, mix);
  return {mix, peak};
}

// A gain is 10^(hundredths / 2000), so -600 gives 0.501. Pan only softens the far side: at +300
// the left also gets 10^(-300 / 2000) = 0.708 and the right is untouched.
TEST(SoundBufferMixing, VolumeAndPanInHundredthsOfADecibel) {
  const struct {
    double volume, pan;
    float left, right;
  } cases[] = {
      {0, 0, 1.0f, 1.0f},
      {0, 10000, 0.00001f, 1.0f},
      {0, -10000, 1.0f, 0.00001f},
      {-10000, 0, 0.00001f, 0.00001f},
      {-20000, 0, 0.00001f, 0.00001f},  // no softer than -100 dB
      {500, 0, 1.7782794f, 1.7782794f},  // positive volumes amplify
      {-600, 300, 0.5011872f * 0.7079458f, 0.5011872f},
  };
  for (const auto& c : cases) {
    GuestHarness t;
    SoundBufferState& b = add_playing_buffer(t, 1, 0x100000, testing::pcm16({16384, 16384}), 2, 16, 44100, true);
    b.volume = c.volume;
    b.pan = c.pan;
    const Mixed m = mix_frames(t, b, 1);
    // The samples are 16384 / 32768 = 0.5. At -100 dB that leaves 0.000005, which the tolerance of
    // 0.000001 still tells apart from silence.
    EXPECT_NEAR(m.mix[0], 0.5f * c.left, 1e-6f) << c.volume << " " << c.pan;
    EXPECT_NEAR(m.mix[1], 0.5f * c.right, 1e-6f) << c.volume << " " << c.pan;
    EXPECT_EQ(m.peak, 0.5f);  // before volume and pan
  }
}

TEST(SoundBufferMixing, MonoEightBitFeedsBothSidesAndHalfRateRepeatsFrames) {
  GuestHarness t;
  // Unsigned bytes are centred on 0x80: 0xC0 gives (192 - 128) / 128 = 0.5 and 0x00 gives -1. At
  // 22050 Hz against the mixer's 44100 the position moves half a byte a frame, so six frames end
  // at 3.
  SoundBufferState& b = add_playing_buffer(t, 1, 0x100000, {0x80, 0xC0, 0x00}, 1, 8, 22050, true);
  const Mixed m = mix_frames(t, b, 6);
  EXPECT_EQ(m.mix, (std::vector<float>{0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, -1, -1, -1, -1}));
  EXPECT_EQ(m.peak, 1.0f);
  EXPECT_EQ(b.position, 3.0);  // at the end: the wrap comes with the next frame
}

TEST(SoundBufferMixing, ABufferThatDoesntLoopStopsAtItsEnd) {
  GuestHarness t;
  SoundBufferState& b = add_playing_buffer(t, 1, 0x100000, testing::pcm16({8192, 8192, 8192, 8192}), 2, 16, 44100);
  const Mixed m = mix_frames(t, b, 4);
  EXPECT_EQ(m.mix, (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f, 0, 0, 0, 0}));
  EXPECT_FALSE(b.playing);
  EXPECT_EQ(b.position, 0.0);
}

TEST(SoundBufferMixing, FrequencyZeroHoldsOneSample) {
  GuestHarness t;
  SoundBufferState& b = add_playing_buffer(t, 1, 0x100000, testing::pcm16({0, 0, 16384, -16384}), 2, 16, 0, true);
  // Positions count bytes, so 4 is the start of the second stereo frame; with a step of 0 it is
  // read again for each output frame.
  b.position = 4;
  const Mixed m = mix_frames(t, b, 3);
  EXPECT_EQ(m.mix, (std::vector<float>{0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f}));
  EXPECT_EQ(b.position, 4.0);
}

TEST(SoundBufferMixing, APartialLastFrameLacksItsRightSample) {
  GuestHarness t;
  // 16-bit stereo in 6 bytes: one and a half frames.
  SoundBufferState& b = add_playing_buffer(t, 1, 0x100000, testing::pcm16({8192, 16384, -8192}), 2, 16, 44100);
  // The second frame starts at byte 4 and its right sample would be at byte 6, past the end, so it
  // counts as 0. The next step reaches 8 and stops the buffer.
  const Mixed m = mix_frames(t, b, 3);
  EXPECT_EQ(m.mix, (std::vector<float>{0.25f, 0.5f, -0.25f, 0.0f, 0, 0}));
  EXPECT_FALSE(b.playing);
}

TEST(SoundBufferMixing, ALoopShorterThanOneStepWrapsOnceAFrame) {
  GuestHarness t;
  // Two frames, played at 5 frames a frame: the position wraps by 2 each
  // frame, so it stays past the end and those frames are silent.
  SoundBufferState& b = add_playing_buffer(t, 1, 0x100000, {0xC0, 0x40}, 1, 8, 5 * 44100.0, true);
  const Mixed m = mix_frames(t, b, 3);
  EXPECT_EQ(m.mix, (std::vector<float>{0.5f, 0.5f, 0, 0, 0, 0}));
  EXPECT_EQ(b.position, 11.0);  // 0 -> 5 -> 3+5 -> 6+5
}

TEST(SoundBufferMixing, SamplesOutsideTheGuestSpacePlaySilence) {
  GuestHarness t;
  SoundBufferState& b = t.machine.directsound.sound_buffers[1];
  // From 0xFFFFFF00 only 0x100 bytes are left below 4 GiB, so this length also runs past the last
  // 32-bit address. The position still advances by 4 bytes a frame, to 16.
  b = {.frequency = 44100, .memory = 0xFFFFFF00u, .length = 0x1000, .channels = 2, .bits = 16, .playing = true,
       .looping = true};
  const Mixed m = mix_frames(t, b, 4);
  EXPECT_EQ(m.mix, std::vector<float>(8, 0.0f));
  EXPECT_EQ(m.peak, 0.0f);
  EXPECT_EQ(b.position, 16.0);
}

}  // namespace
}  // namespace recomp
