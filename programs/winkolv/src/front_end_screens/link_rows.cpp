// The link set-up screen's row handlers, its player count arrows and its
// reply button.
#include "front_end_screens/link_rows.h"

#include "front_end_screens/screen_loop.h"
#include "front_end_screens/stereo_pairs.h"

namespace kolv {

using recomp::return_point;

namespace {

constexpr u32 link_rows = 4;
constexpr u32 player_count_row = 2;
constexpr u8 fewest_link_players = 2, most_link_players = 4;

template <class L>
recomp::Global<u8> row_look(u32 row) {
  return {L::link_row_states + row};
}

// Saves what the copy keeps around a stereo pair: EAX and EDX in the DOS
// release, every general register in the Windows release.
template <class L>
void save_around_pair(CpuState& c) {
  if constexpr (L::is_dos) {
    recomp::push32(c, c.eax);
    recomp::push32(c, c.edx);
  } else {
    recomp::push_all_registers(c);
  }
}
template <class L>
void restore_around_pair(CpuState& c) {
  if constexpr (L::is_dos) {
    c.edx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
  } else {
    recomp::pop_all_registers(c);
  }
}

// The hover family; row 1 (the map) alone lights while the link is up, on
// side 0.
template <class L, u32 row>
void hover_link_row(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  const u8 connected = get(c, L::link_connected_flag);
  recomp::set_compare_flags(c, connected, 0, 1);
  if (connected != 0 && (row != 1 || get(c, L::local_player_side) != 0)) return recomp::guest_return(c);
  const u8 entry = get(c, L::text_entry_flag);
  recomp::set_compare_flags(c, entry, 0, 1);
  if (entry != 0) return recomp::guest_return(c);
  put(c, L::hotspot_hit_flag, 1);
  for (u32 r = 0; r < link_rows; ++r) put(c, row_look<L>(r), r == row ? row_look_pointed_at : row_look_idle);
  recomp::guest_return(c);
}

enum ArrowSite : u32 { arrow_pair = 1, arrow_map_lookup = 6 };

// The row-2 arrows. The count steps only while no text field takes the
// keys; the map choice then moves back over empty entries of the count's
// list. The DOS walk goes on until it meets an entry that holds a map (every
// list of the game's data holds one); the Windows walk, which tests the
// level it was entered with, gives up after its tries and keeps the choice
// it started from.
template <class L>
void step_link_player_count(CpuState& c, recomp::Routine self, bool forward) {
  recomp::function_entry(c, self);
  const u8 connected = get(c, L::link_connected_flag);
  recomp::set_compare_flags(c, connected, 0, 1);
  if (connected != 0) return recomp::guest_return(c);
  save_around_pair<L>(c);
  if (!play_stereo_pair<L>(c, self, arrow_pair, 31, 32)) return;
  restore_around_pair<L>(c);
  if (get(c, L::text_entry_flag) == 0) {
    put(c, row_look<L>(player_count_row), forward ? row_look_forward : row_look_back);
    u8 count = static_cast<u8>(get(c, L::network_player_count) + (forward ? 1 : -1));
    if (forward && count == most_link_players + 1) count = fewest_link_players;
    if (!forward && count == fewest_link_players - 1) count = most_link_players;
    put(c, L::network_player_count, count);
  }
  constexpr u8 choice_mask = L::is_dos ? 7 : 63;
  constexpr recomp::Routine lookup = L::is_dos ? L::select_link_map : L::empty_routine_425eb2;
  const u8 first_choice = get(c, L::link_map_choice);
  bool found = false;
  for (u32 k = 0; (L::is_dos || k < win_map_walk_tries) && !found; ++k) {
    GUEST_CALL(c, lookup, return_point(self, arrow_map_lookup));
    const u8 level = recomp::al(c);
    recomp::set_compare_flags(c, level, empty_map_entry, 1);
    if (level != empty_map_entry) {
      if constexpr (L::is_dos) {
        found = true;
      } else {
        c.eax = level;
        found = recomp::rd8(c, L::level_available_flags + level) != 0;
      }
    }
    if (!found) {
      put(c, L::link_map_choice, static_cast<u8>((get(c, L::link_map_choice) - 1) & choice_mask));
      recomp::service_check(c);
    }
  }
  if (!found) put(c, L::link_map_choice, first_choice);
  const u8 count = get(c, L::network_player_count);
  if constexpr (L::is_dos) {
    recomp::set_al(c, count);
  } else {
    c.eax = count;
  }
  recomp::guest_return(c);
}

enum ReplySite : u32 { reply_message = 1, reply_pair = 2 };

template <class L>
void show_fixed_link_text(CpuState& c, recomp::Routine self, recomp::Global<u32> text) {
  recomp::function_entry(c, self);
  c.esi = get(c, text);
  GUEST_CALL(c, L::show_message_line, return_point(self, 1));
  recomp::guest_return(c);
}

}  // namespace

void clear_link_row_states(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::clear_link_row_states);
  const u8 hit = get(c, L::hotspot_hit_flag);
  recomp::set_compare_flags(c, hit, 0, 1);
  if (hit != 0)
    for (u32 r = 0; r < link_rows; ++r) put(c, row_look<L>(r), row_look_idle);
  put(c, L::hotspot_hit_flag, 0);
  recomp::guest_return(c);
}

template <class L>
void hover_link_row_0(CpuState& c) {
  hover_link_row<L, 0>(c, L::hover_link_row_0);
}
template <class L>
void hover_link_row_1(CpuState& c) {
  hover_link_row<L, 1>(c, L::hover_link_row_1);
}
template <class L>
void hover_link_row_2(CpuState& c) {
  hover_link_row<L, 2>(c, L::hover_link_row_2);
}
template <class L>
void hover_link_row_3(CpuState& c) {
  hover_link_row<L, 3>(c, L::hover_link_row_3);
}

template <class L>
void select_previous_link_player_count(CpuState& c) {
  step_link_player_count<L>(c, L::select_previous_link_player_count, false);
}
template <class L>
void select_next_link_player_count(CpuState& c) {
  step_link_player_count<L>(c, L::select_next_link_player_count, true);
}

template <class L>
void press_reply_button(CpuState& c) {
  constexpr recomp::Routine self = L::press_reply_button;
  recomp::function_entry(c, self);
  if (get(c, L::text_entry_flag) != 0) return recomp::guest_return(c);
  if (get(c, L::link_connected_flag) == 0) return recomp::guest_return(c);
  const u8 state = get(c, L::reply_button_state);
  recomp::set_compare_flags(c, state, press_state_pressed, 1);
  if (static_cast<i8>(state) >= static_cast<i8>(press_state_pressed)) return recomp::guest_return(c);
  put(c, L::link_request_flag, 1);
  put(c, L::hotspot_hit_flag, 1);
  put(c, L::link_settings_button_state, 0);
  put(c, L::cancel_button_state, 0);
  put(c, L::reply_button_state, press_state_pressed);
  c.esi = get(c, L::reply_text_pointer);
  GUEST_CALL(c, L::show_message_line, return_point(self, reply_message));
  save_around_pair<L>(c);
  if (!play_stereo_pair<L>(c, self, reply_pair, 27, 28)) return;
  restore_around_pair<L>(c);
  recomp::guest_return(c);
}

void show_link_text_1(CpuState& c) { show_fixed_link_text<Dos>(c, Dos::show_link_text_1, Dos::link_text_1_pointer); }
void show_link_text_2(CpuState& c) { show_fixed_link_text<Dos>(c, Dos::show_link_text_2, Dos::link_text_2_pointer); }

KOLV_FOR_BOTH_RELEASES(hover_link_row_0)
KOLV_FOR_BOTH_RELEASES(hover_link_row_1)
KOLV_FOR_BOTH_RELEASES(hover_link_row_2)
KOLV_FOR_BOTH_RELEASES(hover_link_row_3)
KOLV_FOR_BOTH_RELEASES(select_previous_link_player_count)
KOLV_FOR_BOTH_RELEASES(select_next_link_player_count)
KOLV_FOR_BOTH_RELEASES(press_reply_button)

}  // namespace kolv
