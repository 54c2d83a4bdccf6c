// The alert button, which blinks while an alert starts and lights up under
// the pointer, and the list of the local side's structures with waiting
// units, whose icons are the panel's hot spots.
#include "object_types/waiting_list.h"

#include "object_types/panel_drawing.h"
#include "object_types/panel_images.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;

namespace {

constexpr u32 blinking_from = 170;  // the first 51 frames of an alert of 221
constexpr u32 highlight_offset = 8;
// 140 entries of 12 bytes make 1680 bytes, which clear_panel_hotspots fills as 420 double words.
constexpr u32 hotspot_entries = 140;
constexpr u32 HOTSPOT_SIZE = 12;
constexpr u32 hot_box = 16;  // inclusive: 17 pixels each way
constexpr u32 list_step = 16;
constexpr u32 column_step = 32;
constexpr u32 list_margin = 8;
constexpr u32 low_resolution_height = 200;
constexpr u32 pointer_mode_panel_over_object = 4;  // Windows: hot spots answer while an object is current

// Both ends of each range belong to the rectangle. The field order is also the order of the four
// words stored in guest memory.
struct Rectangle {
  u16 left, right, top, bottom;
};

template <class L>
Rectangle alert_button_rectangle(CpuState& c) {
  // The low resolution button is the same in both releases. In high resolution the Windows button
  // starts 4 pixels later and ends 4 pixels earlier than the DOS one.
  if (get(c, L::high_resolution_flag) == 0) return {86, 214, 8, 22};
  return L::is_dos ? Rectangle{246, 370, 8, 22} : Rectangle{250, 366, 8, 22};
}

template <class L>
u16 alert_image(CpuState& c) {
  const u32 kind = get(c, L::alert_kind);
  // Any kind that matches none of the three markers gets image 4811. The numbers lie two apart
  // because each button is drawn from two consecutive images.
  const u16 n = kind == L::alert_marker_1 ? 4807 : kind == L::alert_marker_2 ? 4809 : kind == L::alert_marker_4 ? 4813 : 4811;
  return panel_image<L>(n);
}

// The units waiting behind the first: the slots are filled from the first on.
u16 further_waiting_units(CpuState& c, u32 s) {
  // The first empty slot ends the count, so four waiting units give 3 and a single one gives 0.
  if (rd8(c, s + StructureRecord::waiting + 1) == no_type) return 0;
  if (rd8(c, s + StructureRecord::waiting + 2) == no_type) return 1;
  if (rd8(c, s + StructureRecord::waiting + 3) == no_type) return 2;
  return 3;
}

}  // namespace

template <class L>
void draw_alert_button(CpuState& c) {
  constexpr recomp::Routine self = L::draw_alert_button;
  recomp::function_entry(c, self);
  // In all of these cases the countdown is left alone, so an alert that is held back resumes later
  // with its remaining frames.
  if (get(c, L::game_end_flag) != 0 || get(c, L::alert_countdown) == 0 || get(c, L::alert_suppress_byte) != 0 ||
      rd8(c, L::side_state + get(c, L::local_player_side)) == 0)
    return recomp::guest_return(c);
  const u32 countdown = get(c, L::alert_countdown) - 1;
  // The countdown is stored before the blink test, so hidden frames use up time as well. If it
  // were stored after the test, blinking would lengthen the alert.
  put(c, L::alert_countdown, countdown);
  if (static_cast<i32>(countdown) >= static_cast<i32>(blinking_from) && blink_phase<L>(c))
    return recomp::guest_return(c);
  const Rectangle r = alert_button_rectangle<L>(c);
  wr16(c, L::alert_button_rectangle + 0, r.left);
  wr16(c, L::alert_button_rectangle + 2, r.right);
  wr16(c, L::alert_button_rectangle + 4, r.top);
  wr16(c, L::alert_button_rectangle + 6, r.bottom);
  load_pointer_point<L>(c);
  const u16 px = static_cast<u16>(c.eax), py = static_cast<u16>(c.ebx);
  const auto within = [](u16 v, u16 low, u16 high) {
    // The compare is signed on 16 bits, so a pointer at -1 lies left of the button and not far to
    // its right.
    return static_cast<i16>(low) <= static_cast<i16>(v) && static_cast<i16>(v) <= static_cast<i16>(high);
  };
  const u16 image =
      alert_image<L>(c) + (within(px, r.left, r.right) && within(py, r.top, r.bottom) ? highlight_offset : 0);
  // The local side's type routine sees the button first.
  recomp::push_all_registers(c);
  const u8 player_type = rd8(c, L::player_type_table + get(c, L::local_player_side));
  c.eax = r.left;
  c.ebx = r.top;
  recomp::set_cx(c, image);
  GUEST_CALL_INDIRECT(c, rd32(c, L::player_routine_table + 4 * player_type), return_point(self, 1));
  recomp::pop_all_registers(c);
  if (!draw_screen_image<L>(c, return_point(self, 2), image, r.left, r.top)) return;
  // The right piece is the next image, placed 120 pixels on. The highlight offset is already part
  // of the number, so both pieces change together.
  if (!draw_screen_image<L>(c, return_point(self, 3), image + 1, r.left + 120u, r.top)) return;
  recomp::guest_return(c);
}

template <class L>
void clear_panel_hotspots(CpuState& c) {
  recomp::function_entry(c, L::clear_panel_hotspots);
  // All bits set in the x field marks an unused entry, and the pointer search stops at the first
  // one it meets.
  c.eax = 0xFFFFFFFF;
  c.edi = L::panel_hotspot_table;
  for (c.ecx = hotspot_entries * HOTSPOT_SIZE / 4; c.ecx != 0; --c.ecx, c.edi += 4) wr32(c, c.edi, c.eax);
  recomp::guest_return(c);
}

template <class L>
void add_waiting_list_entry(CpuState& c) {
  constexpr recomp::Routine self = L::add_waiting_list_entry;
  recomp::function_entry(c, self);
  const u32 eax = c.eax, ebx = c.ebx, ecx = c.ecx, ebp = c.ebp, entry = c.edi;
  // The position comes from the list cursor, not from registers. EBP holds the structure and EDI
  // the table entry to fill.
  const u32 x = get(c, L::waiting_list_cursor_x), y = get(c, L::waiting_list_cursor_y);
  wr32(c, entry + 0, x);
  wr32(c, entry + 4, y);
  // The structure's address is kept as the third field, and find_panel_hotspot_at_pointer hands it
  // back when the icon is hit.
  wr32(c, entry + 8, ebp);
  if (!draw_screen_image<L>(c, return_point(self, 1), panel_image<L>(4823), x, y)) return;
  // The cursor moves past the icon so that the badge lands to its right. The list routine sets it
  // back to the column for the next row.
  put(c, L::waiting_list_cursor_x, get(c, L::waiting_list_cursor_x) + list_step);
  c.eax = eax, c.ebx = ebx, c.ecx = ecx, c.ebp = ebp;
  // EDI comes back 12 bytes further on, which is how the caller's loop walks through the table
  // without an index.
  c.edi = entry + HOTSPOT_SIZE;
  recomp::guest_return(c);
}

template <class L>
void draw_waiting_count_badge(CpuState& c) {
  constexpr recomp::Routine self = L::draw_waiting_count_badge;
  recomp::function_entry(c, self);
  // The count is passed in the working point and not in a register. Zero means that just one unit
  // waits, and no badge is drawn.
  const u16 count = get(c, L::working_point_x);
  if (count != 0) {
    recomp::push_all_registers(c);
    const u32 x = get(c, L::waiting_list_cursor_x), y = get(c, L::waiting_list_cursor_y);
    if (!draw_screen_image<L>(c, return_point(self, 1), panel_image<L>(4778), x + 2, y + 3)) return;
    // The digit is picked by adding the count to a base image, so counts 1 to 3 use the three
    // images after the base.
    if (!draw_screen_image<L>(c, return_point(self, 2), static_cast<u16>(panel_image<L>(4739) + count), x + 9, y + 3)) return;
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

template <class L>
void draw_waiting_unit_list(CpuState& c) {
  constexpr recomp::Routine self = L::draw_waiting_unit_list;
  recomp::function_entry(c, self);
  const u8 side = get(c, L::local_player_side);
  if (rd8(c, L::side_state + side) == 0) return recomp::guest_return(c);
  // The table is cleared before each rebuild. Otherwise a list that has become shorter would leave
  // old icons answering the pointer.
  GUEST_CALL(c, L::clear_panel_hotspots, return_point(self, 1));
  put(c, L::waiting_list_cursor_x, list_margin);
  put(c, L::waiting_list_cursor_y, list_margin);
  put(c, L::waiting_list_column_x, list_margin);
  put(c, L::waiting_list_top, list_margin);
  const u32 bottom = get(c, L::high_resolution_flag) != 0 ? get(c, L::screen_height) : low_resolution_height;
  // In low resolution this gives 200 - 32 = 168. Rows start at 8 and lie 16 apart, so the tenth is
  // at 152 and the next step to 168 opens a new column.
  put(c, L::waiting_list_bottom, bottom - column_step);
  // EDI stays the next free entry throughout the loop: adding an entry moves it on and the badge
  // routine preserves it. Code added to the loop must keep it.
  c.edi = L::panel_hotspot_table;
  for (u32 i = 0; i < STRUCTURE_COUNT; ++i, recomp::service_check(c)) {
    const u32 s = L::structure_records + i * STRUCTURE_RECORD_SIZE;
    if (rd8(c, s + StructureRecord::type_index) == 255) continue;
    put(c, L::working_point_x, 0);
    const u8 owner = rd8(c, rd32(c, s + StructureRecord::region) + Region::owner);
    // DOS compares the low two bits of the owner, while Windows compares the whole byte.
    if ((L::is_dos ? (owner & 3) : owner) != side) continue;
    if (rd8(c, s + StructureRecord::waiting) == no_type) continue;
    c.ebp = s;
    GUEST_CALL(c, L::add_waiting_list_entry, return_point(self, 2));
    put(c, L::working_point_x, further_waiting_units(c, s));
    GUEST_CALL(c, L::draw_waiting_count_badge, return_point(self, 3));
    const u32 y = get(c, L::waiting_list_cursor_y) + list_step;
    put(c, L::waiting_list_cursor_y, y);
    if (static_cast<i32>(y) >= static_cast<i32>(get(c, L::waiting_list_bottom))) {
      // A full column sends the cursor back to the top and 32 pixels to the right, which leaves
      // room for the icon and its badge. Columns start at 8, 40, 72 and so on.
      put(c, L::waiting_list_cursor_y, get(c, L::waiting_list_top));
      put(c, L::waiting_list_column_x, get(c, L::waiting_list_column_x) + column_step);
    }
    put(c, L::waiting_list_cursor_x, get(c, L::waiting_list_column_x));
  }
  recomp::guest_return(c);
}

template <class L>
void find_panel_hotspot_at_pointer(CpuState& c) {
  recomp::function_entry(c, L::find_panel_hotspot_at_pointer);
  // Carry clear means no hit, and EBP then keeps the caller's value. On a hit carry is set and EBP
  // is the structure.
  c.cf = false;
  if (get(c, L::game_end_flag) != 0) return recomp::guest_return(c);
  // While an object is current the icons do not answer, unless the Windows pointer mode allows it.
  bool object_blocks = get(c, L::current_object_id) != 0;
  if constexpr (!L::is_dos) {
    if ((get(c, L::pointer_mode_flags) & pointer_mode_panel_over_object) != 0) object_blocks = false;
  }
  if (object_blocks) return recomp::guest_return(c);
  load_pointer_point<L>(c);
  const u32 px = c.eax, py = c.ebx;
  for (u32 i = 0; i < hotspot_entries; ++i, recomp::service_check(c)) {
    const u32 entry = L::panel_hotspot_table + i * HOTSPOT_SIZE;
    const u32 x = rd32(c, entry), y = rd32(c, entry + 4);
    // Entries are filled from the front without gaps, so the first unused one ends the search.
    if (x == 0xFFFFFFFF) break;
    // An icon at (8, 8) answers from 8 to 24 each way. The next row starts at 24, so the two boxes
    // share that line and the earlier entry wins.
    if (x <= px && px <= x + hot_box && y <= py && py <= y + hot_box) {
      c.ebp = rd32(c, entry + 8);
      c.cf = true;
      break;
    }
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_alert_button)
KOLV_FOR_BOTH_RELEASES(draw_waiting_unit_list)
KOLV_FOR_BOTH_RELEASES(add_waiting_list_entry)
KOLV_FOR_BOTH_RELEASES(draw_waiting_count_badge)
KOLV_FOR_BOTH_RELEASES(clear_panel_hotspots)
KOLV_FOR_BOTH_RELEASES(find_panel_hotspot_at_pointer)

}  // namespace kolv
