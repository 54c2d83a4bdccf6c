/*
 * Prints one line to standard output and gives back an empty optional.
 */
#include "host/midi/midi_synth.h"

#include <cstdio>

namespace recomp {

std::optional<MidiSynthesiser> create_midi_synthesiser() {
  std::printf("the MIDI synthesizer can't start: the synthesizer isn't built yet\n");
  return std::nullopt;
}

}  // namespace recomp
