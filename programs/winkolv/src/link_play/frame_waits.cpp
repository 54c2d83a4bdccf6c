// The game's wait for a number of display frames, and the DOS release's
// link notice box: two lines of text in a box in the middle of the screen.
#include <utility>

#include "cpu/instructions.h"
#include "link_play/link_messages.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd32;
using recomp::return_point;

namespace {

constexpr u32 frame_count_mask = 0x3FF;
constexpr u32 frame_wait_slot = 25;
constexpr u32 after_frame_slot = 21;
constexpr u32 page_control_slot = 20;
constexpr u32 notice_box_slot = 11;
constexpr u32 show_screen_slot = 23;
constexpr u16 notice_wait_frames = 3;
constexpr u32 notice_box_x = 80, notice_box_y = 80;
constexpr u16 notice_box_width = 240, notice_box_height = 120;
constexpr u16 first_line_y = 90, second_line_y = 100;

template <class L>
u32 driver_slot(CpuState& c, u32 slot) {
  return rd32(c, L::render_driver_table + 4 * slot);
}

}  // namespace

// Slot 25 waits for the next display frame and slot 21 follows it; the
// count runs in 10 bits, so a count of 0 waits 1024 frames.
template <class L>
void wait_display_frames(CpuState& c) {
  constexpr recomp::Routine self = L::wait_display_frames;
  recomp::function_entry(c, self);
  u32 left = c.ecx & frame_count_mask;
  do {
    GUEST_CALL_INDIRECT(c, driver_slot<L>(c, frame_wait_slot), return_point(self, 1));
    GUEST_CALL_INDIRECT(c, driver_slot<L>(c, after_frame_slot), return_point(self, 2));
    left = (left - 1) & frame_count_mask;
    recomp::service_check(c);
  } while (left != 0);
  c.ecx = 0;
  recomp::guest_return(c);
}

void show_link_notice_box(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::show_link_notice_box;
  recomp::function_entry(c, self);
  put(c, L::display_live_flag, 0);
  push32(c, c.ecx);
  recomp::set_cx(c, notice_wait_frames);
  GUEST_CALL(c, L::wait_display_frames, return_point(self, 1));
  c.ecx = pop32(c);
  GUEST_CALL_INDIRECT(c, driver_slot<L>(c, page_control_slot), return_point(self, 2));
  put(c, L::pointer_background_saved, 0);
  c.eax = notice_box_x;
  c.ebx = notice_box_y;
  recomp::set_cx(c, notice_box_width);
  recomp::set_dx(c, notice_box_height);
  recomp::set_bp(c, 0);
  GUEST_CALL_INDIRECT(c, driver_slot<L>(c, notice_box_slot), return_point(self, 3));
  u32 site = 4;
  for (const auto& [text, y] : {std::pair{L::link_notice_first_text, first_line_y},
                                std::pair{L::link_notice_second_text, second_line_y}}) {
    c.esi = text;
    GUEST_CALL(c, L::centre_text_x, return_point(self, site++));
    c.esi = text;
    recomp::set_bx(c, y);
    GUEST_CALL(c, L::draw_small_font_string, return_point(self, site++));
  }
  recomp::set_ax(c, 1);
  GUEST_CALL_INDIRECT(c, driver_slot<L>(c, show_screen_slot), return_point(self, 8));
  GUEST_CALL(c, L::copy_page_through_driver, return_point(self, 9));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(wait_display_frames)

}  // namespace kolv
