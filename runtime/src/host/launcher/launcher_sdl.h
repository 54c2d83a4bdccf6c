// The pieces of SDL3's published interface that the launcher uses beyond
// those of the game window (host/video/sdl_video.h), written from SDL3's
// documentation: display bounds, outlines, read-back, surfaces, the file
// and folder dialogs (with their titles), file drops, key names and modifier state.
#pragma once

#include <cstdint>

#include "host/sdl/sdl3.h"
#include "host/video/sdl_video.h"

namespace recomp::sdl3 {

inline constexpr PixelFormat pixelformat_rgb24 = 0x17101803u;  // bytes R, G, B

// SDL_Keymod bits of the two Shift keys.
inline constexpr std::uint16_t keymod_shift = 0x0001u | 0x0002u;

namespace event {
inline constexpr std::uint32_t drop_file = 0x1000;
}  // namespace event

// SDL_DropEvent; `data` is the file name, SDL's until the next poll.
struct DropEvent {
  std::uint32_t type;
  std::uint32_t reserved;
  std::uint64_t timestamp;
  std::uint32_t window_id;
  float x;
  float y;
  const char* source;
  const char* data;
};
static_assert(sizeof(DropEvent) <= sizeof(Event));

// SDL_DialogFileCallback: the list of chosen paths (NULL on an error, an
// empty list when cancelled), ending with NULL.
using DialogFileCallback = void (*)(void* userdata, const char* const* filelist, int filter);

using GetPrimaryDisplayFn = std::uint32_t (*)();
using GetDisplayUsableBoundsFn = bool (*)(std::uint32_t display, Rect* rect);
using RenderRectFn = bool (*)(Renderer* renderer, const FRect* rect);
using RenderReadPixelsFn = Surface* (*)(Renderer* renderer, const Rect* rect);
using ConvertSurfaceFn = Surface* (*)(Surface* surface, PixelFormat format);
using DestroySurfaceFn = void (*)(Surface* surface);
using DestroyRendererFn = void (*)(Renderer* renderer);
using DelayFn = void (*)(std::uint32_t ms);
using GetModStateFn = std::uint16_t (*)();
using PumpEventsFn = void (*)();
using GetKeyNameFn = const char* (*)(std::uint32_t key);
using GetErrorFn = const char* (*)();
// void SDL_ShowFileDialogWithProperties(SDL_FileDialogType, SDL_DialogFileCallback, void* userdata,
// SDL_PropertiesID), with the properties host/sdl/sdl3.h names; only a list of
// filters must outlive the call, so the group may be destroyed once it returns.
using ShowFileDialogWithPropertiesFn = void (*)(FileDialogType type, DialogFileCallback callback, void* userdata,
                                                PropertiesID props);

}  // namespace recomp::sdl3
