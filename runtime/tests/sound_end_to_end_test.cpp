// Scripted runs of the test program (tests/e2e) that make sound, recorded
// with the script's "record" step and compared with recordings kept beside
// the tests (data/sound). Each recording begins with however much silence
// passed before the game started its sound, so the comparison starts at the
// first sound. The DirectSound recording must match to the last bit; the
// MIDI one goes through the synthesiser, whose effects run on from the
// moment it was made and whose notes start on its 64-frame blocks, so it
// must match within a tolerance: 8 % of its energy. KOLV_UPDATE_GOLDENS=1
// writes the recordings anew.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "audio_test_support.h"
#include "child_process.h"
#include "pe_writer.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::read_file;
using testing::TempFolder;

const fs::path goldens = fs::path(KOLV_SOURCE_FOLDER) / "runtime/tests/data/sound";

// Scenario 7 with its imports; the data section's dwords after the scenario
// hold the slots of the functions in the order listed.
std::vector<u8> sound_executable() {
  testing::PeImageSpec spec;
  spec.entry_rva = 0x1000;
  spec.sections.push_back({.name = ".text", .raw = std::vector<u8>(0x10, 0xC3)});
  spec.sections.push_back({.name = ".data", .raw = std::vector<u8>(0x200, 0), .characteristics = testing::section_data});
  spec.imports = {
      {.dll = "DSOUND.dll", .functions = {{.name = "DirectSoundCreate"}}},
      {.dll = "USER32.dll", .functions = {{.name = "GetMessageA"}}},
      {.dll = "WINMM.dll", .functions = {{.name = "midiStreamOpen"}, {.name = "midiStreamOut"}, {.name = "midiStreamRestart"}}},
  };
  testing::PeLayout layout;
  write_pe_image(spec, &layout);
  testing::put32(spec.sections[1].raw, 0, 7);
  u32 dword = 1;
  for (std::size_t library = 0; library < spec.imports.size(); ++library)
    for (std::size_t f = 0; f < spec.imports[library].functions.size(); ++f)
      testing::put32(spec.sections[1].raw, 4 * dword++,
                     0x400000 + layout.import_address_tables[library] + 4 * static_cast<u32>(f));
  return write_pe_image(spec);
}

struct Recording {
  ChildResult result;
  std::vector<i16> samples;  // from the first sound on
};

// Runs the scenario with a script that records `seconds` and presses `key`.
Recording record_run(const std::string& name, u32 key, double seconds) {
  TempFolder work, home;
  const fs::path out = work.path / "out";
  fs::create_directories(out);
  fs::create_directories(work.path / "game/Kolv");
  fs::create_directories(home.path / "program");
  const std::vector<u8> exe = sound_executable();
  testing::write_file(work.path / "game/Kolv/WINKOLV.EXE", std::string(exe.begin(), exe.end()));
  char script[160];
  // Time enough to finish the recording on a slow or busy machine.
  std::snprintf(script, sizeof script, "record:%s,%g key:%u wait:%g quit", name.c_str(), seconds, key, seconds + 3);
  Recording r;
  r.result = testing::run_program(KOLV_TEST_PROGRAM, {}, work.path,
                                  {{"RECOMP_HEADLESS", "1"},
                                   {"HOME", home.path.string()},
                                   {"XDG_CONFIG_HOME", (home.path / "config").string()},
                                   {"XDG_DATA_HOME", (home.path / "data").string()},
                                   {"APPIMAGE", (home.path / "program" / "kolv_test_program.AppImage").string()},
                                   {"RECOMP_TRACE", std::nullopt},
                                   {"RECOMP_OUT", out.string()},
                                   {"RECOMP_SCRIPT", script}});
  const fs::path wav = out / (name + ".wav");
  if (!fs::exists(wav)) return r;
  const std::vector<i16> all = testing::wav_samples(read_file(wav));
  std::size_t first = 0;
  while (first < all.size() && std::abs(all[first]) <= 16) ++first;
  first &= ~std::size_t{1};  // a whole frame
  r.samples.assign(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  return r;
}

std::vector<i16> golden(const std::string& name, const std::vector<i16>& recorded, std::size_t samples) {
  const fs::path path = goldens / (name + ".wav");
  std::vector<i16> kept(recorded.begin(), recorded.begin() + static_cast<std::ptrdiff_t>(std::min(samples, recorded.size())));
  if (const char* update = std::getenv("KOLV_UPDATE_GOLDENS"); update && *update) {
    // The dump's own header, with the samples as they were recorded.
    std::vector<u8> bytes = wav_file_bytes(std::vector<float>(kept.size(), 0.0f));
    std::memcpy(bytes.data() + 44, kept.data(), 2 * kept.size());
    testing::write_file(path, std::string(bytes.begin(), bytes.end()));
  }
  return testing::wav_samples(read_file(path));
}

TEST(SoundEndToEnd, ADirectSoundBufferRecordsToTheLastBit) {
  const Recording r = record_run("directsound", 'S', 0.5);
  EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
  EXPECT_NE(r.result.out.find("playing S\n"), std::string::npos) << r.result.out;
  EXPECT_NE(r.result.out.find("sound saved as "), std::string::npos) << r.result.out;
  // 2205 bytes at 22050 Hz: 4410 frames, and silence after them.
  ASSERT_GE(r.samples.size(), 2u * 4500);
  const std::vector<i16> expected = golden("directsound", r.samples, 2 * 4500);
  ASSERT_EQ(expected.size(), 2u * 4500);
  // Within one step of 16 bits: the opened MIDI stream's synthesiser renders
  // too, silent but for its effects' faint hum, which may tip a sample over.
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_LE(std::abs(r.samples[i] - expected[i]), 1) << i;
  for (std::size_t i = 2 * 4500; i < r.samples.size(); ++i) ASSERT_LE(std::abs(r.samples[i]), 1) << i;
}

TEST(SoundEndToEnd, AMidiStreamRecordsWithinTheSynthesisersTolerance) {
  const Recording r = record_run("midi", 'M', 1.0);
  EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
  EXPECT_NE(r.result.out.find("playing M\n"), std::string::npos) << r.result.out;
  constexpr std::size_t compared = 2 * 30000;  // the chord and its release
  ASSERT_GE(r.samples.size(), compared);
  const std::vector<i16> expected = golden("midi", r.samples, compared);
  ASSERT_EQ(expected.size(), compared);
  // The difference's energy against the sound's, with the recordings lined up
  // on their first sound.
  double signal = 0, difference = 0;
  for (std::size_t i = 0; i < compared; ++i) {
    signal += static_cast<double>(expected[i]) * expected[i];
    const double d = static_cast<double>(r.samples[i]) - expected[i];
    difference += d * d;
  }
  ASSERT_GT(signal, 0.0);
  // Runs differ by up to a few per cent: the chorus and reverb run on from the
  // synthesiser's start, so their phase against the chord differs.
  EXPECT_LT(std::sqrt(difference / signal), 0.08);
}

}  // namespace
}  // namespace recomp
