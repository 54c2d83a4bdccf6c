// The up and down keys of the load menus move the list cursor to the next
// slot that holds a game (in the DOS load screen's level list: the next
// level row that is not locked), skipping the others. When there is none
// in that direction, cursor and list stay as they were.
//
// The list scrolls by one line on a move down whenever the new cursor is
// at or below the first shown line, up to the last first line, and on a
// move up when the new cursor lies above the first shown line. All the
// comparisons are of signed bytes.
#include "cpu/instructions.h"
#include "front_end_handlers/slot_list_drawing.h"

namespace kolv {
namespace {

using recomp::get;
using recomp::put;
using recomp::rd8;
using recomp::return_point;
using i8 = recomp::i8;

constexpr u8 no_saved_game = 255;
constexpr u8 first_slot = 0, last_slot = 9;
constexpr u8 first_level_row = 1, last_level_row = 20;
constexpr u8 last_slot_top = 6, last_level_top = 17;

i8 signed_byte(u8 v) { return static_cast<i8>(v); }

// The moves' frame: AL = top, BL = cursor, both pushed.
template <class L>
void open_frame(CpuState& c) {
  recomp::set_al(c, get(c, L::first_shown_slot));
  recomp::set_bl(c, get(c, L::selected_slot));
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
}

// Leaves with the cursor where it went.
inline void leave(CpuState& c) {
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

// Leaves with cursor and top as they were on entry.
template <class L>
void restore(CpuState& c) {
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  put(c, L::first_shown_slot, recomp::al(c));
  put(c, L::selected_slot, recomp::bl(c));
  recomp::guest_return(c);
}

template <class L>
bool slot_usable(CpuState& c, u8 slot) {
  return rd8(c, L::slot_format_bytes + slot) != no_saved_game;
}

bool level_row_usable(CpuState& c, u8 row) { return rd8(c, Dos::level_lock_flags + row) == 0; }

// The scroll steps: one line up while the cursor is above the top, one
// line down while it is at or below it, within the top's range.
template <class L>
void scroll_up_one(CpuState& c) {
  const u8 top = get(c, L::first_shown_slot);
  if (signed_byte(get(c, L::selected_slot)) < signed_byte(top) && top != 0)
    put(c, L::first_shown_slot, static_cast<u8>(top - 1));
}

template <class L>
void scroll_down_one(CpuState& c, u8 last_top) {
  const u8 top = get(c, L::first_shown_slot);
  if (signed_byte(get(c, L::selected_slot)) >= signed_byte(top) && signed_byte(top) < signed_byte(last_top))
    put(c, L::first_shown_slot, static_cast<u8>(top + 1));
}

template <class L>
void step_cursor(CpuState& c, int by) {
  put(c, L::selected_slot, static_cast<u8>(get(c, L::selected_slot) + by));
}

// The DOS level list and slot list moves call a scroll routine after each
// step, which returns AL = the cursor.
[[nodiscard]] bool call_scroll(CpuState& c, recomp::Routine scroll, recomp::Routine self, u32 call_site) {
  return recomp::call_guest(c, scroll, return_point(self, call_site));
}

}  // namespace

template <class L>
void slot_cursor_up(CpuState& c) {
  recomp::function_entry(c, L::slot_cursor_up);
  open_frame<L>(c);
  if (get(c, L::hide_slot_cursor) != 0 || get(c, L::selected_slot) == first_slot) return leave(c);
  for (;;) {
    step_cursor<L>(c, -1);
    const u8 cursor = get(c, L::selected_slot);
    if (slot_usable<L>(c, cursor)) break;
    if (cursor == first_slot) return restore<L>(c);
    recomp::service_check(c);
  }
  // One line only, however many slots were skipped.
  scroll_up_one<L>(c);
  leave(c);
}

template <class L>
void slot_cursor_down(CpuState& c) {
  recomp::function_entry(c, L::slot_cursor_down);
  open_frame<L>(c);
  if (get(c, L::hide_slot_cursor) != 0 || get(c, L::selected_slot) == last_slot) return leave(c);
  for (;;) {
    step_cursor<L>(c, 1);
    const u8 cursor = get(c, L::selected_slot);
    if (slot_usable<L>(c, cursor)) break;
    if (cursor == last_slot) return restore<L>(c);
    recomp::service_check(c);
  }
  scroll_down_one<L>(c, last_slot_top);
  leave(c);
}

void list_cursor_up(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::list_cursor_up;
  recomp::function_entry(c, self);
  open_frame<L>(c);
  if (get(c, L::level_list_mode) != 0) {
    // The level rows, whatever `hide_slot_cursor` says.
    if (get(c, L::selected_slot) == first_level_row) return leave(c);
    for (;;) {
      step_cursor<L>(c, -1);
      if (!call_scroll(c, L::scroll_slot_list_up, self, 1)) return;
      const u8 cursor = get(c, L::selected_slot);
      if (level_row_usable(c, cursor)) return leave(c);
      if (cursor == first_level_row) return restore<L>(c);
      recomp::service_check(c);
    }
  }
  if (get(c, L::hide_slot_cursor) != 0 || get(c, L::selected_slot) == first_slot) return leave(c);
  for (;;) {
    step_cursor<L>(c, -1);
    if (!call_scroll(c, L::scroll_slot_list_up, self, 2)) return;
    const u8 cursor = get(c, L::selected_slot);
    if (slot_usable<L>(c, cursor)) return leave(c);
    if (cursor == first_slot) return restore<L>(c);
    recomp::service_check(c);
  }
}

void list_cursor_down(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::list_cursor_down;
  recomp::function_entry(c, self);
  open_frame<L>(c);
  if (get(c, L::level_list_mode) != 0) {
    if (signed_byte(get(c, L::selected_slot)) >= signed_byte(last_level_row)) return leave(c);
    for (;;) {
      if (get(c, L::selected_slot) == last_level_row) return restore<L>(c);
      step_cursor<L>(c, 1);
      if (!call_scroll(c, L::scroll_level_list_down, self, 1)) return;
      if (level_row_usable(c, get(c, L::selected_slot))) return leave(c);
      recomp::service_check(c);
    }
  }
  if (get(c, L::hide_slot_cursor) != 0 || get(c, L::selected_slot) == last_slot) return leave(c);
  for (;;) {
    step_cursor<L>(c, 1);
    if (!call_scroll(c, L::scroll_slot_list_down, self, 2)) return;
    const u8 cursor = get(c, L::selected_slot);
    if (slot_usable<L>(c, cursor)) return leave(c);
    if (cursor == last_slot) return restore<L>(c);
    recomp::service_check(c);
  }
}

void scroll_slot_list_up(CpuState& c) {
  recomp::function_entry(c, Dos::scroll_slot_list_up);
  recomp::set_al(c, get(c, Dos::selected_slot));
  scroll_up_one<Dos>(c);
  recomp::guest_return(c);
}

void scroll_slot_list_down(CpuState& c) {
  recomp::function_entry(c, Dos::scroll_slot_list_down);
  recomp::set_al(c, get(c, Dos::selected_slot));
  scroll_down_one<Dos>(c, last_slot_top);
  recomp::guest_return(c);
}

void scroll_level_list_down(CpuState& c) {
  recomp::function_entry(c, Dos::scroll_level_list_down);
  recomp::set_al(c, get(c, Dos::selected_slot));
  scroll_down_one<Dos>(c, last_level_top);
  recomp::guest_return(c);
}

// The restore sequence as an entry of its own: the moves' two saved
// dwords (EBX, then EAX) lie above the return address, and the return
// removes them.
namespace {
void restore_entry(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  c.ebx = recomp::rd32(c, c.esp + 4);
  c.eax = recomp::rd32(c, c.esp + 8);
  put(c, Dos::first_shown_slot, recomp::al(c));
  put(c, Dos::selected_slot, recomp::bl(c));
  recomp::guest_return(c, 8);
}
}  // namespace

void restore_list_cursor_after_up(CpuState& c) { restore_entry(c, Dos::restore_list_cursor_after_up); }
void restore_list_cursor_after_slot_bar(CpuState& c) { restore_entry(c, Dos::restore_list_cursor_after_slot_bar); }
void restore_list_cursor_after_level_bar(CpuState& c) { restore_entry(c, Dos::restore_list_cursor_after_level_bar); }

KOLV_FOR_BOTH_RELEASES(slot_cursor_up)
KOLV_FOR_BOTH_RELEASES(slot_cursor_down)

}  // namespace kolv
