// The routines whose whole work is one fixed stereo pair.
#include "front_end_screens/stereo_pairs.h"

namespace kolv {

namespace {

// One fixed pair with the registers its copy keeps saved around it.
template <class L>
void fixed_pair(CpuState& c, recomp::Routine self, u32 left, u32 right) {
  recomp::function_entry(c, self);
  if (!play_kept_stereo_pair<L>(c, self, 1, left, right)) return;
  recomp::guest_return(c);
}

}  // namespace

void play_stereo_pair_21_22(CpuState& c) { fixed_pair<Dos>(c, Dos::play_stereo_pair_21_22, 21, 22); }

template <class L>
void play_stereo_pair_25_26(CpuState& c) {
  fixed_pair<L>(c, L::play_stereo_pair_25_26, 25, 26);
}
template <class L>
void play_stereo_pair_33_34(CpuState& c) {
  fixed_pair<L>(c, L::play_stereo_pair_33_34, 33, 34);
}
template <class L>
void play_stereo_pair_59_60(CpuState& c) {
  fixed_pair<L>(c, L::play_stereo_pair_59_60, 59, 60);
}
template <class L>
void play_stereo_pair_35_36(CpuState& c) {
  fixed_pair<L>(c, L::play_stereo_pair_35_36, 35, 36);
}

KOLV_FOR_BOTH_RELEASES(play_stereo_pair_25_26)
KOLV_FOR_BOTH_RELEASES(play_stereo_pair_33_34)
KOLV_FOR_BOTH_RELEASES(play_stereo_pair_59_60)
KOLV_FOR_BOTH_RELEASES(play_stereo_pair_35_36)

}  // namespace kolv
