// The synthesiser instances: FluidSynth, with a SoundFont loader of its own
// that hands every instance the one bank read in memory. The bank's presets,
// zones, samples and modulators are made once; an instance adds only its
// voices, channels and effects.
#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "base/run_log.h"
#include "host/midi/midi_synth.h"
#include "host/midi/soundfont.h"

namespace recomp {

// One zone as the synthesiser applies it.
struct PreparedZone {
  // Points into the `bank` member of the PreparedSoundBank that holds this record, so the zone
  // lists there must not grow or move once the zones are prepared.
  const Sf2Zone* zone = nullptr;
  // Owned, but freed by the destructor of PreparedSoundBank and not by this struct, so a copied
  // zone shares the same pointers.
  std::vector<fluid_mod_t*> modulators;
  // Borrowed from the bank's `samples`; null where the sample is unusable or couldn't be made, and
  // such a zone gives no voice.
  fluid_sample_t* sample = nullptr;  // instrument zones
};

// Everything the instances share, read-only once prepare_sound_bank returns it. It can't be
// copied, because its zones point into its own `bank` and its raw handles are freed exactly once,
// here.
struct PreparedSoundBank {
  SoundFontBank bank;
  std::vector<fluid_sample_t*> samples;                  // by sample index; none for unusable ones
  std::vector<std::vector<PreparedZone>> preset_zones;   // by preset index
  std::vector<std::vector<PreparedZone>> instrument_zones;
  // Bank 128 with program 5 has the key 0x800005. Where two presets share a key, the first in the
  // file is kept.
  std::map<u32, std::size_t> preset_of;                  // bank << 16 | program -> preset index

  PreparedSoundBank() = default;
  PreparedSoundBank(const PreparedSoundBank&) = delete;
  PreparedSoundBank& operator=(const PreparedSoundBank&) = delete;
  ~PreparedSoundBank() {
    // The body runs before the members are destroyed, so the zones and sample bytes that the
    // handles refer to still exist here.
    for (auto* zones : {&preset_zones, &instrument_zones})
      for (auto& list : *zones)
        for (PreparedZone& z : list)
          for (fluid_mod_t* m : z.modulators) delete_fluid_mod(m);
    for (fluid_sample_t* s : samples)
      if (s) delete_fluid_sample(s);
  }
};

namespace {

// The synthesiser's own messages: errors go to the run log, the rest is
// dropped.
void log_synth_message(int level, const char* message, void*) {
  // FluidSynth numbers its levels from the gravest up, so this lets panics and errors through.
  if (level <= FLUID_ERR) write_run_log_line(std::string("MIDI synthesizer: ") + message);
}

// The settings every instance shares; made once and kept for the process.
fluid_settings_t* synth_settings() {
  // A failed creation is kept too: the null stays for the process, and every later start fails on
  // it.
  static fluid_settings_t* const settings = [] {
    // The log functions go in first, so that messages from making the settings already pass
    // through them.
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
      fluid_set_log_function(level, log_synth_message, nullptr);
    fluid_settings_t* s = new_fluid_settings();
    if (s == nullptr) return s;
    fluid_settings_setnum(s, "synth.sample-rate", midi_sample_rate);
    fluid_settings_setint(s, "synth.polyphony", 64);
    fluid_settings_setint(s, "synth.reverb.active", 1);
    fluid_settings_setint(s, "synth.chorus.active", 1);
    // One audio channel is one stereo pair, which matches the single left and right buffers that
    // `render` passes.
    fluid_settings_setint(s, "synth.audio-channels", 1);
    fluid_settings_setint(s, "synth.audio-groups", 1);
    fluid_settings_setint(s, "synth.cpu-cores", 1);
    fluid_settings_setint(s, "synth.threadsafe-api", 0);  // one thread drives each instance
    return s;
  }();
  return settings;
}

// A modulator of the file as the synthesiser takes it; none for one it
// can't use (an unknown source or curve, a link to another modulator).
fluid_mod_t* synth_modulator(const Sf2Modulator& m) {
  // Splits a SoundFont source word: bits 0 to 6 the index, bit 7 a MIDI controller, bit 8 the
  // direction, bit 9 the polarity, the rest the curve. For 0x0502 that gives index 2 (velocity), a
  // general source, negative, unipolar, curve 1, which is concave.
  const auto flags_of = [](u16 source, int& index, int& flags) {
    index = source & 0x7F;
    const bool cc = (source & 0x80) != 0;
    const int curve = source >> 10;
    if (curve > 3) return false;
    if (cc) {
      // Bank select, data entry, the parameter number controllers and the channel mode messages
      // carry commands, not a level, so they can't drive a modulator.
      if (index == 0 || index == 6 || index == 32 || index == 38 || (index >= 98 && index <= 101) || index >= 120)
        return false;
    } else if (index != 0 && index != 2 && index != 3 && index != 10 && index != 13 && index != 14 && index != 16) {
      return false;
    }
    // FluidSynth's curve flags are the file's curve numbers shifted left by two, so curve 1
    // becomes 4, FLUID_MOD_CONCAVE.
    flags = (cc ? FLUID_MOD_CC : FLUID_MOD_GC) | ((source >> 8) & 1 ? FLUID_MOD_NEGATIVE : 0) |
            ((source >> 9) & 1 ? FLUID_MOD_BIPOLAR : 0) | curve << 2;
    return true;
  };
  int index1 = 0, flags1 = 0, index2 = 0, flags2 = 0;
  if (!flags_of(m.source, index1, flags1) || !flags_of(m.amount_source, index2, flags2)) return nullptr;
  // Index 0 is let through by `flags_of` because it is valid as the second source, where it means
  // a constant factor of one; as the first source it leaves nothing to modulate with.
  if ((flags1 & FLUID_MOD_CC) == 0 && index1 == FLUID_MOD_NONE) return nullptr;  // no source: no effect
  if (m.destination > sf2_generator::last_valid || m.transform != 0) return nullptr;
  fluid_mod_t* mod = new_fluid_mod();
  if (mod == nullptr) return nullptr;
  fluid_mod_set_source1(mod, index1, flags1);
  fluid_mod_set_source2(mod, index2, flags2);
  fluid_mod_set_dest(mod, m.destination);
  fluid_mod_set_amount(mod, m.amount);
  return mod;
}

// Gives one prepared zone for each zone, in the same order. A modulator that can't be used is
// dropped alone and its zone stays. The result points into `zones`, so the argument must already
// be in its final place.
std::vector<PreparedZone> prepare_zones(const std::vector<Sf2Zone>& zones) {
  std::vector<PreparedZone> out;
  for (const Sf2Zone& z : zones) {
    PreparedZone p{&z, {}, nullptr};
    for (const Sf2Modulator& m : z.modulators)
      if (fluid_mod_t* mod = synth_modulator(m)) p.modulators.push_back(mod);
    out.push_back(std::move(p));
  }
  return out;
}

// Null for an unusable sample or a failed allocation; the caller stores the null as well, so that
// sample indices keep matching the file's.
fluid_sample_t* prepare_sample(const SoundFontBank& bank, const Sf2Sample& s) {
  if (!s.usable) return nullptr;
  fluid_sample_t* sample = new_fluid_sample();
  if (sample == nullptr) return nullptr;
  // The points stay in the bank's bytes; nothing is copied.
  short* data = const_cast<short*>(reinterpret_cast<const short*>(bank.sample_data.data())) + s.start;
  const u32 frames = s.end - s.start;
  fluid_sample_set_name(sample, s.name.c_str());
  // The null is the absent 24-bit part, and the final 0 tells FluidSynth not to copy, which ties
  // the sample's life to the bank's bytes.
  fluid_sample_set_sound_data(sample, data, nullptr, frames, s.rate, 0);
  // The file counts loop points from the start of all sample data, FluidSynth from the start of
  // this sample. With start 1000, end 5000 and a loop from 1200 to 4800, the sample has 4000
  // frames and loops from 200 to 3800.
  u32 loop_start = s.loop_start >= s.start ? s.loop_start - s.start : 0;
  u32 loop_end = s.loop_end >= s.start ? s.loop_end - s.start : 0;
  // A loop that is empty, reversed or runs past the end is replaced by the whole sample; a loop
  // ending exactly at `frames` is kept.
  if (loop_end > frames || loop_start >= loop_end) {
    loop_start = 0;
    loop_end = frames;
  }
  fluid_sample_set_loop(sample, loop_start, loop_end);
  fluid_sample_set_pitch(sample, std::min<int>(s.root_key, 127), s.correction);
  // Measures the peak within the loop, so that FluidSynth can end inaudible voices early; the
  // points and the loop must be set before it.
  fluid_voice_optimize_sample(sample);
  return sample;
}

// ---- The loader and its SoundFont objects, one set per instance ----

struct SfontObjects {
  // Borrowed: the SynthInstance that owns the synthesiser keeps the bank alive.
  const PreparedSoundBank* bank;
  std::vector<fluid_preset_t*> presets;  // by preset index
  std::size_t next = 0;                   // iteration
};

SfontObjects& objects_of(fluid_sfont_t* sfont) { return *static_cast<SfontObjects*>(fluid_sfont_get_data(sfont)); }

const char* sfont_name(fluid_sfont_t*) { return "General MIDI"; }

// Looks the pair up in the shared map, then returns this instance's own preset object at the same
// index. Null tells FluidSynth that the font has no such preset.
fluid_preset_t* sfont_preset(fluid_sfont_t* sfont, int bank, int program) {
  SfontObjects& o = objects_of(sfont);
  const auto found = o.bank->preset_of.find(static_cast<u32>(bank) << 16 | static_cast<u32>(program & 0xFFFF));
  return found == o.bank->preset_of.end() ? nullptr : o.presets[found->second];
}

void sfont_iteration_start(fluid_sfont_t* sfont) { objects_of(sfont).next = 0; }

fluid_preset_t* sfont_iteration_next(fluid_sfont_t* sfont) {
  SfontObjects& o = objects_of(sfont);
  return o.next < o.presets.size() ? o.presets[o.next++] : nullptr;
}

// Also cleans up after a load that failed halfway, when `presets` holds only those made so far.
// The presets go first, as they refer to the font.
int sfont_free(fluid_sfont_t* sfont) {
  SfontObjects* o = &objects_of(sfont);
  for (fluid_preset_t* p : o->presets) delete_fluid_preset(p);
  delete o;
  delete_fluid_sfont(sfont);
  return 0;
}

// The preset's data pointer holds an index, not an address, and must never be dereferenced; index
// 0 is stored as a null pointer.
std::size_t preset_index(fluid_preset_t* preset) { return reinterpret_cast<std::size_t>(fluid_preset_get_data(preset)); }
const PreparedSoundBank& bank_of(fluid_preset_t* preset) { return *objects_of(fluid_preset_get_sfont(preset)).bank; }

const char* preset_name(fluid_preset_t* preset) { return bank_of(preset).bank.presets[preset_index(preset)].name.c_str(); }
int preset_bank(fluid_preset_t* preset) { return bank_of(preset).bank.presets[preset_index(preset)].bank; }
int preset_program(fluid_preset_t* preset) { return bank_of(preset).bank.presets[preset_index(preset)].program; }

// A note: one voice for every instrument zone under every preset zone that
// holds the key and velocity. Instrument generators set the voice's values,
// preset generators add to them.
int preset_note_on(fluid_preset_t* preset, fluid_synth_t* synth, int channel, int key, int velocity) {
  const PreparedSoundBank& b = bank_of(preset);
  for (const PreparedZone& pz : b.preset_zones[preset_index(preset)]) {
    if (!pz.zone->covers(key, velocity)) continue;
    // A preset zone's target is an instrument index, an instrument zone's a sample index. If two
    // preset zones match and each leads to an instrument with two matching zones, the note takes
    // four voices.
    for (const PreparedZone& iz : b.instrument_zones[pz.zone->target]) {
      if (!iz.zone->covers(key, velocity) || iz.sample == nullptr) continue;
      fluid_voice_t* voice = fluid_synth_alloc_voice(synth, iz.sample, channel, key, velocity);
      // Ends the note here; voices already started for it go on sounding.
      if (voice == nullptr) return FLUID_FAILED;
      // The order matters: setting replaces a value and incrementing adds to it, so an instrument
      // amount of 100 and a preset amount of 50 give 150. Setting last would lose the preset's
      // part.
      for (const Sf2Generator& g : iz.zone->generators) fluid_voice_gen_set(voice, g.number, g.amount);
      // A new voice already has FluidSynth's default modulators; overwriting replaces an identical
      // one, while the preset's modulators below add their amount to it.
      for (fluid_mod_t* m : iz.modulators) fluid_voice_add_mod(voice, m, FLUID_VOICE_OVERWRITE);
      for (const Sf2Generator& g : pz.zone->generators) fluid_voice_gen_incr(voice, g.number, g.amount);
      for (fluid_mod_t* m : pz.modulators) fluid_voice_add_mod(voice, m, FLUID_VOICE_ADD);
      // Started last, once all generators and modulators are in place.
      fluid_synth_start_voice(synth, voice);
    }
  }
  return FLUID_OK;
}

// The file name is ignored: whatever is asked for, the result is a new font object over the bank
// stored in the loader's data.
fluid_sfont_t* loader_load(fluid_sfloader_t* loader, const char*) {
  const auto* bank = static_cast<const PreparedSoundBank*>(fluid_sfloader_get_data(loader));
  fluid_sfont_t* sfont = new_fluid_sfont(sfont_name, sfont_preset, sfont_iteration_start, sfont_iteration_next, sfont_free);
  if (sfont == nullptr) return nullptr;
  auto* objects = new SfontObjects{bank, {}, 0};
  // Set before the presets are made, since `sfont_free` and the preset callbacks reach the bank
  // through it.
  fluid_sfont_set_data(sfont, objects);
  for (std::size_t i = 0; i < bank->bank.presets.size(); ++i) {
    fluid_preset_t* p = new_fluid_preset(sfont, preset_name, preset_bank, preset_program, preset_note_on,
                                         delete_fluid_preset);
    if (p == nullptr) {
      sfont_free(sfont);
      return nullptr;
    }
    // Presets are made in the bank's order, so `i` is also the position in `objects->presets`,
    // which `sfont_preset` relies on.
    fluid_preset_set_data(p, reinterpret_cast<void*>(i));
    objects->presets.push_back(p);
  }
  return sfont;
}

// One running synthesiser with the bank it plays from; the bank outlives it.
struct SynthInstance {
  std::shared_ptr<const PreparedSoundBank> bank;
  fluid_synth_t* synth = nullptr;
  SynthInstance() = default;
  SynthInstance(const SynthInstance&) = delete;
  SynthInstance& operator=(const SynthInstance&) = delete;
  ~SynthInstance() {
    // Runs before the `bank` member is released, so the synthesiser's voices and fonts are gone
    // before the samples can be.
    if (synth) delete_fluid_synth(synth);
  }
};

// `status` is the message type with its low four bits clear and the channel apart; a value such as
// 0x93 matches no case and is ignored.
void play_short(fluid_synth_t* s, u8 channel, u8 status, u8 data1, u8 data2) {
  switch (status) {
    case 0x80: fluid_synth_noteoff(s, channel, data1); break;
    case 0x90: fluid_synth_noteon(s, channel, data1, data2); break;
    case 0xA0: fluid_synth_key_pressure(s, channel, data1, data2); break;
    case 0xB0: fluid_synth_cc(s, channel, data1, data2); break;
    case 0xC0: fluid_synth_program_change(s, channel, data1); break;
    case 0xD0: fluid_synth_channel_pressure(s, channel, data1); break;
    // Joins two 7-bit halves, low one first: 0 and 64 give 8192, the centre.
    case 0xE0: fluid_synth_pitch_bend(s, channel, data1 | data2 << 7); break;
    default: break;
  }
}

}  // namespace

// Returns the reader's error text, or the shared bank. Samples are prepared before instruments,
// because instrument zones look their sample up by index.
std::variant<std::shared_ptr<const PreparedSoundBank>, std::string> prepare_sound_bank(std::span<const u8> file) {
  auto read = read_soundfont(file);
  if (auto* error = std::get_if<std::string>(&read)) return *error;
  auto prepared = std::make_shared<PreparedSoundBank>();
  // Moved into its final place before anything is prepared, because the samples and zones made
  // below keep pointers into it.
  prepared->bank = std::move(std::get<SoundFontBank>(read));
  const SoundFontBank& bank = prepared->bank;
  for (const Sf2Sample& s : bank.samples) prepared->samples.push_back(prepare_sample(bank, s));
  for (const Sf2Instrument& i : bank.instruments) {
    prepared->instrument_zones.push_back(prepare_zones(i.zones));
    for (PreparedZone& z : prepared->instrument_zones.back()) z.sample = prepared->samples[z.zone->target];
  }
  for (std::size_t i = 0; i < bank.presets.size(); ++i) {
    prepared->preset_zones.push_back(prepare_zones(bank.presets[i].zones));
    prepared->preset_of.try_emplace(u32{bank.presets[i].bank} << 16 | bank.presets[i].program, i);
  }
  return std::shared_ptr<const PreparedSoundBank>(std::move(prepared));
}

std::shared_ptr<const PreparedSoundBank> load_sound_bank() {
  static std::once_flag once;
  static std::shared_ptr<const PreparedSoundBank> bank;
  // Tried once for the process, with simultaneous callers waiting for the result. After a failure
  // `bank` stays null, and later calls return null without another attempt or message.
  std::call_once(once, [] {
    auto prepared = prepare_sound_bank(embedded_sound_bank());
    if (auto* error = std::get_if<std::string>(&prepared)) {
      std::printf("the MIDI sound bank can't be read: %s\n", error->c_str());
      std::fflush(stdout);
      return;
    }
    bank = std::get<std::shared_ptr<const PreparedSoundBank>>(prepared);
  });
  return bank;
}

std::optional<MidiSynthesiser> start_synthesizer() {
  auto bank = load_sound_bank();
  if (!bank) return std::nullopt;
  return start_synthesizer_on(std::move(bank));
}

// Every failure prints its reason and returns nothing; the synthesiser made so far is deleted with
// `instance`.
std::optional<MidiSynthesiser> start_synthesizer_on(std::shared_ptr<const PreparedSoundBank> bank) {
  const auto fail = [](const char* reason) -> std::optional<MidiSynthesiser> {
    std::printf("the MIDI synthesizer can't start: %s\n", reason);
    std::fflush(stdout);
    return std::nullopt;
  };
  fluid_settings_t* settings = synth_settings();
  if (settings == nullptr) return fail("its settings can't be made");
  // Shared by all the functions stored below, so the synthesiser lives until the last copy of them
  // is gone.
  auto instance = std::make_shared<SynthInstance>();
  instance->bank = bank;
  instance->synth = new_fluid_synth(settings);
  fluid_synth_t* s = instance->synth;
  if (s == nullptr) return fail("the synthesizer can't be made");
  fluid_sfloader_t* loader = new_fluid_sfloader(loader_load, delete_fluid_sfloader);
  if (loader == nullptr) return fail("its SoundFont loader can't be made");
  // Must come before the load, which calls `loader_load` and reads this pointer. The cast only
  // fits the untyped data slot; the loader takes it back as const.
  fluid_sfloader_set_data(loader, const_cast<PreparedSoundBank*>(bank.get()));
  fluid_synth_add_sfloader(s, loader);  // the synthesiser owns it from here
  // The name is only a label passed to the loader. The 1 makes the channels choose their presets
  // again from the newly loaded font.
  if (fluid_synth_sfload(s, "embedded General MIDI bank", 1) == FLUID_FAILED)
    return fail("the sound bank can't be loaded into it");

  MidiSynthesiser synth;
  // Neither these functions nor the synthesiser take a lock, so one instance must be driven by one
  // thread at a time.
  synth.play_short_message = [instance](u8 channel, u8 status, u8 data1, u8 data2) {
    play_short(instance->synth, channel, status, data1, data2);
  };
  synth.end_all_notes = [instance](bool with_release) {
    if (with_release) {
      // Channel -1 means all channels. Notes off lets each note fade through its release, while
      // sounds off below cuts it at once.
      fluid_synth_all_notes_off(instance->synth, -1);
    } else {
      fluid_synth_all_sounds_off(instance->synth, -1);
    }
  };
  synth.reset_controllers = [instance] {
    // Controller 121 is MIDI's "reset all controllers", sent to each of the 16 channels.
    for (int channel = 0; channel < 16; ++channel) fluid_synth_cc(instance->synth, channel, 121, 0);
  };
  synth.reset = [instance] { fluid_synth_system_reset(instance->synth); };
  synth.render = [instance](float* left, float* right, std::size_t frames) {
    // In pieces the synthesiser's int length can hold.
    while (frames > 0) {
      // A request for 2,500,000 frames becomes two pieces of 1,048,576 and one of 402,848; zero
      // frames write nothing.
      const int n = static_cast<int>(std::min<std::size_t>(frames, 1 << 20));
      // Offset 0 and step 1 for each side write two separate buffers, not interleaved ones.
      fluid_synth_write_float(instance->synth, n, left, 0, 1, right, 0, 1);
      left += n;
      right += n;
      frames -= static_cast<std::size_t>(n);
    }
  };
  return synth;
}

}  // namespace recomp
