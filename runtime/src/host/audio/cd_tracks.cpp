/*
 * Plays CD-audio tracks by decoding Ogg Vorbis files into the shared mix. `play_cd_tracks` settles
 * the range and `start_cd_track` picks a pattern, finds the file and installs a player in the
 * machine's CD state. `mix_cd_track` then decodes packets as it needs them, resamples to the
 * output rate, and at a track's end either starts the next one or queues the notification. An
 * empty player slot means that nothing plays.
 */
#include "host/audio/cd_tracks.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "base/text.h"
#include "cpu/guest_memory.h"
#include "host/audio/audio_output.h"
#include "host/machine_state.h"
#include "host/user32/windows/message_queue.h"

namespace recomp {

// Samples before `head` are used up but stay in `ring` until `decode_packet` drops them;
// `channels` and `sample_rate` are filled in from the file once it is open.
struct CdTrackPlayer {
  OggVorbis_File file{};
  std::vector<float> ring;  // decoded samples, interleaved; the oldest at `head`
  std::size_t head = 0;
  int channels = 1;
  double sample_rate = 44100.0;
  // The part of a source frame not yet stepped over, kept between pumps.
  double accumulator = 0.0;
  u32 current_track = 0;
  u32 end_track = 0;

  std::size_t held() const { return ring.size() - head; }
};

void CdTrackPlayerDeleter::operator()(CdTrackPlayer* player) const {
  // The decoder's own memory and its file are freed first, while the structure that refers to them
  // still exists.
  ov_clear(&player->file);
  delete player;
}

namespace {

void queue_notification(MachineState& m) { post_message(m, mm_mcinotify, 1, 1); }

bool tracing() { return std::getenv("RECOMP_TRACE") != nullptr; }

// The pattern in force: the first whose guest condition holds, else the first
// without one.
const AudioTrackSource* pick_pattern(CpuState& c) {
  // Two passes, so a pattern whose condition holds wins even when it is listed after an
  // unconditional one; address 0 marks the latter.
  const auto patterns = c.machine->audio_tracks;
  for (const AudioTrackSource& p : patterns)
    if (p.guest_address != 0 && rd32(c, p.guest_address) == p.guest_value) return &p;
  for (const AudioTrackSource& p : patterns)
    if (p.guest_address == 0) return &p;
  return nullptr;
}

// The first entry of the folder, in the order the system lists them, whose
// name is `name` when ASCII letter case is not told apart.
std::optional<std::filesystem::path> find_entry(const std::filesystem::path& folder, std::string_view name) {
  // With an error code, a missing or unreadable folder counts as having no match instead of
  // throwing.
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (equals_ignore_ascii_case(utf8_lossy(it->path().filename().string()), name)) return it->path();
  }
  return std::nullopt;
}

// Appends the next packet's samples; false at the end of the stream or on a
// packet that can't be decoded.
bool decode_packet(CdTrackPlayer& p) {
  char bytes[8192];
  int section = 0;
  // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples; a call may return fewer
  // bytes than the buffer holds.
  const long got = ov_read(&p.file, bytes, sizeof bytes, 0, 2, 1, &section);
  if (got <= 0) return false;
  // Dropping used samples only once they make up half of the ring keeps the cost of moving the
  // rest down low.
  if (p.head > 0 && p.head >= p.ring.size() / 2) {
    p.ring.erase(p.ring.begin(), p.ring.begin() + static_cast<std::ptrdiff_t>(p.head));
    p.head = 0;
  }
  for (long i = 0; i + 1 < got; i += 2) {
    // Both bytes go through u8 so that a negative char can't spread its sign into the other half:
    // bytes 0x00, 0x80 give -32768, thus -1.0.
    const i16 v = static_cast<i16>(static_cast<u8>(bytes[i]) | static_cast<u8>(bytes[i + 1]) << 8);
    p.ring.push_back(static_cast<float>(v) / 32768.0f);
  }
  return true;
}

bool ends_with_ogg(std::string_view name) { return name.size() >= 4 && name.substr(name.size() - 4) == ".ogg"; }

}  // namespace

std::pair<std::filesystem::path, std::string> split_track_pattern(const MachineState& m, std::string_view pattern) {
  // "music/track" gives the folder "music" and the prefix "track"; without a slash the whole
  // pattern is the prefix.
  const std::size_t slash = pattern.rfind('/');
  if (slash == std::string_view::npos) return {m.game_folder, std::string(pattern)};
  const std::string_view folder = pattern.substr(0, slash);
  return {folder.empty() ? m.game_folder : m.game_folder / folder, std::string(pattern.substr(slash + 1))};
}

std::string track_file_name(std::string_view prefix, u32 track) {
  char number[16];
  std::snprintf(number, sizeof number, "%02u", track);
  return std::string(prefix) + number + ".ogg";
}

void start_cd_track(CpuState& c, u32 track, u32 end) {
  MachineState& m = *c.machine;
  const auto fail = [&] {
    m.cd_audio.player.reset();
    queue_notification(m);
  };
  const AudioTrackSource* pattern = pick_pattern(c);
  if (pattern == nullptr) return fail();
  const auto [folder, prefix] = split_track_pattern(m, pattern->path);
  if (tracing()) {
    std::printf("  CD track %u from %.*s\n", track, static_cast<int>(pattern->path.size()), pattern->path.data());
    std::fflush(stdout);
  }
  const auto file = find_entry(folder, track_file_name(prefix, track));
  if (!file) return fail();
  std::unique_ptr<CdTrackPlayer, CdTrackPlayerDeleter> player(new CdTrackPlayer);
  if (ov_fopen(file->c_str(), &player->file) != 0) {
    delete player.release();  // ov_fopen clears what it opened on failure
    return fail();
  }
  const vorbis_info* info = ov_info(&player->file, -1);
  // At least one channel is needed because the mixer indexes the last one. The local player's
  // deleter closes the file on this way out.
  if (info == nullptr || info->channels < 1 || info->rate < 1) return fail();
  player->channels = info->channels;
  player->sample_rate = static_cast<double>(info->rate);
  player->current_track = track;
  player->end_track = end;
  // Only now is a player that was in the slot replaced and its file closed.
  m.cd_audio.player = std::move(player);
}

void play_cd_tracks(CpuState& c, u32 from, u32 to) {
  if (tracing()) {
    std::printf("  CD play %u to %u\n", from, to);
    std::fflush(stdout);
  }
  // From 3 to 3 becomes 3 up to 4, one track. The sum is made in 64 bits so that the highest track
  // number can't wrap to 0.
  start_cd_track(c, from, static_cast<u32>(std::min<u64>(std::max<u64>(to, u64{from} + 1), 0xFFFFFFFFu)));
}

void stop_cd_tracks(MachineState& m) { m.cd_audio.player.reset(); }

u32 cd_mode() { return mci_mode_play; }

u32 cd_track_count(const MachineState& m) {
  u32 most = 0;
  for (const AudioTrackSource& p : m.audio_tracks) {
    const auto [folder, prefix] = split_track_pattern(m, p.path);
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string name = utf8_lossy(it->path().filename().string());
      // At least one character must stand between prefix and extension, which also keeps the
      // length below from wrapping.
      if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 || !ends_with_ogg(name))
        continue;
      // With the prefix "track", "track12.ogg" leaves "12"; a middle that doesn't parse as a
      // number is passed over.
      const std::string_view middle = std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - 4);
      if (const auto number = parse_whole_number(middle)) most = std::max(most, *number);
    }
  }
  return most;
}

float mix_cd_track(CpuState& c, std::span<float> mix) {
  MachineState& m = *c.machine;
  if (!m.cd_audio.player) return 0.0f;
  // Held locally while mixing, so `start_cd_track` can fill the slot at a track's end; without
  // one, the player goes back after the loop.
  std::unique_ptr<CdTrackPlayer, CdTrackPlayerDeleter> player = std::move(m.cd_audio.player);
  CdTrackPlayer& p = *player;
  // Full volume gives a factor of 0.7.
  const float gain = static_cast<float>(std::min(m.cd_audio.music_volume, 65535u)) / 65535.0f * 0.7f;
  const double step = p.sample_rate / output_rate;
  const std::size_t channels = static_cast<std::size_t>(p.channels);
  float peak = 0.0f;
  for (std::size_t i = 0; i < mix.size() / 2; ++i) {
    bool ended = false;
    // Two whole frames are wanted before each output frame; the track ends when the decoder can't
    // supply them.
    while (p.held() < 2 * channels) {
      if (!decode_packet(p)) {
        ended = true;
        break;
      }
    }
    if (ended) {
      // Copied out first, since `p` refers to the player destroyed on the next line.
      const u32 track = p.current_track, end = p.end_track;
      player.reset();
      if (u64{track} + 1 < end) {
        start_cd_track(c, track + 1, end);
      } else {
        queue_notification(m);
      }
      return peak;
    }
    const float left = p.ring[p.head];
    // The last channel: the same sample as the left for mono, the second one for stereo.
    const float right = p.ring[p.head + channels - 1];
    mix[2 * i] += left * gain;
    mix[2 * i + 1] += right * gain;
    // The 0.7 is divided out again, so a full-scale sample at full volume reports 1.
    peak = std::max(peak, std::fabs(left * gain / 0.7f));
    p.accumulator += step;
    while (p.accumulator >= 1.0) {
      // Above twice the output rate a step can pass more frames than are held; the limit keeps
      // `head` inside the ring.
      p.head += std::min(channels, p.held());
      p.accumulator -= 1.0;
    }
  }
  m.cd_audio.player = std::move(player);
  return peak;
}

}  // namespace recomp
