// CD-audio tracks played from Ogg Vorbis files: track n is the file named by
// a pattern's prefix, n with at least two digits and ".ogg", in the pattern's
// folder of the game's files. The program description lists the patterns;
// one may apply only while a dword of guest memory holds a given value. The
// game drives the tracks through MCI (play from track to track, stop, mode,
// number of tracks) and hears of a finished play request through the MCI
// notification message {953, 1, 1}.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "cpu/types.h"

namespace recomp {

struct CpuState;
struct MachineState;

// The track being played: its decoder and the samples decoded ahead.
struct CdTrackPlayer;
struct CdTrackPlayerDeleter {
  void operator()(CdTrackPlayer* player) const;
};

struct CdAudioState {
  std::unique_ptr<CdTrackPlayer, CdTrackPlayerDeleter> player;  // none: no track plays
  u32 music_volume = 65535;  // the mixer's CD volume control, 0 to 65535
};

inline constexpr u32 mm_mcinotify = 953;
inline constexpr u32 mci_mode_play = 526;

// A pattern's folder (the game folder joined with the text before its last
// "/") and its file-name prefix (the text after).
std::pair<std::filesystem::path, std::string> split_track_pattern(const MachineState& m, std::string_view pattern);

// The file name of track n: "<prefix>07.ogg", "<prefix>123.ogg".
std::string track_file_name(std::string_view prefix, u32 track);

// Replaces whatever plays by track n, to go on up to (not including) track
// `end`. When no pattern applies or the file can't be found, opened or read
// as Ogg Vorbis, nothing plays and the notification is queued at once.
void start_cd_track(CpuState& c, u32 track, u32 end);

// MCI: play (from, to) with the end exclusive, at least one track; stop
// (no notification); the mode, always playing; the number of tracks, the
// largest number of any track file the patterns' folders hold.
void play_cd_tracks(CpuState& c, u32 from, u32 to);
void stop_cd_tracks(MachineState& m);
u32 cd_mode();
u32 cd_track_count(const MachineState& m);

// Adds the track's next `mix.size() / 2` frames to the interleaved stereo
// mix and returns their peak; at the track's end the next one starts (it is
// heard from the next pump) or the notification is queued.
float mix_cd_track(CpuState& c, std::span<float> mix);

}  // namespace recomp
