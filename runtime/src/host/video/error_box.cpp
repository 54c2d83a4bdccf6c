#include "host/video/error_box.h"

#include <cstdio>

#include "host/sdl/sdl3.h"
#include "base/panic.h"

namespace recomp {
namespace {

constexpr const char* message_box_function = "SDL_ShowSimpleMessageBox";

void print_error_line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Shows the box when SDL3 loads; false when the loaded SDL3 lacks the
// function. A box that SDL3 can't show (no display) needs nothing more: the
// text is already on standard error.
bool show_message_box(const std::string& title, const std::string& text) {
  const auto library = open_sdl3_library();
  if (!library) return true;
  return show_message_box_on(*library, title, text);
}

}  // namespace

bool show_message_box_on(Sdl3Library library, const std::string& title, const std::string& text) {
  void* address = find_sdl3_function(library, message_box_function);
  if (address == nullptr) return false;
  if (title.find('\0') != std::string::npos || text.find('\0') != std::string::npos)
    panic("the message box's text holds a zero byte");
  const auto show = reinterpret_cast<sdl3::ShowSimpleMessageBoxFn>(address);
  show(sdl3::messagebox_error, title.c_str(), text.c_str(), nullptr);
  return true;
}

void show_error_box(const std::string& title, const std::string& text) {
  print_error_line(text);
  if (!show_message_box(title, text)) panic(std::string("this SDL3 has no ") + message_box_function);
}

void show_error_box_without_stopping(const std::string& title, const std::string& text) {
  print_error_line(text);
  // The panic hook must not stop again: a text SDL3 can't take gets no box.
  if (title.find('\0') != std::string::npos || text.find('\0') != std::string::npos) return;
  if (!show_message_box(title, text)) print_error_line(std::string("this SDL3 has no ") + message_box_function);
}

}  // namespace recomp
