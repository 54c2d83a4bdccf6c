// The effects viewer of the DOS release: a screen of its own on which the
// number keys start the effect kinds 1 to 9, the pointer steers the eye, the
// buttons turn the view, and Esc leaves for the front end.
#include <iterator>

#include "display_driver/driver.h"
#include "session_dos/fault_exits.h"

namespace kolv::dos_session::fault_exits {
namespace {

using recomp::return_point;
using recomp::wr16;

constexpr u32 palette_dwords = 192;
constexpr u16 palette_request = 0x500;
constexpr u8 escape_key = 27;
constexpr u8 first_effect_key = '1', last_effect_key = '9';
constexpr u8 turn_left_bit = 1, turn_right_bit = 2;
constexpr u16 turn_step = 2;
constexpr u16 angle_mask = 0x3FE;
constexpr u32 show_mode = 3;

// The projection's input and output words at the start: point, projection
// and the view's extent.
constexpr u16 projection_start[] = {0, 0, 0, 200, 0, 0, 0, 150, 0, 200, 150, 0};
// The eye at the start (x, y, z), and where the front end expects it after.
constexpr u16 eye_start[] = {160, 100, 0xFF00};
constexpr u16 eye_after_x = 1, eye_after_y = 471, angle_after = 850;
// The view's clip rectangle on the 320 x 200 screen.
constexpr u16 clip_right = 319, clip_bottom = 199;


}  // namespace

u32 effects_viewer(CpuState& c) {
  static constexpr recomp::Routine self = L::effects_viewer_screen;
  const auto at = [](u32 n) { return return_point(self, n); };
  GUEST_GO_ON_OR(body_call_slot(c, slot::init_driver, at(1)), body_leave);
  DOS_BODY_CALL(c, L::init_mouse_dos, at(2));
  GUEST_GO_ON_OR(body_call_slot(c, slot::refresh_after_setup, at(3)), body_leave);

  for (u32 i = 0; i < palette_dwords; ++i)
    recomp::wr32(c, L::game_screen_palette + 4 * i, recomp::rd32(c, L::working_palette + 4 * i));
  recomp::set_ax(c, palette_request);
  c.esi = L::game_screen_palette;
  DOS_BODY_CALL(c, L::set_picture_palette_dos, at(4));

  for (u32 i = 0; i < std::size(projection_start); ++i) wr16(c, L::effect_project_in + 2 * i, projection_start[i]);
  for (u32 i = 0; i < std::size(eye_start); ++i) wr16(c, L::effect_eye + 2 * i, eye_start[i]);
  put(c, L::view_clip_left, 0);
  put(c, L::clip_top, 0);
  put(c, L::view_width, clip_right);
  put(c, L::view_height, clip_bottom);

  for (;;) {
    const u8 buttons = get(c, L::mouse_buttons);
    u16 angle = get(c, L::effect_view_angle);
    if ((buttons & turn_left_bit) != 0) {
      angle = static_cast<u16>(angle - turn_step);
    } else if ((buttons & turn_right_bit) != 0) {
      angle = static_cast<u16>(angle + turn_step);
    }
    put(c, L::effect_view_angle, static_cast<u16>(angle & angle_mask));

    DOS_BODY_CALL(c, L::poll_key, at(5));
    if (c.cf) {
      const u8 key = recomp::al(c);
      if (key == escape_key) break;
      if (key >= first_effect_key && key <= last_effect_key) {
        recomp::set_al(c, key - first_effect_key);
        DOS_BODY_CALL(c, L::select_viewer_effect, at(6));
      }
    }
    DOS_BODY_CALL(c, L::clear_planar_page, at(7));
    DOS_BODY_CALL(c, L::update_viewer_pointer, at(8));
    DOS_BODY_CALL(c, L::update_effects, at(9));
    DOS_BODY_CALL(c, L::draw_viewer_frame, at(10));
    c.eax = show_mode;
    GUEST_GO_ON_OR(body_call_slot(c, slot::show_screen, at(11)), body_leave);
    recomp::service_check(c);
  }

  wr16(c, L::effect_eye, eye_after_x);
  wr16(c, L::effect_eye + 2, eye_after_y);
  put(c, L::effect_view_angle, angle_after);
  return L::fault_recovery_front_end_jump;
}

}  // namespace kolv::dos_session::fault_exits
