#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "host/midi/midi_synth.h"
#include "host/midi/soundfont.h"
#include "soundfont_writer.h"

namespace recomp {
namespace {

using testing::range;
using testing::SfGen;
using testing::SoundFontWriter;

namespace gen = sf2_generator;
constexpr u16 pan = 17;
constexpr u16 attenuation = 48;
constexpr u16 coarse_tune = 51;
constexpr u16 start_offset = 0;

SoundFontWriter small_bank() {
  SoundFontWriter w;
  w.points.assign(200, 1000);
  w.samples = {{"A", 0, 100, 10, 90}, {"B", 100, 150, 100, 150}, {"past the data", 150, 5000, 150, 5000}};
  w.instruments = {
      {"two zones",
       {{{{attenuation, 100}, {pan, 200}}},  // global
        {{{gen::key_range, range(0, 59)}, {pan, static_cast<u16>(-300)}, {gen::sample_id, 0}}},
        {{{gen::key_range, range(60, 127)}, {gen::velocity_range, range(10, 100)}, {gen::sample_id, 1}}},
        {{{gen::sample_id, 2}}},  // its sample is unusable
        {{{pan, 5}}}}},           // a second zone without a sample
      {"ranges out of place",
       {{{{gen::velocity_range, range(1, 2)}, {gen::key_range, range(3, 4)}, {gen::sample_id, 0}, {pan, 77}}}}},
  };
  w.presets = {
      {"piano", 0, 0,
       {{{{coarse_tune, 2}}},
        {{{gen::key_range, range(0, 100)}, {start_offset, 5}, {gen::instrument, 0}}}}},
      {"drums", 0, 128, {{{{gen::instrument, 1}}}}},
      {"broken", 1, 0, {{{{gen::instrument, 9}}}}},
  };
  return w;
}

TEST(SoundFontReading, ZonesComeWithTheirGlobalZoneFoldedIn) {
  const std::vector<u8> file = small_bank().bytes();
  auto read = read_soundfont(file);
  ASSERT_TRUE(std::holds_alternative<SoundFontBank>(read)) << std::get<std::string>(read);
  const SoundFontBank& bank = std::get<SoundFontBank>(read);
  ASSERT_EQ(bank.presets.size(), 3u);
  EXPECT_EQ(bank.presets[1].bank, 128);
  ASSERT_EQ(bank.presets[0].zones.size(), 1u);
  const Sf2Zone& piano = bank.presets[0].zones[0];
  EXPECT_EQ(piano.key_high, 100);
  EXPECT_EQ(piano.target, 0u);
  // A sample offset means nothing in a preset and is dropped.
  EXPECT_EQ(piano.generators, (std::vector<Sf2Generator>{{coarse_tune, 2}}));
  EXPECT_TRUE(bank.presets[2].zones.empty());  // its instrument doesn't exist

  ASSERT_EQ(bank.instruments.size(), 2u);
  const auto& zones = bank.instruments[0].zones;
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(zones[0].key_high, 59);
  EXPECT_EQ(zones[0].generators, (std::vector<Sf2Generator>{{pan, -300}, {attenuation, 100}}));
  EXPECT_EQ(zones[1].key_low, 60);
  EXPECT_EQ(zones[1].velocity_low, 10);
  EXPECT_EQ(zones[1].velocity_high, 100);
  EXPECT_EQ(zones[1].target, 1u);
  EXPECT_EQ(zones[1].generators, (std::vector<Sf2Generator>{{attenuation, 100}, {pan, 200}}));

  // A velocity range first counts; a key range after it doesn't, and nothing
  // after the sample belongs to the zone.
  const Sf2Zone& odd = bank.instruments[1].zones.at(0);
  EXPECT_EQ(odd.velocity_low, 1);
  EXPECT_EQ(odd.key_low, 0);
  EXPECT_EQ(odd.key_high, 127);
  EXPECT_TRUE(odd.generators.empty());

  ASSERT_EQ(bank.samples.size(), 3u);
  EXPECT_TRUE(bank.samples[0].usable);
  EXPECT_FALSE(bank.samples[2].usable);
  EXPECT_EQ(bank.samples[0].loop_start, 10u);
  EXPECT_EQ(bank.sample_data.size(), 400u);
}

TEST(SoundFontReading, FilesItCantReadAreToldApart) {
  std::vector<u8> no_samples = small_bank().bytes();
  const auto smpl = std::search(no_samples.begin(), no_samples.end(), std::begin("smpl"), std::end("smpl") - 1);
  std::copy_n("xxxx", 4, smpl);
  std::vector<u8> bad_table = small_bank().bytes();
  const auto phdr = std::search(bad_table.begin(), bad_table.end(), std::begin("phdr"), std::end("phdr") - 1);
  phdr[4] += 1;  // no longer a whole number of records
  const struct {
    std::vector<u8> file;
    std::string error;
  } cases[] = {
      {{}, "not a SoundFont 2 bank (no RIFF form of type sfbk)"},
      {std::vector<u8>{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a SoundFont 2 bank (no RIFF form of type sfbk)"},
      {no_samples, "the SoundFont bank has no sample data"},
      {bad_table, "the SoundFont bank's preset data is damaged"},
  };
  for (const auto& c : cases) {
    auto read = read_soundfont(c.file);
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << c.error;
    EXPECT_EQ(std::get<std::string>(read), c.error);
  }
  // Cut anywhere, a bank reads or is refused, never read past.
  const std::vector<u8> whole = small_bank().bytes();
  for (std::size_t size = 0; size < whole.size(); size += 7) {
    const std::vector<u8> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    (void)read_soundfont(cut);
  }
}

TEST(SoundBank, TheEmbeddedBankIsReadOnceAndShared) {
  const std::span<const u8> embedded = embedded_sound_bank();
  ASSERT_GT(embedded.size(), 1u << 20);
  EXPECT_EQ(std::string(embedded.begin(), embedded.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(embedded.begin() + 8, embedded.begin() + 12), "sfbk");
  const auto bank = load_sound_bank();
  ASSERT_TRUE(bank);
  EXPECT_EQ(load_sound_bank(), bank);
}

// A note's onset: the first frame whose output is more than the effects'
// faint hum (they keep a tiny offset against denormal numbers).
std::optional<std::size_t> first_sound(const std::vector<float>& left, const std::vector<float>& right) {
  for (std::size_t i = 0; i < left.size(); ++i)
    if (std::fabs(left[i]) > 1e-4f || std::fabs(right[i]) > 1e-4f) return i;
  return std::nullopt;
}

// The first frame the note sounds in, when it is played after `at` frames
// rendered in uneven pieces.
std::size_t onset_after(std::size_t at) {
  auto synth = start_synthesizer();
  EXPECT_TRUE(synth);
  if (!synth) return 0;
  std::vector<float> left(at + 1024), right(at + 1024);
  std::size_t done = 0;
  for (std::size_t piece = 1; done < at; piece = piece * 3 + 1) {
    const std::size_t n = std::min(piece, at - done);
    synth->render(left.data() + done, right.data() + done, n);
    done += n;
  }
  synth->play_short_message(0, 0x90, 60, 127);
  synth->render(left.data() + at, right.data() + at, 1024);
  const auto onset = first_sound(left, right);
  EXPECT_TRUE(onset) << at;
  return onset.value_or(0);
}

// The synthesiser takes in events between its blocks of 64 frames: a note
// played after `at` frames starts at the first block boundary at or after
// `at`, never before it and less than a block after it.
TEST(MidiSynthesiser, ANoteStartsWithinOneBlockOfItsFrame) {
  const std::size_t attack = onset_after(0);  // the instrument's own rise
  for (const std::size_t at : {1, 63, 64, 65, 127, 128, 1000, 4410}) {
    const std::size_t late = onset_after(at) - attack - at;
    EXPECT_LT(late, synth_block_frames) << at;
    EXPECT_EQ(late, (synth_block_frames - at % synth_block_frames) % synth_block_frames) << at;
  }
}

}  // namespace
}  // namespace recomp
