// The General MIDI bank, taken into the program's read-only data from the
// installed file when the program is built.
#include "host/midi/midi_synth.h"

#ifndef KOLV_SOUND_BANK_PATH
#error "KOLV_SOUND_BANK_PATH names the SoundFont bank to embed"
#endif

asm(".pushsection .rodata.kolv_sound_bank,\"a\",@progbits\n"
    ".balign 16\n"
    ".globl kolv_sound_bank_start\n"
    ".hidden kolv_sound_bank_start\n"
    "kolv_sound_bank_start:\n"
    ".incbin \"" KOLV_SOUND_BANK_PATH "\"\n"
    ".globl kolv_sound_bank_end\n"
    ".hidden kolv_sound_bank_end\n"
    "kolv_sound_bank_end:\n"
    ".popsection\n");

extern "C" __attribute__((visibility("hidden"))) const unsigned char kolv_sound_bank_start[];
extern "C" __attribute__((visibility("hidden"))) const unsigned char kolv_sound_bank_end[];

namespace recomp {

std::span<const u8> embedded_sound_bank() {
  return {kolv_sound_bank_start, static_cast<std::size_t>(kolv_sound_bank_end - kolv_sound_bank_start)};
}

}  // namespace recomp
