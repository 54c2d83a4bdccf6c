// The arrows of the link set-up screen's first two rows: the kind of link
// (three kinds, folded with the options screen's variant into `link_mode`)
// and the map of the link game, stepped over the entries of the map list of
// the chosen number of players that hold a map.
#include "front_end_screens/link_fields.h"
#include "front_end_screens/stereo_pairs.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd8;
using recomp::wr8;

namespace {

constexpr u8 row_forward = 2, row_back = 3;
constexpr u32 link_type_row = 0, map_row = 1;
constexpr u8 link_type_count = 3;
// The kind of link whose two variants the options screen chooses.
constexpr u8 link_type_with_variants = 2;
constexpr u8 two_players = 2;
constexpr u32 arrow_left_effect = 31, arrow_right_effect = 32;
// The DOS map lists hold eight entries; the Windows choice runs over 64.
template <class L>
constexpr u8 map_choice_mask = L::is_dos ? 7 : 63;

// The arrow's stereo pair with the registers its copy keeps saved around it:
// EAX and EDX in the DOS release, every general register in the Windows one.
template <class L>
[[nodiscard]] bool play_arrow_pair(CpuState& c, recomp::Routine self) {
  return play_kept_stereo_pair<L>(c, self, 1, arrow_left_effect, arrow_right_effect);
}

// Call sites after the stereo pair's five.
constexpr u32 after_pair = 6;

template <class L>
void step_link_type(CpuState& c, recomp::Routine self, bool forward) {
  recomp::function_entry(c, self);
  if (get(c, L::link_connected_flag) != 0) return recomp::guest_return(c);
  if (!play_arrow_pair<L>(c, self)) return;
  if (get(c, L::text_entry_flag) == 0) {
    wr8(c, L::link_row_states + link_type_row, forward ? row_forward : row_back);
    const u8 stepped = static_cast<u8>(get(c, L::link_type) + (forward ? 1 : -1));
    const auto signed_type = static_cast<int8_t>(stepped);
    u8 type = stepped;
    if (!forward && signed_type < 0) type = link_type_count - 1;
    if (forward && signed_type >= static_cast<int8_t>(link_type_count)) type = 0;
    put(c, L::link_type, type);
  }
  GUEST_CALL(c, L::update_link_mode, recomp::return_point(self, after_pair));
  recomp::guest_return(c);
}

template <class L>
u8 stepped_map_choice(CpuState& c, bool forward) {
  return static_cast<u8>((get(c, L::link_map_choice) + (forward ? 1 : -1)) & map_choice_mask<L>);
}

// Whether the entry just looked up holds a map that may be chosen. The DOS
// lookup leaves the entry's level byte in AL. The Windows release has no map
// lists (its lookup only returns): there the entry number stands for the
// level, which must be one that the level loader marked available.
template <class L>
bool map_entry_usable(CpuState& c) {
  if constexpr (L::is_dos) {
    return al(c) != no_link_map;
  } else {
    return rd8(c, L::level_available_flags + get(c, L::link_map_choice)) != 0;
  }
}

template <class L>
void step_link_map(CpuState& c, recomp::Routine self, bool forward) {
  recomp::function_entry(c, self);
  if (get(c, L::link_connected_flag) != 0 && get(c, L::local_player_side) != 0) return recomp::guest_return(c);
  const u8 entry_al = al(c);
  if (!play_arrow_pair<L>(c, self)) return;
  const u8 old_choice = get(c, L::link_map_choice);
  if (get(c, L::text_entry_flag) == 0) {
    wr8(c, L::link_row_states + map_row, forward ? row_forward : row_back);
    put(c, L::link_map_choice, stepped_map_choice<L>(c, forward));
  }
  // The DOS step goes on until it meets an entry that holds a map (every
  // list of the game's data holds one). The Windows choice is looked at once
  // per value: with no level of the 64 available the old choice stays.
  constexpr u32 tries = map_choice_mask<L> + 1u;
  bool found = false;
  for (u32 tried = 1;; ++tried) {
    GUEST_CALL(c, L::select_link_map, recomp::return_point(self, after_pair));
    if (map_entry_usable<L>(c)) {
      found = true;
      break;
    }
    if (!L::is_dos && tried == tries) break;
    recomp::service_check(c);
    put(c, L::link_map_choice, stepped_map_choice<L>(c, forward));
  }
  if constexpr (!L::is_dos) {
    if (!found) put(c, L::link_map_choice, old_choice);
    c.eax = entry_al;
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void update_link_mode(CpuState& c) {
  recomp::function_entry(c, L::update_link_mode);
  const u8 type = get(c, L::link_type);
  set_al(c, type);
  recomp::set_compare_flags(c, type, link_type_with_variants, 1);
  if (type == link_type_with_variants) {
    const u8 variant = get(c, L::link_sub_choice);
    recomp::set_add_flags(c, type, variant, 1);
    set_al(c, static_cast<u8>(type + variant));
    put(c, L::link_mode, al(c));
  } else {
    put(c, L::link_mode, type);
    put(c, L::link_setup_player_count, two_players);
  }
  recomp::guest_return(c);
}

template <class L>
void select_previous_link_type(CpuState& c) {
  step_link_type<L>(c, L::select_previous_link_type, false);
}
template <class L>
void select_next_link_type(CpuState& c) {
  step_link_type<L>(c, L::select_next_link_type, true);
}
template <class L>
void select_previous_link_map(CpuState& c) {
  step_link_map<L>(c, L::select_previous_link_map, false);
}
template <class L>
void select_next_link_map(CpuState& c) {
  step_link_map<L>(c, L::select_next_link_map, true);
}

KOLV_FOR_BOTH_RELEASES(update_link_mode)
KOLV_FOR_BOTH_RELEASES(select_previous_link_type)
KOLV_FOR_BOTH_RELEASES(select_next_link_type)
KOLV_FOR_BOTH_RELEASES(select_previous_link_map)
KOLV_FOR_BOTH_RELEASES(select_next_link_map)

}  // namespace kolv
