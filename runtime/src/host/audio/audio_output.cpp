/*
 * Renders the sound due for the elapsed time as one interleaved stereo float mix and hands it to
 * the output stream. `pump_audio` supplies the instant, `pump_audio_at` turns it into a frame
 * count, and `mix_audio` runs the sources, raises the peaks, clips, records and pushes. The
 * stream, the last pump time and any recording live in the machine's audio state, so the pumps
 * carry on from one another. A recording set up by `start_sound_dump` is filled by later mixes and
 * written out as a WAV file once full.
 */
#include "host/audio/audio_output.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include "cpu/cpu_state.h"
#include "host/audio/cd_tracks.h"
#include "host/audio/directsound.h"
#include "host/machine_state.h"
#include "host/miles/miles.h"
#include "host/winmm/midi_stream.h"

namespace recomp {
namespace {

// Every sample limited to -1..1; not-a-number, which no source should
// make, becomes silence rather than reaching the stream.
void clip(std::span<float> mix) {
  for (float& v : mix) v = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
}

void put16(std::vector<u8>& out, u32 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}

// A size too large for a 32-bit WAV field sticks at the maximum instead of wrapping to a small
// one.
u32 saturate_u32(u64 v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(v); }

// Twice the frames, without overflowing.
u64 samples_for(u64 frames) { return frames > std::numeric_limits<u64>::max() / 2 ? std::numeric_limits<u64>::max() : 2 * frames; }

void write_dump(const SoundDump& dump) {
  const std::vector<u8> bytes = wav_file_bytes(dump.samples);
  std::ofstream out(dump.path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after the close, so one check covers the opening, the writing and the final flush.
  if (out) {
    std::printf("sound saved as %s\n", dump.path.c_str());
  } else {
    const int error = errno;
    std::printf("sound not saved as %s: %s\n", dump.path.c_str(),
                error != 0 ? std::strerror(error) : "the file can't be written");
  }
  std::fflush(stdout);
}

// The clipped mix joins the recording; the file is written once it holds
// every frame asked for.
void record_dump(MachineState& m, std::span<const float> mix) {
  if (!m.audio.dump) return;
  // Taken out of the state first and put back only while samples are still lacking, so a finished
  // recording leaves the slot empty.
  SoundDump dump = std::move(*m.audio.dump);
  m.audio.dump.reset();
  const u64 wanted = samples_for(dump.frames_to_record);
  // Never more than is missing: 100 frames make 200 samples, so with 150 held a mix of 882 gives
  // only its first 50.
  const u64 take = std::min<u64>(mix.size(), wanted - dump.samples.size());
  dump.samples.insert(dump.samples.end(), mix.begin(), mix.begin() + static_cast<std::ptrdiff_t>(take));
  if (dump.samples.size() < wanted) {
    m.audio.dump = std::move(dump);
    return;
  }
  write_dump(dump);
}

}  // namespace

void open_audio_output(MachineState& m) {
  if (m.audio.output.opened) return;
  if (std::getenv("RECOMP_HEADLESS") != nullptr) {
    // Counts as opened but has no stream: mixing, peaks and recordings go on, only the push is
    // left out.
    m.audio.output.opened = true;
    return;
  }
  open_audio_output_with(m, open_sdl3_library());
}

void open_audio_output_with(MachineState& m, std::optional<Sdl3Library> library) {
  AudioOutput& out = m.audio.output;
  if (out.opened) return;
  // Set before the attempt, so a failure isn't tried again at each pump.
  out.opened = true;
  if (library) out.stream = open_sdl_audio_stream(*library);
}

u64 frames_between(MonotonicClock::time_point last, MonotonicClock::time_point now) {
  if (now <= last) return 0;
  // 10 ms give 441 frames; a whole second is cut to 0.25 and gives 11,025.
  const double seconds = std::min(std::chrono::duration<double>(now - last).count(), 0.25);
  return std::min(static_cast<u64>(seconds * output_rate), max_pump_frames);
}

void pump_audio(CpuState& c) { pump_audio_at(c, MonotonicClock::now()); }

void pump_audio_at(CpuState& c, MonotonicClock::time_point now) {
  MachineState& m = *c.machine;
  open_audio_output(m);
  const u64 frames = frames_between(m.audio.last_pump_time, now);
  // Short intervals add up until they make a whole frame.
  if (frames == 0) return;
  // Moves to `now` even when the interval was cut, so sound missed in a long pause is skipped, not
  // caught up later.
  m.audio.last_pump_time = now;
  mix_audio(c, static_cast<std::size_t>(frames));
}

void mix_audio(CpuState& c, std::size_t frames) {
  MachineState& m = *c.machine;
  std::vector<float> mix(2 * frames, 0.0f);

  // Each source reports its own peak, since effects and music can't be told apart once summed in
  // the mix.
  const float buffers_peak = mix_sound_buffers(c, mix);
  const float cd_peak = mix_cd_track(c, mix);
  const float midi_peak = render_midi_stream(c, mix);
  const MilesPeaks miles = render_miles_output(c, mix);

  SoundPeaks& peaks = m.sound_peaks;
  peaks.sound = std::max({peaks.sound, buffers_peak, miles.samples});
  peaks.music = std::max({peaks.music, cd_peak, midi_peak, miles.sequences});

  // Clipping comes before both uses, so the recording holds the same samples as the stream gets.
  clip(mix);
  record_dump(m, mix);
  if (const auto& stream = m.audio.output.stream)
    stream->put(stream->stream, mix.data(), static_cast<int>(mix.size() * sizeof(float)));
  deliver_midi_callbacks(c);
}

void start_sound_dump(CpuState& c, const std::string& path, double seconds) {
  double frames = seconds * output_rate;
  u64 count = 0;
  // This is 2 to the 64th, the first value a u64 can't hold; converting it would be undefined.
  if (frames >= 18446744073709551616.0) {
    count = std::numeric_limits<u64>::max();
  } else if (frames > 0.0) {  // negative and not-a-number record nothing
    count = static_cast<u64>(frames);
  }
  c.machine->audio.dump = SoundDump{path, count, {}};
}

std::vector<u8> dump_samples_to_pcm16(std::span<const float> samples) {
  std::vector<u8> out;
  out.reserve(2 * samples.size());
  for (const float s : samples) {
    const float limited = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
    // Full scale is 32767 both ways: -1 gives -32767, and 0.5 gives 16383 after truncation.
    const i32 v = std::clamp(static_cast<i32>(limited * 32767.0f), -32768, 32767);
    put16(out, static_cast<u32>(v) & 0xFFFF);
  }
  return out;
}

std::vector<u8> wav_file_bytes(std::span<const float> samples) {
  const std::vector<u8> data = dump_samples_to_pcm16(samples);
  const u32 data_bytes = saturate_u32(data.size());
  std::vector<u8> out(44 + data.size());
  const auto text = [&](std::size_t at, const char* id) { std::memcpy(out.data() + at, id, 4); };
  const auto word = [&](std::size_t at, u32 v) { std::memcpy(out.data() + at, &v, 4); };
  const auto half = [&](std::size_t at, u16 v) { std::memcpy(out.data() + at, &v, 2); };
  text(0, "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 2 frames are 8 data bytes, so 44 here in a
  // file of 52.
  word(4, saturate_u32(u64{data_bytes} + 36));
  text(8, "WAVE");
  text(12, "fmt ");
  word(16, 16);
  half(20, 1);  // PCM
  half(22, 2);  // channels
  word(24, output_rate);
  word(28, output_rate * 4);
  half(32, 4);   // bytes a frame
  half(34, 16);  // bits a sample
  text(36, "data");
  word(40, data_bytes);
  if (!data.empty()) std::memcpy(out.data() + 44, data.data(), data.size());
  return out;
}

}  // namespace recomp
