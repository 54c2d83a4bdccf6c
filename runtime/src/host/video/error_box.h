// Failures the player must see: the text on standard error and, when SDL3 is
// there, in a modal error message box.
#pragma once

#include <string>

#include "host/sdl/sdl3.h"

namespace recomp {

// Writes "<text>\n" to standard error, then shows SDL3's error message box
// (no parent window) with the title and the text and returns when the player
// closes it. Without SDL3 it returns after the standard-error line; an SDL3
// without SDL_ShowSimpleMessageBox stops with
// "this SDL3 has no SDL_ShowSimpleMessageBox".
void show_error_box(const std::string& title, const std::string& text);

// The message box alone, on a loaded SDL3: false when it lacks the function.
// A title or text with a zero byte inside stops the game.
bool show_message_box_on(Sdl3Library library, const std::string& title, const std::string& text);

// The same for the panic hook, which must not stop again: an SDL3 without
// the function gets that message as one more standard-error line instead.
void show_error_box_without_stopping(const std::string& title, const std::string& text);

}  // namespace recomp
