/*
 * Draws the launcher's main screen once, without an event loop, and saves it as a PNG when the
 * script asks for one. The script is checked before SDL is opened, and again in the function that
 * takes a library, since that one can be called directly. From there the order matters: style,
 * window, rows and verdict, drawing, reading the pixels back, closing the window.
 */
#include "host/launcher/launcher_picture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/text.h"
#include "host/launcher/folder_verdict.h"
#include "host/launcher/launcher_screen.h"
#include "host/script/png_writer.h"
#include "host/script/script_state.h"

namespace recomp {
namespace {

constexpr std::string_view picture_word = "launcher:";

// Flushed at once, so a program reading the output through a pipe sees the line without waiting
// for the buffer to fill.
void print_line(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

// The render target read back as tight rows of bytes R, G, B and saved.
void save_picture(const LauncherWindow& window, const std::string& name) {
  // Both surfaces belong to this function, so each way out destroys those made so far. When
  // reading or converting fails, no file is written and no line printed.
  sdl3::Surface* read = window.f.render_read_pixels(window.renderer, nullptr);
  if (read == nullptr) return;
  sdl3::Surface* rgb = window.f.convert_surface(read, sdl3::pixelformat_rgb24);
  if (rgb == nullptr) {
    window.f.destroy_surface(read);
    return;
  }
  const auto width = static_cast<std::size_t>(std::max(rgb->w, 0));
  const auto height = static_cast<std::size_t>(std::max(rgb->h, 0));
  std::vector<u8> pixels(width * height * 3);
  // Rows are copied one at a time because a surface row may be padded: 321 pixels need 963 bytes,
  // while the pitch may be 964.
  for (std::size_t y = 0; y < height; ++y)
    std::memcpy(pixels.data() + y * width * 3,
                static_cast<const u8*>(rgb->pixels) + y * static_cast<std::size_t>(rgb->pitch), width * 3);
  write_png_file(script_output_folder() + "/" + name + ".png", static_cast<u32>(width), static_cast<u32>(height),
                 pixels);
  print_line("launcher saved as " + name + ".png");
  window.f.destroy_surface(rgb);
  window.f.destroy_surface(read);
}

}  // namespace

std::optional<std::string> launcher_picture_name(std::string_view script) {
  for (const std::string& word : split_script_steps(script))
    if (word.starts_with(picture_word)) return word.substr(picture_word.size());
  return std::nullopt;
}

void render_launcher_picture(const ProgramDescription& description, const LaunchOptions& options) {
  const char* script = std::getenv("RECOMP_SCRIPT");
  if (script == nullptr || !is_valid_utf8(script) || !launcher_picture_name(script)) return;
  render_launcher_picture_on(open_sdl3_library(), description, options);
}

void render_launcher_picture_on(const std::optional<Sdl3Library>& sdl, const ProgramDescription& description,
                                const LaunchOptions& options) {
  const char* script = std::getenv("RECOMP_SCRIPT");
  if (script == nullptr || !is_valid_utf8(script)) return;
  const std::optional<std::string> name = launcher_picture_name(script);
  if (!name) return;
  set_launcher_style(parse_launcher_style(description.launcher_style));
  std::optional<LauncherWindow> window;
  if (sdl) window = open_launcher_window_on(*sdl, description);
  if (!window) {
    print_line("no window for the launcher's picture");
    return;
  }
  const std::vector<LauncherRow> rows = build_launcher_rows(description, options.folder, false);
  const std::size_t selected = find_row(rows, RowKind::Start).value_or(0);
  // The mode stays set until it is switched off, so it wraps just the verdict and the drawing.
  set_launcher_picture_mode(true);
  const GameFileVerdict verdict = folder_verdict(description, options);
  draw_launcher_screen(*window, description, options, rows, verdict, std::nullopt, selected, false);
  set_launcher_picture_mode(false);
  save_picture(*window, *name);
  close_launcher_window(*window);
}

}  // namespace recomp
