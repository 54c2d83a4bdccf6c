// The slot chooser. The dialog shows four rows of the list with a scroll
// thumb, two arrows and an OK and a Cancel button; it reads the keyboard and
// polls the hot spots every frame and ends with OK or Cancel. The buttons
// count: 0 idle, 1 lit (the hot-spot handlers light them again every frame,
// since the loop clears states below 2), 2 pressed, then one more per drawn
// frame up to 10, where the press takes effect. The selection and the top
// row are put back as they were when the dialog ends; the result is in
// `chosen_slot` / `chosen_level_entry` and the carry flag.
#include "pictures/slot_chooser.h"

#include "display_driver/driver.h"

namespace kolv {

using recomp::guest_return;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 slot_count = 10;
constexpr u32 visible_rows = 4;
constexpr u32 row_spacing = 13;
constexpr u8 empty_slot = 0xFF;
constexpr u32 level_list_table_size = 32;
constexpr u32 level_record_size = 240;
constexpr u32 entry_number_mask = 0x3F;

constexpr u8 key_escape = 27, key_enter = 13;
constexpr u8 scan_up = 72, scan_down = 80;
constexpr i8 button_pressed = 2;
constexpr u8 press_done = 10;

constexpr u16 font_b_glyph_offset = 84;

// Images of the dialog (the DOS image set).
namespace image {
enum : u32 {
  selected_row = 998,
  normal_row = 999,
  level_mark = 1000,
  level_list_title = 1122,
  arrow_up = 1123,
  arrow_up_pressed = 1124,
  arrow_down = 1125,
  arrow_down_pressed = 1126,
  ok_lit = 1127,
  ok_pressed = 1128,
  button_base_left = 1131,
  button_base_right = 1132,
  frame_top_left = 2863,
  frame_top_right = 2864,
  frame_bottom_left = 2865,
  frame_bottom_right = 2866,
  cancel_lit = 2867,
  cancel_pressed = 2868,
  scroll_thumb = 2871,
};
}  // namespace image

// Draws image `number` at x, y through the render driver.
[[nodiscard]] bool draw_at(CpuState& c, u32 number, i32 x, i32 y, u32 return_address) {
  c.ecx = number;
  c.eax = static_cast<u32>(x);
  c.ebx = static_cast<u32>(y);
  return call_slot<Dos>(c, slot::draw_image, return_address);
}

// The letter in front of a level number: N in two of the languages, L in
// the others.
u8 level_letter(CpuState& c) {
  const u8 language = get(c, Dos::language_number);
  return language == 2 || language == 4 ? 'N' : 'L';
}

bool signed_above_one(u8 state) { return static_cast<i8>(state) > 1; }

}  // namespace

// The slot to select first: the first whose format byte isn't 255, with the
// top row moved so that it shows. CF=1, EAX=10 when every slot is empty; the
// level list starts as it is (EAX = 1).
template <class L>
void select_first_used_slot(CpuState& c) {
  recomp::function_entry(c, L::select_first_used_slot);
  if (get(c, L::level_list_mode) != 0) {
    c.eax = 1;
    c.cf = 0;
    return guest_return(c);
  }
  for (c.eax = 0; c.eax < slot_count; ++c.eax) {
    if (rd8(c, L::slot_format_bytes + c.eax) != empty_slot) break;
    recomp::service_check(c);
  }
  if (c.eax == slot_count) {
    c.cf = 1;
    return guest_return(c);
  }
  const u8 slot = recomp::al(c);
  put(c, L::chooser_selected, slot);
  if (static_cast<i8>(slot) < 3)
    put(c, L::chooser_top_row, 0);
  else if (slot >= 6)
    put(c, L::chooser_top_row, 6);
  recomp::set_al(c, get(c, L::chooser_top_row));
  c.cf = 0;
  guest_return(c);
}

// The level list's two tables from the game's data. The sources overlap by
// four bytes; each byte is read before its destination is written.
void copy_level_list_tables(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::copy_level_list_tables);
  for (c.ecx = 0; c.ecx < level_list_table_size; ++c.ecx) {
    wr8(c, L::level_list_table_b + c.ecx, rd8(c, L::level_list_source_b + c.ecx));
    const u8 offset = rd8(c, L::level_thumb_offset_source + c.ecx);
    wr8(c, L::level_thumb_offsets + c.ecx, offset);
    recomp::set_al(c, offset);
    recomp::service_check(c);
  }
  guest_return(c);
}

// The frame, the title in level-list mode, the buttons' bases and the lit or
// pressed button; a press that runs goes one frame on (Cancel before OK).
void draw_slot_chooser_frame(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::draw_slot_chooser_frame;
  recomp::function_entry(c, self);
  struct Placed {
    u32 number;
    i32 x, y;
  };
  static constexpr Placed frame[] = {{image::frame_top_left, 176, 48},
                                     {image::frame_top_right, 296, 48},
                                     {image::frame_bottom_left, 176, 176},
                                     {image::frame_bottom_right, 296, 176}};
  u32 site = 1;
  for (const Placed& p : frame)
    if (!draw_at(c, p.number, p.x, p.y, return_point(self, site++))) return;
  if (get(c, L::level_list_mode) != 0 && !draw_at(c, image::level_list_title, 176, 48, return_point(self, 5))) return;
  if (!draw_at(c, image::button_base_left, 176, 136, return_point(self, 6))) return;
  if (!draw_at(c, image::button_base_right, 296, 136, return_point(self, 7))) return;
  const u8 cancel = get(c, L::chooser_cancel_state);
  const u8 ok = get(c, L::chooser_ok_state);
  if (cancel != 0) {
    if (!draw_at(c, cancel == 1 ? image::cancel_lit : image::cancel_pressed, 176, 136, return_point(self, 8))) return;
  } else if (ok != 0) {
    if (!draw_at(c, ok == 1 ? image::ok_lit : image::ok_pressed, 224, 136, return_point(self, 9))) return;
  }
  const u8 cancel_now = get(c, L::chooser_cancel_state);
  if (signed_above_one(cancel_now)) {
    put(c, L::chooser_cancel_state, static_cast<u8>(cancel_now + 1));
    return guest_return(c);
  }
  const u8 ok_now = get(c, L::chooser_ok_state);
  if (signed_above_one(ok_now)) put(c, L::chooser_ok_state, static_cast<u8>(ok_now + 1));
  guest_return(c);
}

// ESI = the text at EAX, EBX in font A on the selected row, else font B.
void draw_chooser_text(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::draw_chooser_text);
  const recomp::Routine font = get(c, L::chooser_font_flag) == 0 ? L::draw_clipped_text_font_a
                                                                 : L::draw_clipped_text_font_b;
  recomp::enter_guest_function(c, font.address);
}

// CL at EAX, EBX in the row's font; EAX comes back behind the character.
void draw_chooser_char(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::draw_chooser_char);
  put(c, L::glyph_image_offset, get(c, L::chooser_font_flag) == 0 ? 0 : font_b_glyph_offset);
  recomp::enter_guest_function(c, L::draw_frontend_char.address);
}

namespace {

// The calls of the list drawing, in order; the row's calls take one number
// each per row after `first_row`.
enum ListSite : u32 {
  thumb = 1,
  up_arrow,
  down_arrow,
  first_row,
};
enum RowSite : u32 {
  row_bar,
  row_characters,  // up to six characters before the colon
  row_colon = row_characters + 6,
  row_text,
  row_mark,
  row_sites,
};

// Draws the characters of one row's number and level column and its text,
// the pen carried from character to character in EAX.
struct RowPen {
  CpuState& c;
  recomp::Routine self;
  u32 base_site;
  u32 characters = 0;
  i32 x = 0, y = 0;

  [[nodiscard]] bool character(u8 code) {
    c.ecx = code;
    c.eax = static_cast<u32>(x);
    c.ebx = static_cast<u32>(y);
    GUEST_CALL_OR(c, Dos::draw_chooser_char, return_point(self, base_site + row_characters + characters++), false);
    x = static_cast<i32>(c.eax);
    return true;
  }
};

}  // namespace

// The scroll thumb, the two arrows and the four visible rows, every position
// moved by the front end's layout offset. Every register kept.
void draw_slot_chooser_list(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::draw_slot_chooser_list;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const i32 ox = get(c, L::menu_offset_x);
  const i32 oy = get(c, L::menu_offset_y);
  const bool level_list = get(c, L::level_list_mode) != 0;
  const u8 top = get(c, L::chooser_top_row);

  const i32 thumb_y = 85 + (level_list ? rd8(c, L::level_thumb_offsets + top) : top * 4);
  if (!draw_at(c, image::scroll_thumb, 176 + ox, thumb_y + oy, return_point(self, thumb))) return;
  const u8 up_flash = get(c, L::chooser_arrow_up_flash);
  if (up_flash != 0) put(c, L::chooser_arrow_up_flash, static_cast<u8>(up_flash - 1));
  if (!draw_at(c, up_flash ? image::arrow_up_pressed : image::arrow_up, 176 + ox, 72 + oy, return_point(self, up_arrow)))
    return;
  const u8 down_flash = get(c, L::chooser_arrow_down_flash);
  if (down_flash != 0) put(c, L::chooser_arrow_down_flash, static_cast<u8>(down_flash - 1));
  if (!draw_at(c, down_flash ? image::arrow_down_pressed : image::arrow_down, 168 + ox, 112 + oy,
               return_point(self, down_arrow)))
    return;

  put(c, L::chooser_rows_left, visible_rows);
  const i32 row_x = 75;
  i32 row_y = 76;
  u32 entry = top;
  for (u32 row = 0;; ++row) {
    const u32 base = first_row + row * row_sites;
    put(c, L::chooser_row_pen_x, static_cast<u16>(row_x));
    put(c, L::chooser_row_pen_y, static_cast<u16>(row_y));
    const bool selected = (!level_list && get(c, L::chooser_highlight_all) != 0) || entry == get(c, L::chooser_selected);
    if (!draw_at(c, selected ? image::selected_row : image::normal_row, row_x + 5 + ox, row_y - 2 + oy,
                 return_point(self, base + row_bar)))
      return;
    put(c, L::chooser_font_flag, selected ? 0 : 1);
    put(c, L::chooser_row_x, static_cast<u16>(row_x));

    RowPen pen{c, self, base};
    pen.y = row_y + 1 + oy;
    u32 text = 0;
    i32 text_x = 0;
    if (level_list) {
      pen.x = 87 + ox;
      if (!pen.character(level_letter(c))) return;
      if (!pen.character(static_cast<u8>('0' + entry / 10))) return;
      if (!pen.character(static_cast<u8>('0' + entry % 10))) return;
      put(c, L::text_box_width, 60);
      text = L::level_records + entry * level_record_size;
      text_x = 101;
    } else {
      pen.x = row_x + 7 + ox;
      if (entry <= 8) {
        pen.x += 3;
        if (!pen.character(static_cast<u8>('1' + entry)) || !pen.character('.')) return;
      } else if (entry == 9) {
        if (!pen.character('1') || !pen.character('0') || !pen.character('.')) return;
      }
      pen.x = (entry >= slot_count ? 87 : 93) + ox;
      if (!pen.character(get(c, L::chooser_no_level_letter) != 0 ? ' ' : level_letter(c))) return;
      const u8 level = rd8(c, L::slot_level_bytes + entry);
      put(c, L::chooser_row_level, level);
      if (level == empty_slot) {
        for (int i = 0; i < 2; ++i) {
          pen.x -= 1;
          if (!pen.character('?')) return;
        }
      } else {
        if (!pen.character(static_cast<u8>('0' + level / 10)) || !pen.character(static_cast<u8>('0' + level % 10)))
          return;
      }
      put(c, L::text_box_width, 54);
      text = level == empty_slot ? get(c, L::empty_slot_text_ptr) : rd32(c, L::slot_description_ptrs + 4 * entry);
      text_x = 106;
    }

    c.ecx = ':';
    c.eax = static_cast<u32>(text_x + ox);
    c.ebx = static_cast<u32>(pen.y);
    GUEST_CALL(c, L::draw_chooser_char, return_point(self, base + row_colon));
    c.eax += 1;
    c.ebx = static_cast<u32>(pen.y);
    c.esi = text;
    GUEST_CALL(c, L::draw_chooser_text, return_point(self, base + row_text));

    if (level_list && rd8(c, L::level_mark_flags + entry) != 0) {
      const i32 mark_x = get(c, L::chooser_row_pen_x) + 5 + ox;
      const i32 mark_y = get(c, L::chooser_row_pen_y) - 2 + oy;
      if (!draw_at(c, image::level_mark, mark_x, mark_y, return_point(self, base + row_mark))) return;
    }

    entry += 1;
    row_y += row_spacing;
    const u16 left = static_cast<u16>(get(c, L::chooser_rows_left) - 1);
    put(c, L::chooser_rows_left, left);
    if (left == 0 || row + 1 == visible_rows) break;
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  guest_return(c);
}

namespace {

enum ChooserSite : u32 {
  save_state = 1,
  copy_tables,
  scan_slots,
  install_hotspots,
  first_used,
  first_entry_text,
  frame_entry_text,
  indicators,
  key_press,
  frame_drawing,
  fade_step,
  list_drawing,
  entry_text,
  enter_press,
  select_previous,
  select_next,
  hotspots,
  show_frame,
  restore_state,
};

}  // namespace

// The dialog itself, on the chooser globals and the layout offset; CF=0
// with an entry chosen, CF=1 cancelled (or nothing to choose). All
// registers kept.
void run_slot_chooser(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::run_slot_chooser;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::save_menu_state, return_point(self, save_state));
  recomp::push32(c, get(c, L::chooser_selected));
  recomp::push32(c, get(c, L::chooser_top_row));
  recomp::push_all_registers(c);

  bool chosen = false;
  const bool goes_on = [&]() -> bool {
    GUEST_CALL_OR(c, L::copy_level_list_tables, return_point(self, copy_tables), false);
    put(c, L::chooser_no_level_letter, 0);
    GUEST_CALL_OR(c, L::scan_save_slots, return_point(self, scan_slots), false);
    c.esi = L::slot_chooser_hotspots;
    GUEST_CALL_OR(c, L::set_hotspot_list, return_point(self, install_hotspots), false);
    GUEST_CALL_OR(c, L::select_first_used_slot, return_point(self, first_used), false);
    if (c.cf) return true;
    GUEST_CALL_OR(c, L::load_chooser_entry_text, return_point(self, first_entry_text), false);
    put(c, L::chooser_top_row, recomp::al(c));
    put(c, L::chooser_cancel_state, 0);
    put(c, L::chooser_ok_state, 0);

    for (;;) {
      recomp::set_al(c, get(c, L::chooser_selected));
      GUEST_CALL_OR(c, L::load_chooser_entry_text, return_point(self, frame_entry_text), false);
      recomp::push_all_registers(c);
      GUEST_CALL_OR(c, L::draw_front_end_indicators, return_point(self, indicators), false);
      recomp::pop_all_registers(c);
      GUEST_CALL_OR(c, L::take_key_press, return_point(self, key_press), false);
      put(c, L::chooser_key_char, recomp::al(c));
      put(c, L::chooser_key_scan, recomp::ah(c));
      put(c, L::menu_pass_flag, 0);

      GUEST_CALL_OR(c, L::draw_slot_chooser_frame, return_point(self, frame_drawing), false);
      GUEST_CALL_OR(c, L::run_palette_fade_step, return_point(self, fade_step), false);
      GUEST_CALL_OR(c, L::draw_slot_chooser_list, return_point(self, list_drawing), false);
      put(c, L::text_pen_x, 125);
      put(c, L::text_pen_y, 53);
      put(c, L::text_box_width, 55);
      c.esi = L::chooser_entry_text;
      c.eax = static_cast<u32>(125 + get(c, L::menu_offset_x));
      c.ebx = static_cast<u32>(53 + get(c, L::menu_offset_y));
      GUEST_CALL_OR(c, L::draw_clipped_text_font_a, return_point(self, entry_text), false);

      // The keys come before the buttons: Esc leaves even when OK has just
      // finished its press.
      if (get(c, L::chooser_key_char) == key_escape) return true;
      if (get(c, L::chooser_key_char) == key_enter)
        GUEST_CALL_OR(c, L::press_chooser_ok, return_point(self, enter_press), false);
      if (get(c, L::chooser_key_scan) == scan_up)
        GUEST_CALL_OR(c, L::chooser_select_previous, return_point(self, select_previous), false);
      else if (get(c, L::chooser_key_scan) == scan_down)
        GUEST_CALL_OR(c, L::chooser_select_next, return_point(self, select_next), false);

      if (static_cast<i8>(get(c, L::chooser_cancel_state)) < button_pressed) put(c, L::chooser_cancel_state, 0);
      if (static_cast<i8>(get(c, L::chooser_ok_state)) < button_pressed) put(c, L::chooser_ok_state, 0);

      GUEST_CALL_OR(c, L::poll_hotspots, return_point(self, hotspots), false);
      c.eax = 0;
      GUEST_GO_ON_OR(call_slot<L>(c, slot::show_screen, return_point(self, show_frame)), false);

      if (get(c, L::chooser_cancel_state) == press_done) return true;
      if (get(c, L::chooser_ok_state) == press_done) {
        const u8 entry = get(c, L::chooser_selected) & entry_number_mask;
        recomp::set_al(c, entry);
        put(c, L::chosen_level_entry, entry);
        if (get(c, L::level_list_mode) != 0) {
          chosen = true;
          return true;
        }
        put(c, L::chosen_level_entry, empty_slot);
        // OK on an empty slot is ignored: its press goes on counting.
        if (rd8(c, L::slot_format_bytes + entry) != empty_slot) {
          put(c, L::chooser_ok_state, 0);
          put(c, L::chosen_slot, get(c, L::chooser_selected));
          chosen = true;
          return true;
        }
      }
      recomp::service_check(c);
    }
  }();
  if (!goes_on) return;
  recomp::pop_all_registers(c);
  put(c, L::chooser_top_row, static_cast<u8>(recomp::pop32(c)));
  put(c, L::chooser_selected, static_cast<u8>(recomp::pop32(c)));
  GUEST_CALL(c, L::restore_menu_state, return_point(self, restore_state));
  c.cf = chosen ? 0 : 1;
  guest_return(c);
}

template void select_first_used_slot<Dos>(CpuState&);
template void select_first_used_slot<Win>(CpuState&);

}  // namespace kolv
