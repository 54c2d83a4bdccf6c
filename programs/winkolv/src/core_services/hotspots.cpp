// Hot-spot lists. A screen installs its list of rectangles and handler
// addresses into the one active table and polls it once per pass of its
// input loop; the poll runs the hover, press (and, in the Windows release,
// release) handlers of the rectangles that hold the pointer. The Windows
// release also fills the game screen's handlers from handler sets, stacks
// further lists on the table and saves and restores the whole table.
//
// Every walk over the table stops at the table's end: a list without its
// terminator, or a longer one than the table holds, is cut there.
#include "core_services/hotspots.h"

namespace kolv {
namespace {

using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

constexpr u32 end_of_list = 0xFFFFFFFFu;
constexpr u32 hotspot_slot_count = 8;

// Handler fields of a record.
constexpr u32 hover_handler = 8, left_handler = 12, right_handler = 16, left_release_handler = 20,
              right_release_handler = 24;

template <class L>
constexpr u32 table_end() {
  return L::active_hotspot_table + L::hotspot_table_size;
}

// Copies dwords from `source` to `destination` up to and including the first
// -1, stopping at the end of the active table. Returns the address after
// the last dword written; `source` is left after the last dword read.
template <class L>
u32 copy_list(CpuState& c, u32& source, u32 destination) {
  while (destination + 4 <= table_end<L>()) {
    const u32 value = rd32(c, source);
    wr32(c, destination, value);
    source += 4;
    destination += 4;
    if (value == end_of_list) break;
    recomp::service_check(c);
  }
  return destination;
}

// Calls a handler of the record at `record` (call site `site` of the poll):
// ESI = the record's handler fields, CX, BP = the pointer, DL, DH = the
// record's index and the count of rectangles hit, AX = y2; EDX is kept.
template <class L>
bool call_handler(CpuState& c, u32 record, u32 target, u32 site) {
  c.esi = record + hover_handler;
  push32(c, c.edx);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, target, return_point(L::poll_hotspots, site)), false);
  c.edx = pop32(c);
  return true;
}

}  // namespace

template <class L>
void set_hotspot_list(CpuState& c) {
  recomp::function_entry(c, L::set_hotspot_list);
  u32 source = c.esi;
  c.edi = copy_list<L>(c, source, L::active_hotspot_table);
  c.esi = source;
  guest_return(c);
}

template <class L>
void set_game_screen_hotspots(CpuState& c) {
  recomp::function_entry(c, L::set_game_screen_hotspots);
  const auto at = [](u32 site) { return return_point(L::set_game_screen_hotspots, site); };
  if constexpr (!L::is_dos)
    for (u32 slot = 0; slot < hotspot_slot_count; ++slot) wr32(c, L::hotspot_list_slots + 4 * slot, 0);
  c.esi = L::game_screen_hotspots_low;
  if (get(c, L::high_resolution_flag) != 0) {
    GUEST_CALL(c, L::prepare_high_resolution_screen, at(1));
    c.esi = L::game_screen_hotspots_high;
  }
  GUEST_CALL(c, L::set_hotspot_list, at(2));
  if constexpr (!L::is_dos) GUEST_CALL(c, L::apply_hotspot_handlers, at(3));
  guest_return(c);
}

template <class L>
void poll_hotspots(CpuState& c) {
  recomp::function_entry(c, L::poll_hotspots);
  constexpr bool win = !L::is_dos;
  if constexpr (win) {
    put(c, L::polled_mouse_buttons, get(c, L::mouse_buttons));
    put(c, L::polled_release_events, get(c, L::button_release_events));
    put(c, L::button_release_events, get(c, L::button_release_events) & ~3u);
    put(c, L::hotspot_hit_marker, 0);
  }
  if (get(c, L::skip_hotspot_prepoll) == 0) {
    if constexpr (win) {
      GUEST_CALL(c, L::check_quit_and_link, return_point(L::poll_hotspots, 1));
      GUEST_CALL(c, L::update_front_end_pointer_areas, return_point(L::poll_hotspots, 2));
    } else {
      GUEST_CALL(c, L::hotspot_prepoll, return_point(L::poll_hotspots, 1));
    }
  }
  put(c, L::hotspot_poll_mark, 0);
  put(c, L::skip_hotspot_prepoll, 0);
  c.esi = L::active_hotspot_table;
  recomp::set_cx(c, get(c, L::mouse_x));
  recomp::set_bp(c, get(c, L::mouse_y));
  recomp::set_dx(c, 0);

  for (u32 record = L::active_hotspot_table; record + L::hotspot_record_size <= table_end<L>();
       record += L::hotspot_record_size, recomp::service_check(c)) {
    c.esi = record;
    const u16 x1 = rd16(c, record);
    if (x1 == 0xFFFF) break;
    push32(c, c.ecx);
    push32(c, c.esi);
    push32(c, c.ebp);
    const i16 x = static_cast<i16>(recomp::cx(c)), y = static_cast<i16>(recomp::bp(c));
    const i16 y1 = static_cast<i16>(rd16(c, record + 2)), x2 = static_cast<i16>(rd16(c, record + 4)),
              y2 = static_cast<i16>(rd16(c, record + 6));
    if (static_cast<i16>(x1) <= x && y1 <= y && x < x2 && y < y2) {
      recomp::set_ax(c, static_cast<u16>(y2));
      recomp::set_dh(c, recomp::dh(c) + 1);
      // The Windows release tests the buttons as they were when the poll began.
      u8 buttons = 0;
      if constexpr (win)
        buttons = get(c, L::polled_mouse_buttons);
      else
        buttons = get(c, L::mouse_buttons);
      const u32 hover = rd32(c, record + hover_handler);
      const u32 right = rd32(c, record + right_handler);
      const u32 right_target = rd8(c, record + right_handler + 3) == 0xFF ? rd32(c, record + left_handler) : right;
      bool handled = false;
      if constexpr (win)
        if (hover == L::set_map_mode_block.address) put(c, L::hotspot_hit_marker, 1);
      if ((buttons & 1) && get(c, L::drag_clear_flag) == 0) {
        put(c, L::drag_clear_flag, 1);
        if (!call_handler<L>(c, record, rd32(c, record + left_handler), 3)) return;
        handled = true;
      } else if ((buttons & 2) &&
                 ((win && right == L::update_map_pointer_mode.address) || get(c, L::right_press_latch) == 0)) {
        put(c, L::right_press_latch, 1);
        if (!call_handler<L>(c, record, right_target, 4)) return;
        handled = true;
      } else if constexpr (win) {
        const u8 releases = get(c, L::polled_release_events);
        if (get(c, L::pointer_options) & 4) {
          if (releases & 1) {
            if (!call_handler<L>(c, record, rd32(c, record + left_release_handler), 5)) return;
            handled = true;
          } else if (releases & 2) {
            if (!call_handler<L>(c, record, rd32(c, record + right_release_handler), 6)) return;
            handled = true;
          }
        }
      }
      if (!handled && !call_handler<L>(c, record, hover, 7)) return;
    }
    c.ebp = pop32(c);
    c.esi = pop32(c);
    c.ecx = pop32(c);
    recomp::set_dl(c, recomp::dl(c) + 1);
  }
  if (recomp::dh(c) == 0) put(c, L::hovered_hotspot, 255);
  if constexpr (win)
    if (get(c, L::pointer_options) & 4) put(c, L::polled_pointer_position, rd32(c, L::mouse_x.address));
  guest_return(c);
}

template <class L>
void clear_hovered_hotspot(CpuState& c) {
  recomp::function_entry(c, L::clear_hovered_hotspot);
  put(c, L::hovered_hotspot, 255);
  guest_return(c);
}

void release_left_press_if_busy(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::release_left_press_if_busy);
  if (get(c, L::drag_active) != 0 || get(c, L::panel_pointer_mode) != 0 || get(c, L::minimap_refresh_flag) != 0)
    put(c, L::drag_clear_flag, 0);
  guest_return(c);
}

// The Windows release's table services.
namespace {
using W = Win;
}  // namespace

void apply_hotspot_handlers(CpuState& c) {
  recomp::function_entry(c, W::apply_hotspot_handlers);
  c.esi = (get(c, W::pointer_options) & 0x200) ? W::hotspot_handler_sets : W::hotspot_handler_sets_other;
  c.edi = W::active_hotspot_table;
  for (;; recomp::service_check(c)) {
    c.edi += hover_handler;
    const u32 value = rd32(c, c.esi);
    if (value == end_of_list) break;
    if (value == 0xFFFFFFFEu) {
      const u32 offset = rd32(c, c.esi + 4);
      c.esi += 8;
      if (get(c, W::high_resolution_flag) != 0) c.esi += offset;
    }
    // The sets fill the records of the table in order; never past its end.
    if (c.edi + 20 > table_end<W>()) break;
    for (u32 k = 0; k < 5; ++k, c.esi += 4, c.edi += 4) wr32(c, c.edi, rd32(c, c.esi));
    put(c, W::hotspot_table_end, c.edi);
  }
  guest_return(c);
}

void find_free_hotspot_slot(CpuState& c) {
  recomp::function_entry(c, W::find_free_hotspot_slot);
  c.esi = end_of_list;
  for (u32 slot = 0; slot < hotspot_slot_count; ++slot) {
    if (rd32(c, W::hotspot_list_slots + 4 * slot) == 0) {
      c.esi = W::hotspot_list_slots + 4 * slot;
      break;
    }
  }
  guest_return(c);
}

void find_last_hotspot_slot(CpuState& c) {
  recomp::function_entry(c, W::find_last_hotspot_slot);
  c.esi = end_of_list;
  for (u32 slot = hotspot_slot_count; slot-- > 0;) {
    if (rd32(c, W::hotspot_list_slots + 4 * slot) != 0) {
      c.esi = W::hotspot_list_slots + 4 * slot;
      break;
    }
  }
  guest_return(c);
}

void push_hotspot_list(CpuState& c) {
  recomp::function_entry(c, W::push_hotspot_list);
  GUEST_CALL(c, W::find_free_hotspot_slot, return_point(W::push_hotspot_list, 1));
  if (c.esi == end_of_list) {
    c.eax = end_of_list;
    return guest_return(c);
  }
  c.edi = get(c, W::hotspot_table_end);
  if (c.edi == 0) {
    c.eax = end_of_list;
    return guest_return(c);
  }
  wr32(c, c.esi, c.edi);
  u32 source = c.ebp;
  c.edi = copy_list<W>(c, source, c.edi);
  put(c, W::hotspot_table_end, c.edi);
  guest_return(c);
}

void pop_hotspot_list(CpuState& c) {
  recomp::function_entry(c, W::pop_hotspot_list);
  GUEST_CALL(c, W::find_last_hotspot_slot, return_point(W::pop_hotspot_list, 1));
  if (c.esi == end_of_list) {
    c.eax = end_of_list;
    return guest_return(c);
  }
  c.edi = rd32(c, c.esi);
  wr32(c, c.esi, 0);
  wr32(c, c.edi, end_of_list);
  put(c, W::hotspot_table_end, c.edi);
  c.eax = 0;
  guest_return(c);
}

namespace {

void copy_table_bytes(CpuState& c, u32 from, u32 to) {
  recomp::move_within_guest(c, to, from, W::hotspot_table_size);
  c.esi = from + W::hotspot_table_size;
  c.edi = to + W::hotspot_table_size;
  c.ecx = 0;
}

}  // namespace

void save_hotspot_table(CpuState& c) {
  recomp::function_entry(c, W::save_hotspot_table);
  copy_table_bytes(c, W::active_hotspot_table, W::hotspot_table_copy);
  guest_return(c);
}

void restore_hotspot_table(CpuState& c) {
  recomp::function_entry(c, W::restore_hotspot_table);
  copy_table_bytes(c, W::hotspot_table_copy, W::active_hotspot_table);
  guest_return(c);
}

void rearm_left_button(CpuState& c) {
  recomp::function_entry(c, W::rearm_left_button);
  const bool rearm = (get(c, W::rearm_left_dword) != 0 && get(c, W::front_end_area_3) != 0) ||
                     ((get(c, W::pointer_options) & 4) && get(c, W::rearm_left_byte) != 0) ||
                     get(c, W::drag_active) != 0 || get(c, W::panel_pointer_mode) != 0 ||
                     get(c, W::minimap_refresh_flag) != 0;
  if (rearm) put(c, W::left_button_held, 0);
  guest_return(c);
}

void rearm_right_button(CpuState& c) {
  recomp::function_entry(c, W::rearm_right_button);
  put(c, W::right_button_held, 0);
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_hotspot_list)
KOLV_FOR_BOTH_RELEASES(set_game_screen_hotspots)
KOLV_FOR_BOTH_RELEASES(poll_hotspots)
KOLV_FOR_BOTH_RELEASES(clear_hovered_hotspot)

}  // namespace kolv
