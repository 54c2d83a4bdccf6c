/*
 * Draws the modal overlays' fills, lines, bevels and text through the SDL renderer and brings the
 * result to the window. A redraw starts with begin_overlay_drawing, adds its shapes and ends with
 * present_overlay; both ends branch on v.mode, because processor drawing paints over the frame
 * itself while the other modes keep a transparent layer to lay over it. The renderer's draw colour
 * is shared state, so each helper sets it before drawing.
 */
#include "host/overlay/overlay_drawing.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "host/gl/presenter.h"
#include "host/hotkeys/hotkeys.h"
#include "host/machine_state.h"
#include "host/overlay/overlay_font.h"
#include "host/script/png_writer.h"
#include "host/video/display_clock.h"
#include "host/video/host_video.h"

namespace recomp {

void begin_overlay_drawing(HostVideo& v) {
  if (v.mode == PresentMode::processor) {
    v.sdl.set_render_draw_color(v.renderer, 0, 0, 0, 255);
    v.sdl.render_clear(v.renderer);
    if (v.texture) v.sdl.render_texture(v.renderer, v.texture, nullptr, nullptr);
  } else {
    v.sdl.set_render_draw_color(v.renderer, 0, 0, 0, 0);
    v.sdl.render_clear(v.renderer);
  }
  // With blending off, fills and lines replace the target's pixels, alpha included, so what they
  // cover turns opaque (alpha 255) and the rest of a transparent layer stays clear.
  v.sdl.set_render_draw_blend_mode(v.renderer, sdl3::blendmode_none);
}

void set_overlay_colour(HostVideo& v, OverlayColour colour) {
  v.sdl.set_render_draw_color(v.renderer, colour.r, colour.g, colour.b, 255);
}

void fill_overlay_rect(HostVideo& v, float x, float y, float w, float h, OverlayColour colour) {
  set_overlay_colour(v, colour);
  const sdl3::FRect rect{x, y, w, h};
  v.sdl.render_fill_rect(v.renderer, &rect);
}

void overlay_line(HostVideo& v, float x1, float y1, float x2, float y2, OverlayColour colour) {
  set_overlay_colour(v, colour);
  v.sdl.render_line(v.renderer, x1, y1, x2, y2);
}

void overlay_text(HostVideo& v, std::string_view text, float x, float y, OverlayColour colour) {
  // draw_overlay_text takes no colour and reads the renderer's current one back, so this has to
  // come first.
  set_overlay_colour(v, colour);
  draw_overlay_text(v, text, x, y);
}

// For x = 0 and w = 10 the light edge is at 1, the grey one at 8 and the black one at 9. Grey
// comes after white and so takes the two corners they share.
void raised_bevel(HostVideo& v, float x, float y, float w, float h) {
  overlay_line(v, x + 1, y + 1, x + w - 2, y + 1, overlay_white);
  overlay_line(v, x + 1, y + 1, x + 1, y + h - 2, overlay_white);
  overlay_line(v, x + 1, y + h - 2, x + w - 2, y + h - 2, overlay_grey);
  overlay_line(v, x + w - 2, y + 1, x + w - 2, y + h - 2, overlay_grey);
  overlay_line(v, x, y + h - 1, x + w - 1, y + h - 1, overlay_black);
  overlay_line(v, x + w - 1, y, x + w - 1, y + h - 1, overlay_black);
}

void sunken_bevel(HostVideo& v, float x, float y, float w, float h) {
  overlay_line(v, x, y, x + w - 1, y, overlay_grey);
  overlay_line(v, x, y, x, y + h - 1, overlay_grey);
  overlay_line(v, x + 1, y + 1, x + w - 2, y + 1, overlay_black);
  overlay_line(v, x + 1, y + 1, x + 1, y + h - 2, overlay_black);
  overlay_line(v, x, y + h - 1, x + w - 1, y + h - 1, overlay_white);
  overlay_line(v, x + w - 1, y, x + w - 1, y + h - 1, overlay_white);
}

void present_overlay(HostVideo& v) {
  if (v.mode == PresentMode::processor) {
    v.sdl.render_present(v.renderer);
    return;
  }
  draw_gl_frame(v, FrameSource{.kind = FrameSource::Kind::keep}, true);
  v.sdl.gl_swap_window(v.window);
}

void overlay_pause(const HostVideo& v) {
  // 16,667,000 ns is about 1/60 s; without this sleep or vertical sync the loop would spin.
  if (!v.vsync) display_clock.sleep(std::chrono::nanoseconds(16'667'000));
}

void forget_shown_frame(HostVideo& v) {
  v.last_kind = shown_nothing_yet;
  v.last_counter = 0;
}

void save_overlay_picture(MachineState& m, HostVideo& v, std::string_view what, std::string_view name) {
  const std::optional<RgbFrame> picture = read_gl_window_picture(v);
  if (!picture) return;
  const std::string file = std::string(name) + ".png";
  write_png_file(m.script.output_folder + "/" + file, picture->width, picture->height, picture->pixels);
  // A string_view need not end in a zero byte, so its length is passed as the precision.
  std::printf("%.*s saved as %s\n", static_cast<int>(what.size()), what.data(), file.c_str());
  std::fflush(stdout);
}

bool is_hotkey(u32 keycode) {
  // Zero entries are skipped, so keycode 0 matches no hotkey.
  for (const u32 key : get_hotkeys())
    if (key != 0 && key == keycode) return true;
  return false;
}

}  // namespace recomp
