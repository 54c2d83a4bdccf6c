// The link set-up screen's working copies of the link settings, and the
// level of the chosen map.
#include "front_end_screens/link_fields.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd8;
using recomp::rd32;
using recomp::wr8;

void copy_link_text(CpuState& c, u32 source, u32 destination, u32 capacity) {
  // The settings file keeps the text without its zero byte when it is long:
  // the copy never runs past the field.
  u8 byte = 0;
  u32 copied = 0;
  for (;;) {
    byte = copied + 1 < capacity ? rd8(c, source + copied) : 0;
    wr8(c, destination + copied, byte);
    ++copied;
    if (byte == 0) break;
  }
  c.esi = source + copied;
  c.edi = destination + copied;
  set_al(c, byte);
}

void load_link_setup_fields(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::load_link_setup_fields);
  const u8 mode = get(c, L::link_mode);
  set_al(c, mode);
  put(c, L::saved_link_mode, mode);
  if (static_cast<int8_t>(mode) < 2) {
    put(c, L::link_type, mode);
  } else {
    put(c, L::link_type, 2);
    put(c, L::link_sub_choice, static_cast<u8>(mode - 2));
  }
  copy_link_text(c, L::link_text, L::link_text_edit, link_text_capacity);
  set_ax(c, get(c, L::link_player_count_setting));
  put(c, L::link_setup_player_count, static_cast<u8>(c.eax));
  set_al(c, get(c, L::link_map_setting));
  put(c, L::link_map_choice, static_cast<u8>(c.eax));
  recomp::guest_return(c);
}

void store_link_setup_fields(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::store_link_setup_fields;
  recomp::function_entry(c, self);
  copy_link_text(c, L::link_text_edit, L::link_text, link_text_capacity);
  c.eax = get(c, L::link_setup_player_count);
  put(c, L::link_player_count_setting, static_cast<u16>(c.eax));
  GUEST_CALL(c, L::set_link_player_count, recomp::return_point(self, 1));
  c.eax = get(c, L::link_map_choice);
  put(c, L::link_map_setting, static_cast<u8>(c.eax));
  GUEST_CALL(c, L::select_link_map, recomp::return_point(self, 2));
  recomp::guest_return(c);
}

void select_link_map(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::select_link_map);
  // The table starts with the list of two players; like the game, the
  // lookup takes whatever dword lies at the entry of another count.
  const u32 count = get(c, L::link_setup_player_count);
  c.eax = rd32(c, L::link_map_lists + 4 * (count - 2));
  c.ebx = get(c, L::link_map_choice);
  set_al(c, rd8(c, c.eax + c.ebx));
  put(c, L::link_map_level, static_cast<u8>(c.eax));
  recomp::guest_return(c);
}

}  // namespace kolv
