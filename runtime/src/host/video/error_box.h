// Failures the player must see: the text on standard error and, when SDL3 is
// there, its video starts and someone is there to close it, in a modal error
// message box.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/sdl/sdl3.h"

namespace recomp {

// Writes "<text>\n" to standard error, then, when `attended` (false for a
// headless or scripted run, which must never wait for a click), shows SDL3's
// error message box (no parent window) with the title and the text wrapped
// by wrap_box_text, and returns when the player closes it. Without SDL3, or
// when SDL_Init can't start its video (no display), it returns after the
// standard-error line; an SDL3 without
// SDL_ShowSimpleMessageBox stops with
// "this SDL3 has no SDL_ShowSimpleMessageBox".
void show_error_box(const std::string& title, const std::string& text, bool attended = true);

// The message box alone, on a loaded SDL3, its text wrapped by wrap_box_text:
// false when the SDL3 lacks the function. The process SDL shows it in, where
// it has one of its own, is ended with the program (chooser_processes.h), so
// that a signal ending the program while the box is shown ends the box too.
// A title or text with a zero byte inside stops the game.
bool show_message_box_on(Sdl3Library library, const std::string& title, const std::string& text);

// The same for the panic hook, which must not stop again: an SDL3 without
// the function gets that message as one more standard-error line instead.
void show_error_box_without_stopping(const std::string& title, const std::string& text, bool attended = true);

// The text with each line longer than `width` characters (UTF-8 code points)
// broken at its last space within the width, or within a word that has no
// room; SDL's box doesn't wrap, and a long line would run off the screen.
// Line feeds, spaces inside lines and short lines stay as they are.
std::string wrap_box_text(std::string_view text, std::size_t width = 70);

}  // namespace recomp
