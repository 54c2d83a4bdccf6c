// SDL3, loaded while the program runs.
//
// The program has no link-time dependency on SDL3, so it starts, writes its
// log and reports failures on machines without it. Every user of SDL3 opens
// the library with `open_sdl3_library` and looks up each function by name;
// the declarations below are the few pieces of SDL3's published interface
// that this module's users call, written from SDL3's documentation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/panic.h"

namespace recomp {

namespace sdl3 {

struct Window;  // SDL_Window, only ever passed by pointer

using MessageBoxFlags = std::uint32_t;
inline constexpr MessageBoxFlags messagebox_error = 0x00000010u;  // SDL_MESSAGEBOX_ERROR

// bool SDL_ShowSimpleMessageBox(SDL_MessageBoxFlags, const char* title, const char* message, SDL_Window*)
using ShowSimpleMessageBoxFn = bool (*)(MessageBoxFlags flags, const char* title, const char* message, Window* window);
// char* SDL_GetPrefPath(const char* org, const char* app): NULL on failure, else freed with SDL_free
using GetPrefPathFn = char* (*)(const char* org, const char* app);
// void SDL_free(void* mem)
using FreeFn = void (*)(void* mem);
// bool SDL_SetHint(const char* name, const char* value)
using SetHintFn = bool (*)(const char* name, const char* value);
// bool SDL_Init(SDL_InitFlags flags)
using InitFn = bool (*)(std::uint32_t flags);
// const char* SDL_GetError(void)
using GetErrorFn = const char* (*)();

// SDL_HINT_NO_SIGNAL_HANDLERS: SDL leaves SIGINT and SIGTERM alone.
inline constexpr const char* hint_no_signal_handlers = "SDL_NO_SIGNAL_HANDLERS";

// SDL_PropertiesID: a group of named properties; 0 stands for none (a failure).
using PropertiesID = std::uint32_t;
// SDL_PropertiesID SDL_CreateProperties(void)
using CreatePropertiesFn = PropertiesID (*)();
// void SDL_DestroyProperties(SDL_PropertiesID props)
using DestroyPropertiesFn = void (*)(PropertiesID props);
// bool SDL_SetStringProperty(SDL_PropertiesID, const char* name, const char* value): the value is copied
using SetStringPropertyFn = bool (*)(PropertiesID props, const char* name, const char* value);
// bool SDL_SetPointerProperty(SDL_PropertiesID, const char* name, void* value)
using SetPointerPropertyFn = bool (*)(PropertiesID props, const char* name, void* value);
// bool SDL_SetBooleanProperty(SDL_PropertiesID, const char* name, bool value)
using SetBooleanPropertyFn = bool (*)(PropertiesID props, const char* name, bool value);

// SDL_FileDialogType
enum class FileDialogType : int { open_file = 0, save_file = 1, open_folder = 2 };

// The properties of SDL_ShowFileDialogWithProperties that the program sets.
inline constexpr const char* prop_file_dialog_window_pointer = "SDL.filedialog.window";      // modal for this window
inline constexpr const char* prop_file_dialog_location_string = "SDL.filedialog.location";  // where it opens
inline constexpr const char* prop_file_dialog_many_boolean = "SDL.filedialog.many";          // more than one entry
inline constexpr const char* prop_file_dialog_title_string = "SDL.filedialog.title";        // the dialog's title

}  // namespace sdl3

// A loaded SDL3. Never unloaded: the system loader counts the opens and hands
// back the same library each time.
struct Sdl3Library {
  void* handle = nullptr;
};

// Loads SDL3, trying in order "libSDL3.so.0" in the folder of the running
// executable, then the system's "libSDL3.so.0" and "libSDL3.so". None when no
// candidate loads. The working folder is deliberately never searched. The
// first load in a process sets SDL_HINT_NO_SIGNAL_HANDLERS, before anything
// can start SDL: the program ends on SIGINT and SIGTERM itself.
std::optional<Sdl3Library> open_sdl3_library();

// Why SDL3 didn't load: the system loader's text for the last candidate.
std::string sdl3_load_error();

// Whether an attended run can show its window, asked before the launcher or
// the game starts: nothing when SDL3 loads and its video starts; otherwise the
// text for the player, naming the reason and the advice that fits it.
std::optional<std::string> check_sdl3_video(const std::string& title);

// Without SDL3 (`reason`: the system loader's text, possibly empty): how to
// install it, and that RECOMP_HEADLESS=1 runs the game without a window.
std::string sdl3_missing_text(const std::string& title, const std::string& reason);
// SDL3 is there but its video doesn't start (`reason`: SDL_GetError's text,
// possibly empty): whether there is a display, and RECOMP_HEADLESS=1.
std::string sdl3_video_failed_text(const std::string& title, const std::string& reason);

// The address of the named function in the library, or nullptr.
void* find_sdl3_function(Sdl3Library library, const char* name);

// The named function cast to its SDL3 signature `Fn`; a library without it
// stops the game with "this SDL3 has no <name>".
template <typename Fn>
Fn require_sdl3_function(Sdl3Library library, const char* name,
                         SourceLocation where = SourceLocation::current()) {
  void* address = find_sdl3_function(library, name);
  if (address == nullptr) panic(std::string("this SDL3 has no ") + name, where);
  return reinterpret_cast<Fn>(address);
}

// SDL3's per-user preference folder for the organisation "Velmire" and the
// game's title; none when SDL3 can't be loaded or gives no folder.
std::optional<std::filesystem::path> sdl_pref_folder(const std::string& title);

}  // namespace recomp
