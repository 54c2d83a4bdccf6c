// The two-button panel: a picture of 60 rows of 112 bytes followed by four
// button images of 14 rows of 38 bytes (right up, left up, right down, left
// down). The buttons are copied into their slots in the picture, and the
// picture into the page plane by plane, two pixels four apart per word.
#include "render/planar_panel.h"

namespace kolv {

using D = Dos;
using recomp::return_point;

namespace {

constexpr u32 picture_row = 112;
constexpr u32 picture_rows = 60;
constexpr u32 button_row = 38;
constexpr u32 button_rows = 14;
constexpr u32 right_up_image = 6720;
constexpr u32 left_up_image = 7252;
constexpr u32 right_down_image = 7784;
constexpr u32 left_down_image = 8316;
constexpr u32 left_slot = 4600;
constexpr u32 right_slot = 4658;

constexpr u32 panel_place = 5764;  // row 70, byte 24 of a page
constexpr u32 page_row = 82;
constexpr u16 sequencer_index = 0x3C4;
constexpr u8 map_mask_register = 2;

// The two slots filled from two images, left first.
void draw_buttons(CpuState& c, recomp::Routine self, u32 left_image, u32 right_image) {
  const u32 panel = D::two_button_panel;
  c.esi = panel + left_image;
  c.edi = panel + left_slot;
  c.ecx = button_rows;
  GUEST_CALL(c, D::copy_button_image, return_point(self, 1));
  c.esi = panel + right_image;
  c.edi = panel + right_slot;
  c.ecx = button_rows;
  GUEST_CALL(c, D::copy_button_image, return_point(self, 2));
  recomp::guest_return(c);
}

}  // namespace

void draw_panel_buttons_up(CpuState& c) {
  recomp::function_entry(c, D::draw_panel_buttons_up);
  draw_buttons(c, D::draw_panel_buttons_up, left_up_image, right_up_image);
}

void draw_panel_left_button_down(CpuState& c) {
  recomp::function_entry(c, D::draw_panel_left_button_down);
  draw_buttons(c, D::draw_panel_left_button_down, left_down_image, right_up_image);
}

void draw_panel_right_button_down(CpuState& c) {
  recomp::function_entry(c, D::draw_panel_right_button_down);
  draw_buttons(c, D::draw_panel_right_button_down, left_up_image, right_down_image);
}

// ECX rows; a count of 0 copies nothing (the game's loop would run 2^32
// rows).
void copy_button_image(CpuState& c) {
  recomp::function_entry(c, D::copy_button_image);
  while (c.ecx != 0) {
    for (int k = 0; k < 9; ++k) recomp::move_string(c, 4, 0);
    recomp::move_string(c, 2, 0);
    c.edi += picture_row - button_row;
    if (--c.ecx != 0) recomp::service_check(c);
  }
  recomp::guest_return(c);
}

void show_two_button_panel(CpuState& c) {
  constexpr recomp::Routine self = D::show_two_button_panel;
  recomp::function_entry(c, self);
  GUEST_CALL(c, D::set_up_planar_screen, return_point(self, 1));
  recomp::push_all_registers(c);
  c.esi = D::two_button_panel;
  c.edi = u32{get(c, D::visible_page_segment)} << 4;
  c.ecx = picture_rows;
  GUEST_CALL(c, D::copy_panel_to_planar_page, return_point(self, 2));
  c.esi = D::two_button_panel;
  c.edi = get(c, D::hidden_page_address);
  c.ecx = picture_rows;
  GUEST_CALL(c, D::copy_panel_to_planar_page, return_point(self, 3));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// ECX rows into the page at EDI; a count of 0 copies nothing.
void copy_panel_to_planar_page(CpuState& c) {
  recomp::function_entry(c, D::copy_panel_to_planar_page);
  c.edi += panel_place;
  c.edx = sequencer_index;
  recomp::set_al(c, map_mask_register);
  recomp::write_io_port(c, static_cast<u16>(c.edx), 1, recomp::al(c));
  ++c.edx;
  while (c.ecx != 0) {
    for (u32 plane = 0; plane < 4; ++plane) {
      recomp::set_al(c, 1u << plane);
      recomp::write_io_port(c, static_cast<u16>(c.edx), 1, recomp::al(c));
      for (u32 j = 0; j < 14; ++j) {
        recomp::set_al(c, recomp::rd8(c, c.esi + 8 * j + plane));
        recomp::set_ah(c, recomp::rd8(c, c.esi + 8 * j + 4 + plane));
        recomp::wr16(c, c.edi + 2 * j, c.eax);
      }
    }
    c.esi += picture_row;
    c.edi += page_row;
    if (--c.ecx != 0) recomp::service_check(c);
  }
  recomp::guest_return(c);
}

}  // namespace kolv
