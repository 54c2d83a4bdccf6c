// Blast chunks, short-lived debris, the four impact fragment kinds and the
// rising effect an object places.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Most kinds of effect here form a chain of spawn, init and end routines. The spawn routine names
// the init routine, which fills the record at EBP and stores the address of the end routine, and
// the effect pass calls that one on expiry or landing. place_object_effect stands apart and fills
// its record itself.
template <class L> void spawn_blast_chunks(CpuState& c);
template <class L> void init_blast_chunk(CpuState& c);
template <class L> void end_blast_chunk(CpuState& c);
template <class L> void spawn_short_debris(CpuState& c);
template <class L> void init_short_debris(CpuState& c);

template <class L> void spawn_wide_fragments_forced(CpuState& c);
template <class L> void init_wide_fragment(CpuState& c);
template <class L> void end_wide_fragment(CpuState& c);
template <class L> void spawn_wide_fragments_b_forced(CpuState& c);
template <class L> void init_wide_fragment_b(CpuState& c);
template <class L> void end_wide_fragment_b(CpuState& c);
template <class L> void spawn_low_fragments_forced(CpuState& c);
template <class L> void init_low_fragment(CpuState& c);
template <class L> void end_low_fragment(CpuState& c);
template <class L> void spawn_slant_fragments_forced(CpuState& c);
template <class L> void init_slant_fragment(CpuState& c);
template <class L> void end_slant_fragment(CpuState& c);
template <class L> void place_object_effect(CpuState& c);

}  // namespace kolv
