// The link set-up reports events on its status line: a player joined, a
// network station answered. These routines only build the texts, from
// fixed pieces of the game's texts and a per-player text, in fixed buffers.
#include "cpu/instructions.h"
#include "link_play/link_messages.h"

namespace kolv {

using recomp::get;
using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

namespace {

// The player status buffer holds 64 bytes (the next of the game's globals
// follows): the pieces are cut to what it holds with its terminating zero.
constexpr u32 player_status_room = 63;
constexpr u32 station_name_bytes = 11;
// The station status buffer holds 33 bytes; the suffix is cut to what is
// left with the terminating zero.
constexpr u32 station_status_room = 32;
constexpr u16 centring_step_mask = 0xFFF8;

// Appends the zero-terminated text at `text` to `out` (without its zero),
// at most up to `limit`; returns the new end.
u32 append_text(CpuState& c, u32 out, u32 limit, u32 text) {
  for (; out < limit; ++out, ++text) {
    const u8 b = rd8(c, text);
    if (b == 0) break;
    wr8(c, out, b);
  }
  return out;
}

}  // namespace

template <class L>
void compose_player_status_text(CpuState& c) {
  recomp::function_entry(c, L::compose_player_status_text);
  constexpr u32 buffer = L::is_dos ? L::player_status_buffer : L::opening_status_text;
  constexpr auto status_player = L::is_dos ? L::link_side_number : L::local_side_number;
  const u32 limit = buffer + player_status_room;
  u32 out = append_text(c, buffer, limit, L::status_first_text);
  out = append_text(c, out, limit, L::status_second_text);
  // The number is not checked: the set-up only sets 1 to 4.
  const u32 player_text = rd32(c, L::status_player_texts + 4 * (get(c, status_player) - 1u));
  out = append_text(c, out, limit, player_text);
  wr8(c, out, 0);
  recomp::guest_return(c);
}

void compose_station_status_text(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::compose_station_status_text);
  u32 out = L::station_status_buffer;
  for (u32 i = 0; i < station_name_bytes; ++i) {
    const u8 b = rd8(c, c.esi + i);
    if (b == 0) break;
    wr8(c, out++, b);
  }
  const u32 suffix = get(c, L::station_suffix_pointer);
  out = append_text(c, out, L::station_status_buffer + station_status_room, suffix);
  wr8(c, out, 0);
  c.eax = out;
  c.ecx = 0;
  recomp::guest_return(c);
}

void centring_offset_for_text(CpuState& c) {
  recomp::function_entry(c, Dos::centring_offset_for_text);
  // The count runs on to the end of the text, however long; only its low
  // bits reach the 16-bit offset.
  u32 count = 0;
  for (;;) {
    const u8 b = rd8(c, c.esi + count);
    if (b == 0 || (b & 0x80) != 0) break;
    ++count;
  }
  c.ecx = count;
  recomp::set_ax(c, static_cast<u16>(0u - 4 * count) & centring_step_mask);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(compose_player_status_text)

}  // namespace kolv
