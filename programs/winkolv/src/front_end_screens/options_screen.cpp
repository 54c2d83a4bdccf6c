// The options panel's handlers, its drawing and the resolution switch.
#include "front_end_screens/options_screen.h"

#include "front_end_screens/stereo_pairs.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// Byte offsets into resolution_choice_buttons. choose_resolution writes both bytes, one as 1 and
// the other as 0; the drawing and apply_resolution_choice read only the high byte.
constexpr u32 high_button = 0, low_button = 1;
constexpr u32 setting_left = 57, setting_right = 58;
constexpr u32 slider_left = 55, slider_right = 56;
constexpr u32 palette_colours = 256;
// The same offset at which draw_panel places slider image 1264, so step 0 starts at that image's
// left edge: x = 193 + 35 = 228 in the DOS release.
constexpr i32 slider_start = 35;
constexpr u32 slider_step_width = 12;
// A mask, not a clamp: quotient 4 comes out as 0 and 5 as 1, so the level stays within 0 to 3
// wherever the pointer is.
constexpr u32 slider_steps_mask = 3;

// The stereo pair with the registers the copy keeps saved around it: EAX
// and EDX in the DOS release, every general register in the Windows one.
template <class L>
[[nodiscard]] bool saved_stereo_pair(CpuState& c, recomp::Routine self, u32 site, u32 left, u32 right) {
  return play_kept_stereo_pair<L>(c, self, site, left, right);
}

// Records the choice in the two button bytes and plays the confirming pair. The display mode does
// not change here; in the DOS release apply_resolution_choice acts on the bytes.
template <class L>
void choose_resolution(CpuState& c, recomp::Routine self, bool high) {
  recomp::function_entry(c, self);
  // Marked before the enabled test, so the row counts as hovered even while its choice is
  // disabled.
  put(c, L::options_row1_hover, 1);
  if (get(c, L::resolution_choice_enabled) == 0) return recomp::guest_return(c);
  wr8(c, L::resolution_choice_buttons + high_button, high ? 1 : 0);
  wr8(c, L::resolution_choice_buttons + low_button, high ? 0 : 1);
  // On false the handler leaves at once, without guest_return. Callers of the other bool helpers
  // here follow the same rule.
  if (!saved_stereo_pair<L>(c, self, 1, setting_left, setting_right)) return;
  recomp::guest_return(c);
}

// Has no enabled test, and the pair plays even when the switch already holds this value.
template <class L>
void set_option_switch(CpuState& c, recomp::Routine self, u8 on) {
  recomp::function_entry(c, self);
  put(c, L::options_row2_hover, 1);
  put(c, L::option_switch, on);
  if (!saved_stereo_pair<L>(c, self, 1, setting_left, setting_right)) return;
  recomp::guest_return(c);
}

// The mark is not cleared here. In the DOS release it lasts until draw_panel has finished a
// drawing.
template <class L>
void hover_row(CpuState& c, recomp::Routine self, recomp::Global<u8> row) {
  recomp::function_entry(c, self);
  put(c, row, 1);
  recomp::guest_return(c);
}

// The brightness table for the level in EAX, then the base palette mapped
// through it into the screen palette and shown; the calls return to
// `site` to `site + 2` of `self`. The DOS copy saves every register around
// the mapping, the Windows copy around the table build and the mapping.
template <class L>
[[nodiscard]] bool show_brightness(CpuState& c, recomp::Routine self, u32 site) {
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::build_brightness_table, return_point(self, site), false);
    // Saved only after the table build, so register changes made by the build are not undone by
    // the pop at the end.
    recomp::push_all_registers(c);
    c.eax = L::base_palette;
    c.edx = L::screen_palette;
    c.ebx = palette_colours;
    GUEST_CALL_OR(c, L::apply_brightness_table, return_point(self, site + 1), false);
  } else {
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::build_brightness_table, {c.eax}, return_point(self, site)), false);
    // Restoring and saving again gives the mapping call the registers from before the table build,
    // and leaves one saved set on the stack as the DOS branch does.
    recomp::pop_all_registers(c);
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::apply_brightness_table,
                                            {L::base_palette, L::screen_palette, palette_colours},
                                            return_point(self, site + 1)),
                   false);
  }
  // Both branches arrive with one saved register set on the stack, which the single pop below
  // takes off.
  GUEST_CALL_OR(c, L::upload_palette, return_point(self, site + 2), false);
  recomp::pop_all_registers(c);
  return true;
}

// The panel's place on the screen.
constexpr i32 panel_x = 193, panel_y = 90;

// One image through render-driver slot 0.
[[nodiscard]] bool draw_image(CpuState& c, u32 site, u32 image, u32 x, u32 y) {
  c.ecx = image;
  // Coordinates are passed as 16-bit words with the upper half zero, so -1 goes out as 0xFFFF.
  c.eax = x & 0xFFFF;
  c.ebx = y & 0xFFFF;
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, Dos::render_driver_table),
                                             return_point(Dos::draw_options_screen, site)),
                 false);
  return true;
}

// A row's label: plain while its row is marked, accented otherwise.
[[nodiscard]] bool draw_row_label(CpuState& c, u32 site, recomp::Global<u32> label, recomp::Global<u8> marked,
                                  i32 dy) {
  c.esi = get(c, label);
  c.eax = static_cast<u32>(get(c, Dos::options_origin_x) + 4) & 0xFFFF;
  c.ebx = static_cast<u32>(get(c, Dos::options_origin_y) + dy) & 0xFFFF;
  const recomp::Routine text = get(c, marked) != 0 ? Dos::draw_clipped_text_font_a : Dos::draw_clipped_text_font_b;
  GUEST_CALL_OR(c, text, return_point(Dos::draw_options_screen, site), false);
  return true;
}

// A pair of buttons of a row at (ox + 49, oy + dy) and (ox + 68, oy + dy).
[[nodiscard]] bool draw_button_pair(CpuState& c, u32 site, u32 first, u32 second, i32 dy) {
  const i32 ox = get(c, Dos::options_origin_x), oy = get(c, Dos::options_origin_y);
  return draw_image(c, site, first, ox + 49, oy + dy) && draw_image(c, site + 1, second, ox + 68, oy + dy);
}

// Call sites are numbered in fixed order: 1 to 6 frame, 7 heading image, 8 to 15 row 1, 16 to 18
// row 2, 19 to 21 row 3. An added or removed image shifts the sites after it.
bool draw_panel(CpuState& c) {
  // The origin must be stored before any row is drawn, because the label and button helpers read
  // it back. The slider handler measures from it too.
  put(c, Dos::options_origin_x, panel_x);
  put(c, Dos::options_origin_y, panel_y);
  struct FrameImage {
    u32 image, x, y;
  };
  static constexpr FrameImage frame[] = {{1266, 193, 90},  {1266, 193, 107}, {1266, 193, 124},
                                    {5860, 232, 64},  {5861, 280, 88},  {5862, 184, 144}};
  u32 site = 1;
  for (const FrameImage& p : frame)
    if (!draw_image(c, site++, p.image, p.x, p.y)) return false;

  const i16 mx = static_cast<i16>(get(c, Dos::mouse_x)), my = static_cast<i16>(get(c, Dos::mouse_y));
  // All four bounds are inclusive, and the coordinates are compared as signed words, so a negative
  // position counts as outside.
  const bool pointer_inside = mx >= 191 && mx <= 281 && my >= 89 && my <= 142;
  if (!draw_image(c, site++, pointer_inside ? 1267 : 1259, 187, 64)) return false;

  if (!draw_row_label(c, site++, Dos::options_row1_label, Dos::options_row1_hover, 4)) return false;
  // With the choice disabled the button bytes are ignored: image 1117 goes over 1261 at the same
  // place, so its order after 1261 matters.
  if (get(c, Dos::resolution_choice_enabled) == 0) {
    const i32 ox = get(c, Dos::options_origin_x), oy = get(c, Dos::options_origin_y);
    if (!draw_image(c, site, 1261, ox + 49, oy + 4) || !draw_image(c, site + 1, 1117, ox + 49, oy + 4) ||
        !draw_image(c, site + 2, 1262, ox + 68, oy + 4))
      return false;
  } else if (rd8(c, Dos::resolution_choice_buttons + high_button) != 0) {
    if (!draw_button_pair(c, site + 3, 1260, 1263, 4)) return false;
  } else {
    if (!draw_button_pair(c, site + 5, 1261, 1262, 4)) return false;
  }
  // Skips all seven sites of the three branches (3 + 2 + 2) whichever one ran, so row 2 begins at
  // site 16 every time.
  site += 7;

  if (!draw_row_label(c, site++, Dos::options_row2_label, Dos::options_row2_hover, 21)) return false;
  const bool on = get(c, Dos::option_switch) != 0;
  if (!draw_button_pair(c, site, on ? 1260 : 1261, on ? 1263 : 1262, 21)) return false;
  site += 2;

  if (!draw_row_label(c, site++, Dos::options_row3_label, Dos::options_row3_hover, 39)) return false;
  const i32 ox = get(c, Dos::options_origin_x), oy = get(c, Dos::options_origin_y);
  if (!draw_image(c, site++, 1264, ox + 35, oy + 39)) return false;
  // The level's low byte picks the knob's offset from the table. An offset of 1 puts the knob at
  // ox + 35, level with the slider image's left edge.
  const u8 knob = rd8(c, Dos::slider_knob_offsets + (get(c, Dos::brightness_level) & 0xFF));
  if (!draw_image(c, site++, 1265, ox + knob + 34, oy + 41)) return false;

  // Cleared only after a complete drawing, so a row stays marked only if its handler runs again
  // before the next one. An early return above keeps the marks.
  put(c, Dos::options_row1_hover, 0);
  put(c, Dos::options_row2_hover, 0);
  put(c, Dos::options_row3_hover, 0);
  return true;
}

// The slider's step for a pointer x over a panel whose left edge is at
// `origin_x`: steps of 12 pixels from origin_x + 35 on, repeating every
// four. The difference is divided as an unsigned word, so left of the first
// step it counts as a large number; only the quotient's low two bits count.
// Uses AX and BX as the game's code does.
u32 brightness_step_for_pointer(CpuState& c, u16 pointer_x, i32 origin_x) {
  // The division overwrites DX, so EDX is put back afterwards; AX and BX stay changed.
  const u32 kept_edx = c.edx;
  // With origin 193, pointer x 240 gives 12 / 12 = step 1, and 276 gives 48 / 12 = 4, masked to 0.
  // At 227 the difference wraps to 65535, the quotient is 5461 and the step is 1.
  recomp::set_ax(c, static_cast<u16>(pointer_x - origin_x - slider_start));
  recomp::set_bx(c, slider_step_width);
  recomp::set_dx(c, 0);
  recomp::divide_u16(c, recomp::bx(c));
  c.edx = kept_edx;
  return recomp::ax(c) & slider_steps_mask;
}

}  // namespace

template <class L>
void hover_options_row1(CpuState& c) {
  hover_row<L>(c, L::hover_options_row1, L::options_row1_hover);
}
template <class L>
void hover_options_row2(CpuState& c) {
  hover_row<L>(c, L::hover_options_row2, L::options_row2_hover);
}
template <class L>
void hover_options_row3(CpuState& c) {
  hover_row<L>(c, L::hover_options_row3, L::options_row3_hover);
}

template <class L>
void choose_high_resolution(CpuState& c) {
  choose_resolution<L>(c, L::choose_high_resolution, true);
}
template <class L>
void choose_low_resolution(CpuState& c) {
  choose_resolution<L>(c, L::choose_low_resolution, false);
}

template <class L>
void set_option_switch_on(CpuState& c) {
  set_option_switch<L>(c, L::set_option_switch_on, 1);
}
template <class L>
void set_option_switch_off(CpuState& c) {
  set_option_switch<L>(c, L::set_option_switch_off, 0);
}

template <class L>
void set_brightness_from_pointer(CpuState& c) {
  constexpr recomp::Routine self = L::set_brightness_from_pointer;
  recomp::function_entry(c, self);
  c.eax = brightness_step_for_pointer(c, get(c, L::mouse_x), get(c, L::options_origin_x));
  // The level also has to stay in EAX, where show_brightness expects it.
  put(c, L::brightness_level, c.eax);
  if (!show_brightness<L>(c, self, 1)) return;
  // Site 4, since show_brightness has used 1 to 3. The row is marked last, so an early return
  // leaves it unmarked.
  if (!saved_stereo_pair<L>(c, self, 4, slider_left, slider_right)) return;
  put(c, L::options_row3_hover, 1);
  recomp::guest_return(c);
}

// Shows the stored level again without changing it or playing a sound. The outer save is needed
// because EAX is loaded here and show_brightness builds the DOS table outside its own save.
void reapply_brightness(CpuState& c) {
  constexpr recomp::Routine self = Dos::reapply_brightness;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.eax = get(c, Dos::brightness_level);
  if (!show_brightness<Dos>(c, self, 1)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Moves the hot spots from panel to screen coordinates by adding to the stored records in place,
// so each further call shifts them by another (193, 90).
template <class L>
void offset_options_hotspots(CpuState& c) {
  recomp::function_entry(c, L::offset_options_hotspots);
  // Only the record size differs by release: record 2 starts at byte 40 in DOS and 56 in Windows.
  // The four words changed below sit at the same offsets in both.
  constexpr u32 records = 5, record_size = L::is_dos ? 20 : 28;
  c.eax = panel_x;
  c.ebx = panel_y;
  for (u32 k = 0; k < records; ++k) {
    const u32 r = L::options_hotspot_list + k * record_size;
    wr16(c, r + 0, rd16(c, r + 0) + c.eax);
    wr16(c, r + 2, rd16(c, r + 2) + c.ebx);
    wr16(c, r + 4, rd16(c, r + 4) + c.eax);
    wr16(c, r + 6, rd16(c, r + 6) + c.ebx);
  }
  recomp::guest_return(c);
}

void draw_options_screen(CpuState& c) {
  recomp::function_entry(c, Dos::draw_options_screen);
  if (!draw_panel(c)) return;
  recomp::guest_return(c);
}

void apply_resolution_choice(CpuState& c) {
  constexpr recomp::Routine self = Dos::apply_resolution_choice;
  recomp::function_entry(c, self);
  if (get(c, Dos::resolution_choice_enabled) == 0) return recomp::guest_return(c);
  // Anything but a set high byte means low resolution; the low button's byte is not consulted.
  const recomp::Routine mode = rd8(c, Dos::resolution_choice_buttons + high_button) != 0
                                   ? Dos::switch_to_high_resolution
                                   : Dos::switch_to_low_resolution;
  GUEST_CALL(c, mode, return_point(self, 1));
  recomp::guest_return(c);
}

// The template bodies are in this file alone, so the instances that the function tables point to
// have to be made here. The three DOS-only routines are plain functions and need no line.
KOLV_FOR_BOTH_RELEASES(hover_options_row1)
KOLV_FOR_BOTH_RELEASES(hover_options_row2)
KOLV_FOR_BOTH_RELEASES(hover_options_row3)
KOLV_FOR_BOTH_RELEASES(choose_high_resolution)
KOLV_FOR_BOTH_RELEASES(choose_low_resolution)
KOLV_FOR_BOTH_RELEASES(set_option_switch_on)
KOLV_FOR_BOTH_RELEASES(set_option_switch_off)
KOLV_FOR_BOTH_RELEASES(set_brightness_from_pointer)
KOLV_FOR_BOTH_RELEASES(offset_options_hotspots)

}  // namespace kolv
