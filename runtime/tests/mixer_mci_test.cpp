/*
 * Checks the mixer and MCI functions as the guest reaches them: looked up by import name, then
 * called with arguments on the guest stack. The tests lay out the Windows structures by hand in
 * guest memory, so the offsets in them are those of the 32-bit records. The mixer offers one
 * device with one compact disc line and one volume control, and that control is the music volume
 * kept in the machine's CD state. The MCI tests follow the device through open, status, play and
 * stop, and watch the window's message queue for the notification.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/audio/cd_tracks.h"
#include "host/audio/mixer_names.h"
#include "loader/import_binding.h"
#include "winmm_test_support.h"

namespace recomp {
namespace {

using testing::call_handler;
using testing::GuestHarness;

constexpr u32 record = 0x10000;
constexpr u32 controls = 0x10400;
constexpr u32 details = 0x10800;
constexpr u32 values = 0x10C00;

// Binds the name on each call, so the import lookup is exercised along with the handler.
u32 call(GuestHarness& t, const char* name, const std::vector<u32>& arguments) {
  return call_handler(t, bind_import("audio.dll", name), arguments, name);
}

TEST(MixerNames, TheTableInItsOrderWithTheArgumentsEachRemoves) {
  const struct {
    const char* name;
    u32 arguments;
  } rows[] = {
      {"mixerOpen", 5},         {"mixerClose", 1},           {"mciSendCommandA", 4},
      {"mixerGetNumDevs", 0},   {"mixerGetLineInfoA", 3},    {"mixerGetLineControlsA", 3},
      {"mixerSetControlDetails", 3}, {"mixerGetControlDetailsA", 3},
  };
  const auto names = audio_mixer_function_names();
  // An ASSERT, because the loop below indexes rows by the length of names.
  ASSERT_EQ(names.size(), std::size(rows));
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(names[i], rows[i].name);
    GuestHarness t;
    t.machine.audio.output.opened = true;
    ::testing::internal::CaptureStdout();  // the volume's line
    call(t, rows[i].name, std::vector<u32>(rows[i].arguments, 0));
    ::testing::internal::GetCapturedStdout();
  }
  GuestHarness t;
  EXPECT_EQ(call(t, "mixerGetNumDevs", {}), 1u);
  EXPECT_EQ(call(t, "mixerClose", {0x4D58}), 0u);
  // Names match exactly: mixerOpen is known here without the A that others carry.
  EXPECT_EQ(match_audio_mixer_name("mixerOpenA"), nullptr);
  EXPECT_NE(bind_import("audio.dll", "mciGetErrorStringA"), nullptr);  // after the mixer's names
}

TEST(Mixer, OneDeviceOpensWithId0Only) {
  GuestHarness t;
  wr32(t.c, record, 0xEEEEEEEE);
  EXPECT_EQ(call(t, "mixerOpen", {record, 1, 0, 0, 0}), 11u);
  // A refused open must not touch the place for the handle.
  EXPECT_EQ(rd32(t.c, record), 0xEEEEEEEEu);
  EXPECT_EQ(call(t, "mixerOpen", {record, 0, 0x401000, 5, 0x10000}), 0u);
  EXPECT_EQ(rd32(t.c, record), 0x4D58u);
}

TEST(Mixer, TheCompactDiscLineByComponentType) {
  GuestHarness t;
  // The component type at offset 24 is the input; the call fills in the line's id at 12, its
  // channels at 28, its connections at 32 and its controls at 36.
  wr32(t.c, record + 24, 0x1005);
  EXPECT_EQ(call(t, "mixerGetLineInfoA", {0x4D58, record, 0x80000003}), 0u);
  EXPECT_EQ(rd32(t.c, record + 12), 0x10000u);
  EXPECT_EQ(rd32(t.c, record + 28), 2u);
  EXPECT_EQ(rd32(t.c, record + 32), 0u);
  EXPECT_EQ(rd32(t.c, record + 36), 1u);

  GuestHarness other;
  wr32(other.c, record + 24, 0x1005);
  // The low bits of the flags choose the kind of search, and only 3, by component type, finds the
  // line. 1024 is the mixer's invalid line error.
  EXPECT_EQ(call(other, "mixerGetLineInfoA", {0x4D58, record, 0}), 1024u);  // by destination
  wr32(other.c, record + 24, 0x1004);
  EXPECT_EQ(call(other, "mixerGetLineInfoA", {0x4D58, record, 3}), 1024u);
  // The failed lookups left the line id unwritten.
  EXPECT_EQ(rd32(other.c, record + 12), 0u);
}

TEST(Mixer, TheVolumeControlRecordWhole) {
  GuestHarness t;
  wr32(t.c, controls + 4, 0x10000);
  wr32(t.c, controls + 8, 0x50030001);
  wr32(t.c, controls + 16, 148);
  wr32(t.c, controls + 20, record);
  // Filler beyond the record's 148 bytes shows two things: that unused fields are really cleared,
  // and that nothing is written past the end.
  for (u32 i = 0; i < 160; ++i) wr8(t.c, record + i, 0xEE);
  EXPECT_EQ(call(t, "mixerGetLineControlsA", {0x4D58, controls, 2}), 0u);
  u8 expected[148] = {};
  // Pairs of offset and value. The last two are the control's upper bound and its number of steps,
  // both 0xFFFF.
  const u32 words[][2] = {{0, 148}, {4, 1}, {8, 0x50030001}, {104, 0xFFFF}, {124, 0xFFFF}};
  for (const auto& [at, v] : words) std::memcpy(expected + at, &v, 4);
  std::memcpy(expected + 20, "CD Volume", 9);
  std::memcpy(expected + 36, "CD Audio Volume", 15);
  for (u32 i = 0; i < 148; ++i) EXPECT_EQ(rd8(t.c, record + i), expected[i]) << i;
  EXPECT_EQ(rd8(t.c, record + 148), 0xEE);

  // The caller states the size of its control record, and one that does not match is refused as a
  // bad parameter.
  wr32(t.c, controls + 16, 144);
  EXPECT_EQ(call(t, "mixerGetLineControlsA", {0x4D58, controls, 2}), 11u);
  wr32(t.c, controls + 16, 148);
  // Spoils one field at a time, first the control type and then the line id, and restores it so
  // that each failure has a single cause.
  for (const auto& [field, value] : {std::pair{8u, 0x50030002u}, {4u, 0x10001u}}) {
    const u32 old = rd32(t.c, controls + field);
    wr32(t.c, controls + field, value);
    EXPECT_EQ(call(t, "mixerGetLineControlsA", {0x4D58, controls, 2}), 1025u);
    wr32(t.c, controls + field, old);
  }
  EXPECT_EQ(call(t, "mixerGetLineControlsA", {0x4D58, controls, 1}), 1025u);  // one by id
}

TEST(Mixer, TheVolumeIsTheMusicVolume) {
  GuestHarness t;
  wr32(t.c, details + 4, 1);
  wr32(t.c, details + 20, values);
  // Above the control's range, so it is stored as 65535.
  wr32(t.c, values, 70000);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(call(t, "mixerSetControlDetails", {0x4D58, details, 0}), 0u);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  music volume 65535\n");
  EXPECT_EQ(t.machine.cd_audio.music_volume, 65535u);
  wr32(t.c, values, 1234);
  ::testing::internal::CaptureStdout();
  call(t, "mixerSetControlDetails", {0x4D58, details, 0});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  music volume 1234\n");

  // With two channels the single volume is written twice, and the word after them has to stay as
  // it was.
  wr32(t.c, details + 8, 2);
  wr32(t.c, values, 0), wr32(t.c, values + 4, 0), wr32(t.c, values + 8, 0xEE);
  EXPECT_EQ(call(t, "mixerGetControlDetailsA", {0x4D58, details, 0}), 0u);
  EXPECT_EQ(rd32(t.c, values), 1234u);
  EXPECT_EQ(rd32(t.c, values + 4), 1234u);
  EXPECT_EQ(rd32(t.c, values + 8), 0xEEu);
  wr32(t.c, details + 8, 0);  // no channels: one value
  wr32(t.c, values + 4, 0);
  call(t, "mixerGetControlDetailsA", {0x4D58, details, 0});
  EXPECT_EQ(rd32(t.c, values + 4), 0u);

  // The only control has id 1. Both calls refuse another id, and the volume keeps its last value.
  wr32(t.c, details + 4, 2);
  EXPECT_EQ(call(t, "mixerGetControlDetailsA", {0x4D58, details, 0}), 1025u);
  EXPECT_EQ(call(t, "mixerSetControlDetails", {0x4D58, details, 0}), 1025u);
  EXPECT_EQ(t.machine.cd_audio.music_volume, 1234u);
}

TEST(Mci, OpenStatusPlayAndStop) {
  GuestHarness t;
  const u32 block = record;
  EXPECT_EQ(call(t, "mciSendCommandA", {0, 0x803, 0x2000, block}), 0u);
  // Opening writes the device id into the block, and the later commands pass that 1.
  EXPECT_EQ(rd32(t.c, block + 4), 1u);

  const struct {
    u32 flags, item, result;
  } statuses[] = {{0x100, 4, 526}, {0x100, 3, 0}, {0x100, 9, 0}, {0, 4, 0xEEEEEEEE}};
  // The block is refilled each time, so the last row shows that without flag 0x100 the result
  // field is left alone. Item 4 answers 526 although nothing has been played yet.
  for (const auto& s : statuses) {
    wr32(t.c, block + 4, 0xEEEEEEEE);
    wr32(t.c, block + 8, s.item);
    EXPECT_EQ(call(t, "mciSendCommandA", {1, 0x814, s.flags, block}), 0u);
    EXPECT_EQ(rd32(t.c, block + 4), s.result) << s.flags << " " << s.item;
  }

  // This game has no track patterns: a play request ends at once.
  wr32(t.c, block + 4, 2);
  // The two words are the first and last track of the request, and flags 0x0C declare both as
  // given.
  wr32(t.c, block + 8, 3);
  EXPECT_EQ(call(t, "mciSendCommandA", {1, 0x806, 0x0C, block}), 0u);
  ASSERT_EQ(t.machine.window.message_queue.size(), 1u);
  EXPECT_EQ(t.machine.window.message_queue[0].message, mm_mcinotify);
  EXPECT_EQ(call(t, "mciSendCommandA", {1, 0x808, 0, block}), 0u);
  for (const u32 message : {0x804u, 0x807u, 0x809u, 0x80Du, 0x12345u})  // close, seek, pause, set, anything
    EXPECT_EQ(call(t, "mciSendCommandA", {1, message, 0xFFFFFFFF, block}), 0u);
  // Still only the play request's message: none of the other commands posts one, even with every
  // flag bit set, and an unknown command also answers 0.
  EXPECT_EQ(t.machine.window.message_queue.size(), 1u);
}

}  // namespace
}  // namespace recomp
