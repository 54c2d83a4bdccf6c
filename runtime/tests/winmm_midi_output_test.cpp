/*
 * Calls winmm's device-level MIDI output functions on a fresh guest machine for each test, then
 * compares the guest memory and machine state they leave. Bytes of 0xEE mark memory that a call
 * must not touch. The volume test also goes round the guest calls and drives the conversion
 * helpers directly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/winmm/midi_stream.h"
#include "winmm_test_support.h"

namespace recomp {
namespace {

using testing::call_winmm;
using testing::GuestHarness;

TEST(MidiOutput, OneDeviceWithItsCapabilities) {
  GuestHarness t;
  EXPECT_EQ(call_winmm(t, "midiOutGetNumDevs", {}), 1u);

  // The 52 bytes are 8 zeros, a 32-byte name field padded with zeros, and a 12-byte tail that
  // starts at 40.
  std::vector<u8> expected(52, 0);
  std::memcpy(expected.data() + 8, "SoundFont Synthesizer", 21);
  const u8 tail[] = {7, 0, 64, 0, 64, 0, 0xFF, 0xFF, 11, 0, 0, 0};
  std::memcpy(expected.data() + 40, tail, sizeof tail);

  const u32 caps = 0x10000;
  // Size 20 cuts the record inside the name, 100 is capped at 52, and 0 writes nothing, so the
  // very first marker byte must survive.
  for (const u32 size : {20u, 52u, 100u, 0u}) {
    SCOPED_TRACE(size);
    std::memset(t.c.memory + caps, 0xEE, 128);
    EXPECT_EQ(call_winmm(t, "midiOutGetDevCapsA", {7, caps, size}), 0u);  // any device id
    const u32 written = std::min(size, 52u);
    EXPECT_EQ(std::vector<u8>(t.c.memory + caps, t.c.memory + caps + written),
              std::vector<u8>(expected.begin(), expected.begin() + written));
    EXPECT_EQ(t.c.memory[caps + written], 0xEE);
  }

  // A record that would pass the end of the guest space is not written.
  const u32 top = 0xFFFFFFF0u;
  std::memset(t.c.memory + top, 0xEE, 16);
  EXPECT_EQ(call_winmm(t, "midiOutGetDevCapsA", {0, top, 52}), 0u);
  EXPECT_EQ(t.c.memory[top], 0xEE);
}

TEST(MidiOutput, VolumeComesBackAsItWasSet) {
  GuestHarness t;
  const u32 out = 0x10000;
  EXPECT_EQ(call_winmm(t, "midiOutGetVolume", {0x1234, out}), 0u);
  EXPECT_EQ(rd32(t.c, out), 0xFFFFFFFFu);  // never set

  EXPECT_EQ(call_winmm(t, "midiOutSetVolume", {0x1234, 0x80004000u}), 0u);
  EXPECT_TRUE(t.machine.midi_volume.set);
  // The low word is the left side and the high word the right, so 0x80004000 gives left 0x4000 and
  // right 0x8000.
  EXPECT_EQ(t.machine.midi_volume.left, static_cast<float>(0x4000) / 65535.0f);
  EXPECT_EQ(t.machine.midi_volume.right, static_cast<float>(0x8000) / 65535.0f);
  EXPECT_EQ(call_winmm(t, "midiOutGetVolume", {0, out}), 0u);
  EXPECT_EQ(rd32(t.c, out), 0x80004000u);

  // Every 16-bit volume, on either side.
  MidiOutVolume volume;
  for (u32 v = 0; v <= 0xFFFF; ++v) {
    // The right side runs opposite to the left, so swapped sides show up: v = 0x4000 gives
    // 0xBFFF4000.
    const u32 dword = v | (0xFFFF - v) << 16;
    set_midi_volume(volume, dword);
    ASSERT_EQ(midi_volume_dword(volume), dword) << v;
  }
}

TEST(MidiOutput, PreparingTouchesOnlyThePreparedFlag) {
  GuestHarness t;
  const u32 header = 0x10000;
  wr32(t.c, header + midihdr_flags, 0xF0 | mhdr_done);
  EXPECT_EQ(call_winmm(t, "midiOutPrepareHeader", {0, header, 64}), 0u);
  EXPECT_EQ(rd32(t.c, header + midihdr_flags), 0xF0u | mhdr_done | mhdr_prepared);
  EXPECT_EQ(call_winmm(t, "midiOutPrepareHeader", {0, header, 64}), 0u);
  EXPECT_EQ(call_winmm(t, "midiOutUnprepareHeader", {0, header, 64}), 0u);
  EXPECT_EQ(rd32(t.c, header + midihdr_flags), 0xF0u | mhdr_done);
}

}  // namespace
}  // namespace recomp
