// The save and load menus show four lines of their list at a time, from the
// first shown row on, with the cursor on the selected row; the same list
// serves as the level list while the level list mode is on. These routines
// only move the two bytes and press the scroll arrows; the menu draws the
// list from them in its next frame.
//
// Two families of pointer handlers stand side by side. The first measures the
// pointer from y 82 (lines, 13 pixels each) and from y 90 or 91 (scroll bar)
// and takes the menu origin off; the second measures from y 106 and y 117,
// adds the origin and also works on the level list. A line handler divides
// the pointer's offset by 13 in one byte: outside its hot-spot rectangle the
// quotient no longer fits, and it keeps its low bits, as the game's rectangles
// never let it happen.
#include "front_end_handlers/slot_list_handlers.h"

#include "cpu/instructions.h"

namespace kolv {
namespace {

using recomp::i8;
using recomp::return_point;

constexpr u8 arrow_press = 10;
constexpr u8 last_slot = 9;
constexpr u8 last_first_slot = 6;
// The first row of the level list that the up arrow still moves away from.
constexpr u8 level_list_first_movable_row = 2;
constexpr u8 no_saved_game = 255;
constexpr u32 line_height = 13;
constexpr u32 first_family_lines_y = 82;
constexpr u32 second_family_lines_y = 106;
constexpr u32 bar_select_y = 90;
constexpr u32 bar_select_step = 3;
constexpr u32 first_family_bar_y = 91;
constexpr u32 second_family_bar_y = 117;
// The bits of a line number that the line handlers keep.
constexpr u32 line_mask = 63;
constexpr u32 description_slot_mask = 0x0F;
constexpr u32 description_copy_bytes = 16;

// The level lock bytes: by row in the DOS release, by level in the Windows
// release.
template <class L>
constexpr u32 level_lock_flags() {
  if constexpr (L::is_dos) return L::level_mark_flags;
  else return L::level_lock_table;
}

// AX / 13 in one byte, through BL (EBX changed): the line under the pointer.
void divide_by_line_height(CpuState& c) {
  recomp::set_bl(c, line_height);
  recomp::divide_u8(c, recomp::bl(c));
}

// The first family's line: the pointer's offset from the list's top, less
// the origin, in lines, plus the first shown row. EAX = the line.
template <class L>
u32 first_family_line(CpuState& c) {
  recomp::set_ax(c, get(c, L::mouse_y));
  c.eax -= get(c, L::menu_origin_y);
  recomp::set_ax(c, recomp::ax(c) - first_family_lines_y);
  divide_by_line_height(c);
  c.eax = (recomp::al(c) + get(c, L::first_shown_slot)) & line_mask;
  return c.eax;
}

// The second family's line: the origin added. EAX = the line; the Windows
// level list keeps all eight bits.
template <class L>
u32 second_family_line(CpuState& c, u32 mask) {
  recomp::set_ax(c, get(c, L::mouse_y));
  c.eax += get(c, L::menu_origin_y);
  recomp::set_ax(c, recomp::ax(c) - second_family_lines_y);
  divide_by_line_height(c);
  c.eax = (recomp::al(c) + get(c, L::first_shown_slot)) & mask;
  return c.eax;
}

// A save slot's line can be taken when it lies in the list and holds a game.
template <class L>
bool holds_saved_game(CpuState& c, u32 line) {
  return line <= last_slot && recomp::rd8(c, L::slot_format_bytes + line) != no_saved_game;
}

// AL clamped to the last first row, as a signed byte.
void clamp_first_row(CpuState& c) {
  if (static_cast<i8>(recomp::al(c)) > static_cast<i8>(last_first_slot)) recomp::set_al(c, last_first_slot);
}

}  // namespace

template <class L>
void slot_scroll_up_handler(CpuState& c) {
  recomp::function_entry(c, L::slot_scroll_up_handler);
  put(c, L::scroll_up_countdown, arrow_press);
  if (const u8 first = get(c, L::first_shown_slot); first != 0) put(c, L::first_shown_slot, static_cast<u8>(first - 1));
  recomp::guest_return(c);
}

template <class L>
void slot_scroll_down_handler(CpuState& c) {
  recomp::function_entry(c, L::slot_scroll_down_handler);
  put(c, L::scroll_down_countdown, arrow_press);
  if (const u8 first = get(c, L::first_shown_slot); first != last_first_slot)
    put(c, L::first_shown_slot, static_cast<u8>(first + 1));
  recomp::guest_return(c);
}

// The up key: the cursor one row up; the list follows when the cursor has
// gone above its first line.
template <class L>
void slot_cursor_up_one(CpuState& c) {
  recomp::function_entry(c, L::slot_cursor_up_one);
  if (const u8 cursor = get(c, L::selected_slot); cursor != 0) {
    recomp::set_al(c, cursor - 1);
    put(c, L::selected_slot, recomp::al(c));
    const u8 first = get(c, L::first_shown_slot);
    if (static_cast<i8>(recomp::al(c)) < static_cast<i8>(first) && first != 0)
      put(c, L::first_shown_slot, static_cast<u8>(first - 1));
  }
  recomp::guest_return(c);
}

// The down key: the cursor one row down; the list scrolls with every step
// that doesn't leave the cursor above the first line, up to its last first
// row.
template <class L>
void slot_cursor_down_one(CpuState& c) {
  recomp::function_entry(c, L::slot_cursor_down_one);
  if (const u8 cursor = get(c, L::selected_slot); cursor != last_slot) {
    recomp::set_al(c, cursor + 1);
    put(c, L::selected_slot, recomp::al(c));
    const i8 first = static_cast<i8>(get(c, L::first_shown_slot));
    if (static_cast<i8>(recomp::al(c)) >= first && first < static_cast<i8>(last_first_slot))
      put(c, L::first_shown_slot, static_cast<u8>(first + 1));
  }
  recomp::guest_return(c);
}

// The DOS scroll bar: cursor and first row from the pointer's height, three
// pixels a row, for as long as the button is held.
void slot_bar_select_handler(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::slot_bar_select_handler);
  recomp::set_ax(c, get(c, L::mouse_y) - bar_select_y);
  c.eax -= get(c, L::menu_origin_y);
  recomp::set_bl(c, bar_select_step);
  recomp::divide_u8(c, recomp::bl(c));
  if (recomp::al(c) > last_slot) recomp::set_al(c, last_slot);
  put(c, L::selected_slot, recomp::al(c));
  if (recomp::al(c) > last_first_slot) recomp::set_al(c, last_first_slot);
  put(c, L::first_shown_slot, recomp::al(c));
  put(c, L::pointer_hold_flag, 0);
  recomp::guest_return(c);
}

// A click on a line of the save list: the line's slot becomes the cursor,
// used or not, and its description (16 bytes, as they stand) is copied into
// the buffer for typing.
template <class L>
void slot_row_edit_handler(CpuState& c) {
  recomp::function_entry(c, L::slot_row_edit_handler);
  recomp::set_ax(c, get(c, L::mouse_y) - first_family_lines_y);
  c.eax -= get(c, L::menu_origin_y);
  divide_by_line_height(c);
  recomp::set_al(c, recomp::al(c) + get(c, L::first_shown_slot));
  put(c, L::selected_slot, recomp::al(c));
  c.eax &= description_slot_mask;
  const u32 table = get(c, L::alt_slot_list_active) != 0 ? L::alt_slot_description_ptrs : L::slot_description_ptrs;
  c.esi = recomp::rd32(c, table + 4 * c.eax);
  c.edi = L::description_buffer;
  c.ecx = description_copy_bytes;
  recomp::move_string(c, 1, 1);
  put(c, L::description_entry_active, 1);
  put(c, L::description_fetched_flag, 1);
  recomp::guest_return(c);
}

template <class L>
void list_scroll_up_handler(CpuState& c) {
  constexpr recomp::Routine self = L::list_scroll_up_handler;
  recomp::function_entry(c, self);
  put(c, L::scroll_up_countdown, arrow_press);
  GUEST_CALL(c, L::play_list_scroll_sound, return_point(self, 1));
  const i8 first = static_cast<i8>(get(c, L::first_shown_slot));
  const i8 lowest = get(c, L::level_list_mode) != 0 ? static_cast<i8>(level_list_first_movable_row) : 1;
  if (first >= lowest) put(c, L::first_shown_slot, static_cast<u8>(first - 1));
  recomp::guest_return(c);
}

template <class L>
void list_scroll_down_handler(CpuState& c) {
  constexpr recomp::Routine self = L::list_scroll_down_handler;
  recomp::function_entry(c, self);
  put(c, L::scroll_down_countdown, arrow_press);
  GUEST_CALL(c, L::play_list_scroll_sound, return_point(self, 1));
  const u8 first = get(c, L::first_shown_slot);
  const u8 last = get(c, L::level_list_mode) != 0 ? static_cast<u8>(L::level_list_last_first_row) : last_first_slot;
  if (first != last) put(c, L::first_shown_slot, static_cast<u8>(first + 1));
  recomp::guest_return(c);
}

// The first family's scroll bar: four pixels a row from y 91.
template <class L>
void slot_scrollbar_handler(CpuState& c) {
  recomp::function_entry(c, L::slot_scrollbar_handler);
  recomp::set_ax(c, get(c, L::mouse_y) - first_family_bar_y);
  c.eax -= get(c, L::menu_origin_y);
  recomp::set_ax(c, recomp::ax(c) >> 2);
  clamp_first_row(c);
  put(c, L::first_shown_slot, recomp::al(c));
  put(c, L::pointer_hold_flag, 0);
  recomp::guest_return(c);
}

// A click on a used slot's line picks it and fetches its text; on the slot
// screen of the second set the second set's text is fetched first.
template <class L>
void slot_row_click_handler(CpuState& c) {
  constexpr recomp::Routine self = L::slot_row_click_handler;
  recomp::function_entry(c, self);
  if (get(c, L::alt_slot_list_active) != 0) {
    const u32 line = first_family_line<L>(c);
    if (!holds_saved_game<L>(c, line)) return recomp::guest_return(c);
    put(c, L::selected_slot, static_cast<u8>(line));
    GUEST_CALL(c, L::fetch_alt_slot_text, return_point(self, 1));
  }
  const u32 line = first_family_line<L>(c);
  if (!holds_saved_game<L>(c, line)) return recomp::guest_return(c);
  put(c, L::selected_slot, static_cast<u8>(line));
  GUEST_CALL(c, L::fetch_list_entry_text, return_point(self, 2));
  recomp::guest_return(c);
}

// The second family's line click: in the level list a level that isn't
// locked, with the select sound after its text; otherwise a used slot, with
// the sound before.
template <class L>
void list_row_click_handler(CpuState& c) {
  constexpr recomp::Routine self = L::list_row_click_handler;
  recomp::function_entry(c, self);
  if (get(c, L::level_list_mode) != 0) {
    const u32 line = second_family_line<L>(c, L::is_dos ? line_mask : 0xFF);
    u8 locked = 0;
    if constexpr (L::is_dos) {
      locked = recomp::rd8(c, level_lock_flags<L>() + line);
    } else {
      // The level number goes through BL; the lock byte is read at EBX as it
      // stands, its upper bits from the caller.
      recomp::push32(c, c.ebx);
      recomp::set_bl(c, recomp::rd8(c, L::level_list_order + line));
      locked = recomp::rd8(c, level_lock_flags<L>() + c.ebx);
      c.ebx = recomp::pop32(c);
    }
    if (locked != 0) return recomp::guest_return(c);
    put(c, L::selected_slot, static_cast<u8>(line));
    GUEST_CALL(c, L::fetch_list_entry_text, return_point(self, 1));
    GUEST_CALL(c, L::play_list_select_sound, return_point(self, 2));
    return recomp::guest_return(c);
  }
  const u32 line = second_family_line<L>(c, line_mask);
  if (!holds_saved_game<L>(c, line)) return recomp::guest_return(c);
  put(c, L::selected_slot, static_cast<u8>(line));
  GUEST_CALL(c, L::play_list_select_sound, return_point(self, 3));
  GUEST_CALL(c, L::fetch_list_entry_text, return_point(self, 4));
  recomp::guest_return(c);
}

// The second family's scroll bar: in the level list the game's table gives
// the first row for each pixel of the bar; otherwise four pixels a row.
template <class L>
void list_scrollbar_handler(CpuState& c) {
  recomp::function_entry(c, L::list_scrollbar_handler);
  recomp::set_ax(c, get(c, L::mouse_y));
  if (get(c, L::level_list_mode) != 0) {
    c.eax = c.eax + get(c, L::menu_origin_y) - second_family_bar_y;
    put(c, L::first_shown_slot, recomp::rd8(c, L::level_scrollbar_rows + c.eax));
  } else {
    c.eax += get(c, L::menu_origin_y);
    recomp::set_ax(c, recomp::ax(c) - second_family_bar_y);
    recomp::set_ax(c, recomp::ax(c) >> 2);
    clamp_first_row(c);
    put(c, L::first_shown_slot, recomp::al(c));
  }
  put(c, L::pointer_hold_flag, 0);
  recomp::guest_return(c);
}

// A click on the description box: typing starts over a description not yet
// edited.
template <class L>
void start_description_entry_handler(CpuState& c) {
  recomp::function_entry(c, L::start_description_entry_handler);
  put(c, L::description_entry_active, 1);
  put(c, L::front_end_active, 1);
  put(c, L::description_edited, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(slot_scroll_up_handler)
KOLV_FOR_BOTH_RELEASES(slot_scroll_down_handler)
KOLV_FOR_BOTH_RELEASES(slot_cursor_up_one)
KOLV_FOR_BOTH_RELEASES(slot_cursor_down_one)
KOLV_FOR_BOTH_RELEASES(slot_row_edit_handler)
KOLV_FOR_BOTH_RELEASES(list_scroll_up_handler)
KOLV_FOR_BOTH_RELEASES(list_scroll_down_handler)
KOLV_FOR_BOTH_RELEASES(slot_scrollbar_handler)
KOLV_FOR_BOTH_RELEASES(slot_row_click_handler)
KOLV_FOR_BOTH_RELEASES(list_row_click_handler)
KOLV_FOR_BOTH_RELEASES(list_scrollbar_handler)
KOLV_FOR_BOTH_RELEASES(start_description_entry_handler)

}  // namespace kolv
