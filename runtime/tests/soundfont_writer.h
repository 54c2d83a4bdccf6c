// Small SoundFont 2 banks written for tests, from plain lists of presets,
// instruments and samples; every list gets its terminal record.
#pragma once

#include <string>
#include <vector>

#include "cpu/types.h"

namespace recomp::testing {

// Turns plain lists of presets, instruments and samples into the bytes of a SoundFont 2 file.
// `bytes` walks the presets, then the instruments, through one zone routine that appends records
// to strings and advances running counts, so each record can store the index of its first child.
// The strings are then wrapped in nested RIFF chunks. Numbers and zone order go out as given, so
// links between records are the caller's to get right.
struct SfGen {
  u16 number;
  u16 amount;  // the raw word: a signed value, or low and high bytes of a range
};
struct SfMod {
  u16 source, destination;
  i16 amount;
  u16 amount_source = 0, transform = 0;
};
struct SfZone {
  std::vector<SfGen> gens = {};  // in file order, the instrument or sample last
  std::vector<SfMod> mods = {};
};
struct SfPreset {
  std::string name;
  u16 program = 0, bank = 0;
  std::vector<SfZone> zones;
};
struct SfInstrument {
  std::string name;
  std::vector<SfZone> zones;
};
struct SfSample {
  std::string name;
  // The positions count 16-bit points from the start of `points`, not bytes.
  u32 start, end, loop_start, loop_end, rate = 44100;
  u8 root = 60;
  i8 correction = 0;
  u16 type = 1;
};

// The low bound goes in the low byte: `range(36, 60)` gives 0x3C24.
inline constexpr u16 range(u8 low, u8 high) { return static_cast<u16>(low | high << 8); }

class SoundFontWriter {
 public:
  std::vector<SfPreset> presets;
  std::vector<SfInstrument> instruments;
  std::vector<SfSample> samples;
  std::vector<i16> points;

  std::vector<u8> bytes() const {
    std::string phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    // Running counts double as the index of the next record; being 16 bits wide, they limit each
    // table to what a u16 can index.
    u16 bag = 0, gen = 0, mod = 0;
    const auto zones = [&](const std::vector<SfZone>& list, std::string& bags, std::string& gens, std::string& mods) {
      for (const SfZone& z : list) {
        // Written before this zone's entries are counted, so it points at the first of them: after
        // a zone with two generators and one modulator, the next bag holds 2 and 1.
        put16(bags, gen), put16(bags, mod);
        for (const SfGen& g : z.gens) put16(gens, g.number), put16(gens, g.amount), ++gen;
        for (const SfMod& m : z.mods)
          put16(mods, m.source), put16(mods, m.destination), put16(mods, static_cast<u16>(m.amount)),
              put16(mods, m.amount_source), put16(mods, m.transform), ++mod;
        ++bag;
      }
    };
    for (const SfPreset& p : presets) {
      put_name(phdr, p.name), put16(phdr, p.program), put16(phdr, p.bank), put16(phdr, bag);
      put32(phdr, 0), put32(phdr, 0), put32(phdr, 0);
      zones(p.zones, pbag, pgen, pmod);
    }
    // A reader finds where a preset's zones end from the next record's bag index, so the last
    // preset needs this one.
    put_name(phdr, "EOP"), put16(phdr, 0), put16(phdr, 0), put16(phdr, bag), put32(phdr, 0), put32(phdr, 0), put32(phdr, 0);
    put16(pbag, gen), put16(pbag, mod);
    put16(pgen, 0), put16(pgen, 0);
    put16(pmod, 0), put16(pmod, 0), put16(pmod, 0), put16(pmod, 0), put16(pmod, 0);
    // Instruments have their own bag, generator and modulator tables, so their indices start again
    // from 0.
    bag = gen = mod = 0;
    for (const SfInstrument& i : instruments) {
      put_name(inst, i.name), put16(inst, bag);
      zones(i.zones, ibag, igen, imod);
    }
    put_name(inst, "EOI"), put16(inst, bag);
    put16(ibag, gen), put16(ibag, mod);
    put16(igen, 0), put16(igen, 0);
    put16(imod, 0), put16(imod, 0), put16(imod, 0), put16(imod, 0), put16(imod, 0);
    for (const SfSample& s : samples) {
      put_name(shdr, s.name), put32(shdr, s.start), put32(shdr, s.end), put32(shdr, s.loop_start);
      put32(shdr, s.loop_end), put32(shdr, s.rate);
      shdr += static_cast<char>(s.root), shdr += static_cast<char>(s.correction);
      put16(shdr, 0), put16(shdr, s.type);
    }
    // 20 bytes of name and 26 zeros make up the 46-byte sample record.
    put_name(shdr, "EOS"), shdr.append(26, '\0');

    std::string smpl;
    for (const i16 p : points) put16(smpl, static_cast<u16>(p));
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    const std::string info = list("INFO", chunk("ifil", std::string("\x02\0\x01\0", 4)));
    const std::string sdta = list("sdta", chunk("smpl", smpl));
    const std::string pdta = list("pdta", chunk("phdr", phdr) + chunk("pbag", pbag) + chunk("pmod", pmod) +
                                              chunk("pgen", pgen) + chunk("inst", inst) + chunk("ibag", ibag) +
                                              chunk("imod", imod) + chunk("igen", igen) + chunk("shdr", shdr));
    const std::string file = chunk("RIFF", "sfbk" + info + sdta + pdta);
    return std::vector<u8>(file.begin(), file.end());
  }

  static void put16(std::string& out, u16 v) { out += static_cast<char>(v & 0xFF), out += static_cast<char>(v >> 8); }
  static void put32(std::string& out, u32 v) { put16(out, static_cast<u16>(v)), put16(out, static_cast<u16>(v >> 16)); }
  // Names fill exactly 20 bytes; one of 20 or more characters is cut there and has no terminating
  // zero.
  static void put_name(std::string& out, const std::string& name) {
    std::string n = name.substr(0, 20);
    n.resize(20, '\0');
    out += n;
  }
  static std::string chunk(const char* id, const std::string& data) {
    std::string out(id, 4);
    // The size leaves out the pad byte: 3 bytes of data store 3 but take up 4.
    put32(out, static_cast<u32>(data.size()));
    out += data;
    if (data.size() & 1) out += '\0';
    return out;
  }
  // The type counts as data: a 12-byte chunk inside gives a list size of 16.
  static std::string list(const char* type, const std::string& data) { return chunk("LIST", std::string(type, 4) + data); }
};

}  // namespace recomp::testing
