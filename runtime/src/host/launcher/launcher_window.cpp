/*
 * Opens and closes the launcher's SDL3 window and draws the shapes, plates, text, background and
 * header its screens are built from. Opening looks up every SDL function by name and stores the
 * pointers in the returned window, which the drawing functions then call unchecked, so a window
 * must come from the open functions before anything is drawn on it. Coordinates are those of a 320
 * x 240 picture that SDL scales. The colour style is process-wide state behind a mutex, and
 * drawing functions that need it fetch their own copy. Stars and specks come from a seeded
 * generator rather than stored state, so repeated frames show the same pattern.
 */
#include "host/launcher/launcher_window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "base/panic.h"
#include "base/text.h"
#include "host/launcher/launcher_bidi.h"
#include "host/launcher/launcher_font.h"

namespace recomp {
namespace {

// Guards process_style; the three style functions each hold it only while they read or change that
// value.
std::mutex style_mutex;
// Empty until a style is set, which is how set_launcher_style tells the first call from later
// ones.
std::optional<LauncherStyle> process_style;

// Takes an int so that a sum outside a byte arrives intact and is clamped instead of wrapping: 250
// + 14 gives 255, and 12 - 40 gives 0.
u8 channel(int value) { return static_cast<u8>(std::clamp(value, 0, 255)); }

// Either letter case is accepted; -1 marks any other character, which parse_colour relies on to
// reject the whole value.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strips any number of hashes, so "##1A2B3C" reads like "1A2B3C", and text made only of hashes
// becomes empty.
std::string_view without_leading_hashes(std::string_view text) {
  while (text.starts_with('#')) text.remove_prefix(1);
  return text;
}

// Exactly six digits must remain once hashes are gone, so three-digit short forms are refused.
// Each pair makes one channel: "1A2B3C" gives 1 * 16 + 10 = 26, then 43 and 60.
std::optional<Rgb> parse_colour(std::string_view value) {
  value = without_leading_hashes(value);
  if (value.size() != 6) return std::nullopt;
  int digits[6];
  for (std::size_t i = 0; i < 6; ++i)
    if ((digits[i] = hex_digit(value[i])) < 0) return std::nullopt;
  return Rgb{static_cast<u8>(digits[0] * 16 + digits[1]), static_cast<u8>(digits[2] * 16 + digits[3]),
             static_cast<u8>(digits[4] * 16 + digits[5])};
}

// The result points into the given style, so it must not outlive it. Keys match exactly, in lower
// case; null tells parse_launcher_style that the key is no colour and may be "style".
Rgb* colour_of(LauncherStyle& style, std::string_view key) {
  if (key == "background") return &style.background;
  if (key == "panel") return &style.panel;
  if (key == "selected") return &style.selected;
  if (key == "border") return &style.border;
  if (key == "text") return &style.text;
  if (key == "value") return &style.value;
  if (key == "good") return &style.good;
  if (key == "bad") return &style.bad;
  if (key == "dim") return &style.dim;
  return nullptr;
}

// Fn must match the named function's real signature, since the lookup by name can't check it.
template <typename Fn>
Fn need(Sdl3Library sdl, const char* name) {
  return require_sdl3_function<Fn>(sdl, name);
}

// Sets the renderer's current colour, which stays in force for later fills, outlines and debug
// text until the next change; alpha is always opaque.
void set_colour(const LauncherWindow& window, Rgb colour) {
  window.f.set_render_draw_color(window.renderer, colour.r, colour.g, colour.b, 255);
}

// Each seam is a dark line with a light one directly below or to the right of it, which makes it
// look engraved. The vertical seams come second and so cover the horizontal ones where they cross.
void draw_metal_seams(const LauncherWindow& window, const LauncherStyle& style) {
  const Rgb dark = darker(style.background, 12), light = lighter(style.background, 14);
  for (const float y : {0.0f, 80.0f, 160.0f}) {
    fill_launcher_rect(window, {0, y, 321, 1}, dark);
    fill_launcher_rect(window, {0, y + 1, 321, 1}, light);
  }
  for (const float x : {0.0f, 80.0f, 160.0f, 240.0f}) {
    fill_launcher_rect(window, {x, 0, 1, 241}, dark);
    fill_launcher_rect(window, {x + 1, 0, 1, 241}, light);
  }
}

// The slanted strokes on both sides of the metal header's title.
void draw_header_hatching(const LauncherWindow& window, const LauncherStyle& style, int x0) {
  // Limits the strokes to the space left of the title. With x0 = 20, m is 16: strokes start at 2
  // and 10, and the last piece covers columns 15 to 17, short of the title. From x0 = 36 on, m
  // stays at 32, giving four strokes; at x0 = 6 or less, m is 2 and none are drawn.
  const int m = std::min(std::max(x0 - 6, 0), 30) + 2;
  for (int e = 2; e < m; e += 8) {
    for (int i = 0; i <= 17; ++i) {
      // Moves one column right for every two rows up, which gives the slant; pieces that would
      // reach m are skipped.
      const int f = e + i / 2;
      if (f >= m) continue;
      const float y = static_cast<float>(23 - i);
      fill_launcher_rect(window, {static_cast<float>(f), y, 3, 1}, style.border);
      // Mirrors the left piece: columns 2 to 4 on the left become 315 to 317 on the right.
      fill_launcher_rect(window, {static_cast<float>(320 - f - 3), y, 3, 1}, style.border);
    }
  }
}

// A round dark socket with a bolt head in it, centred at (cx, 15).
void draw_header_rivet(const LauncherWindow& window, const LauncherStyle& style, float cx) {
  // Draws a filled circle row by row, each row's half width being the square root of
  // radius_squared - i * i, rounded. For 49 and 7 the middle row is 15 pixels wide and the
  // outermost rows 1 pixel.
  const auto disc = [&](int radius_squared, int reach, Rgb colour) {
    for (int i = -reach; i <= reach; ++i) {
      const float r = std::round(std::sqrt(static_cast<float>(std::max(radius_squared - i * i, 0))));
      fill_launcher_rect(window, {cx - r, 15.0f + static_cast<float>(i), 2 * r + 1, 1}, colour);
    }
  };
  // The larger, lighter disc goes first; the smaller dark one then leaves only a rim of it
  // visible.
  disc(49, 7, darker(style.panel, 14));
  disc(36, 6, Rgb{12, 12, 14});
  // The bolt head: an octagon over rows 11 to 19, lit from the top left.
  const Rgb face = style.value, light = lighter(style.value, 110), shade = darker(style.value, 90);
  for (int d = -4; d <= 4; ++d) {
    // Rows within 2 of the centre have half width 4 (9 pixels); beyond that it shrinks by one a
    // row, to 3 and then 2, which cuts the octagon's corners.
    const float half = static_cast<float>(4 - std::max(std::abs(d) - 2, 0));
    const float y = 15.0f + static_cast<float>(d);
    const Rgb row = d == -4 ? light : d == 4 ? shade : face;
    fill_launcher_rect(window, {cx - half, y, 2 * half + 1, 1}, row);
    if (d > -4 && d <= 0) fill_launcher_rect(window, {cx - half, y, 1, 1}, light);
    if (d >= 0 && d < 4) fill_launcher_rect(window, {cx + half, y, 1, 1}, shade);
  }
}

// A glyph of the launcher's own in the current colour, each row's runs of set
// pixels as one rectangle.
void draw_glyph(const LauncherWindow& window, const LauncherGlyph& glyph, float x, float y) {
  for (std::size_t row = 0; row < glyph.size(); ++row) {
    for (int column = 0; column < 8;) {
      // The highest bit is the leftmost pixel. A row of 0x3C has columns 2 to 5 set and becomes a
      // single rectangle of width 4 starting at column 2.
      if ((glyph[row] & (0x80u >> column)) == 0) {
        ++column;
        continue;
      }
      const int start = column;
      while (column < 8 && (glyph[row] & (0x80u >> column)) != 0) ++column;
      const sdl3::FRect run{x + static_cast<float>(start), y + static_cast<float>(row), static_cast<float>(column - start),
                            1};
      window.f.render_fill_rect(window.renderer, &run);
    }
  }
}

// Converting a float outside the range of u32 is undefined in C++, so the ends are handled first.
// The negated comparison also sends NaN to 0, and the upper limit, which as a float is 2^32, gives
// the largest u32.
u32 unsigned_part(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 4294967295.0f) return std::numeric_limits<u32>::max();
  return static_cast<u32>(value);
}

}  // namespace

Rgb lighter(Rgb colour, int amount) {
  return {channel(colour.r + amount), channel(colour.g + amount), channel(colour.b + amount)};
}

// Passes a negative amount to lighter, whose clamping then stops the channels at 0.
Rgb darker(Rgb colour, int amount) { return lighter(colour, -amount); }

// Starts from the default style and applies the pieces from left to right, so a later piece
// overrides an earlier one with the same key. "panel=#102030;style=Iron" gives a panel of 16, 32,
// 48 and sets both decorated and iron.
LauncherStyle parse_launcher_style(std::string_view text) {
  LauncherStyle style;
  while (true) {
    const std::size_t end = text.find(';');
    const std::string_view piece = text.substr(0, end);
    const std::size_t equals = piece.find('=');
    // Pieces without "=" are skipped, which covers empty ones from a trailing or doubled ";".
    if (equals != std::string_view::npos) {
      const std::string_view key = trim_white_space(piece.substr(0, equals));
      const std::string_view value = trim_white_space(piece.substr(equals + 1));
      if (Rgb* colour = colour_of(style, key)) {
        // An unreadable colour leaves the field as it was: the default, or the value of an earlier
        // piece.
        if (auto parsed = parse_colour(value)) *colour = *parsed;
      } else if (key == "style") {
        const std::string_view look = without_leading_hashes(value);
        const bool metal = equals_ignore_ascii_case(look, "metal"), iron = equals_ignore_ascii_case(look, "iron");
        // Both flags are assigned every time, so a later "style=plain" undoes an earlier
        // "style=iron". Iron also counts as decorated, which is why the drawing code tests iron
        // first.
        style.decorated = metal || iron;
        style.iron = iron;
      }
    }
    // This test must come before the removal below: at the last piece end is npos, and end + 1
    // would wrap to 0 and repeat the piece forever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return style;
}

void set_launcher_style(const LauncherStyle& style) {
  std::lock_guard lock(style_mutex);
  if (!process_style) process_style = style;
}

// Returns a copy, so the caller can draw with it after the lock is released.
LauncherStyle launcher_style() {
  std::lock_guard lock(style_mutex);
  return process_style.value_or(LauncherStyle{});
}

void forget_launcher_style() {
  std::lock_guard lock(style_mutex);
  process_style.reset();
}

int launcher_window_scale(const std::optional<sdl3::Rect>& usable_bounds) {
  if (!usable_bounds || usable_bounds->w < 1 || usable_bounds->h < 1) return 2;
  // The smaller of the two fits wins. For a usable area of 1366 x 768, height gives (768 - 48) /
  // 240 = 3 and width 1366 / 320 = 4, so the scale is 3. An area too small for one whole picture
  // gives 0 or less here, which the clamp raises to 1.
  const int scale = std::min((usable_bounds->h - 48) / 240, usable_bounds->w / 320);
  return std::clamp(scale, 1, 4);
}

std::optional<LauncherWindow> open_launcher_window(const ProgramDescription& description) {
  const auto sdl = open_sdl3_library();
  if (!sdl) return std::nullopt;
  return open_launcher_window_on(*sdl, description);
}

std::optional<LauncherWindow> open_launcher_window_on(Sdl3Library sdl, const ProgramDescription& description) {
  const auto init = need<sdl3::InitFn>(sdl, "SDL_Init");
  if (!init(sdl3::init_video)) return std::nullopt;
  // The result is ignored on purpose of control flow: without gamepad support the launcher still
  // opens, while the video start above is required.
  init(sdl3::init_gamepad);

  const std::string title = std::string(description.title) + " - Nimbel - " + std::string(description.version) +
                            " - Launcher";
  // SDL takes the title as a C string, which would end at the first zero byte.
  if (title.find('\0') != std::string::npos) panic("the launcher's title holds a zero byte");

  const auto primary_display = need<sdl3::GetPrimaryDisplayFn>(sdl, "SDL_GetPrimaryDisplay");
  const auto usable_bounds = need<sdl3::GetDisplayUsableBoundsFn>(sdl, "SDL_GetDisplayUsableBounds");
  sdl3::Rect bounds{};
  // bounds holds meaningful values only if this call succeeds; otherwise the scale is chosen as
  // for an unknown area.
  const bool have_bounds = usable_bounds(primary_display(), &bounds);
  const int scale = launcher_window_scale(have_bounds ? std::optional(bounds) : std::nullopt);

  LauncherWindow window;
  window.sdl = sdl;
  window.window = need<sdl3::CreateWindowFn>(sdl, "SDL_CreateWindow")(title.c_str(), 320 * scale, 240 * scale,
                                                                       sdl3::window_resizable);
  if (window.window == nullptr) return std::nullopt;
  // Fetched ahead of the function table because the path for a failed renderer below already needs
  // it.
  const auto destroy_window = need<sdl3::DestroyWindowFn>(sdl, "SDL_DestroyWindow");

  // Only an icon of exactly 64 x 64 pixels with 4 bytes each (16384 bytes) is used; with any other
  // size the window opens without one.
  if (description.icon_rgba.size() == 64 * 64 * 4) {
    // The surface refers to the description's pixels without copying them, so it is destroyed
    // below while they still exist. The cast is needed because SDL's parameter isn't const. The
    // last argument is the length of a row, 256 bytes.
    sdl3::Surface* icon = need<sdl3::CreateSurfaceFromFn>(sdl, "SDL_CreateSurfaceFrom")(
        64, 64, sdl3::pixelformat_abgr8888, const_cast<u8*>(description.icon_rgba.data()), 64 * 4);
    if (icon != nullptr) {
      need<sdl3::SetWindowIconFn>(sdl, "SDL_SetWindowIcon")(window.window, icon);
      need<sdl3::DestroySurfaceFn>(sdl, "SDL_DestroySurface")(icon);
    }
  }

  window.renderer = need<sdl3::CreateRendererFn>(sdl, "SDL_CreateRenderer")(window.window, nullptr);
  if (window.renderer == nullptr) {
    destroy_window(window.window);
    return std::nullopt;
  }
  // From here on drawing uses the 320 x 240 picture whatever the window's size, and SDL adds bars
  // where the proportions differ.
  need<sdl3::SetRenderLogicalPresentationFn>(sdl, "SDL_SetRenderLogicalPresentation")(
      window.renderer, 320, 240, sdl3::logical_presentation_letterbox);

  // A new member of LauncherFunctions needs its lookup here too, or it stays null and the first
  // call through it fails.
  LauncherFunctions& f = window.f;
  f.set_render_draw_color = need<sdl3::SetRenderDrawColorFn>(sdl, "SDL_SetRenderDrawColor");
  f.render_clear = need<sdl3::RenderClearFn>(sdl, "SDL_RenderClear");
  f.render_fill_rect = need<sdl3::RenderFillRectFn>(sdl, "SDL_RenderFillRect");
  f.render_rect = need<sdl3::RenderRectFn>(sdl, "SDL_RenderRect");
  f.render_debug_text = need<sdl3::RenderDebugTextFn>(sdl, "SDL_RenderDebugText");
  f.render_present = need<sdl3::RenderPresentFn>(sdl, "SDL_RenderPresent");
  f.poll_event = need<sdl3::PollEventFn>(sdl, "SDL_PollEvent");
  f.convert_event_to_render_coordinates =
      need<sdl3::ConvertEventToRenderCoordinatesFn>(sdl, "SDL_ConvertEventToRenderCoordinates");
  f.show_file_dialog = need<sdl3::ShowFileDialogWithPropertiesFn>(sdl, "SDL_ShowFileDialogWithProperties");
  f.create_properties = need<sdl3::CreatePropertiesFn>(sdl, "SDL_CreateProperties");
  f.destroy_properties = need<sdl3::DestroyPropertiesFn>(sdl, "SDL_DestroyProperties");
  f.set_string_property = need<sdl3::SetStringPropertyFn>(sdl, "SDL_SetStringProperty");
  f.set_pointer_property = need<sdl3::SetPointerPropertyFn>(sdl, "SDL_SetPointerProperty");
  f.set_boolean_property = need<sdl3::SetBooleanPropertyFn>(sdl, "SDL_SetBooleanProperty");
  f.set_render_scale = need<sdl3::SetRenderScaleFn>(sdl, "SDL_SetRenderScale");
  f.open_gamepad = need<sdl3::OpenGamepadFn>(sdl, "SDL_OpenGamepad");
  f.delay = need<sdl3::DelayFn>(sdl, "SDL_Delay");
  f.destroy_renderer = need<sdl3::DestroyRendererFn>(sdl, "SDL_DestroyRenderer");
  f.destroy_window = destroy_window;
  f.render_read_pixels = need<sdl3::RenderReadPixelsFn>(sdl, "SDL_RenderReadPixels");
  f.convert_surface = need<sdl3::ConvertSurfaceFn>(sdl, "SDL_ConvertSurface");
  f.destroy_surface = need<sdl3::DestroySurfaceFn>(sdl, "SDL_DestroySurface");
  return window;
}

// Clearing both pointers makes a second call do nothing. A window that was never opened is also
// accepted, as its null pointers keep the unset functions from being called.
void close_launcher_window(LauncherWindow& window) {
  if (window.renderer != nullptr) window.f.destroy_renderer(window.renderer);
  if (window.window != nullptr) window.f.destroy_window(window.window);
  window.renderer = nullptr;
  window.window = nullptr;
}

std::size_t character_count(std::string_view text) { return launcher_code_points(text).size(); }

// Changes only the bytes "a" to "z". The bytes of multi-byte UTF-8 characters are all above that
// range, so they pass through whole and the character count stays the same.
std::string upper_case(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Four characters take 32 units and start at (320 - 32) / 2 = 144. A line of more than 40
// characters gets a negative start and runs off both sides.
float centred_text_x(std::string_view text) {
  return static_cast<float>((320 - 8 * static_cast<int>(character_count(text))) / 2);
}

void fill_launcher_rect(const LauncherWindow& window, const sdl3::FRect& rect, Rgb colour) {
  set_colour(window, colour);
  window.f.render_fill_rect(window.renderer, &rect);
}

void outline_launcher_rect(const LauncherWindow& window, const sdl3::FRect& rect, Rgb colour) {
  set_colour(window, colour);
  window.f.render_rect(window.renderer, &rect);
}

// Both end points are covered, hence the + 1: (10, 5) to (10, 8) fills 1 x 4 pixels. The ends may
// come in either order, but they must share a row or a column, since a slanted pair would fill the
// whole block between them.
void draw_launcher_line(const LauncherWindow& window, float x1, float y1, float x2, float y2, Rgb colour) {
  fill_launcher_rect(window, {std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1) + 1, std::abs(y2 - y1) + 1},
                     colour);
}

std::vector<u32> launcher_drawn_codes(std::string_view text) {
  return launcher_drawn_line(launcher_code_points(text)).codes;
}

void draw_launcher_text(const LauncherWindow& window, std::string_view text, Rgb colour, float x, float y) {
  // Set once for the whole line: SDL's debug text and draw_glyph both use the renderer's current
  // colour.
  set_colour(window, colour);
  const DrawnLine line = launcher_drawn_line(launcher_code_points(text));
  const std::vector<u32>& codes = line.codes;
  // SDL draws the ASCII characters in one call, the others' cells left blank.
  std::string ascii(codes.size(), ' ');
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (debug_font_draws(codes[i])) ascii[i] = static_cast<char>(codes[i]);
  window.f.render_debug_text(window.renderer, x, y, ascii.c_str());
  // codes and line.glyphs share the index i, which is also the cell number, so the glyph for cell
  // 2 lands at x + 16, in the gap the space left in the ASCII string.
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (!debug_font_draws(codes[i])) draw_glyph(window, line.glyphs[i], x + 8.0f * static_cast<float>(i), y);
}

// The seed is fixed, so each call gives the same stars and the field doesn't flicker between
// frames.
std::array<LauncherStar, 220> launcher_star_field() {
  std::array<LauncherStar, 220> stars;
  u32 g = 0x3DF4E17E;
  for (LauncherStar& star : stars) {
    const u32 g1 = next_launcher_random(g), g2 = next_launcher_random(g1), g3 = next_launcher_random(g2);
    g = g3;
    // The low bits of this kind of generator repeat after short periods, so the lowest 8 are
    // dropped before the remainder is taken.
    star.x = static_cast<int>((g1 >> 8) % 320);
    star.y = static_cast<int>((g2 >> 8) % 240);
    const u32 t = (g3 >> 8) % 10;
    // t runs from 0 to 9: one value in ten gives a bright star, three a medium one and six a faint
    // one.
    star.colour = t == 0 ? Rgb{235, 235, 245} : t <= 3 ? Rgb{150, 150, 165} : Rgb{80, 80, 92};
  }
  return stars;
}

// Fills the whole picture first, so it must be drawn before everything else in a frame.
void draw_launcher_background(const LauncherWindow& window) {
  const LauncherStyle style = launcher_style();
  fill_launcher_rect(window, {0, 0, launcher_width, launcher_height}, style.background);
  if (style.iron) {
    for (const LauncherStar& star : launcher_star_field())
      fill_launcher_rect(window, {static_cast<float>(star.x), static_cast<float>(star.y), 1, 1}, star.colour);
  } else if (style.decorated) {
    draw_metal_seams(window, style);
  }
}

void draw_metal_plate(const LauncherWindow& window, const sdl3::FRect& rect, Rgb colour) {
  const auto [x, y, w, h] = rect;
  fill_launcher_rect(window, rect, colour);
  // The bevel's light edges are drawn before the dark ones, so the dark colour wins at the top
  // right and bottom left corners. The - 1 keeps the far edges on the plate's last row and column.
  draw_launcher_line(window, x, y, x + w - 1, y, lighter(colour, 45));
  draw_launcher_line(window, x, y, x, y + h - 1, lighter(colour, 30));
  draw_launcher_line(window, x, y + h - 1, x + w - 1, y + h - 1, darker(colour, 35));
  draw_launcher_line(window, x + w - 1, y, x + w - 1, y + h - 1, darker(colour, 35));
  // Plates lower than 20 units get no rivets.
  if (h < 20) return;
  const LauncherStyle style = launcher_style();
  for (const auto& [rx, ry] : {std::pair{x + 3, y + 3}, std::pair{x + w - 5, y + 3}, std::pair{x + 3, y + h - 5},
                               std::pair{x + w - 5, y + h - 5}}) {
    // The shadow lies one pixel down and right and goes first, so that the rivet's head covers
    // part of it. Both colours come from the style's panel, so rivets look the same whatever the
    // plate's own colour.
    fill_launcher_rect(window, {rx + 1, ry + 1, 2, 2}, darker(style.panel, 40));
    fill_launcher_rect(window, {rx, ry, 2, 2}, lighter(style.panel, 70));
  }
}

// Rounds down: a 318 x 22 plate gives 6996 / 90, so 77, and a plate of less than 90 square units
// gives 0.
u32 iron_speck_count(float w, float h) { return unsigned_part(std::floor(w * h / 90.0f)); }

std::vector<IronSpeck> iron_plate_specks(const sdl3::FRect& rect, Rgb colour) {
  const auto [x, y, w, h] = rect;
  std::vector<IronSpeck> specks;
  const u32 count = iron_speck_count(w, h);
  if (count == 0) return specks;
  // The seed depends on the plate's position alone, not its colour. A plate therefore keeps its
  // pattern from frame to frame, and a change of colour alters only the specks' tones.
  u32 g = (unsigned_part(y) * 104729u) ^ (unsigned_part(x) * 7919u) ^ 0x2Eu;
  // At least 1, because the inner sizes are divisors of the remainders below.
  const u32 inner_w = std::max<u32>(unsigned_part(std::max(w - 4, 1.0f)), 1);
  const u32 inner_h = std::max<u32>(unsigned_part(std::max(h - 4, 1.0f)), 1);
  const float right = x + w - 2, bottom = y + h - 2;
  for (u32 n = 0; n < count; ++n) {
    const u32 g1 = next_launcher_random(g), g2 = next_launcher_random(g1), g3 = next_launcher_random(g2),
              g4 = next_launcher_random(g3);
    g = g4;
    float sx = static_cast<float>((g1 >> 8) % inner_w) + x + 2;
    float sy = static_cast<float>((g2 >> 8) % inner_h) + y + 2;
    const Rgb tone = (g3 >> 8) % 3 == 0 ? lighter(colour, 16) : darker(colour, 12);
    const u32 length = (g4 >> 8) % 6 + 2;
    // Reached on very small plates: at a width of 4, sx and right are both x + 2, so nothing is
    // drawn. The attempt has still used up its four random numbers.
    if (sx >= right || sy >= bottom) continue;
    IronSpeck speck{tone, {}};
    // Walks 2 to 7 pixels to the right, dropping a row about one step in three, and stops early at
    // the inner edge. Each step advances g, so the length of one speck also affects where the
    // following ones fall.
    for (u32 i = 0; i < length && sy < bottom && sx < right; ++i) {
      speck.pixels.emplace_back(sx, sy);
      g = next_launcher_random(g);
      sx += 1;
      if ((g >> 8) % 3 == 0) sy += 1;
    }
    specks.push_back(std::move(speck));
  }
  return specks;
}

// The order matters: specks go over the fill, and the edges over both. The dark outline lies one
// pixel outside rect, so the caller must leave that margin; the header's plate starts at x = 1 and
// is 318 wide for this reason.
void draw_iron_plate(const LauncherWindow& window, const sdl3::FRect& rect, Rgb colour) {
  const auto [x, y, w, h] = rect;
  fill_launcher_rect(window, rect, colour);
  for (const IronSpeck& speck : iron_plate_specks(rect, colour))
    for (const auto& [px, py] : speck.pixels) fill_launcher_rect(window, {px, py, 1, 1}, speck.colour);
  draw_launcher_line(window, x, y, x + w - 1, y, lighter(colour, 50));
  draw_launcher_line(window, x, y + 1, x + w - 1, y + 1, lighter(colour, 22));
  draw_launcher_line(window, x, y, x, y + h - 1, lighter(colour, 35));
  draw_launcher_line(window, x, y + h - 1, x + w - 1, y + h - 1, darker(colour, 40));
  draw_launcher_line(window, x + w - 1, y, x + w - 1, y + h - 1, darker(colour, 40));
  outline_launcher_rect(window, {x - 1, y - 1, w + 2, h + 2}, Rgb{6, 6, 8});
}

void draw_launcher_header(const LauncherWindow& window, std::string_view title, std::string_view version) {
  const LauncherStyle style = launcher_style();
  const std::string suffix = " - Nimbel - " + std::string(version);
  const int title_length = static_cast<int>(character_count(title));
  // Title and suffix are centred as one line. Ten characters with version "1.0" make 10 + 15 = 25
  // cells, so the line starts at (320 - 200) / 2 = 60 and the suffix at 60 + 80 = 140.
  const int x0 = (320 - 8 * (title_length + static_cast<int>(character_count(suffix)))) / 2;
  if (style.iron) {
    draw_iron_plate(window, {1, 4, 318, 22}, style.panel);
    // Covers the plate's bottom row (4 + 22 - 1 = 25), so it has to follow the plate; the metal
    // look does the same.
    fill_launcher_rect(window, {0, 25, 321, 1}, style.border);
    draw_header_rivet(window, style, 16);
    // 303 is 319 - 16, the mirror image of the left rivet's centre.
    draw_header_rivet(window, style, 303);
  } else if (style.decorated) {
    draw_metal_plate(window, {0, 4, 320, 22}, style.panel);
    fill_launcher_rect(window, {0, 25, 321, 1}, style.border);
    draw_header_hatching(window, style, x0);
  }
  // The text comes last so that it lies on top of the plate; in the plain look it is all that is
  // drawn.
  draw_launcher_text(window, title, style.value, static_cast<float>(x0), 12);
  draw_launcher_text(window, suffix, style.dim, static_cast<float>(x0 + 8 * title_length), 12);
}

}  // namespace recomp
