/*
 * Turns the bytes of a RIFF file into a SoundFontBank in two stages. A walk over the chunks finds
 * the sample points and the nine preset tables; then samples, instruments and presets are built in
 * that order, because zones are checked against the count of the records they name. Records keep
 * the file's order, so an index in the file is also an index in the vectors. The sample points
 * aren't copied: the bank keeps a span into the caller's bytes.
 */
#include "host/midi/soundfont.h"

#include <algorithm>
#include <cstring>

namespace recomp {
namespace {

using namespace sf2_generator;

u16 le16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
// The top byte is widened before its shift, since 80h or more shifted as an int would reach the
// sign bit. Bytes 44 AC 00 00 give 44100.
u32 le32(const u8* p) { return static_cast<u32>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<u32>(p[3]) << 24; }
bool is_id(const u8* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// The chunks directly inside a RIFF list's data: id and contents, each cut
// to what the data holds.
struct Chunk {
  const u8* id;
  std::span<const u8> data;
};

std::vector<Chunk> chunks_of(std::span<const u8> data) {
  std::vector<Chunk> out;
  std::size_t at = 0;
  // The subtraction is unsigned, so `at` must not pass the end here; the last check in the loop
  // sees to that.
  while (data.size() - at >= 8) {
    const u32 size = le32(data.data() + at + 4);
    const std::size_t room = data.size() - at - 8;
    const std::size_t taken = std::min<std::size_t>(size, room);
    out.push_back({data.data() + at, data.subspan(at + 8, taken)});
    if (size > room) break;
    // Chunks start at even offsets: one of 5 bytes at 0 is followed by the next at 14. If the pad
    // byte is missing at the very end, `at` lands one past the data.
    at += 8 + size + (size & 1);
    if (at > data.size()) break;
  }
  return out;
}

// A fixed-size record table of the preset data, terminal record included.
struct Table {
  std::span<const u8> bytes;
  std::size_t record = 1;
  std::size_t count() const { return bytes.size() / record; }
  const u8* at(std::size_t i) const { return bytes.data() + i * record; }
};

std::string name_of(const u8* p) {
  // A name that fills all 20 bytes has no closing zero, so the length is bounded as well.
  std::size_t n = 0;
  while (n < 20 && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

bool invalid_everywhere(u16 number) {
  switch (number) {
    case 14: case 18: case 19: case 20: case 42: case 49: case 55: return true;
    default: return number > last_valid;
  }
}

// Generators of sample addresses and of single notes mean nothing in a
// preset zone.
bool invalid_in_preset(u16 number) {
  switch (number) {
    case 0: case 1: case 2: case 3: case 4: case 12: case 45: case 46: case 47: case 50: case 54: case 57: case 58:
      return true;
    default: return invalid_everywhere(number);
  }
}

struct RawZone {
  Sf2Zone zone;
  // Kept apart from the target because 0 is a valid index.
  bool has_target = false;
};

// One zone from its generators and modulators. `terminal` is the generator
// that names the zone's instrument or sample and ends its list.
RawZone read_zone(const Table& gens, std::size_t gen_first, std::size_t gen_end, const Table& mods,
                  std::size_t mod_first, std::size_t mod_end, u16 terminal) {
  RawZone raw;
  Sf2Zone& z = raw.zone;
  // `n` is the generator's place in the zone, which decides whether a range counts: a key range
  // only when first, a velocity range when first or right after a leading key range. Elsewhere
  // they are ignored and the range stays 0-127.
  for (std::size_t i = gen_first, n = 0; i < gen_end; ++i, ++n) {
    const u8* g = gens.at(i);
    const u16 number = le16(g);
    if (number == key_range) {
      if (n == 0) z.key_low = g[2], z.key_high = g[3];
    } else if (number == velocity_range) {
      if (n == 0 || (n == 1 && le16(gens.at(i - 1)) == key_range)) z.velocity_low = g[2], z.velocity_high = g[3];
    } else if (number == terminal) {
      z.target = le16(g + 2);
      raw.has_target = true;
      break;  // whatever follows belongs to no zone
    } else if (terminal == instrument ? !invalid_in_preset(number) : !invalid_everywhere(number)) {
      const Sf2Generator gen{number, static_cast<i16>(le16(g + 2))};
      auto same = std::find_if(z.generators.begin(), z.generators.end(),
                               [&](const Sf2Generator& o) { return o.number == number; });
      // A repeated generator overwrites the earlier one, so each number occurs at most once in a
      // zone.
      if (same != z.generators.end()) *same = gen; else z.generators.push_back(gen);
    }
  }
  for (std::size_t i = mod_first; i < mod_end; ++i) {
    const u8* m = mods.at(i);
    z.modulators.push_back({le16(m), le16(m + 2), static_cast<i16>(le16(m + 4)), le16(m + 6), le16(m + 8)});
  }
  return raw;
}

// The amount is left out on purpose: a zone's modulator that differs from the global one only in
// amount replaces it.
bool same_modulator(const Sf2Modulator& a, const Sf2Modulator& b) {
  return a.source == b.source && a.destination == b.destination && a.amount_source == b.amount_source &&
         a.transform == b.transform;
}

// The zone with the global zone's generators and modulators that it doesn't
// override itself.
void fold_in_global(Sf2Zone& zone, const Sf2Zone& global) {
  for (const Sf2Generator& g : global.generators)
    if (std::none_of(zone.generators.begin(), zone.generators.end(),
                     [&](const Sf2Generator& o) { return o.number == g.number; }))
      zone.generators.push_back(g);
  // Taken before anything is appended, so global modulators are compared with the zone's own only
  // and not with each other.
  const std::size_t own = zone.modulators.size();
  for (const Sf2Modulator& m : global.modulators)
    if (std::none_of(zone.modulators.begin(), zone.modulators.begin() + static_cast<std::ptrdiff_t>(own),
                     [&](const Sf2Modulator& o) { return same_modulator(o, m); }))
      zone.modulators.push_back(m);
}

// The zones of one preset or instrument: bags [bag_first, bag_end) of the
// bag table. A first zone without a target is the global zone; a later one
// is dropped, and so is a zone whose target is past `targets`.
std::vector<Sf2Zone> read_zones(const Table& bags, std::size_t bag_first, std::size_t bag_end, const Table& gens,
                                const Table& mods, u16 terminal, std::size_t targets) {
  std::vector<Sf2Zone> zones;
  std::optional<Sf2Zone> global;
  // The last bag only closes the zone before it: 3 bags make at most 2 zones. Without the test for
  // 0 the subtraction would wrap on an empty table.
  bag_end = std::min(bag_end, bags.count() == 0 ? 0 : bags.count() - 1);
  for (std::size_t b = bag_first; b < bag_end; ++b) {
    // A zone's lists end where the next bag's begin, cut to the table. A start at or past the end
    // gives an empty list, as the loops in read_zone then don't run.
    const std::size_t gen_first = le16(bags.at(b)), gen_end = std::min<std::size_t>(le16(bags.at(b + 1)), gens.count());
    const std::size_t mod_first = le16(bags.at(b) + 2), mod_end = std::min<std::size_t>(le16(bags.at(b + 1) + 2), mods.count());
    RawZone raw = read_zone(gens, gen_first, gen_end, mods, mod_first, mod_end, terminal);
    if (!raw.has_target) {
      if (b == bag_first) global = std::move(raw.zone);
      continue;
    }
    if (raw.zone.target >= targets) continue;
    zones.push_back(std::move(raw.zone));
  }
  if (global)
    for (Sf2Zone& z : zones) fold_in_global(z, *global);
  return zones;
}

}  // namespace

std::variant<SoundFontBank, std::string> read_soundfont(std::span<const u8> file) {
  if (file.size() < 12 || !is_id(file.data(), "RIFF") || !is_id(file.data() + 8, "sfbk"))
    return std::string("not a SoundFont 2 bank (no RIFF form of type sfbk)");
  // The RIFF size counts the 4 bytes of the form type, which the body leaves out: a size of 92 in
  // a file of 100 bytes gives a body of 88.
  const std::size_t riff_size = std::min<std::size_t>(le32(file.data() + 4), file.size() - 8);
  const std::span<const u8> body = file.subspan(12, riff_size >= 4 ? riff_size - 4 : 0);

  SoundFontBank bank;
  Table phdr{{}, 38}, pbag{{}, 4}, pmod{{}, 10}, pgen{{}, 4}, inst{{}, 22}, ibag{{}, 4}, imod{{}, 10}, igen{{}, 4},
      shdr{{}, 46};
  bool have_samples = false, have_presets = false;
  for (const Chunk& list : chunks_of(body)) {
    if (!is_id(list.id, "LIST") || list.data.size() < 4) continue;
    const std::span<const u8> inside = list.data.subspan(4);
    if (is_id(list.data.data(), "sdta")) {
      for (const Chunk& c : chunks_of(inside))
        if (is_id(c.id, "smpl")) bank.sample_data = c.data, have_samples = true;
    } else if (is_id(list.data.data(), "pdta")) {
      have_presets = true;
      for (const Chunk& c : chunks_of(inside)) {
        // When a chunk id comes twice, the later one replaces the earlier; a table not found stays
        // empty.
        for (auto [id, table] : {std::pair{"phdr", &phdr}, {"pbag", &pbag}, {"pmod", &pmod}, {"pgen", &pgen},
                                 {"inst", &inst}, {"ibag", &ibag}, {"imod", &imod}, {"igen", &igen}, {"shdr", &shdr}})
          if (is_id(c.id, id)) table->bytes = c.data;
      }
    }
  }
  if (!have_samples) return std::string("the SoundFont bank has no sample data");
  if (!have_presets) return std::string("the SoundFont bank has no preset data");
  for (const Table* t : {&phdr, &pbag, &pmod, &pgen, &inst, &ibag, &imod, &igen, &shdr})
    if (t->bytes.size() % t->record != 0) return std::string("the SoundFont bank's preset data is damaged");
  // Two records are the least that hold anything, one real and the terminal. The bag, generator
  // and modulator tables may be empty, which gives records without zones.
  if (phdr.count() < 2 || inst.count() < 2 || shdr.count() < 2)
    return std::string("the SoundFont bank holds no presets, instruments or samples");

  const u64 points = bank.sample_data.size() / 2;
  for (std::size_t i = 0; i + 1 < shdr.count(); ++i) {
    const u8* h = shdr.at(i);
    Sf2Sample s;
    s.name = name_of(h);
    s.start = le32(h + 20);
    s.end = le32(h + 24);
    s.loop_start = le32(h + 28);
    s.loop_end = le32(h + 32);
    s.rate = le32(h + 36);
    s.root_key = h[40];
    s.correction = static_cast<i8>(h[41]);
    s.type = le16(h + 44);
    // An unusable sample still goes into the list, or the indices in later zones would shift. The
    // loop points aren't part of the test.
    s.usable = s.start < s.end && s.end <= points && s.rate != 0 && (s.type & 0x8000) == 0;
    bank.samples.push_back(std::move(s));
  }
  for (std::size_t i = 0; i + 1 < inst.count(); ++i) {
    Sf2Instrument instrument;
    instrument.name = name_of(inst.at(i));
    // The next record's bag index ends this one's zones: 0 here and 3 there give bags 0 to 2. The
    // terminal record supplies it for the last instrument.
    instrument.zones = read_zones(ibag, le16(inst.at(i) + 20), le16(inst.at(i + 1) + 20), igen, imod, sample_id,
                                  bank.samples.size());
    // Indexing is in range because read_zones has dropped targets past the samples. An instrument
    // left with no zones stays, to keep its index.
    std::erase_if(instrument.zones, [&](const Sf2Zone& z) { return !bank.samples[z.target].usable; });
    bank.instruments.push_back(std::move(instrument));
  }
  for (std::size_t i = 0; i + 1 < phdr.count(); ++i) {
    const u8* h = phdr.at(i);
    Sf2Preset preset;
    preset.name = name_of(h);
    preset.program = le16(h + 20);
    preset.bank = le16(h + 22);
    preset.zones = read_zones(pbag, le16(h + 24), le16(phdr.at(i + 1) + 24), pgen, pmod, instrument,
                              bank.instruments.size());
    bank.presets.push_back(std::move(preset));
  }
  return bank;
}

}  // namespace recomp
