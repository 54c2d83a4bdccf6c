#include "host/sdl/sdl3.h"

#include <dlfcn.h>

#include <system_error>

#include "base/program_paths.h"

namespace recomp {

std::optional<Sdl3Library> open_sdl3_library() {
  // A copy beside the program comes first; never one in the working folder,
  // where anyone could have planted it.
  if (const auto folder = program_folder()) {
    const std::string beside = (*folder / "libSDL3.so.0").string();
    if (void* handle = dlopen(beside.c_str(), RTLD_NOW)) return Sdl3Library{handle};
  }
  for (const char* name : {"libSDL3.so.0", "libSDL3.so"}) {
    if (void* handle = dlopen(name, RTLD_NOW)) return Sdl3Library{handle};
  }
  return std::nullopt;
}

void* find_sdl3_function(Sdl3Library library, const char* name) { return dlsym(library.handle, name); }

std::optional<std::filesystem::path> sdl_pref_folder(const std::string& title) {
  const auto library = open_sdl3_library();
  if (!library) return std::nullopt;
  const auto get_pref_path = require_sdl3_function<sdl3::GetPrefPathFn>(*library, "SDL_GetPrefPath");
  const auto free = require_sdl3_function<sdl3::FreeFn>(*library, "SDL_free");
  char* folder = get_pref_path("Velmire", title.c_str());
  if (folder == nullptr) return std::nullopt;
  std::filesystem::path result(folder);
  free(folder);
  if (result.empty()) return std::nullopt;
  return result;
}

}  // namespace recomp
