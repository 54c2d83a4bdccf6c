// The launcher's own small window and what every launcher screen draws with:
// the colour style, text in 8 x 8 cells (SDL's debug font for printable
// ASCII, the launcher's own glyphs for everything else), the background, the
// plates boxes are made of and the header that names the game.
//
// All drawing happens in a logical picture of 320 x 240 that SDL letterboxes
// into the window. The style picks one of three looks: plain (flat
// rectangles), metal (bevelled plates with rivets, seams in the background)
// and iron (weathered plates with specks, a rivet-studded header, a star
// field). For a colour k, `lighter(k, n)` adds n to each channel up to 255
// and `darker(k, n)` takes n away down to 0.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/types.h"
#include "host/launcher/launcher_sdl.h"
#include "host/sdl/sdl3.h"
#include "start/program_description.h"

namespace recomp {

struct Rgb {
  u8 r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

Rgb lighter(Rgb colour, int amount);
Rgb darker(Rgb colour, int amount);

struct LauncherStyle {
  bool decorated = false;  // the metal or the iron look
  bool iron = false;       // the iron look
  Rgb background{14, 18, 16};
  Rgb panel{26, 34, 30};
  Rgb selected{46, 92, 64};
  Rgb border{90, 150, 110};
  Rgb text{225, 230, 220};
  Rgb value{235, 205, 110};
  Rgb good{110, 225, 120};
  Rgb bad{245, 105, 90};
  Rgb dim{120, 130, 125};
  bool operator==(const LauncherStyle&) const = default;
};

// "key=value" pieces separated by ";": the nine colours as six hexadecimal
// digits (leading "#" allowed), "style" as "metal", "iron" or anything else
// for plain. Unknown keys and unreadable colours are ignored.
LauncherStyle parse_launcher_style(std::string_view text);

// The process's style is set once, by the first call; later calls change
// nothing. Before it is set, drawing uses the defaults in the plain look.
void set_launcher_style(const LauncherStyle& style);
LauncherStyle launcher_style();
// Unsets the style again: for a test program, whose tests each start without one.
void forget_launcher_style();

// The SDL3 operations the launcher draws, reads input and shows dialogs with.
struct LauncherFunctions {
  sdl3::SetRenderDrawColorFn set_render_draw_color = nullptr;
  sdl3::RenderClearFn render_clear = nullptr;
  sdl3::RenderFillRectFn render_fill_rect = nullptr;
  sdl3::RenderRectFn render_rect = nullptr;
  sdl3::RenderDebugTextFn render_debug_text = nullptr;
  sdl3::RenderPresentFn render_present = nullptr;
  sdl3::PollEventFn poll_event = nullptr;
  sdl3::ConvertEventToRenderCoordinatesFn convert_event_to_render_coordinates = nullptr;
  sdl3::ShowFileDialogWithPropertiesFn show_file_dialog = nullptr;
  sdl3::CreatePropertiesFn create_properties = nullptr;
  sdl3::DestroyPropertiesFn destroy_properties = nullptr;
  sdl3::SetStringPropertyFn set_string_property = nullptr;
  sdl3::SetPointerPropertyFn set_pointer_property = nullptr;
  sdl3::SetBooleanPropertyFn set_boolean_property = nullptr;
  sdl3::SetRenderScaleFn set_render_scale = nullptr;
  sdl3::OpenGamepadFn open_gamepad = nullptr;
  sdl3::DelayFn delay = nullptr;
  sdl3::DestroyRendererFn destroy_renderer = nullptr;
  sdl3::DestroyWindowFn destroy_window = nullptr;
  sdl3::RenderReadPixelsFn render_read_pixels = nullptr;
  sdl3::ConvertSurfaceFn convert_surface = nullptr;
  sdl3::DestroySurfaceFn destroy_surface = nullptr;
};

struct LauncherWindow {
  Sdl3Library sdl;
  sdl3::Window* window = nullptr;
  sdl3::Renderer* renderer = nullptr;
  LauncherFunctions f;
};

inline constexpr float launcher_width = 320.0f;
inline constexpr float launcher_height = 240.0f;

// The window's size is the 320 x 240 picture times this: as large as the
// usable area allows with 48 pixels to spare in height, 1 to 4; 2 when the
// area is unknown or empty.
int launcher_window_scale(const std::optional<sdl3::Rect>& usable_bounds);

// Opens the window with its letterboxed renderer: none when SDL3 can't be
// loaded, its video won't start, or it gives no window or renderer. An SDL3
// without one of the operations above stops the program.
std::optional<LauncherWindow> open_launcher_window(const ProgramDescription& description);
std::optional<LauncherWindow> open_launcher_window_on(Sdl3Library sdl, const ProgramDescription& description);

// Destroys the renderer, then the window.
void close_launcher_window(LauncherWindow& window);

// The number of characters (not bytes) of UTF-8 text, each an 8 x 8 cell; an
// ill-formed byte counts as one, as it is drawn as one.
std::size_t character_count(std::string_view text);

// ASCII letters in capitals.
std::string upper_case(std::string_view text);

// Where a line of text starts so that it is centred on the canvas.
float centred_text_x(std::string_view text);

void fill_launcher_rect(const LauncherWindow& window, const sdl3::FRect& rect, Rgb colour);
// An outline one pixel wide inside the rectangle.
void outline_launcher_rect(const LauncherWindow& window, const sdl3::FRect& rect, Rgb colour);
// A filled rectangle one pixel thick from (x1, y1) to (x2, y2).
void draw_launcher_line(const LauncherWindow& window, float x1, float y1, float x2, float y2, Rgb colour);
// The characters of a line of UTF-8 text as it is drawn, one a cell, left to
// right: in display order (launcher_bidi.h), with each joined form of an
// Arabic letter (or mirrored bracket) that no font draws put back to the
// character as it was.
std::vector<u32> launcher_drawn_codes(std::string_view text);
// A line of UTF-8 text with its first cell's top left at (x, y), eight units
// a cell, its characters as launcher_drawn_codes gives them, a run of Arabic
// letters drawn joined across its cells (launcher_drawn_line).
void draw_launcher_text(const LauncherWindow& window, std::string_view text, Rgb colour, float x, float y);

void draw_launcher_background(const LauncherWindow& window);
void draw_metal_plate(const LauncherWindow& window, const sdl3::FRect& rect, Rgb colour);
void draw_iron_plate(const LauncherWindow& window, const sdl3::FRect& rect, Rgb colour);
// The title (already in capitals), " - Nimbel - " and the version, centred on
// the header plate.
void draw_launcher_header(const LauncherWindow& window, std::string_view title, std::string_view version);

// The generator of the star field and the specks: g' = 1664525 g + 1013904223.
inline u32 next_launcher_random(u32 g) { return 1664525u * g + 1013904223u; }

// One star of the iron look's background.
struct LauncherStar {
  int x = 0, y = 0;
  Rgb colour;
};
std::array<LauncherStar, 220> launcher_star_field();

// One speck of an iron plate: the pixels it covers, in its colour.
struct IronSpeck {
  Rgb colour;
  std::vector<std::pair<float, float>> pixels;
};
// The specks of an iron plate: one attempt per 90 square pixels, those that
// start outside the plate's inner area left out.
std::vector<IronSpeck> iron_plate_specks(const sdl3::FRect& rect, Rgb colour);
// How many specks a plate of this size tries.
u32 iron_speck_count(float w, float h);

}  // namespace recomp
