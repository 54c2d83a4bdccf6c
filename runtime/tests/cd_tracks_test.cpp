/*
 * Checks how requests for CD tracks are served from Ogg Vorbis files, by playing short generated
 * tones and comparing the mixed output with the decoded samples. A test writes tracks below a
 * temporary game folder, starts a range with play_cd_tracks and then pulls frames through mix,
 * which is what moves playback forward. The end of a range shows in two places: the player in the
 * machine's CD state is gone, and a message waits in the window's queue. The tests don't empty
 * that queue, so a later count includes the earlier messages.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "child_process.h"
#include "guest_harness.h"
#include "host/audio/cd_tracks.h"
#include "host/audio/mixer_names.h"
#include "ogg_writer.h"
#include "scoped_environment.h"
#include "winmm_test_support.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::GuestHarness;
using testing::TempFolder;

// Guest dword that the conditional pattern watches; writing 7 here makes that pattern apply.
constexpr u32 flag_address = 0x10000;

class CdTracks : public ::testing::Test {
 protected:
  // Declared before the harness, so it is destroyed after it: the folder outlives the machine that
  // reads tracks from it.
  TempFolder game;
  GuestHarness t;
  std::vector<AudioTrackSource> patterns = {{"music/Track", 0, 0}};

  void SetUp() override {
    t.machine.game_folder = game.path;
    t.machine.audio_tracks = patterns;
    fs::create_directories(game.path / "music");
  }

  fs::path track(const std::string& name, int channels = 2, long rate = 44100, std::size_t frames = 1000) {
    const fs::path path = game.path / "music" / name;
    testing::write_ogg_tone(path, channels, rate, frames);
    return path;
  }

  // Pulls the next `frames` stereo frames, left and right interleaved, into a zeroed buffer.
  // Samples that are still 0 afterwards received no sound.
  std::vector<float> mix(std::size_t frames, float* peak = nullptr) {
    std::vector<float> out(2 * frames, 0.0f);
    const float p = mix_cd_track(t.c, out);
    if (peak) *peak = p;
    return out;
  }

  // Counts the queued messages without removing them, and checks that each one is the expected
  // notification.
  std::size_t notifications() const {
    std::size_t n = 0;
    for (const QueuedMessage& m : t.machine.window.message_queue) {
      EXPECT_EQ(m.message, 953u);
      EXPECT_EQ(m.w_param, 1u);
      EXPECT_EQ(m.l_param, 1u);
      ++n;
    }
    return n;
  }
};

TEST_F(CdTracks, WithoutPatternsEveryPlayEndsAtOnce) {
  t.machine.audio_tracks = {};
  play_cd_tracks(t.c, 2, 3);
  EXPECT_EQ(notifications(), 1u);
  EXPECT_FALSE(t.machine.cd_audio.player);
  EXPECT_EQ(cd_track_count(t.machine), 0u);
  EXPECT_EQ(cd_mode(), 526u);
}

TEST_F(CdTracks, TracksPlayOneAfterTheOtherThenNotify) {
  const auto second = testing::decode_ogg(track("track02.ogg", 2, 44100, 300));
  const auto third = testing::decode_ogg(track("Track03.ogg", 2, 44100, 200));
  ASSERT_EQ(second.size(), 600u);  // the decoder gives back every frame
  // Two files, yet a count of 3: the result is the highest track number found, not the number of
  // files.
  EXPECT_EQ(cd_track_count(t.machine), 3u);  // track02.ogg's letter case doesn't count

  play_cd_tracks(t.c, 2, 4);
  ASSERT_TRUE(t.machine.cd_audio.player);
  std::vector<float> out = mix(400);
  // The track ends as its last frame but one is due; the rest of the pump is
  // silent and the next track starts.
  for (std::size_t i = 0; i < 299; ++i) {
    EXPECT_FLOAT_EQ(out[2 * i], second[2 * i] * 0.7f) << i;
    EXPECT_FLOAT_EQ(out[2 * i + 1], second[2 * i + 1] * 0.7f) << i;
  }
  EXPECT_EQ(out[2 * 299], 0.0f);
  EXPECT_EQ(notifications(), 0u);
  ASSERT_TRUE(t.machine.cd_audio.player);
  // Track 3 begins at the start of this buffer. Its 200 frames end within these 400 and there is
  // no file for track 4, so the range is over and the message is posted now.
  out = mix(400);
  EXPECT_FLOAT_EQ(out[0], third[0] * 0.7f);
  EXPECT_FLOAT_EQ(out[2 * 100 + 1], third[2 * 100 + 1] * 0.7f);
  EXPECT_EQ(notifications(), 1u);
  EXPECT_FALSE(t.machine.cd_audio.player);
}

TEST_F(CdTracks, TrackNumbersHaveAtLeastTwoDigits) {
  track("Track7.ogg");
  track("Track123.ogg");
  EXPECT_EQ(track_file_name("Track", 7), "Track07.ogg");
  EXPECT_EQ(track_file_name("Track", 123), "Track123.ogg");
  play_cd_tracks(t.c, 7, 7);  // Track7.ogg isn't track 7
  EXPECT_EQ(notifications(), 1u);
  // An end below the start still plays the starting track.
  play_cd_tracks(t.c, 123, 0);
  EXPECT_TRUE(t.machine.cd_audio.player);
  EXPECT_EQ(cd_track_count(t.machine), 123u);
}

TEST_F(CdTracks, HalfRateTracksRepeatEachFrameAtTheMusicVolume) {
  const auto samples = testing::decode_ogg(track("Track01.ogg", 2, 22050, 100));
  play_cd_tracks(t.c, 1, 2);
  float peak = 0;
  // 100 output frames at 44,100 Hz use up 50 source frames at 22,050 Hz: source frame i lands in
  // output frames 2i and 2i + 1.
  const std::vector<float> out = mix(100, &peak);
  float loudest = 0;
  for (std::size_t i = 0; i < 50; ++i) {
    for (std::size_t copy = 0; copy < 2; ++copy) {
      EXPECT_FLOAT_EQ(out[2 * (2 * i + copy)], samples[2 * i] * 0.7f) << i;
      EXPECT_FLOAT_EQ(out[2 * (2 * i + copy) + 1], samples[2 * i + 1] * 0.7f) << i;
    }
    loudest = std::max(loudest, std::fabs(samples[2 * i]));
  }
  EXPECT_FLOAT_EQ(peak, loudest);  // measured before the 0.7

  t.machine.cd_audio.music_volume = 0;
  // Replaces the first play halfway through, which posts nothing for it. The 100 source frames
  // last 200 output frames, so 250 reach the end and the single message belongs to this play.
  play_cd_tracks(t.c, 1, 2);
  EXPECT_EQ(mix(250), std::vector<float>(500, 0.0f));  // silent, yet it ends in time
  EXPECT_EQ(notifications(), 1u);
}

TEST_F(CdTracks, MonoTracksFeedBothSides) {
  // One channel means one sample per frame, so samples[i] is expected on both sides of output
  // frame i.
  const auto samples = testing::decode_ogg(track("Track01.ogg", 1, 44100, 64));
  play_cd_tracks(t.c, 1, 1);
  const std::vector<float> out = mix(10);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_FLOAT_EQ(out[2 * i], samples[i] * 0.7f);
    EXPECT_FLOAT_EQ(out[2 * i + 1], samples[i] * 0.7f);
  }
}

TEST_F(CdTracks, StopEndsTheTrackWithoutANotification) {
  track("Track01.ogg");
  play_cd_tracks(t.c, 1, 5);
  mix(10);
  stop_cd_tracks(t.machine);
  EXPECT_EQ(mix(10), std::vector<float>(20, 0.0f));
  EXPECT_EQ(notifications(), 0u);
}

TEST_F(CdTracks, FilesThatArentOggVorbisEndAtOnceAndDamageEndsATrack) {
  testing::write_file(game.path / "music" / "Track01.ogg", "not a stream");
  play_cd_tracks(t.c, 1, 2);
  EXPECT_EQ(notifications(), 1u);

  // A page in the middle of the stream whose data no longer matches its
  // checksum: the track ends there, as if complete.
  const fs::path damaged = track("Track02.ogg", 2, 44100, 400000);
  std::string bytes = testing::read_file(damaged);
  std::vector<std::size_t> pages;
  // Ogg pages start with this capture pattern; searching on from 4 bytes further keeps the same
  // page from being found twice.
  for (std::size_t at = bytes.find("OggS"); at != std::string::npos; at = bytes.find("OggS", at + 4)) pages.push_back(at);
  ASSERT_GT(pages.size(), 4u);
  const std::size_t page = pages[pages.size() / 2];
  // A page header has 27 bytes, the last of which gives the length of the segment table behind it.
  // With 10 segments the data starts at page + 37.
  const std::size_t body = page + 27 + static_cast<u8>(bytes[page + 26]);
  for (std::size_t i = body; i < body + 64; ++i) bytes[i] = static_cast<char>(~bytes[i]);
  testing::write_file(damaged, bytes);
  play_cd_tracks(t.c, 2, 3);
  ASSERT_TRUE(t.machine.cd_audio.player);
  std::size_t played = 0;
  // Mixes a quarter of a second at a time; the bound on `played` ends the loop even if the player
  // never goes away.
  while (t.machine.cd_audio.player && played < 400000) {
    mix(11025);
    played += 11025;
  }
  EXPECT_LT(played, 300000u);
  EXPECT_EQ(notifications(), 2u);
}

TEST_F(CdTracks, AConditionalPatternAppliesWhileItsGuestValueMatches) {
  patterns = {{"alt/Song", flag_address, 7}, {"music/Track", 0, 0}};
  t.machine.audio_tracks = patterns;
  fs::create_directories(game.path / "alt");
  testing::write_ogg_tone(game.path / "alt" / "Song01.ogg", 1, 44100, 100);
  track("Track01.ogg", 2);
  testing::ScopedEnvironment environment;
  environment.set("RECOMP_TRACE", "1");
  ::testing::internal::CaptureStdout();
  // The flag is still 0 here, so the first pattern is passed over and the second supplies the
  // track.
  play_cd_tracks(t.c, 1, 2);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  CD play 1 to 2\n  CD track 1 from music/Track\n");
  EXPECT_TRUE(t.machine.cd_audio.player);
  wr32(t.c, flag_address, 7);
  ::testing::internal::CaptureStdout();
  // The pattern is chosen anew when a play starts: with the flag at 7, the pattern listed first
  // wins although music/Track01.ogg still exists.
  play_cd_tracks(t.c, 1, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  CD play 1 to 1\n  CD track 1 from alt/Song\n");
  EXPECT_TRUE(t.machine.cd_audio.player);
  EXPECT_EQ(cd_track_count(t.machine), 1u);  // every pattern counts, whatever its condition
  EXPECT_EQ(notifications(), 0u);
}

TEST_F(CdTracks, PatternsSplitIntoAFolderAndAPrefix) {
  EXPECT_EQ(split_track_pattern(t.machine, "music/Track"), std::make_pair(game.path / "music", std::string("Track")));
  EXPECT_EQ(split_track_pattern(t.machine, "a/b/T"), std::make_pair(game.path / "a/b", std::string("T")));
  EXPECT_EQ(split_track_pattern(t.machine, "Track"), std::make_pair(game.path, std::string("Track")));
  // A leading slash doesn't make the pattern an absolute path; the folder stays the game's own.
  EXPECT_EQ(split_track_pattern(t.machine, "/Track"), std::make_pair(game.path, std::string("Track")));
}

TEST_F(CdTracks, TheCountTakesOnlyWholeDecimalNumbers) {
  for (const char* name : {"Track+4.ogg", "Track05.OGG", "Track.ogg", "Track9x.ogg", "Track4294967296.ogg",
                           "track8.ogg", "Other9.ogg"})
    testing::write_file(game.path / "music" / name, "");
  EXPECT_EQ(cd_track_count(t.machine), 4u);
}

}  // namespace
}  // namespace recomp
