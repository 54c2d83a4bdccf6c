/*
 * Loads SDL3 through the system loader and answers the start-up questions that need it: whether
 * video starts, what to tell the player if not, and where preferences go. A successful open passes
 * through loaded(), which sets the signal hint before the handle reaches a caller that could start
 * SDL. A failed open leaves its reason in load_error, which check_sdl3_video reads straight
 * afterwards to build its message.
 */
#include "host/sdl/sdl3.h"

#include <dlfcn.h>

#include <mutex>
#include <system_error>

#include "base/program_paths.h"

namespace recomp {
namespace {

constexpr std::uint32_t sdl_init_video = 0x20u;  // SDL_INIT_VIDEO

std::mutex load_error_mutex;
std::string load_error;

// SDL installs handlers for SIGINT and SIGTERM at its start unless told not
// to, and turns the signals into a quit event that only a window's event
// handling reads; start-up ends the program on them itself.
void keep_sdl3_from_signals(Sdl3Library library) {
  // The flag covers the whole process, so later opens skip the hint; a library without SDL_SetHint
  // is passed over silently and the hint isn't tried again.
  static std::once_flag once;
  std::call_once(once, [&] {
    if (void* address = find_sdl3_function(library, "SDL_SetHint"))
      reinterpret_cast<sdl3::SetHintFn>(address)(sdl3::hint_no_signal_handlers, "1");
  });
}

std::optional<Sdl3Library> loaded(void* handle) {
  const Sdl3Library library{handle};
  keep_sdl3_from_signals(library);
  return library;
}

}  // namespace

std::optional<Sdl3Library> open_sdl3_library() {
  // A copy beside the program comes first; never one in the working folder,
  // where anyone could have planted it.
  if (const auto folder = program_folder()) {
    const std::string beside = (*folder / "libSDL3.so.0").string();
    // RTLD_NOW resolves undefined functions at once, so a library with unmet symbols fails here
    // and the next candidate gets its turn.
    if (void* handle = dlopen(beside.c_str(), RTLD_NOW)) return loaded(handle);
  }
  for (const char* name : {"libSDL3.so.0", "libSDL3.so"}) {
    if (void* handle = dlopen(name, RTLD_NOW)) return loaded(handle);
  }
  // dlerror describes the latest failure and clears it, so it is read once, after the last
  // candidate; the text is copied because a later loader call may overwrite the buffer.
  const char* error = dlerror();
  std::lock_guard lock(load_error_mutex);
  load_error = error != nullptr ? error : "";
  return std::nullopt;
}

std::string sdl3_load_error() {
  std::lock_guard lock(load_error_mutex);
  // The copy is made under the lock, so the caller's text stays intact when another open fails
  // later.
  return load_error;
}

void* find_sdl3_function(Sdl3Library library, const char* name) { return dlsym(library.handle, name); }

std::string sdl3_missing_text(const std::string& title, const std::string& reason) {
  return title + " can't open its window: SDL3 isn't there" + (reason.empty() ? "" : " (" + reason + ")") +
         ".\n\nInstall SDL3 (on Debian 13 and newer Ubuntu releases: the package libsdl3-0; "
         "scripts/install-deps.sh installs it where the distribution has it), or put libSDL3.so.0 beside this "
         "program. RECOMP_HEADLESS=1 runs the game without a window and without sound.";
}

std::string sdl3_video_failed_text(const std::string& title, const std::string& reason) {
  return title + " can't open its window: SDL3's video doesn't start (" +
         (reason.empty() ? std::string("no reason given") : reason) +
         "). Is there a display (DISPLAY or WAYLAND_DISPLAY)?\n\nStart " + title +
         " from a desktop session, or set DISPLAY or WAYLAND_DISPLAY to the display to use. RECOMP_HEADLESS=1 "
         "runs the game without a window and without sound.";
}

std::optional<std::string> check_sdl3_video(const std::string& title) {
  const auto library = open_sdl3_library();
  if (!library) return sdl3_missing_text(title, sdl3_load_error());
  const auto init = require_sdl3_function<sdl3::InitFn>(*library, "SDL_Init");
  // A successful start leaves the video subsystem running; nothing here shuts it down.
  if (init(sdl_init_video)) return std::nullopt;
  const auto get_error = require_sdl3_function<sdl3::GetErrorFn>(*library, "SDL_GetError");
  const char* error = get_error();
  return sdl3_video_failed_text(title, error != nullptr ? std::string(error) : std::string());
}

std::optional<std::filesystem::path> sdl_pref_folder(const std::string& title) {
  const auto library = open_sdl3_library();
  if (!library) return std::nullopt;
  const auto get_pref_path = require_sdl3_function<sdl3::GetPrefPathFn>(*library, "SDL_GetPrefPath");
  const auto free = require_sdl3_function<sdl3::FreeFn>(*library, "SDL_free");
  char* folder = get_pref_path("Velmire", title.c_str());
  if (folder == nullptr) return std::nullopt;
  // The path copies the text before SDL's own free releases the buffer, so `folder` must not be
  // used after that call.
  std::filesystem::path result(folder);
  free(folder);
  if (result.empty()) return std::nullopt;
  return result;
}

}  // namespace recomp
