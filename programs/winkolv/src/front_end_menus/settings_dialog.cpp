// The sound settings dialog and the display page of the display settings
// dialog, one frame each: the box, the on/off buttons with their labels, the
// arrow and push buttons, the bars with their knobs and the row labels. The
// dialog loops and the hot-spot handlers change the state; these routines
// only draw it and run the press animations.
#include "front_end_menus/settings_dialog.h"

#include "front_end_menus/settings_drawing.h"

namespace kolv {
namespace {

using namespace settings_drawing;

constexpr u32 dialog_x = 72;
constexpr u32 dialog_y = 41;
constexpr u32 sound_dialog_title = 6434;
constexpr u32 display_dialog_title = 6433;

// The marker drawn over an on/off button after its label.
struct Marker {
  bool conditional;
  u32 picture;  // of an unconditional marker; 0 for none
};
constexpr Marker conditional_marker{true, 0};
constexpr Marker locked_marker{false, locked_marker_picture};

struct Toggle {
  u32 state;
  u32 x, y;
  u32 text_pointer;
  u32 label_x, label_y;
  Marker marker;
};

// An on/off button with its label at a place of its own.
[[nodiscard]] bool draw_toggle(CpuState& c, Site site, const Toggle& t) {
  if (t.marker.conditional) put(c, L::option_availability, 0);
  const u8 s = step_button_state(c, t.state);
  if (!draw_picture(c, button_picture(s), t.x, t.y, site.at(0))) return false;
  set_label_offset(c, shows_pressed(s) ? 1 : 0);
  if (!draw_label(c, t.text_pointer, t.label_x, t.label_y, site.at(1))) return false;
  if (t.marker.conditional) return draw_conditional_marker(c, t.x, t.y, site.at(2));
  return draw_picture(c, t.marker.picture, t.x, t.y, site.at(2));
}

[[nodiscard]] bool draw_dialog_frame(CpuState& c, u32 title, u32 return_address) {
  c.eax = dialog_x;
  c.ebx = dialog_y;
  c.ecx = title;
  return recomp::call_guest(c, L::draw_dialog_box, return_address);
}

// The row labels at the left of a dialog, one text per line.
struct RowLabel {
  u32 text, y;
};
constexpr u32 row_label_x = 80;

template <std::size_t n>
[[nodiscard]] bool draw_row_labels(CpuState& c, Site site, const RowLabel (&labels)[n]) {
  for (u32 i = 0; i < n; ++i)
    if (!draw_label(c, dialog_text_pointer(labels[i].text), row_label_x, labels[i].y, site.at(i))) return false;
  return true;
}

// The sound dialog: the music row, the sound-effects row (each a pair of its
// own while its device is open, else the fixed pair covered on its first
// button), the arrows of the two volume bars, the third pair, the bars with
// their knobs and the row labels.
constexpr u32 sound_arrow_down_picture = 6417;
constexpr u32 sound_arrow_up_picture = 6415;
constexpr u32 volume_bar_picture = 6423;
constexpr u32 volume_knob_picture = 6414;
constexpr u32 text_on = 0;
constexpr u32 text_off = 1;
constexpr RowLabel sound_row_labels[] = {{6, 64}, {7, 77}, {8, 97}, {7, 107}, {236, 121}, {237, 131}};

// Knob of a volume bar: 3 pixels a step from x 120, in 16 bits.
constexpr u32 volume_knob_x(u16 v) { return static_cast<u16>(3 * v + 120); }

// The display page: a bar with knobs for the effects level and the
// brightness, the on/off pair, the next-page push button and two pictures.
constexpr u32 level_bar_picture = 6443;
constexpr u32 level_knob_picture = 6444;
constexpr u32 push_button_picture = 6446;
constexpr u32 push_button_text = 242;
constexpr RowLabel display_row_labels[] = {{5, 65}, {4, 81}, {206, 97}, {207, 113}};
constexpr u32 low_end_picture = 4746;
constexpr u32 high_end_picture = 4737;

// Knob of a level bar: 13 pixels a step from x 127; the product in 16 bits.
constexpr u32 level_knob_x(u8 v) { return static_cast<u16>(13 * v) + 127u; }

}  // namespace

void draw_sound_settings_dialog(CpuState& c) {
  constexpr recomp::Routine self = L::draw_sound_settings_dialog;
  recomp::function_entry(c, self);
  if (!draw_dialog_frame(c, sound_dialog_title, recomp::return_point(self, 1))) return;

  const u32 on_text = dialog_text_pointer(text_on);
  const u32 off_text = dialog_text_pointer(text_off);
  const u32 fixed_on = L::unavailable_option_buttons;
  const u32 fixed_off = L::unavailable_option_buttons + 1;

  const bool music = get(c, L::music_device_open) != 0;
  if (!draw_toggle(c, {self, 2}, {music ? L::music_on_button.address : fixed_on, 122, 60, on_text, 128, 63,
                                  music ? conditional_marker : locked_marker}))
    return;
  if (!draw_toggle(c, {self, 5},
                   {get(c, L::music_device_open) != 0 ? L::music_off_button.address : fixed_off, 158, 60, off_text,
                    163, 63, conditional_marker}))
    return;
  const bool sound = get(c, L::sound_device_open) != 0;
  if (!draw_toggle(c, {self, 8}, {sound ? L::effects_on_button.address : fixed_on, 122, 92, on_text, 128, 95,
                                  sound ? conditional_marker : locked_marker}))
    return;
  const bool sound_b = get(c, L::sound_device_open) != 0;
  if (!draw_toggle(c, {self, 11},
                   {sound_b ? L::effects_off_button.address : fixed_off, 158, 92, off_text, sound_b ? 163u : 164u,
                    95, conditional_marker}))
    return;

  if (!draw_arrow(c, L::music_down_countdown, sound_arrow_down_picture, 110, 75, recomp::return_point(self, 14)))
    return;
  if (!draw_arrow(c, L::music_up_countdown, sound_arrow_up_picture, 174, 75, recomp::return_point(self, 15))) return;
  if (!draw_arrow(c, L::effects_down_countdown, sound_arrow_down_picture, 110, 108, recomp::return_point(self, 16)))
    return;
  if (!draw_arrow(c, L::effects_up_countdown, sound_arrow_up_picture, 174, 108, recomp::return_point(self, 17)))
    return;

  if (!draw_toggle(c, {self, 18},
                   {L::random_sounds_on_button.address, 122, 121, on_text, 128, 124, conditional_marker}))
    return;
  if (!draw_toggle(c, {self, 21},
                   {L::random_sounds_off_button.address, 158, 121, off_text, 164, 124, conditional_marker}))
    return;

  if (!draw_picture(c, volume_bar_picture, 118, 76, recomp::return_point(self, 24))) return;
  if (!draw_picture(c, volume_knob_picture, volume_knob_x(get(c, L::music_volume_step)), 77,
                    recomp::return_point(self, 25)))
    return;
  if (!draw_picture(c, volume_bar_picture, 118, 109, recomp::return_point(self, 26))) return;
  if (!draw_picture(c, volume_knob_picture, volume_knob_x(get(c, L::effects_volume_step)), 110,
                    recomp::return_point(self, 27)))
    return;

  set_label_offset(c, 0);
  if (!draw_row_labels(c, {self, 28}, sound_row_labels)) return;
  recomp::guest_return(c);
}

void draw_display_settings_dialog(CpuState& c) {
  constexpr recomp::Routine self = L::draw_display_settings_dialog;
  recomp::function_entry(c, self);
  if (!draw_dialog_frame(c, display_dialog_title, recomp::return_point(self, 1))) return;

  if (!draw_picture(c, level_bar_picture, 120, 96, recomp::return_point(self, 2))) return;
  const u8 level = static_cast<u8>(get(c, L::edited_effects_level));
  if (!draw_picture(c, level_knob_picture, level_knob_x(level), 96, recomp::return_point(self, 3))) return;

  const u32 buttons = L::presentation_option_buttons;
  if (!draw_toggle(c, {self, 4}, {buttons, 134, 77, dialog_text_pointer(text_on), 140, 80, conditional_marker}))
    return;
  if (!draw_toggle(c, {self, 7}, {buttons + 1, 158, 77, dialog_text_pointer(text_off), 163, 80, conditional_marker}))
    return;

  // The push button: pressed while its countdown runs; the count's last step
  // from 1 to 0 is taken at once, so a count of n shows it pressed n - 1 times.
  set_label_offset(c, 0);
  u32 k = 0;
  if (const u8 b = get(c, L::next_page_countdown); b != 0) {
    k = 1;
    put(c, L::next_page_countdown, b - 1);
    set_label_offset(c, 1);
  }
  if (!draw_picture(c, push_button_picture + k, 138, 125, recomp::return_point(self, 10))) return;
  if (!draw_label(c, dialog_text_pointer(push_button_text), 144, 128, recomp::return_point(self, 11))) return;
  if (get(c, L::next_page_countdown) == 1) put(c, L::next_page_countdown, 0);

  set_label_offset(c, 0);
  if (!draw_picture(c, level_bar_picture, 120, 112, recomp::return_point(self, 12))) return;
  const u8 brightness = static_cast<u8>(get(c, L::edited_brightness));
  if (!draw_picture(c, level_knob_picture, level_knob_x(brightness), 112, recomp::return_point(self, 13))) return;

  if (!draw_row_labels(c, {self, 14}, display_row_labels)) return;
  if (!draw_picture(c, low_end_picture, 112, 105, recomp::return_point(self, 18))) return;
  if (!draw_picture(c, high_end_picture, 176, 104, recomp::return_point(self, 19))) return;
  recomp::guest_return(c);
}

}  // namespace kolv
