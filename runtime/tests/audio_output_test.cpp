#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "audio_test_support.h"
#include "child_process.h"
#include "host/audio/audio_output.h"
#include "host/winmm/midi_stream.h"
#include "scoped_environment.h"
#include "winmm_test_support.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using testing::add_playing_buffer;
using testing::GuestHarness;
using testing::read_file;
using testing::StandinAudio;
using testing::TempFolder;

constexpr u32 buffer_object = 0x30000000;
constexpr u32 samples_at = 0x100000;

// A harness whose output was already opened, without a stream.
struct Pumped : GuestHarness {
  // Once `opened` is set, a later open does nothing, even without a stream, so these tests mix
  // without touching a sound device.
  Pumped() { machine.audio.output.opened = true; }
};

TEST(AudioPump, FramesFollowTheWallClock) {
  // Starting 100 seconds past the clock's zero keeps the case of -5 ms at a time after zero.
  // Elapsed time is capped at a quarter of a second, 11025 frames. The year-long case needs that
  // cap before any 64-bit product: its nanoseconds times 44100 come to about 1.4e21.
  const auto t0 = MonotonicClock::time_point{} + 100s;
  const struct {
    MonotonicClock::duration elapsed;
    u64 frames;
  } cases[] = {
      {0ns, 0},           {-5ms, 0},           {22675ns, 0},  // just short of one frame
      {22676ns, 1},       {1ms, 44},           {100ms, 4410},
      {250ms, 11025},     {2s, 11025},         {std::chrono::hours(24 * 365), 11025},
  };
  for (const auto& c : cases) EXPECT_EQ(frames_between(t0, t0 + c.elapsed), c.frames) << c.elapsed.count();
}

TEST(AudioPump, ShortIntervalsAddUpUntilTheyMakeAFrame) {
  Pumped t;
  TempFolder out;
  const auto t0 = MonotonicClock::now();
  t.machine.audio.last_pump_time = t0;
  start_sound_dump(t.c, (out.path / "a.wav").string(), 10.0);

  // 10 us is 0.44 of a frame and 20 us is 0.88, so neither call may move last_pump_time. If they
  // did, frequent pumps would throw the fractions away and never render anything. At 1 ms the
  // interval is 44.1 frames: 44 are rendered, two samples each.
  pump_audio_at(t.c, t0 + 10us);
  EXPECT_EQ(t.machine.audio.last_pump_time, t0);
  EXPECT_TRUE(t.machine.audio.dump->samples.empty());
  pump_audio_at(t.c, t0 + 20us);
  EXPECT_EQ(t.machine.audio.last_pump_time, t0);
  pump_audio_at(t.c, t0 + 1ms);  // the whole interval since the first call
  EXPECT_EQ(t.machine.audio.last_pump_time, t0 + 1ms);
  EXPECT_EQ(t.machine.audio.dump->samples.size(), 2u * 44);
}

TEST(AudioPump, APauseOfTwoSecondsRendersAQuarterOfASecond) {
  Pumped t;
  // One byte is one frame here, and 40000 of them outlast the 11025 that the cap allows, so the
  // buffer is still playing afterwards. Without the cap, two seconds would be 88200 frames and run
  // past its end.
  SoundBufferState& b = add_playing_buffer(t, buffer_object, samples_at, std::vector<u8>(40000, 0x90), 1, 8, 44100);
  const auto t0 = MonotonicClock::now();
  t.machine.audio.last_pump_time = t0;
  pump_audio_at(t.c, t0 + 2s);
  EXPECT_EQ(b.position, 11025.0);
  EXPECT_TRUE(b.playing);
}

TEST(AudioPump, PeaksGrowFromTheirSourcesAndMixedSamplesAreClipped) {
  Pumped t;
  TempFolder out;
  // Two full-scale buffers add up to twice the range.
  add_playing_buffer(t, buffer_object, samples_at, testing::pcm16({32767, 32767, -32768, -32768}), 2, 16, 44100, true);
  // The second buffer has its own object and its own samples, 0x100 further on, clear of the first
  // one's 8 bytes. Both loop over two stereo frames, so the four frames mixed below go round
  // twice.
  add_playing_buffer(t, buffer_object + 16, samples_at + 0x100, testing::pcm16({32767, 32767, -32768, -32768}), 2,
                     16, 44100, true);
  t.machine.sound_peaks = {0.25f, 0.5f};
  const std::string path = (out.path / "loud.wav").string();
  start_sound_dump(t.c, path, 4.0 / 44100);
  ::testing::internal::CaptureStdout();
  mix_audio(t.c, 4);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "sound saved as " + path + "\n");
  EXPECT_EQ(testing::wav_samples(read_file(path)), (std::vector<i16>{32767, 32767, -32767, -32767, 32767, 32767, -32767, -32767}));
  // The 1.0 comes from the second frame, where -32768 / 32768 has magnitude 1; 32767 / 32768 falls
  // just short. The sum of both buffers would have given 2, so the peak is not taken from the mix.
  EXPECT_FLOAT_EQ(t.machine.sound_peaks.sound, 1.0f);  // the raw left sample
  EXPECT_EQ(t.machine.sound_peaks.music, 0.5f);        // no music played
}

TEST(SoundDump, AFileOfTheFramesAskedForAcrossPumps) {
  Pumped t;
  TempFolder out;
  add_playing_buffer(t, buffer_object, samples_at, testing::pcm16({16384, -16384, 8192, 0}), 2, 16, 44100, true);
  const std::string path = (out.path / "two.wav").string();
  // The dump wants three frames and the first pump brings two, so no file may exist yet. The
  // second pump supplies the third, which is the looped buffer's first frame again, and drops its
  // other four.
  start_sound_dump(t.c, path, 3.0 / 44100);
  mix_audio(t.c, 2);
  EXPECT_FALSE(std::filesystem::exists(path));
  ::testing::internal::CaptureStdout();
  mix_audio(t.c, 5);  // only the first frame of this pump is wanted
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "sound saved as " + path + "\n");
  EXPECT_FALSE(t.machine.audio.dump);

  const std::string file = read_file(path);
  // Three frames of two 16-bit samples make 12 bytes after the 44-byte header.
  ASSERT_EQ(file.size(), 44u + 12);
  // The explicit length is needed because the text holds zero bytes, and the first of them would
  // otherwise end it.
  const std::string header("RIFF\x30\0\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0data\x0c\0\0\0", 44);
  EXPECT_EQ(file.substr(0, 44), header);
  // 16384 / 32768 is 0.5, and 0.5 x 32767 = 16383.5 is cut to 16383. Samples therefore come back
  // one lower in magnitude than they went in.
  EXPECT_EQ(testing::wav_samples(file), (std::vector<i16>{16383, -16383, 8191, 0, 16383, -16383}));
}

TEST(SoundDump, ZeroSecondsWritesTheHeaderAloneAtTheNextPump) {
  Pumped t;
  TempFolder out;
  const std::string path = (out.path / "empty.wav").string();
  // Starting a dump writes nothing, even when it already has all its frames; the next pump notices
  // that it is complete.
  start_sound_dump(t.c, path, 0.0);
  ::testing::internal::CaptureStdout();
  mix_audio(t.c, 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "sound saved as " + path + "\n");
  const std::string file = read_file(path);
  ASSERT_EQ(file.size(), 44u);
  // The first length counts the 36 header bytes that follow it plus the samples, here none; the
  // second counts the samples alone.
  EXPECT_EQ(file.substr(4, 4), std::string("\x24\0\0\0", 4));
  EXPECT_EQ(file.substr(40, 4), std::string(4, '\0'));
}

TEST(SoundDump, ANewDumpDropsTheOneUnderWayAndOddLengthsSaturate) {
  Pumped t;
  TempFolder out;
  start_sound_dump(t.c, (out.path / "first.wav").string(), 1.0);
  mix_audio(t.c, 10);
  // Starting again replaces the dump with its ten frames, so first.wav is never written, as the
  // last check confirms.
  start_sound_dump(t.c, (out.path / "second.wav").string(), 2.0);
  EXPECT_EQ(t.machine.audio.dump->path, (out.path / "second.wav").string());
  EXPECT_TRUE(t.machine.audio.dump->samples.empty());
  EXPECT_EQ(t.machine.audio.dump->frames_to_record, 88200u);

  const struct {
    double seconds;
    u64 frames;
  } cases[] = {{-1.0, 0}, {std::nan(""), 0}, {1e300, std::numeric_limits<u64>::max()}, {0.5, 22050}};
  for (const auto& c : cases) {
    start_sound_dump(t.c, "x.wav", c.seconds);
    EXPECT_EQ(t.machine.audio.dump->frames_to_record, c.frames) << c.seconds;
  }
  // A dump of (nearly) endless length keeps collecting.
  mix_audio(t.c, 3);
  // The loop leaves its last case in place, 0.5 seconds or 22050 frames, so three more frames
  // don't complete it and no x.wav is written.
  EXPECT_EQ(t.machine.audio.dump->samples.size(), 6u);
  EXPECT_FALSE(std::filesystem::exists(out.path / "first.wav"));
}

TEST(SoundDump, AFileThatCantBeWrittenIsReportedAndTheRunGoesOn) {
  Pumped t;
  TempFolder out;
  const std::string path = (out.path / "no such folder" / "x.wav").string();
  start_sound_dump(t.c, path, 0.0);
  ::testing::internal::CaptureStdout();
  mix_audio(t.c, 1);
  const std::string said = ::testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can only match at the start, so this tests the prefix and
  // leaves the reason after the colon open.
  EXPECT_EQ(said.rfind("sound not saved as " + path + ": ", 0), 0u) << said;
  // A failed write drops the dump as a successful one does, so later pumps don't try it again.
  EXPECT_FALSE(t.machine.audio.dump);
}

TEST(SoundDump, SamplesBecomeSixteenBitsTruncatedTowardZero) {
  // Values beyond 1 are clamped, NaN becomes silence, and 1e-5 x 32767 = 0.33 is cut to 0. The
  // pair 0.5 and -0.5 shows the direction: rounding down would make the latter -16384.
  const std::vector<float> in = {0.0f, 1.0f, -1.0f, 1.5f, -7.0f, 0.5f, -0.5f, 1e-5f, std::nanf("")};
  const std::vector<u8> pcm = dump_samples_to_pcm16(in);
  std::vector<i16> got;
  for (std::size_t i = 0; i < pcm.size(); i += 2) got.push_back(static_cast<i16>(pcm[i] | pcm[i + 1] << 8));
  EXPECT_EQ(got, (std::vector<i16>{0, 32767, -32767, 32767, -32767, 16383, -16383, 0, 0}));
}

TEST(AudioOutput, OneStreamOfFloatStereoOnTheDefaultDevice) {
  StandinAudio sdl;
  GuestHarness t;
  open_audio_output_with(t.machine, sdl.library);
  int format = 0, channels = 0, freq = 0;
  u32 device = 0;
  bool resumed = false;
  ASSERT_TRUE(sdl.stream(&format, &channels, &freq, &device, &resumed));
  EXPECT_EQ(format, 0x8120);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(freq, 44100);
  EXPECT_EQ(device, 0xFFFFFFFFu);
  // SDL3 opens a device stream paused, so without the resume nothing would be heard.
  EXPECT_TRUE(resumed);

  add_playing_buffer(t, buffer_object, samples_at, testing::pcm16({16384, -8192}), 2, 16, 44100, true);
  // The buffer is a single looping frame, so all five frames are 0.5 and -0.25. Each mix pushes
  // its frames at once, hence two pushes.
  mix_audio(t.c, 3);
  mix_audio(t.c, 2);
  int pushes = 0;
  std::vector<float> expected;
  for (int frame = 0; frame < 5; ++frame) expected.insert(expected.end(), {0.5f, -0.25f});
  EXPECT_EQ(sdl.pushed_samples(&pushes), expected);
  EXPECT_EQ(pushes, 2);
}

TEST(AudioOutput, FailuresAreSilentAndFinal) {
  for (const char* failing : {"SDL_InitSubSystem", "SDL_OpenAudioDeviceStream"}) {
    StandinAudio sdl(failing);
    Pumped t;
    // Pumped marks the output as opened, which would make the call below do nothing.
    t.machine.audio.output.opened = false;
    open_audio_output_with(t.machine, sdl.library);
    EXPECT_TRUE(t.machine.audio.output.opened) << failing;
    EXPECT_FALSE(t.machine.audio.output.stream) << failing;
    sdl.reset(nullptr);
    open_audio_output_with(t.machine, sdl.library);  // never tried again
    EXPECT_FALSE(t.machine.audio.output.stream) << failing;
    mix_audio(t.c, 4);  // everything else still runs
  }
  // Headless runs and runs without SDL3 have no stream either.
  testing::ScopedEnvironment environment;
  environment.set("RECOMP_HEADLESS", "");
  GuestHarness headless;
  open_audio_output(headless.machine);
  EXPECT_TRUE(headless.machine.audio.output.opened);
  EXPECT_FALSE(headless.machine.audio.output.stream);
  GuestHarness without;
  open_audio_output_with(without.machine, std::nullopt);
  EXPECT_TRUE(without.machine.audio.output.opened);
  EXPECT_FALSE(without.machine.audio.output.stream);
}

// The pump plays the MIDI stream with the other sources and hands finished
// buffers back at its end.
TEST(AudioPump, TheMidiStreamPlaysAndReturnsItsBuffers) {
  Pumped t;
  constexpr u32 handle_slot = 0x10000, header = 0x20000, events = 0x30000, window = 0x1234;
  auto log = std::make_shared<testing::SynthLog>();
  t.machine.midi_stream.synthesiser = testing::recording_synthesiser(log, 0.25f, -0.5f);
  EXPECT_EQ(testing::call_winmm(t, "midiStreamOpen", {handle_slot, 0, 1, window, 0, 0x10000}), 0u);
  const u32 handle = rd32(t.c, handle_slot);
  wr32(t.c, events, 10);  // a note on after ten ticks: 10 x 500000 / 96 / 1e6 x 44100 = 2296.875 frames
  // The event word keeps the status in its low byte, then the two data bytes: 0x90, 0x3C, 0x7F.
  // The event takes 12 bytes, which is the length put into the header at +8 below.
  wr32(t.c, events + 8, 0x7F3C90);
  wr32(t.c, header, events);
  wr32(t.c, header + 8, 12);
  EXPECT_EQ(testing::call_winmm(t, "midiStreamOut", {handle, header, 64}), 0u);
  // A MIDI stream opens paused, so its clock stands still until this call.
  EXPECT_EQ(testing::call_winmm(t, "midiStreamRestart", {handle}), 0u);
  add_playing_buffer(t, buffer_object, samples_at, testing::pcm16({8192, 8192}), 2, 16, 44100, true);

  TempFolder out;
  const std::string path = (out.path / "midi.wav").string();
  start_sound_dump(t.c, path, 1.0 / 44100);
  ::testing::internal::CaptureStdout();
  // These are frames 0 to 2296. The note is due at 2296.875, so it falls on frame 2297, the first
  // one of the next pump.
  mix_audio(t.c, 2297);
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(log->short_messages().empty());  // due on the next whole frame
  EXPECT_TRUE(t.machine.window.message_queue.empty());
  mix_audio(t.c, 1);  // the note, and the header, with no event left, comes back
  EXPECT_EQ(log->short_messages(), (std::vector<testing::SynthCall>{{"short", 2297, 0, 0x90, 0x3C, 0x7F}}));
  ASSERT_EQ(t.machine.window.message_queue.size(), 1u);
  EXPECT_EQ(t.machine.window.message_queue[0].message, mom_done);
  EXPECT_EQ(t.machine.window.message_queue[0].w_param, handle);
  EXPECT_EQ(t.machine.window.message_queue[0].l_param, header);
  // The synthesiser's louder channel sets this peak: 1.5 x 0.5, from the right one. The left would
  // give only 0.375.
  EXPECT_FLOAT_EQ(t.machine.sound_peaks.music, 0.75f);
  EXPECT_FLOAT_EQ(t.machine.sound_peaks.sound, 0.25f);
  // Sources add up: 0.25 of the buffer and 1.5 x the synthesiser's level.
  EXPECT_EQ(testing::wav_samples(read_file(path)),
            (std::vector<i16>{static_cast<i16>(0.625f * 32767), static_cast<i16>(-0.5f * 32767)}));
}

}  // namespace
}  // namespace recomp
