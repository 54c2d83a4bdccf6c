// The DirectSound buffers' share of each pump.
#include <algorithm>
#include <cmath>

#include "cpu/guest_memory.h"
#include "host/audio/audio_output.h"
#include "host/audio/directsound.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

// Linear factors for each side, computed once for each buffer and pump.
struct BufferGains {
  float left;
  float right;
};

// Volume and pan in hundredths of a decibel; positive volumes amplify.
BufferGains buffer_gains(const SoundBufferState& b) {
  // Volume 0 gives a factor of 1, -600 about 0.5; the floor of -10000 gives 0.00001.
  const double volume = std::pow(10.0, std::max(b.volume, -10000.0) / 2000.0);
  // Pan only weakens the side it moves away from: 600 halves the left and leaves the right at 1.
  const double left = std::pow(10.0, std::max(b.pan, 0.0) / -2000.0);
  const double right = std::pow(10.0, std::min(b.pan, 0.0) / 2000.0);
  return {static_cast<float>(volume) * static_cast<float>(left), static_cast<float>(volume) * static_cast<float>(right)};
}

}  // namespace

// Buffers without sample memory, such as primary ones, are left out.
std::vector<u32> collect_playing_buffers(const DirectSoundState& state) {
  std::vector<u32> playing;
  for (const auto& [object, b] : state.sound_buffers)
    if (b.playing && b.memory != 0) playing.push_back(object);
  return playing;
}

float mix_sound_buffer(CpuState& c, SoundBufferState& b, std::span<float> mix) {
  const BufferGains gains = buffer_gains(b);
  // At least 1, because lengths and positions are divided by it even for a zero record.
  const u32 block = std::max((b.channels * b.bits) / 8, 1u);
  const u32 sample_bytes = b.bits / 8;
  const u64 stride = u64{sample_bytes} * b.channels;
  const u64 right_index = b.channels >= 2 ? 1 : 0;
  // Source frames for each output frame: at 22,050 Hz it is 0.5, so each frame is heard twice,
  // without interpolation.
  const double step = b.frequency / output_rate;
  const double length_frames = static_cast<double>(b.length) / block;
  // The record keeps bytes, the loop counts frames; the fraction survives in both, so pitch stays
  // even across pumps.
  double position = b.position / block;
  // Samples are read only inside the buffer's own bytes, and only where those
  // bytes lie inside the guest space: a record that says otherwise plays
  // silence.
  const u64 readable = guest_range_ok(b.memory, b.length) ? b.length : 0;
  // A sample of any size but one byte is read as 16 bits.
  const u32 read_width = sample_bytes == 1 ? 1 : 2;
  const auto read_sample = [&](u64 offset, float& value) {
    if (offset + std::max(sample_bytes, read_width) > readable) return false;
    const u32 address = b.memory + static_cast<u32>(offset);
    if (sample_bytes == 1) {
      // 8-bit samples are unsigned around 128: 0 becomes -1 and 255 becomes 0.9921875.
      value = (static_cast<float>(rd8(c, address)) - 128.0f) * 0.0078125f;
    } else {
      value = static_cast<float>(static_cast<i16>(rd16(c, address))) * (1.0f / 32768.0f);
    }
    return true;
  };

  float peak = 0.0f;
  const std::size_t frames = mix.size() / 2;
  for (std::size_t i = 0; i < frames; ++i) {
    if (position >= length_frames) {
      if (!b.looping) {
        // A buffer played once stops and rewinds here; the rest of the mix stays as the other
        // sources left it.
        b.playing = false;
        b.position = 0.0;
        return peak;
      }
      // Subtracting keeps the overshoot: at a length of 100, position 100.5 goes on at 0.5.
      position -= length_frames;
    }
    const u64 k = static_cast<u64>(std::clamp(position, 0.0, 4294967295.0));
    float left = 0.0f, right = 0.0f;
    if (read_sample(k * stride, left)) {
      // Measured before the gains, so volume and pan don't change the reported peak.
      peak = std::max(peak, std::fabs(left));
    } else {
      left = 0.0f;
    }
    // For mono the right index is 0, so both sides read the same sample.
    if (!read_sample((k * b.channels + right_index) * sample_bytes, right)) right = 0.0f;
    mix[2 * i] += left * gains.left;
    mix[2 * i + 1] += right * gains.right;
    position += step;
  }
  b.position = position * block;
  return peak;
}

float mix_sound_buffers(CpuState& c, std::span<float> mix) {
  DirectSoundState& state = c.machine->directsound;
  float peak = 0.0f;
  for (const u32 object : collect_playing_buffers(state))
    peak = std::max(peak, mix_sound_buffer(c, state.sound_buffers[object], mix));
  return peak;
}

}  // namespace recomp
