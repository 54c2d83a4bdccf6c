// A SoundFont 2 bank read into plain records: the presets with their zones,
// the instruments with theirs, and the samples, which stay where they lie in
// the bank's bytes. Reading is all a bank needs: the zones' generators come
// already merged, so that a note needs one pass over each list.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cpu/types.h"

namespace recomp {

// Generator numbers of the format that reading treats specially.
namespace sf2_generator {
inline constexpr u16 instrument = 41;
inline constexpr u16 key_range = 43;
inline constexpr u16 velocity_range = 44;
inline constexpr u16 sample_id = 53;
inline constexpr u16 last_valid = 58;  // overridingRootKey
}  // namespace sf2_generator

struct Sf2Generator {
  u16 number = 0;
  i16 amount = 0;
  bool operator==(const Sf2Generator&) const = default;
};

struct Sf2Modulator {
  u16 source = 0;         // the format's source enumerator
  u16 destination = 0;    // a generator number
  i16 amount = 0;
  u16 amount_source = 0;  // the second source
  u16 transform = 0;
  bool operator==(const Sf2Modulator&) const = default;
};

// One zone, with its global zone folded in: a generator or modulator of the
// zone itself replaces the global one of the same kind.
struct Sf2Zone {
  u8 key_low = 0, key_high = 127;
  u8 velocity_low = 0, velocity_high = 127;
  std::vector<Sf2Generator> generators;  // without the ranges and the instrument or sample
  std::vector<Sf2Modulator> modulators;  // the zone's own first
  u32 target = 0;                        // instrument (preset zone) or sample (instrument zone) index

  bool covers(int key, int velocity) const {
    return key >= key_low && key <= key_high && velocity >= velocity_low && velocity <= velocity_high;
  }
};

struct Sf2Preset {
  std::string name;
  u16 program = 0;
  u16 bank = 0;
  std::vector<Sf2Zone> zones;
};

struct Sf2Instrument {
  std::string name;
  std::vector<Sf2Zone> zones;
};

struct Sf2Sample {
  std::string name;
  u32 start = 0, end = 0;  // sample points of the bank's data; `end` is one past the last
  u32 loop_start = 0, loop_end = 0;  // absolute, `loop_end` the first point after the loop
  u32 rate = 0;
  u8 root_key = 60;
  i8 correction = 0;  // cents
  u16 type = 1;       // 1 mono, 2 right, 4 left, 8 linked; 8000h in ROM
  // Whether its points lie inside the data, end after start; zones of
  // instruments never name a sample that isn't.
  bool usable = false;
};

struct SoundFontBank {
  std::vector<Sf2Preset> presets;
  std::vector<Sf2Instrument> instruments;
  std::vector<Sf2Sample> samples;
  std::span<const u8> sample_data;  // 16-bit little-endian points
};

// Reads a bank from its bytes; the bank refers to `file` for its samples, so
// the bytes must outlive it. A text tells what is wrong with a file that
// isn't a SoundFont 2 bank this can read.
std::variant<SoundFontBank, std::string> read_soundfont(std::span<const u8> file);

}  // namespace recomp
