/*
 * Shows an open dialog's rows as a box over the game picture and turns host events into panel
 * events. A pass settles the focus, drains the event queue through dialog_event, drops the events
 * of rows that can't take the focus, then draws and presents. Drawing and hit testing share the
 * geometry of layout_dialog and dialog_row_rect, so a click lands on what is seen. The caller's
 * state carries focus, presses and held events between passes, and end_dialog_overlay hands the
 * held events to the game.
 */
#include "host/overlay/dialog_view.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "cpu/cpu_state.h"
#include "host/machine_state.h"
#include "host/overlay/overlay_drawing.h"
#include "host/overlay/overlay_font.h"
#include "host/overlay/overlay_input.h"
#include "host/video/presentation.h"

namespace recomp {
namespace {

float text_width(const DialogRow& row) { return overlay_text_width(row.text.str()); }

// Width the row asks of layout_dialog. A choice with a text 40 wide and options 20 and 30 wide
// needs 40 + 16 + 36 + 46 = 138; the 16 added to each option must match option_positions.
float row_need(const DialogRow& row) {
  const float text = text_width(row);
  if (std::holds_alternative<LabelItem>(row.kind)) return text;
  if (const auto* choice = std::get_if<ChoiceItem>(&row.kind)) {
    float need = text + 16;
    for (const std::string& option : choice->options) need += overlay_text_width(option) + 16;
    return need;
  }
  if (std::holds_alternative<SliderItem>(row.kind)) return text + 16 + 160 + 40;
  return text + 32;
}

// Nearest integer, halves away from zero, saturated to 32 bits.
i32 nearest_i32(double value) {
  const double rounded = std::round(value);
  // The negated comparison also sends NaN to the minimum. Both limits are tested before the cast,
  // because converting a double outside the integer's range is undefined.
  if (!(rounded > std::numeric_limits<i32>::min())) return std::numeric_limits<i32>::min();
  if (rounded >= std::numeric_limits<i32>::max()) return std::numeric_limits<i32>::max();
  return static_cast<i32>(rounded);
}

// Centres text 8 high and rounds down to a whole pixel: a row at y 100 and 18 high gives 105.
float text_y(const DialogRowRect& r) { return std::floor((r.h - 8) / 2 + r.y); }
float box_size(const DialogRowRect& r) { return std::min(r.h - 4, 12.0f); }
float box_top(const DialogRowRect& r) { return std::floor((r.h - box_size(r)) / 2 + r.y); }
// The track starts 206 left of the row's end: 160 for the track and 46 for the number after it.
// Drawing and clicking both go through here and must agree.
float slider_left(const DialogRowRect& r) { return r.x + r.w - 206; }

// The range test comes first because a focus kept from an earlier pass may lie past the end of a
// shorter list. Only the enabled flag decides, not the row's kind.
bool focusable(const DialogView& view, std::size_t row) { return row < view.items.size() && view.items[row].enabled; }

// Cyclic over the rows, skipping those that can't take the focus; the focus
// stays when no row can.
void move_focus(DialogInputState& state, const DialogView& view, int direction) {
  const std::size_t n = view.items.size();
  if (n == 0) return;
  std::size_t at = state.focus.value_or(0) % n;
  for (std::size_t step = 0; step < n; ++step) {
    // Adding n - 1 steps back without going below zero in unsigned arithmetic: from row 0 of 5 it
    // gives 4. The n-th step comes back to the starting row, so a lone focusable row keeps the
    // focus.
    at = direction > 0 ? (at + 1) % n : (at + n - 1) % n;
    if (focusable(view, at)) {
      state.focus = at;
      return;
    }
  }
}

// Makes a Step only for kinds that hold a value to step. Whether the row is enabled isn't asked
// here; run_dialog_input filters the events afterwards.
void step_focused(const DialogInputState& state, const DialogView& view, i32 direction,
                  std::vector<PanelEvent>& out) {
  const std::size_t row = state.focus.value_or(0);
  if (row >= view.items.size()) return;
  const PanelItemKind& kind = view.items[row].kind;
  if (std::holds_alternative<ChoiceItem>(kind) || std::holds_alternative<SliderItem>(kind))
    out.push_back({.kind = PanelEventKind::Step, .value = direction, .item = row});
}

void activate_focused(const DialogInputState& state, std::vector<PanelEvent>& out) {
  // Sent without a check, even for an empty view, where it names row 0; the filter in
  // run_dialog_input removes it when that row can't take the focus.
  out.push_back({.kind = PanelEventKind::Activate, .item = state.focus.value_or(0)});
}

// A click counts only when press and release fall on the same focusable row. The stored press is
// cleared before any return, so it can't pair with a later release.
void left_release(DialogInputState& state, const DialogView& view, float px, float py, std::vector<PanelEvent>& out) {
  const std::optional<std::size_t> pressed = state.pressed_item;
  state.pressed_item.reset();
  const DialogLayout layout = layout_dialog(view);
  const std::optional<std::size_t> row = dialog_row_at(layout, px, py);
  if (!row || !focusable(view, *row) || pressed != row) return;
  const DialogRowRect rect = dialog_row_rect(layout, *row);
  const PanelItemKind& kind = view.items[*row].kind;
  if (std::holds_alternative<LabelItem>(kind)) return;
  if (const auto* choice = std::get_if<ChoiceItem>(&kind)) {
    // The spans are half-open and lie side by side, so a point on a shared edge belongs to the
    // right-hand option. A click on the choice's own text picks nothing.
    const std::vector<OptionPosition> options = option_positions(layout, choice->options);
    for (std::size_t i = 0; i < options.size(); ++i)
      if (px >= options[i].x && px < options[i].x + options[i].width)
        out.push_back({.kind = PanelEventKind::Pick, .item = *row, .option = i});
    return;
  }
  if (const auto* slider = std::get_if<SliderItem>(&kind)) {
    // The whole row answers, not just the track: left of the track clamps to 0, right of it to 1.
    // With a range of 0 to 50, a click 40 into the track gives 0.25, then 12.5, which rounds to
    // 13.
    const double f = std::clamp((static_cast<double>(px) - slider_left(rect)) / 160.0, 0.0, 1.0);
    // Subtracting as doubles matters: the difference of two 32-bit limits can overflow 32 bits.
    const i64 offset = nearest_i32((static_cast<double>(slider->max) - static_cast<double>(slider->min)) * f);
    const i64 value = std::clamp<i64>(i64{slider->min} + offset, std::numeric_limits<i32>::min(),
                                      std::numeric_limits<i32>::max());
    out.push_back({.kind = PanelEventKind::SetValue, .value = static_cast<i32>(value), .item = *row});
    return;
  }
  out.push_back({.kind = PanelEventKind::Activate, .item = *row});
}

void draw_focus_label(HostVideo& v, const DialogRowRect& row, bool focused, OverlayColour colour,
                      std::string_view text, float x, float y) {
  // The bar goes down before the text and reaches 2 beyond it on both sides; white then replaces
  // the caller's colour to stay readable on navy.
  if (focused) {
    fill_overlay_rect(v, x - 2, row.y + 1, overlay_text_width(text) + 4, row.h - 2, overlay_navy);
    colour = overlay_white;
  }
  overlay_text(v, text, x, y, colour);
}

void draw_dialog_frame(HostVideo& v, const DialogLayout& l, std::string_view title) {
  fill_overlay_rect(v, l.x, l.y, l.width, l.height, overlay_silver);
  raised_bevel(v, l.x, l.y, l.width, l.height);
  fill_overlay_rect(v, l.x + 3, l.y + 3, l.width - 6, 18, overlay_navy);
  overlay_text(v, title, l.x + 8, l.y + 8, overlay_white);
}

void outline(HostVideo& v, float x, float y, float w, float h, OverlayColour colour) {
  // Lines end at x + w - 1, the last column inside the box: x 10 and w 5 cover columns 10 to 14.
  overlay_line(v, x, y, x + w - 1, y, colour);
  overlay_line(v, x, y + h - 1, x + w - 1, y + h - 1, colour);
  overlay_line(v, x, y, x, y + h - 1, colour);
  overlay_line(v, x + w - 1, y, x + w - 1, y + h - 1, colour);
}

void draw_row(HostVideo& v, const DialogLayout& layout, const DialogRow& row, const DialogRowRect& r, bool focused) {
  const bool label = std::holds_alternative<LabelItem>(row.kind);
  // Labels stay black even when not enabled; grey is kept for controls that can't be used.
  const OverlayColour colour = row.enabled || label ? overlay_black : overlay_grey;
  const std::string& text = row.text.str();
  const float ty = text_y(r);
  const float s = box_size(r), top = box_top(r);
  const OverlayColour box_fill = row.enabled ? overlay_white : overlay_silver;

  if (label) {
    overlay_text(v, text, r.x + 6, ty, colour);
  } else if (std::holds_alternative<ButtonItem>(row.kind)) {
    // The face is only as wide as its text plus 32, the same sum as in row_need, yet a click
    // anywhere along the row activates the button.
    const float fx = r.x, fy = r.y + 1, fw = overlay_text_width(text) + 32, fh = r.h - 2;
    fill_overlay_rect(v, fx, fy, fw, fh, overlay_silver);
    raised_bevel(v, fx, fy, fw, fh);
    if (focused) {
      outline(v, fx, fy, fw, fh, overlay_black);
      fill_overlay_rect(v, fx + 4, r.y + r.h - 5, fw - 8, 1, overlay_navy);
    }
    overlay_text(v, text, r.x + 16, ty, colour);
  } else if (const auto* toggle = std::get_if<ToggleItem>(&row.kind)) {
    const float bx = r.x + 2, by = top;
    fill_overlay_rect(v, bx, by, s, s, box_fill);
    sunken_bevel(v, bx, by, s, s);
    // The tick is a short stroke down and a longer one up, drawn twice one pixel apart to make it
    // thicker.
    if (toggle->checked)
      for (float d = 0; d <= 1; ++d) {
        overlay_line(v, bx + 3, by + 5 + d, bx + 5, by + 7 + d, colour);
        overlay_line(v, bx + 5, by + 7 + d, bx + 9, by + 3 + d, colour);
      }
    draw_focus_label(v, r, focused, colour, text, r.x + 22, ty);
  } else if (const auto* choice = std::get_if<ChoiceItem>(&row.kind)) {
    draw_focus_label(v, r, focused, colour, text, r.x + 6, ty);
    const std::vector<OptionPosition> options = option_positions(layout, choice->options);
    for (std::size_t i = 0; i < options.size(); ++i) {
      const float ox = options[i].x;
      // With s at its usual 12, the option's box is 8 wide and its mark 2. The text starts s after
      // the box's left edge, which leaves 4 of the 16 that option_positions adds as a gap.
      fill_overlay_rect(v, ox, top + 2, s - 4, s - 4, box_fill);
      sunken_bevel(v, ox, top + 2, s - 4, s - 4);
      if (choice->selected == i) fill_overlay_rect(v, ox + 3, top + 5, s - 10, s - 10, colour);
      overlay_text(v, choice->options[i], ox + s, ty, colour);
    }
  } else if (const auto* slider = std::get_if<SliderItem>(&row.kind)) {
    draw_focus_label(v, r, focused, colour, text, r.x + 6, ty);
    const float t = slider_left(r);
    const float yc = std::floor(r.h / 2 + r.y);
    sunken_bevel(v, t, yc - 2, 160, 4);
    float offset = 0;
    // The guard keeps an empty range from dividing by zero and leaves the thumb at the left end.
    // With a range of 0 to 50, position 13 gives 41.6, so offset 42.
    if (slider->min < slider->max)
      offset = static_cast<float>(nearest_i32((static_cast<double>(slider->pos) - slider->min) /
                                              (static_cast<double>(slider->max) - slider->min) * 160.0));
    // Moving back 4 centres the thumb, 9 wide, on the offset.
    const float thumb = t + offset - 4;
    fill_overlay_rect(v, thumb, r.y + 1, 9, r.h - 2, overlay_silver);
    raised_bevel(v, thumb, r.y + 1, 9, r.h - 2);
    overlay_text(v, std::to_string(slider->pos), t + 168, ty, colour);
  } else if (const auto* line = std::get_if<ListLineItem>(&row.kind)) {
    // The fill already shows selection, so focus is shown by an outline in the contrasting colour;
    // a line can then show both at once.
    fill_overlay_rect(v, r.x, r.y, r.w, r.h, line->selected ? overlay_navy : overlay_white);
    if (focused) outline(v, r.x + 1, r.y + 1, r.w - 2, r.h - 2, line->selected ? overlay_white : overlay_black);
    overlay_text(v, text, r.x + 6, ty, line->selected ? overlay_white : colour);
  }
}

}  // namespace

DialogLayout layout_dialog(const DialogView& view) {
  const std::size_t n = view.items.size();
  float widest = 0;
  for (const DialogRow& row : view.items) widest = std::max(widest, row_need(row));
  const float content = n == 0 ? 20 : widest + 20;
  // The upper limit of 624 keeps 8 clear on each side of the 640 wide picture. Wider content
  // doesn't widen the box further.
  const float width = std::clamp(std::max(content, overlay_text_width(view.title) + 16) + 24, 260.0f, 624.0f);
  const float rows = static_cast<float>(std::max<std::size_t>(n, 1));
  // Rows shrink so that a long list still fits: 426 is 480 less the 46 of title and margins and 4
  // clear above and below. Up to 23 rows get the full 18; 24 rows get 17, for a box 454 high.
  const float row_height = std::clamp(std::floor(426 / rows), 10.0f, 18.0f);
  const float height = rows * row_height + 46;
  return {.x = std::floor((640 - width) / 2),
          .y = std::floor(std::max((480 - height) / 2, 4.0f)),
          .width = width,
          .height = height,
          .row_count = n,
          .row_height = row_height};
}

DialogRowRect dialog_row_rect(const DialogLayout& l, std::size_t row) {
  // The 34 above the rows covers the title bar, which ends at 21, and a gap; the remaining 12 of
  // layout_dialog's 46 lie below the last row.
  return {l.x + 6, l.y + 34 + static_cast<float>(row) * l.row_height, l.width - 12, l.row_height};
}

std::vector<OptionPosition> option_positions(const DialogLayout& layout, const std::vector<std::string>& options) {
  // Only the horizontal extent is used, and it is the same for every row, so row 0 will do.
  const DialogRowRect r = dialog_row_rect(layout, 0);
  std::vector<OptionPosition> positions(options.size());
  float end = r.x + r.w - 6;
  // Works from right to left; the test before the decrement ends the loop without wrapping below
  // zero. If the space ends at 400, options 20 and 30 wide start at 318 and 354.
  for (std::size_t i = options.size(); i-- > 0;) {
    const float width = overlay_text_width(options[i]) + 16;
    end -= width;
    positions[i] = {end, width};
  }
  return positions;
}

std::optional<std::size_t> dialog_row_at(const DialogLayout& l, float x, float y) {
  const DialogRowRect first = dialog_row_rect(l, 0);
  // Points above the first row are refused here, so the index below can't be negative when it is
  // cast to an unsigned type.
  if (!(x >= first.x && x < first.x + first.w && y >= first.y)) return std::nullopt;
  const float index = std::floor((y - first.y) / l.row_height);
  if (!(index < static_cast<float>(l.row_count))) return std::nullopt;
  return static_cast<std::size_t>(index);
}

void settle_dialog_focus(DialogInputState& state, const DialogView& view) {
  // A focus that is still good is left alone, so it doesn't jump back to the top at each pass.
  if (state.focus && focusable(view, *state.focus)) return;
  state.focus = 0;
  for (std::size_t i = 0; i < view.items.size(); ++i)
    if (focusable(view, i)) {
      state.focus = i;
      return;
    }
}

// Presses are recorded in the state, and a release is acted on only when its press is found there.
// Any other release belongs to a press the dialog never took, and is deferred for the game.
// Movement and stepping happen on the press, activation and cancelling on the release.
DialogInput dialog_event(DialogInputState& state, const DialogView& view, const sdl3::Event& event,
                         std::vector<PanelEvent>& out) {
  switch (event.type) {
    case sdl3::event::quit: return DialogInput::quit;
    case sdl3::event::key_down: {
      const u32 key = event.key.key;
      // Returns before the key is recorded, so the hotkey's release will be deferred too.
      if (is_hotkey(key)) return DialogInput::hotkey;
      // A held key repeats its key_down: it is listed once, but the movement below runs at each
      // repeat.
      if (std::find(state.keys_down.begin(), state.keys_down.end(), key) == state.keys_down.end())
        state.keys_down.push_back(key);
      switch (key) {
        case overlay_key_right: step_focused(state, view, +1, out); break;
        case overlay_key_left: step_focused(state, view, -1, out); break;
        case overlay_key_down: move_focus(state, view, +1); break;
        case overlay_key_up: move_focus(state, view, -1); break;
        default: break;
      }
      return DialogInput::used;
    }
    case sdl3::event::key_up:
      if (!take_pressed_key(state.keys_down, event.key.key)) return DialogInput::defer;
      switch (event.key.key) {
        case overlay_key_return:
        case overlay_key_space:
        case overlay_key_keypad_enter: activate_focused(state, out); break;
        case overlay_key_escape: out.push_back({.kind = PanelEventKind::Cancel}); break;
        default: break;
      }
      return DialogInput::used;
    case sdl3::event::mouse_motion: {
      const std::optional<std::size_t> row = dialog_row_at(layout_dialog(view), event.motion.x, event.motion.y);
      // Off the rows, or over one that can't take it, the pointer leaves the focus where it was.
      if (row && focusable(view, *row)) state.focus = row;
      return DialogInput::used;
    }
    case sdl3::event::mouse_button_down:
      state.mouse_buttons_down |= button_bit(event.button.button);
      if (event.button.button == overlay_button_left) {
        const std::optional<std::size_t> row = dialog_row_at(layout_dialog(view), event.button.x, event.button.y);
        // A press off every focusable row must forget the earlier one, or a release could complete
        // a click that began elsewhere.
        state.pressed_item.reset();
        if (row && focusable(view, *row)) state.pressed_item = state.focus = row;
      }
      return DialogInput::used;
    case sdl3::event::mouse_button_up:
      if (!take_button(state.mouse_buttons_down, event.button.button)) return DialogInput::defer;
      if (event.button.button == overlay_button_left) left_release(state, view, event.button.x, event.button.y, out);
      if (event.button.button == overlay_button_right) out.push_back({.kind = PanelEventKind::Cancel});
      return DialogInput::used;
    case sdl3::event::gamepad_button_down:
      state.pad_buttons_down |= button_bit(event.gbutton.button);
      switch (event.gbutton.button) {
        case pad_dpad_up: move_focus(state, view, -1); break;
        case pad_dpad_down: move_focus(state, view, +1); break;
        case pad_dpad_left: step_focused(state, view, -1, out); break;
        case pad_dpad_right: step_focused(state, view, +1, out); break;
        default: break;
      }
      return DialogInput::used;
    case sdl3::event::gamepad_button_up:
      if (!take_button(state.pad_buttons_down, event.gbutton.button)) return DialogInput::defer;
      switch (event.gbutton.button) {
        case pad_south: activate_focused(state, out); break;
        case pad_east:
        case pad_start: out.push_back({.kind = PanelEventKind::Cancel}); break;
        default: break;
      }
      return DialogInput::used;
    // Held for the game, which would otherwise not learn that the pad is gone.
    case sdl3::event::gamepad_removed: return DialogInput::defer;
    default: return DialogInput::used;
  }
}

void draw_dialog(HostVideo& v, const DialogView& view, const DialogLayout& layout, std::size_t focused) {
  begin_overlay_drawing(v);
  draw_dialog_frame(v, layout, view.title);
  // The focus is drawn only on an enabled row, since settle_dialog_focus falls back to row 0 when
  // none is.
  for (std::size_t i = 0; i < view.items.size(); ++i)
    draw_row(v, layout, view.items[i], dialog_row_rect(layout, i), i == focused && view.items[i].enabled);
}

std::vector<PanelEvent> run_dialog_input(CpuState& c, const DialogView& view, DialogInputState& state) {
  MachineState& m = *c.machine;
  if (!m.video) return {};
  OverlayVideo video(m);
  HostVideo& v = video.get();
  settle_dialog_focus(state, view);

  std::vector<PanelEvent> events;
  sdl3::Event event;
  while (v.sdl.poll_event(&event)) {
    // Must come before dialog_event, which compares pointer positions with a layout in 640 x 480
    // terms.
    event_to_picture(v, event);
    // SDL reports a pad's buttons only once the pad is opened, so one plugged in during the dialog
    // is opened here.
    if (event.type == sdl3::event::gamepad_added && v.sdl.open_gamepad) v.sdl.open_gamepad(event.gdevice.which);
    switch (dialog_event(state, view, event, events)) {
      case DialogInput::used: break;
      case DialogInput::defer: state.held_events.push_back(hold_event(event)); break;
      case DialogInput::hotkey: video.lend(c, event); break;
      case DialogInput::quit: end_for_closed_window();
    }
  }
  // Cancel names no row and is kept in any case; the rest must name a row that can take the focus.
  std::erase_if(events, [&](const PanelEvent& e) { return e.kind != PanelEventKind::Cancel && !focusable(view, e.item); });

  // The view hasn't changed yet: the caller has still to apply the returned events, so their
  // effect can show in a later pass at the earliest.
  draw_dialog(v, view, layout_dialog(view), state.focus.value_or(0));
  present_overlay(v);
  overlay_pause(v);
  return events;
}

void dump_dialog_picture(MachineState& m, const DialogView& view, std::string_view name) {
  if (!m.video) return;
  HostVideo& v = *m.video;
  DialogInputState state;
  settle_dialog_focus(state, view);
  draw_dialog(v, view, layout_dialog(view), state.focus.value_or(0));
  present_overlay(v);
  forget_shown_frame(v);
  save_overlay_picture(m, v, "dialog", name);
}

void begin_dialog_overlay(MachineState& m) {
  if (!m.video) return;
  HostVideo& v = *m.video;
  set_relative_mouse(v, false);
  if (v.sdl.show_cursor) v.sdl.show_cursor();
}

void end_dialog_overlay(CpuState& c, DialogInputState& state) {
  MachineState& m = *c.machine;
  if (m.video) {
    HostVideo& v = *m.video;
    if (v.sdl.hide_cursor) v.sdl.hide_cursor();
    forget_shown_frame(v);
  }
  // Clearing after the move makes sure that the state holds no events, whatever the move leaves
  // behind, so none is handed over twice.
  const std::vector<HeldHostEvent> held = std::move(state.held_events);
  state.held_events.clear();
  hand_back_events(c, held);
}

}  // namespace recomp
