// The search for a text in the players' raw receive rings. Before and
// around a link game the copies agree on each step by sending each other a
// short text and waiting until every other player's text has arrived; the
// raw rings hold every received byte, so the text is looked for there.
#include "cpu/instructions.h"
#include "link_play/link_state.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

namespace {

// Callers give the ring size; the search allows ten compares more, so that
// a text that wraps past the ring's end is still found.
constexpr u32 wrap_allowance = 10;
constexpr u32 wait_passes = 139;
constexpr u32 show_screen_slot = 23;
constexpr u16 pause_step = 1;
constexpr u16 cancelled_screen = 2;
constexpr u8 buttons_cancelled = 2;

struct MarkerMatch {
  bool found = false;
  u32 start = 0;
  u32 end = 0;
};

// Tries the text at every position from `from`, each compare costing one
// unit of the budget; a try that fails starts the next one after the byte
// that differed. In a ring the position wraps within the 1024 bytes from
// `from`, in a plain buffer it runs on. A budget of 0 finds nothing.
MarkerMatch find_marker(CpuState& c, u32 from, bool ring, u32 text, u8 terminator, u32 budget) {
  MarkerMatch m;
  if (budget == 0) return m;
  u32 p = from;
  for (;;) {
    u32 q = text;
    const u32 start = p;
    recomp::service_check(c);
    for (;;) {
      const bool same = rd8(c, p) == rd8(c, q);
      p = ring ? next_in_link_raw_ring(from, p) : p + 1;
      ++q;
      if (same && rd8(c, q) == terminator) return MarkerMatch{true, start, p};
      if (--budget == 0) return m;
      if (!same) break;
    }
  }
}

}  // namespace

// EDI = the ring's base, ESI = the text, BL = its terminator, ECX = the
// budget of compares. CF = 1 when found.
template <class L>
void search_ring_for_marker(CpuState& c) {
  recomp::function_entry(c, L::search_ring_for_marker);
  put(c, L::marker_scan_ring_base, c.edi);
  const MarkerMatch m = find_marker(c, c.edi, true, c.esi, recomp::bl(c), c.ecx);
  if (m.found) {
    put(c, L::marker_match_end, m.end);
    put(c, L::marker_match_start, m.start);
  }
  c.cf = m.found ? 1 : 0;
  recomp::guest_return(c);
}

// The same over a plain buffer at EDI.
template <class L>
void search_buffer_for_marker(CpuState& c) {
  recomp::function_entry(c, L::search_buffer_for_marker);
  const MarkerMatch m = find_marker(c, c.edi, false, c.esi, recomp::bl(c), c.ecx);
  if (m.found) put(c, L::marker_match_end, m.end);
  c.cf = m.found ? 1 : 0;
  recomp::guest_return(c);
}

// ESI = the text, BL = its terminator, EDI = area 0, ECX = the ring size.
// AL = the areas that hold the text + 1 (this copy); CF = 1 when that is
// the player count, so when every other player has sent it.
template <class L>
void search_player_rings_for_marker(CpuState& c) {
  constexpr recomp::Routine self = L::search_player_rings_for_marker;
  recomp::function_entry(c, self);
  const u32 text = c.esi, area_0 = c.edi, ebx = c.ebx;
  const u32 budget = c.ecx + wrap_allowance;
  put(c, L::marker_match_count, 0);
  for (u32 k = 0; k < link_receive_areas; ++k) wr32(c, L::marker_match_positions + 4 * k, 0);
  constexpr recomp::Routine pump = L::is_dos ? L::service_link : L::link_poll_messages;
  GUEST_CALL(c, pump, return_point(self, 1));
  for (u32 k = 0; k < link_receive_areas; ++k) {
    if (rd8(c, L::link_player_present + k) == 0) continue;
    c.edi = area_0 - L::LinkMessageBuffer + link_message_area<L>(k);
    c.esi = text;
    c.ebx = ebx;
    c.ecx = budget;
    GUEST_CALL(c, L::search_ring_for_marker, return_point(self, 2 + k));
    if (c.cf) {
      put(c, L::marker_match_count, static_cast<u8>(get(c, L::marker_match_count) + 1));
      wr32(c, L::marker_match_positions + 4 * k, get(c, L::marker_match_start));
    }
  }
  c.esi = text;
  c.edi = area_0;
  c.ebx = ebx;
  c.ecx = budget;
  const u8 al = static_cast<u8>(get(c, L::marker_match_count) + 1);
  recomp::set_al(c, al);
  c.cf = al == get(c, L::link_player_count) ? 1 : 0;
  recomp::guest_return(c);
}

namespace {

// The search of every area with the ring size, ECX and EDI kept.
template <class L>
[[nodiscard]] bool search_all_areas(CpuState& c, u32 return_address) {
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edi);
  c.edi = L::LinkMessageBuffer;
  c.ecx = link_raw_ring_bytes;
  GUEST_CALL_OR(c, L::search_player_rings_for_marker, return_address, false);
  c.edi = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  return true;
}

}  // namespace

template <class L>
void pump_and_search_player_rings(CpuState& c) {
  constexpr recomp::Routine self = L::pump_and_search_player_rings;
  recomp::function_entry(c, self);
  constexpr recomp::Routine pump = L::is_dos ? L::service_link : L::link_poll_messages;
  GUEST_CALL(c, pump, return_point(self, 1));
  if (!search_all_areas<L>(c, return_point(self, 2))) return;
  recomp::guest_return(c);
}

void search_player_rings_without_pump(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::search_player_rings_without_pump;
  recomp::function_entry(c, self);
  if (!search_all_areas<L>(c, return_point(self, 1))) return;
  recomp::guest_return(c);
}

// ESI = a text ended by 0: waits until every other present player has sent
// it, with the link screen's buttons and hot spots serviced on each pass.
// CF = 1 when it came, 0 when the player cancelled or after 139 passes.
void wait_for_all_link_markers(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::wait_for_all_link_markers;
  recomp::function_entry(c, self);
  const u32 text = c.esi, count = c.ecx;
  bool arrived = false;
  for (u32 pass = 0; pass < wait_passes && !arrived; ++pass) {
    c.esi = text;
    GUEST_CALL(c, L::erase_marker_from_player_rings, return_point(self, 1));
    arrived = c.cf != 0;
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::redraw_link_screen_buttons, return_point(self, 2));
    GUEST_CALL(c, L::poll_hotspots, return_point(self, 3));
    recomp::pop_all_registers(c);
    if (get(c, L::link_cancel_flag) != 0) {
      put(c, L::link_button_state, buttons_cancelled);
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::redraw_link_screen_buttons, return_point(self, 4));
      recomp::pop_all_registers(c);
      recomp::set_ax(c, cancelled_screen);
      GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * show_screen_slot), return_point(self, 5));
      put(c, L::link_button_state, buttons_cancelled);
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::redraw_link_screen_buttons, return_point(self, 6));
      recomp::pop_all_registers(c);
      arrived = false;
      break;
    }
    recomp::set_ax(c, pause_step);
    GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * show_screen_slot), return_point(self, 7));
    recomp::service_check(c);
  }
  c.esi = text;
  c.ecx = count;
  c.cf = arrived ? 1 : 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(search_ring_for_marker)
KOLV_FOR_BOTH_RELEASES(search_buffer_for_marker)
KOLV_FOR_BOTH_RELEASES(search_player_rings_for_marker)
KOLV_FOR_BOTH_RELEASES(pump_and_search_player_rings)

}  // namespace kolv
