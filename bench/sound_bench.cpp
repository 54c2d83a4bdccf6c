// The sound host's costs: MIDI synthesis with 64 voices, reverb and chorus,
// against the synthesiser's own command-line program rendering the same MIDI
// file with the same bank in the same run; the mixing of one DirectSound
// buffer per output frame; and a whole pump of 735 frames (a 60th of a
// second) with 32 buffers, the MIDI stream and a CD-audio track.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "cpu/guest_memory.h"
#include "host/audio/audio_output.h"
#include "host/audio/cd_tracks.h"
#include "host/audio/directsound.h"
#include "host/machine_state.h"
#include "host/midi/midi_synth.h"
#include "host/winmm/midi_stream.h"
#include "ogg_writer.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

// ---- The piece: 30 seconds of eight channels playing eight-note chords ----

struct TimedMessage {
  u64 frame;
  u8 channel, status, data1, data2;
};

constexpr double piece_seconds = 30.0;

// Two pieces: music like a game's (bass, two chord parts, a melody and
// drums: some 20 voices with their tails) and a wall of sound (eight
// channels of eight-note chords, far more voices than the 64 there are).
enum Piece { game_music = 0, all_voices = 1 };

std::vector<TimedMessage> piece(Piece kind) {
  std::vector<TimedMessage> out;
  const u64 end = static_cast<u64>(piece_seconds * 44100);
  const auto note = [&](u64 at, u64 length, u8 channel, u8 key, u8 velocity) {
    if (at >= end) return;
    out.push_back({at, channel, 0x90, key, velocity});
    out.push_back({std::min(at + length, end), channel, 0x80, key, 0});
  };
  if (kind == all_voices) {
    for (u8 channel = 0; channel < 8; ++channel) out.push_back({0, channel, 0xC0, static_cast<u8>(channel * 8), 0});
    for (u64 at = 0, chord = 0; at < end; at += 11025, ++chord)
      for (u8 channel = 0; channel < 8; ++channel)
        for (u8 n = 0; n < 8; ++n) note(at, 11025, channel, static_cast<u8>(36 + channel * 4 + n * 5 + chord % 7), 100);
  } else {
    const u8 programs[] = {33, 48, 0, 73};  // bass, strings, piano, flute
    for (u8 channel = 0; channel < 4; ++channel) out.push_back({0, channel, 0xC0, programs[channel], 0});
    const u8 roots[] = {45, 41, 43, 36};
    for (u64 bar = 0; bar * 88200 < end; ++bar) {
      const u8 root = roots[bar % 4];
      const u64 at = bar * 88200;
      for (u64 beat = 0; beat < 4; ++beat) note(at + beat * 22050, 20000, 0, root, 100);
      for (const u8 interval : {12, 16, 19}) note(at, 88200, 1, static_cast<u8>(root + interval), 70);
      for (u64 beat = 0; beat < 4; ++beat)
        for (const u8 interval : {24, 28}) note(at + beat * 22050, 11025, 2, static_cast<u8>(root + interval), 80);
      for (u64 step = 0; step < 8; ++step)
        note(at + step * 11025, 10000, 3, static_cast<u8>(root + 36 + (step * 5) % 12), 90);
      for (u64 step = 0; step < 16; ++step) {
        note(at + step * 5512, 2000, 9, 42, 70);  // hi-hat
        if (step % 4 == 0) note(at + step * 5512, 2000, 9, step % 8 == 0 ? 36 : 38, 110);
      }
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const TimedMessage& a, const TimedMessage& b) { return a.frame < b.frame; });
  return out;
}

// The piece as a Standard MIDI File of one track: 480 ticks a quarter note at
// 120 quarter notes a minute, 960 ticks a second (a quarter second is 240).
void write_midi_file(const fs::path& path, const std::vector<TimedMessage>& messages) {
  std::string track;
  const auto number = [&](u64 v) {
    u8 groups[10];
    int n = 0;
    do {
      groups[n++] = v & 0x7F;
      v >>= 7;
    } while (v);
    for (int i = n - 1; i >= 0; --i) track += static_cast<char>(groups[i] | (i ? 0x80 : 0));
  };
  const auto ticks = [](u64 frame) { return frame * 960 / 44100; };
  u64 last = 0;
  for (const TimedMessage& m : messages) {
    number(ticks(m.frame) - ticks(last));
    last = m.frame;
    track += static_cast<char>(m.status | m.channel);
    track += static_cast<char>(m.data1);
    if (m.status != 0xC0) track += static_cast<char>(m.data2);
  }
  number(ticks(static_cast<u64>(piece_seconds * 44100) + 44100) - ticks(last));
  track += std::string("\xFF\x2F\x00", 3);
  std::string file = std::string("MThd\0\0\0\x06\0\0\0\x01", 12);
  file += static_cast<char>(480 >> 8), file += static_cast<char>(480 & 0xFF);
  file += "MTrk";
  for (int shift = 24; shift >= 0; shift -= 8) file += static_cast<char>(track.size() >> shift);
  file += track;
  std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
}

void render_piece(MidiSynthesiser& synth, const std::vector<TimedMessage>& messages) {
  std::vector<float> left(11025), right(11025);
  u64 frame = 0;
  const u64 end = static_cast<u64>(piece_seconds * 44100) + 44100;
  std::size_t next = 0;
  while (frame < end) {
    while (next < messages.size() && messages[next].frame <= frame) {
      const TimedMessage& m = messages[next++];
      synth.play_short_message(m.channel, m.status, m.data1, m.data2);
    }
    const u64 until = next < messages.size() ? std::min(messages[next].frame, end) : end;
    const std::size_t n = static_cast<std::size_t>(std::min<u64>(until - frame, left.size()));
    synth.render(left.data(), right.data(), n);
    frame += n;
  }
}

void BM_MidiSynthesis64Voices(benchmark::State& state) {
  const auto messages = piece(static_cast<Piece>(state.range(0)));
  for (auto _ : state) {
    auto synth = start_synthesizer();
    if (!synth) return state.SkipWithError("no synthesiser");
    render_piece(*synth, messages);
  }
  state.counters["times_real_time"] =
      benchmark::Counter((piece_seconds + 1) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MidiSynthesis64Voices)->ArgName("all_voices")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The synthesiser's own program on the same piece and bank, as fast as it
// renders, on one core with 64 voices, reverb and chorus.
void BM_MidiSynthesisCommandLine(benchmark::State& state) {
  if (std::system("command -v fluidsynth >/dev/null 2>&1") != 0) return state.SkipWithError("no fluidsynth command");
  const fs::path folder = fs::temp_directory_path() / "kolv-sound-bench";
  fs::create_directories(folder);
  write_midi_file(folder / "piece.mid", piece(static_cast<Piece>(state.range(0))));
  const auto bank = embedded_sound_bank();
  std::ofstream(folder / "bank.sf2", std::ios::binary)
      .write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
  const std::string command = "fluidsynth -ni -q -r 44100 -o synth.polyphony=64 -o synth.cpu-cores=1 "
                              "-o synth.reverb.active=1 -o synth.chorus.active=1 -T raw -O float -F '" +
                              (folder / "out.raw").string() + "' '" + (folder / "bank.sf2").string() + "' '" +
                              (folder / "piece.mid").string() + "' >/dev/null 2>&1";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("fluidsynth failed");
  // The whole piece was rendered: 4-byte samples, two channels.
  if (fs::file_size(folder / "out.raw") < piece_seconds * 44100 * 8) return state.SkipWithError("fluidsynth played less");
  state.counters["times_real_time"] =
      benchmark::Counter((piece_seconds + 1) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  fs::remove_all(folder);
}
BENCHMARK(BM_MidiSynthesisCommandLine)->ArgName("all_voices")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Heap taken by one more synthesiser once the bank is read, and by the read
// bank itself (its samples stay in the program's data) when this runs first.
void BM_SynthesiserMemory(benchmark::State& state) {
  const std::size_t empty = mallinfo2().uordblks;
  load_sound_bank();
  state.counters["bank_bytes_if_first"] = static_cast<double>(mallinfo2().uordblks - empty);
  std::vector<MidiSynthesiser> kept;
  const std::size_t before = mallinfo2().uordblks;
  for (auto _ : state) kept.push_back(*start_synthesizer());
  const std::size_t after = mallinfo2().uordblks;
  state.counters["bytes_per_instance"] = static_cast<double>(after - before) / static_cast<double>(kept.size());
}
BENCHMARK(BM_SynthesiserMemory)->Iterations(8);

// ---- Mixing ----

struct BenchMachine {
  CpuState c;
  MachineState machine;
  BenchMachine() {
    c.memory = reserve_guest_space();
    if (!c.memory) throw std::runtime_error("couldn't reserve a guest address space");
    c.machine = &machine;
    c.esp = 0x6FFFFF00u;
    machine.audio.output.opened = true;  // no device: the push is left out
  }
  ~BenchMachine() { release_guest_space(c.memory); }

  SoundBufferState& buffer(u32 object, u32 memory, u32 bits, u32 channels, double frequency) {
    for (u32 i = 0; i < 65536; ++i) wr8(c, memory + i, static_cast<u8>(i * 37));
    SoundBufferState& b = machine.directsound.sound_buffers[object];
    b = {.frequency = frequency, .volume = -300, .pan = 200, .memory = memory, .length = 65536,
         .channels = channels, .bits = bits, .references = 1, .playing = true, .looping = true};
    return b;
  }
};

// Per output frame of one buffer: 8 or 16 bits, mono or stereo.
void BM_MixOneBuffer(benchmark::State& state) {
  BenchMachine m;
  SoundBufferState& b = m.buffer(1, 0x100000, static_cast<u32>(state.range(0)), static_cast<u32>(state.range(1)), 22050);
  std::vector<float> mix(2 * 735);
  for (auto _ : state) {
    mix_sound_buffer(m.c, b, mix);
    benchmark::DoNotOptimize(mix.data());
  }
  state.SetItemsProcessed(state.iterations() * 735);
}
BENCHMARK(BM_MixOneBuffer)->ArgNames({"bits", "channels"})->Args({8, 1})->Args({8, 2})->Args({16, 1})->Args({16, 2});

// A whole pump: 32 buffers, the MIDI stream sounding a chord, a CD track.
void BM_WholePump(benchmark::State& state) {
  BenchMachine m;
  for (u32 i = 0; i < 32; ++i)
    m.buffer(0x30000000 + 16 * i, 0x100000 + 0x10000 * i, i % 2 ? 16 : 8, i % 4 < 2 ? 1 : 2, 11025.0 * (1 + i % 4));
  MidiStreamState& stream = m.machine.midi_stream;
  stream.synthesiser = start_synthesizer();
  if (!stream.synthesiser) return state.SkipWithError("no synthesiser");
  stream.open = true;
  stream.playing = true;
  for (u8 key : {48, 52, 55, 60, 64, 67, 72, 76}) stream.synthesiser->play_short_message(0, 0x90, key, 100);

  const fs::path folder = fs::temp_directory_path() / "kolv-pump-bench";
  fs::create_directories(folder);
  testing::write_ogg_tone(folder / "Track02.ogg", 2, 44100, 44100 * 20);
  m.machine.game_folder = folder;
  const AudioTrackSource pattern{"Track", 0, 0};
  m.machine.audio_tracks = {&pattern, 1};
  play_cd_tracks(m.c, 2, 3);

  for (auto _ : state) {
    if (!m.machine.cd_audio.player) play_cd_tracks(m.c, 2, 3);
    mix_audio(m.c, 735);
  }
  state.SetItemsProcessed(state.iterations() * 735);
  m.machine.window.message_queue.clear();
  fs::remove_all(folder);
}
BENCHMARK(BM_WholePump)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace recomp
