// The texts with which the machines of a link game agree on each set-up
// step: sending one, and looking for it in every other player's receive
// ring, wiping the copies found where the caller asks for it.
#include "front_end_screens/link_fields.h"

namespace kolv {

using recomp::rd8;
using recomp::rd32;
using recomp::wr8;

namespace {

// The longest text handed on, with its zero byte.
constexpr u32 most_text_bytes = 255;
// The search runs over each ring's bytes once (and ten more for a text
// that wraps).
constexpr u32 ring_search_length = 1024;
constexpr u32 ring_index_mask = 1023;
constexpr u32 player_slots = 4;

template <class L>
u32 receive_ring(u32 slot) {
  return L::receive_rings + L::link_message_area_size * slot;
}

// The search of both routines: the link is serviced and every player slot
// taking part is searched from the start of its ring.
template <class L>
[[nodiscard]] bool search_rings(CpuState& c, recomp::Routine self) {
  c.ecx = ring_search_length;
  c.edi = receive_ring<L>(0);
  set_bl(c, 0);
  GUEST_CALL_OR(c, L::process_link_messages, recomp::return_point(self, 1), false);
  return true;
}

}  // namespace

void send_link_setup_text(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::send_link_setup_text;
  recomp::function_entry(c, self);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.esi);
  c.edi = c.esi;
  c.ecx = most_text_bytes;
  set_al(c, 0);
  recomp::scan_string(c, 1, 2);
  c.ecx = most_text_bytes - c.ecx;
  c.eax = c.ecx;
  GUEST_CALL(c, L::poll_serial_link, recomp::return_point(self, 1));
  c.esi = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  recomp::guest_return(c);
}

template <class L>
void find_text_from_peers(CpuState& c) {
  constexpr recomp::Routine self = L::find_text_from_peers;
  recomp::function_entry(c, self);
  if (!search_rings<L>(c, self)) return;
  recomp::guest_return(c);
}

template <class L>
void take_text_from_peers(CpuState& c) {
  constexpr recomp::Routine self = L::take_text_from_peers;
  recomp::function_entry(c, self);
  if (!search_rings<L>(c, self)) return;
  recomp::push32(c, recomp::pack_eflags(c));
  recomp::push_all_registers(c);
  c.ebp = ring_index_mask;
  for (u32 slot = 0; slot < player_slots; ++slot) {
    const u32 position = rd32(c, L::peer_text_positions + 4 * slot);
    if (position == 0) continue;
    c.eax = receive_ring<L>(slot);
    c.edi = position;
    GUEST_CALL(c, L::erase_ring_text, recomp::return_point(self, 2 + slot));
  }
  recomp::pop_all_registers(c);
  recomp::unpack_eflags(c, recomp::pop32(c));
  recomp::guest_return(c);
}

template <class L>
void erase_ring_text(CpuState& c) {
  recomp::function_entry(c, L::erase_ring_text);
  c.edx = c.esi;
  c.edi -= c.eax;
  // A text that was found lies whole in the ring; one that would not fit
  // wipes the ring once and stops.
  for (u32 wiped = 0; wiped < L::link_ring_size && rd8(c, c.esi) != bl(c); ++wiped) {
    wr8(c, c.eax + c.edi, 0);
    ++c.esi;
    c.edi = (c.edi + 1) & c.ebp;
  }
  c.esi = c.edx;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_text_from_peers)
KOLV_FOR_BOTH_RELEASES(take_text_from_peers)
KOLV_FOR_BOTH_RELEASES(erase_ring_text)

}  // namespace kolv
