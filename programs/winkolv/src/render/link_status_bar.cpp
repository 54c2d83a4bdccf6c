// The link status bar, redrawn once per frame in a link game. The icon
// copies land in the link game's bar: its picture stands in for the status
// bar's for the length of the call.
#include "render/link_status_bar.h"

#include "render/link_status.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;

namespace {

constexpr u8 network_play = 0x80;
// An entry whose player has left the network game shows this icon value.
constexpr u32 absent_player_icon = 4;

// The send and button icons' places in the bar, by resolution.
constexpr u32 send_icon_offset[2] = {1328, 4832};
constexpr u32 button_icon_offset[2] = {1305, 4786};

struct BarReturns {
  u32 status_icon, marker_table, packet, send_icon, button_icon, label;
};

// One step of a 2-bit counter that runs while it is not 0: 1, 2, 3, 0.
// Returns the new value.
template <class L>
u32 advance_counter(CpuState& c, recomp::Global<u8> counter) {
  const u8 v = get(c, counter);
  if (v == 0) return 0;
  put(c, counter, static_cast<u8>((v + 1) & 3));
  return get(c, counter);
}

// The shared body; `network` is the network play's variant of the Windows
// release, with its own tables and the absent players' icon.
template <class L, bool network>
void draw_bar_body(CpuState& c, u32 set, const BarReturns& returns) {
  c.ecx = 3;
  push32(c, get(c, L::status_bar_canvas));
  put(c, L::status_bar_canvas, get(c, L::link_status_bar_canvas));
  const bool high = get(c, L::high_resolution_flag) != 0;
  c.edi = high ? L::link_icon_positions_high : L::link_icon_positions_low;
  c.ebp = link_status_table<L>(c, set);
  do {
    c.eax = 0;
    // side + side, then the side added to the low byte alone.
    const u8 side = get(c, L::local_player_side);
    c.edx = 2u * side;
    recomp::set_dl(c, static_cast<u8>(c.edx + side));
    recomp::set_al(c, rd8(c, c.ebp + c.edx));
    if ((c.eax & link_entry_marked) != 0) c.eax = (c.eax & 0xFFFFFF0Fu) + 1;
    if constexpr (network) {
      push32(c, c.eax);
      if (c.eax != absent_player_icon && c.eax != link_entry_empty &&
          rd8(c, Win::link_player_presence.address + (c.eax >> 1)) == 0)
        recomp::wr32(c, c.esp, absent_player_icon);
      c.eax = pop32(c);
    }
    c.eax += link_status_icon_base;
    push32(c, c.edi);
    push32(c, c.edx);
    push32(c, c.ecx);
    push32(c, c.ebp);
    c.edi = rd32(c, c.edi);
    GUEST_CALL(c, L::draw_status_icon, returns.status_icon);
    c.ebp = pop32(c);
    c.ecx = pop32(c);
    c.edx = pop32(c);
    c.edi = pop32(c);
    c.edi += 4;
    ++c.ebp;
    --c.ecx;
    if (c.ecx != 0) recomp::service_check(c);
  } while (c.ecx != 0);

  c.eax = 0;
  if (get(c, L::link_send_counter) != 0) {
    if (advance_counter<L>(c, L::link_send_counter) == 0) {
      if constexpr (!L::is_dos) {
        if ((get(c, L::link_status_mode) & network_play) != 0) {
          GUEST_CALL(c, Win::select_marker_table, returns.marker_table);
        } else {
          GUEST_CALL(c, L::build_and_send_link_packet, returns.packet);
        }
      } else {
        GUEST_CALL(c, L::build_and_send_link_packet, returns.packet);
      }
    }
    c.eax = 1;
  }
  c.eax += link_send_icon_base;
  c.edi = send_icon_offset[high];
  GUEST_CALL(c, L::draw_status_icon_wide, returns.send_icon);

  c.eax = get(c, L::link_button_counter) != 0 ? 1 : 0;
  advance_counter<L>(c, L::link_button_counter);
  c.eax += link_button_icon_base;
  c.edi = button_icon_offset[high];
  GUEST_CALL(c, L::draw_status_icon, returns.button_icon);
  GUEST_CALL(c, L::update_link_status_label, returns.label);
  put(c, L::status_bar_canvas, pop32(c));
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void draw_link_status_bar(CpuState& c) {
  recomp::function_entry(c, L::draw_link_status_bar);
  if (get(c, L::link_play_active) == 0 || get(c, L::link_status_mode) == 0) return recomp::guest_return(c);
  if constexpr (!L::is_dos) {
    if ((get(c, L::link_status_mode) & network_play) != 0) {
      GUEST_CALL(c, Win::draw_network_status_bar, Win::link_bar_network_return);
      return recomp::guest_return(c);
    }
  }
  constexpr BarReturns returns{L::link_bar_status_icon_return, L::link_bar_marker_table_return,
                               L::link_bar_packet_return,      L::link_bar_send_icon_return,
                               L::link_bar_button_icon_return, L::link_bar_label_return};
  draw_bar_body<L, false>(c, L::link_status_serial_set, returns);
}

void draw_network_status_bar(CpuState& c) {
  recomp::function_entry(c, Win::draw_network_status_bar);
  constexpr BarReturns returns{Win::network_bar_status_icon_return, Win::network_bar_marker_table_return,
                               Win::network_bar_packet_return,      Win::network_bar_send_icon_return,
                               Win::network_bar_button_icon_return, Win::network_bar_label_return};
  draw_bar_body<Win, true>(c, Win::link_status_network_set, returns);
}

KOLV_FOR_BOTH_RELEASES(draw_link_status_bar)

}  // namespace kolv
