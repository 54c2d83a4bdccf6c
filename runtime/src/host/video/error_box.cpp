#include "host/video/error_box.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/panic.h"
#include "base/run_log.h"
#include "host/launcher/chooser_processes.h"
#include "host/sdl/sdl3.h"

namespace recomp {
namespace {

constexpr const char* message_box_function = "SDL_ShowSimpleMessageBox";

void print_error_line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

constexpr std::uint32_t sdl_init_video = 0x20u;  // SDL_INIT_VIDEO

// Shows the box when SDL3 loads and its video starts; false when the loaded
// SDL3 lacks the function. Without SDL3 or without a display the text on
// standard error is all: SDL3 would otherwise try helper programs that can't
// show a box either and print warnings of their own.
bool show_message_box(const std::string& title, const std::string& text) {
  const auto library = open_sdl3_library();
  if (!library) return true;
  if (void* init = find_sdl3_function(*library, "SDL_Init"))
    if (!reinterpret_cast<sdl3::InitFn>(init)(sdl_init_video)) return true;
  return show_message_box_on(*library, title, text);
}

}  // namespace

bool show_message_box_on(Sdl3Library library, const std::string& title, const std::string& text) {
  void* address = find_sdl3_function(library, message_box_function);
  if (address == nullptr) return false;
  if (title.find('\0') != std::string::npos || text.find('\0') != std::string::npos)
    panic("the message box's text holds a zero byte");
  const auto show = reinterpret_cast<sdl3::ShowSimpleMessageBoxFn>(address);
  const std::string wrapped = wrap_box_text(text);
  // SDL may show the box in a process of its own, which must not outlive
  // the program when a signal ends it meanwhile.
  show_with_box_process_watched(
      [&] { show(sdl3::messagebox_error, title.c_str(), wrapped.c_str(), nullptr); },
      [](pid_t pid) { write_run_log_line("the message box runs as process " + std::to_string(pid)); });
  return true;
}

namespace {

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// One line (no line feed) broken into pieces of at most `width` characters.
void wrap_line(std::string_view line, std::size_t width, std::string& out) {
  width = std::max<std::size_t>(width, 1);
  while (true) {
    // Where the character after the first `width` begins, if there is one.
    std::size_t characters = 0, cut = 0;
    while (cut < line.size() && characters < width) {
      ++cut;
      while (cut < line.size() && is_continuation_byte(line[cut])) ++cut;
      ++characters;
    }
    if (cut >= line.size()) {
      out += line;
      return;
    }
    const std::size_t space = line.rfind(' ', cut);
    if (space != std::string_view::npos && space > 0) {
      out += line.substr(0, space);
      line.remove_prefix(space + 1);
    } else {
      out += line.substr(0, cut);
      line.remove_prefix(cut);
    }
    out += '\n';
  }
}

}  // namespace

std::string wrap_box_text(std::string_view text, std::size_t width) {
  std::string out;
  while (true) {
    const std::size_t end = text.find('\n');
    wrap_line(text.substr(0, end), width, out);
    if (end == std::string_view::npos) return out;
    out += '\n';
    text.remove_prefix(end + 1);
  }
}

void show_error_box(const std::string& title, const std::string& text, bool attended) {
  print_error_line(text);
  if (attended && !show_message_box(title, text)) panic(std::string("this SDL3 has no ") + message_box_function);
}

void show_error_box_without_stopping(const std::string& title, const std::string& text, bool attended) {
  print_error_line(text);
  // The panic hook must not stop again: a text SDL3 can't take gets no box.
  if (!attended || title.find('\0') != std::string::npos || text.find('\0') != std::string::npos) return;
  if (!show_message_box(title, text)) print_error_line(std::string("this SDL3 has no ") + message_box_function);
}

}  // namespace recomp
