/*
 * Lays down a plate in the colour for the row's state, then adds the frames and pointer of a
 * selected row around it.
 */
#include "host/launcher/launcher_box.h"

namespace recomp {
void draw_launcher_box(const LauncherWindow& window, const sdl3::FRect& rect, bool selected) {
  const LauncherStyle style = launcher_style();
  const Rgb colour = selected ? style.selected : style.panel;
  const auto [x, y, w, h] = rect;
  if (!style.decorated) {
    fill_launcher_rect(window, rect, colour);
    if (selected) outline_launcher_rect(window, rect, style.border);
    return;
  }
  if (style.iron) draw_iron_plate(window, rect, colour);
  else draw_metal_plate(window, rect, colour);
  if (!selected) return;
  outline_launcher_rect(window, {x - 1, y - 1, w + 2, h + 2}, style.border);
  if (!style.iron) return;
  outline_launcher_rect(window, {x - 2, y - 2, w + 4, h + 4}, darker(style.border, 110));
  // The pointer needs 8 free units left of the box. Its six-unit height is centred: with h at 30
  // it starts 12 below y, and the four columns shrink by 1.5 each.
  const float px = x - 8, py = y + h / 2 - 3;
  fill_launcher_rect(window, {px, py, 1, 6}, style.border);
  fill_launcher_rect(window, {px + 1, py + 0.75f, 1, 4.5f}, style.border);
  fill_launcher_rect(window, {px + 2, py + 1.5f, 1, 3}, style.border);
  fill_launcher_rect(window, {px + 3, py + 2.25f, 1, 1.5f}, style.border);
}

}  // namespace recomp
