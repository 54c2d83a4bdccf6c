// The pieces of SDL3's published interface that the game window uses: the
// window, the 2D renderer, OpenGL contexts, events and game pads, written
// from SDL3's documentation. SDL3 is loaded while the program runs (see
// host/sdl/sdl3.h); every function is looked up by name on that library's
// own handle.
#pragma once

#include <cstdint>

namespace recomp::sdl3 {

// These types stay incomplete: SDL creates and owns the objects, and the program just passes their
// pointers back to it.
struct Window;    // SDL_Window
struct Renderer;  // SDL_Renderer
struct Texture;   // SDL_Texture
struct Gamepad;   // SDL_Gamepad
struct GLContextState;
using GLContext = GLContextState*;  // SDL_GLContext

using PixelFormat = std::uint32_t;  // SDL_PixelFormat
// Two bytes a pixel, the layout present_gl_frame names for the 2D picture.
inline constexpr PixelFormat pixelformat_rgb565 = 0x15151002u;
inline constexpr PixelFormat pixelformat_abgr8888 = 0x16762004u;  // bytes R, G, B, A
// Four bytes a pixel. present_processor_frame shows a Glide frame through a texture of this format
// and refuses another.
inline constexpr PixelFormat pixelformat_xrgb8888 = 0x16161804u;  // bytes B, G, R, unused

// SDL_Surface, whose fields are public.
struct Surface {
  // Field order and types must match SDL's own structure, because the library and this program
  // access the same memory.
  std::uint32_t flags;
  PixelFormat format;
  int w;
  int h;
  // Bytes from one row to the next, which can be more than the width times the pixel size.
  int pitch;
  void* pixels;
  int refcount;
  void* reserved;
};

// SDL_DisplayMode
struct DisplayMode {
  // Records of this type are read through a const pointer that SDL hands out, so the reader does
  // not free them.
  std::uint32_t display_id;
  PixelFormat format;
  int w;
  int h;
  float pixel_density;
  // In Hz, and 0 when the rate is unknown, a case display_frame_period replaces with its fallback.
  float refresh_rate;
  // The exact rate as a fraction: 60000 / 1001 stands for 59.94 Hz.
  int refresh_rate_numerator;
  int refresh_rate_denominator;
  void* internal;
};

// Used for drawing, where positions may fall between pixels; Rect below counts whole pixels, as
// for the part of a texture to update.
struct FRect {
  float x, y, w, h;
};
struct Rect {
  int x, y, w, h;
};

// SDL_InitFlags
inline constexpr std::uint32_t init_video = 0x20u;
// The initialisation flags are single bits and can be joined with OR.
inline constexpr std::uint32_t init_gamepad = 0x2000u;
// SDL_WindowFlags (64 bits wide)
inline constexpr std::uint64_t window_opengl = 0x2u;
inline constexpr std::uint64_t window_resizable = 0x20u;
// SDL_GLAttr
inline constexpr int gl_context_major_version = 17;
// OpenGL attributes describe the context wanted and have to be set before the window is created.
inline constexpr int gl_context_minor_version = 18;
inline constexpr int gl_context_profile_mask = 20;
// A value for gl_context_profile_mask, not an attribute itself.
inline constexpr int gl_context_profile_core = 0x1;
// SDL_TextureAccess, SDL_RendererLogicalPresentation, SDL_BlendMode
inline constexpr int textureaccess_streaming = 1;
// Scales the picture as large as fits with its proportions kept and leaves bars on the remaining
// sides.
inline constexpr int logical_presentation_letterbox = 2;
inline constexpr std::uint32_t blendmode_none = 0;
// Mixes by alpha; draw_frame_stats turns it on for its translucent panel and goes back to none
// afterwards.
inline constexpr std::uint32_t blendmode_blend = 1;

// SDL_EventType
namespace event {
// These numbers are compared with the type SDL writes into an event, so they must equal the
// library's own.
inline constexpr std::uint32_t quit = 0x100;
inline constexpr std::uint32_t key_down = 0x300;
inline constexpr std::uint32_t key_up = 0x301;
inline constexpr std::uint32_t mouse_motion = 0x400;
inline constexpr std::uint32_t mouse_button_down = 0x401;
inline constexpr std::uint32_t mouse_button_up = 0x402;
inline constexpr std::uint32_t gamepad_axis_motion = 0x650;
inline constexpr std::uint32_t gamepad_button_down = 0x651;
inline constexpr std::uint32_t gamepad_button_up = 0x652;
// Added means that a pad is available, not that it is open; its events start once it has been
// opened.
inline constexpr std::uint32_t gamepad_added = 0x653;
inline constexpr std::uint32_t gamepad_removed = 0x654;
}  // namespace event

// The event records open with the same three fields, type, reserved and timestamp, so the type can
// be read before the kind of event is known.
struct KeyboardEvent {
  std::uint32_t type;
  std::uint32_t reserved;
  std::uint64_t timestamp;
  std::uint32_t window_id;
  std::uint32_t which;
  // The physical place of the key in SDL's own numbering, which differs from the PC scan codes of
  // the input state; the keycode after it depends on the keyboard layout.
  std::uint32_t scancode;  // SDL_Scancode
  std::uint32_t key;       // SDL_Keycode
  std::uint16_t mod;
  std::uint16_t raw;
  bool down;
  // Set on the repeated key-down events that a held key produces.
  bool repeat;
};

struct MouseMotionEvent {
  std::uint32_t type;
  std::uint32_t reserved;
  std::uint64_t timestamp;
  std::uint32_t window_id;
  std::uint32_t which;
  // The buttons held during the motion, one bit each.
  std::uint32_t state;
  // Relative to the window as SDL delivers it; event_to_picture overwrites the position and the
  // motion with picture coordinates.
  float x;
  float y;
  float xrel;
  float yrel;
};

struct MouseButtonEvent {
  std::uint32_t type;
  std::uint32_t reserved;
  std::uint64_t timestamp;
  std::uint32_t window_id;
  std::uint32_t which;
  // SDL counts 1 left, 2 middle, 3 right, so the right button is not 2 here as it is in
  // GamepadState.
  std::uint8_t button;
  bool down;
  std::uint8_t clicks;
  std::uint8_t padding;
  float x;
  float y;
};

struct GamepadAxisEvent {
  std::uint32_t type;
  std::uint32_t reserved;
  std::uint64_t timestamp;
  std::uint32_t which;  // SDL_JoystickID
  std::uint8_t axis;
  // Written out so that the value lands at byte 24, as in SDL's structure.
  std::uint8_t padding1, padding2, padding3;
  // Sticks run from -32768 to 32767, triggers from 0 to 32767, so a range of -1 to 1 needs
  // scaling.
  std::int16_t value;
  std::uint16_t padding4;
};

struct GamepadButtonEvent {
  std::uint32_t type;
  std::uint32_t reserved;
  std::uint64_t timestamp;
  std::uint32_t which;
  // The numbers listed in the gamepad_button namespace of input_state.h.
  std::uint8_t button;
  bool down;
  std::uint8_t padding1, padding2;
};

struct GamepadDeviceEvent {
  std::uint32_t type;
  std::uint32_t reserved;
  std::uint64_t timestamp;
  // For an added pad this is the joystick ID with which it can be opened.
  std::uint32_t which;
};

// SDL_Event: 128 bytes, the type first.
union Event {
  // Shares its place with the first field of the records below, and its value tells which of them
  // may be read.
  std::uint32_t type;
  KeyboardEvent key;
  MouseMotionEvent motion;
  MouseButtonEvent button;
  GamepadAxisEvent gaxis;
  GamepadButtonEvent gbutton;
  GamepadDeviceEvent gdevice;
  // Gives the union SDL's full size, with room for kinds of event that have no record here.
  std::uint8_t padding[128];
};
// poll_event writes into an Event on the caller's stack; a smaller union would let SDL write past
// its end.
static_assert(sizeof(Event) == 128);

using FunctionPointer = void (*)();

using InitFn = bool (*)(std::uint32_t flags);
using SetHintFn = bool (*)(const char* name, const char* value);
using GLSetAttributeFn = bool (*)(int attribute, int value);
using CreateWindowFn = Window* (*)(const char* title, int w, int h, std::uint64_t flags);
using DestroyWindowFn = void (*)(Window* window);
using GLCreateContextFn = GLContext (*)(Window* window);
using GLDestroyContextFn = bool (*)(GLContext context);
using GLGetProcAddressFn = FunctionPointer (*)(const char* name);
using GLSetSwapIntervalFn = bool (*)(int interval);
using GLSwapWindowFn = bool (*)(Window* window);
using CreateSurfaceFn = Surface* (*)(int w, int h, PixelFormat format);
using CreateSurfaceFromFn = Surface* (*)(int w, int h, PixelFormat format, void* pixels, int pitch);
using CreateSoftwareRendererFn = Renderer* (*)(Surface* surface);
using CreateRendererFn = Renderer* (*)(Window* window, const char* name);
using SetWindowIconFn = bool (*)(Window* window, Surface* icon);
using SetRenderVSyncFn = bool (*)(Renderer* renderer, int vsync);
using SetRenderLogicalPresentationFn = bool (*)(Renderer* renderer, int w, int h, int mode);
using CreateTextureFn = Texture* (*)(Renderer* renderer, PixelFormat format, int access, int w, int h);
using CursorFn = bool (*)();
using SetWindowFullscreenFn = bool (*)(Window* window, bool fullscreen);
using GetWindowSizeFn = bool (*)(Window* window, int* w, int* h);
using FlushRendererFn = bool (*)(Renderer* renderer);
using GetDisplayForWindowFn = std::uint32_t (*)(Window* window);
using GetCurrentDisplayModeFn = const DisplayMode* (*)(std::uint32_t display);
using SetWindowRelativeMouseModeFn = bool (*)(Window* window, bool enabled);
using RenderCoordinatesToWindowFn = bool (*)(Renderer* renderer, float x, float y, float* window_x, float* window_y);
using WarpMouseInWindowFn = void (*)(Window* window, float x, float y);
using UpdateTextureFn = bool (*)(Texture* texture, const Rect* rect, const void* pixels, int pitch);
using RenderClearFn = bool (*)(Renderer* renderer);
using RenderTextureFn = bool (*)(Renderer* renderer, Texture* texture, const FRect* source, const FRect* destination);
using RenderPresentFn = bool (*)(Renderer* renderer);
using PollEventFn = bool (*)(Event* event);
using ConvertEventToRenderCoordinatesFn = bool (*)(Renderer* renderer, Event* event);
using OpenGamepadFn = Gamepad* (*)(std::uint32_t joystick);
using SetRenderDrawBlendModeFn = bool (*)(Renderer* renderer, std::uint32_t mode);
using SetRenderDrawColorFn = bool (*)(Renderer* renderer, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                      std::uint8_t a);
using GetRenderDrawColorFn = bool (*)(Renderer* renderer, std::uint8_t* r, std::uint8_t* g, std::uint8_t* b,
                                      std::uint8_t* a);
using RenderFillRectFn = bool (*)(Renderer* renderer, const FRect* rect);
using RenderLineFn = bool (*)(Renderer* renderer, float x1, float y1, float x2, float y2);
using RenderDebugTextFn = bool (*)(Renderer* renderer, float x, float y, const char* text);
using SetRenderScaleFn = bool (*)(Renderer* renderer, float scale_x, float scale_y);
using SetTextureColorModFn = bool (*)(Texture* texture, std::uint8_t r, std::uint8_t g, std::uint8_t b);
using SetTextureBlendModeFn = bool (*)(Texture* texture, std::uint32_t mode);
using SetTextureScaleModeFn = bool (*)(Texture* texture, int mode);

}  // namespace recomp::sdl3
