// The game window's set-up: OpenGL 3.3 with the presenter where it is
// available and not a software rasteriser, else SDL's 2D renderer.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/panic.h"
#include "host/gl/gl_functions.h"
#include "host/gl/presenter.h"
#include "host/sdl/sdl3.h"
#include "host/video/display_clock.h"
#include "host/video/host_video.h"

namespace recomp {
namespace {

constexpr int window_width = 1280;
constexpr int window_height = 960;
// Three times the 640 x 480 picture each way, which has to match the render scale of 3 set on the
// overlay's renderer.
constexpr int overlay_width = 1920;
constexpr int overlay_height = 1440;
constexpr std::size_t icon_bytes = 64 * 64 * 4;

bool environment_set(const char* name) { return std::getenv(name) != nullptr; }

// A variable that isn't set matches no value, not even an empty one.
bool environment_is(const char* name, std::string_view value) {
  const char* text = std::getenv(name);
  return text != nullptr && text == value;
}

// Flushed at once, so the line is out even when standard output is a pipe or the process ends
// abruptly.
void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}


template <typename Fn>
Fn need(Sdl3Library library, const char* name) {
  return require_sdl3_function<Fn>(library, name);
}

// The OpenGL window with the presenter, or none (the processor draws).
std::optional<HostVideo> open_gl_window(Sdl3Library sdl, const std::string& title) {
  // "gpu" lets a software rasteriser through the renderer check below. The other failures still
  // fall back to the processor.
  const bool keep_software = environment_is("RECOMP_GLIDE", "gpu");
  const auto set_attribute = need<sdl3::GLSetAttributeFn>(sdl, "SDL_GL_SetAttribute");
  // SDL applies these attributes to windows and contexts made afterwards, so they have to come
  // before the window.
  set_attribute(sdl3::gl_context_major_version, 3);
  set_attribute(sdl3::gl_context_minor_version, 3);
  set_attribute(sdl3::gl_context_profile_mask, sdl3::gl_context_profile_core);
  sdl3::Window* window = need<sdl3::CreateWindowFn>(sdl, "SDL_CreateWindow")(
      title.c_str(), window_width, window_height, sdl3::window_opengl | sdl3::window_resizable);
  if (window == nullptr) return std::nullopt;

  const auto destroy_window = need<sdl3::DestroyWindowFn>(sdl, "SDL_DestroyWindow");
  const sdl3::GLContext context = need<sdl3::GLCreateContextFn>(sdl, "SDL_GL_CreateContext")(window);
  // The window goes too, because the caller then makes its own without the OpenGL flag.
  if (context == nullptr) {
    print_line("no OpenGL 3.3 here, so the processor draws");
    destroy_window(window);
    return std::nullopt;
  }
  const auto destroy_context = need<sdl3::GLDestroyContextFn>(sdl, "SDL_GL_DestroyContext");
  // Shared exit for failures from here on: the context is destroyed before the window it was made
  // for, and the empty result makes the caller take the processor path.
  const auto give_up = [&] {
    destroy_context(context);
    destroy_window(window);
    return std::nullopt;
  };

  const auto loader = need<sdl3::GLGetProcAddressFn>(sdl, "SDL_GL_GetProcAddress");
  // Creating the context also made it current, which the look-up and the string queries below
  // depend on.
  std::optional<GlFunctions> gl = load_gl_functions(loader);
  if (!gl) return give_up();

  const std::string renderer = gl_get_string(*gl, gl::renderer);
  const std::string version = gl_get_string(*gl, gl::version);
  // The 2D renderer is preferred to OpenGL emulated on the processor, unless `RECOMP_GLIDE` asked
  // for OpenGL.
  if (!keep_software && opengl_renderer_is_software(renderer)) {
    print_line("OpenGL here is software (" + renderer + "), so the processor draws");
    return give_up();
  }
  print_line("OpenGL " + version + " on " + renderer);

  PresenterBuild presenter = build_presenter_program(*gl);
  if (!presenter.program) {
    print_line("OpenGL can't be used, so the processor draws: " + presenter.log);
    return give_up();
  }
  sdl3::Surface* overlay =
      need<sdl3::CreateSurfaceFn>(sdl, "SDL_CreateSurface")(overlay_width, overlay_height, sdl3::pixelformat_abgr8888);
  if (overlay == nullptr) return give_up();
  sdl3::Renderer* overlay_renderer = need<sdl3::CreateSoftwareRendererFn>(sdl, "SDL_CreateSoftwareRenderer")(overlay);
  if (overlay_renderer == nullptr) return give_up();
  // Overlay code can go on using picture coordinates: a point at (320, 240) lands on surface pixel
  // (960, 720).
  need<sdl3::SetRenderScaleFn>(sdl, "SDL_SetRenderScale")(overlay_renderer, 3.0f, 3.0f);

  HostVideo video;
  video.gl = std::make_shared<const GlFunctions>(*gl);
  video.program = presenter.program->program;
  video.turn_location = presenter.program->turn_location;
  video.key_location = presenter.program->key_location;
  video.vertex_array = presenter.program->vertex_array;
  video.picture_texture = create_picture_texture(*gl, gl::linear);
  video.overlay_texture = create_picture_texture(*gl, gl::linear);
  video.overlay_surface = overlay;
  video.renderer = overlay_renderer;
  video.window = window;
  // These four entry points are stored already here; `look_up_video_functions` later leaves filled
  // ones alone and adds the rest.
  video.sdl.gl_swap_window = need<sdl3::GLSwapWindowFn>(sdl, "SDL_GL_SwapWindow");
  video.sdl.get_window_size = need<sdl3::GetWindowSizeFn>(sdl, "SDL_GetWindowSize");
  video.sdl.get_window_size_in_pixels = need<sdl3::GetWindowSizeFn>(sdl, "SDL_GetWindowSizeInPixels");
  video.sdl.flush_renderer = need<sdl3::FlushRendererFn>(sdl, "SDL_FlushRenderer");
  const auto set_swap_interval = need<sdl3::GLSetSwapIntervalFn>(sdl, "SDL_GL_SetSwapInterval");
  if (!environment_set("RECOMP_NO_VSYNC")) {
    // A driver may refuse the interval. `vsync` then stays false and `pace_frame` spaces frames by
    // a full period itself instead of counting on the swap to wait.
    video.vsync = set_swap_interval(1);
  } else {
    set_swap_interval(0);
    video.vsync = false;
  }
  video.mode = PresentMode::gl;
  return video;
}

// The remaining entry points of the record.
void look_up_video_functions(Sdl3Library sdl, SdlVideoFunctions& f) {
  // Empty in processor mode, already set after `open_gl_window`. The members further down are
  // assigned without a test because nothing sets them earlier.
  if (!f.gl_swap_window) f.gl_swap_window = need<sdl3::GLSwapWindowFn>(sdl, "SDL_GL_SwapWindow");
  if (!f.get_window_size) f.get_window_size = need<sdl3::GetWindowSizeFn>(sdl, "SDL_GetWindowSize");
  if (!f.get_window_size_in_pixels)
    f.get_window_size_in_pixels = need<sdl3::GetWindowSizeFn>(sdl, "SDL_GetWindowSizeInPixels");
  f.get_display_for_window = need<sdl3::GetDisplayForWindowFn>(sdl, "SDL_GetDisplayForWindow");
  f.get_current_display_mode = need<sdl3::GetCurrentDisplayModeFn>(sdl, "SDL_GetCurrentDisplayMode");
  f.set_window_relative_mouse_mode =
      need<sdl3::SetWindowRelativeMouseModeFn>(sdl, "SDL_SetWindowRelativeMouseMode");
  f.render_coordinates_to_window = need<sdl3::RenderCoordinatesToWindowFn>(sdl, "SDL_RenderCoordinatesToWindow");
  f.warp_mouse_in_window = need<sdl3::WarpMouseInWindowFn>(sdl, "SDL_WarpMouseInWindow");
  f.create_texture = need<sdl3::CreateTextureFn>(sdl, "SDL_CreateTexture");
  f.update_texture = need<sdl3::UpdateTextureFn>(sdl, "SDL_UpdateTexture");
  f.render_clear = need<sdl3::RenderClearFn>(sdl, "SDL_RenderClear");
  f.render_texture = need<sdl3::RenderTextureFn>(sdl, "SDL_RenderTexture");
  f.render_present = need<sdl3::RenderPresentFn>(sdl, "SDL_RenderPresent");
  f.poll_event = need<sdl3::PollEventFn>(sdl, "SDL_PollEvent");
  f.convert_event_to_render_coordinates =
      need<sdl3::ConvertEventToRenderCoordinatesFn>(sdl, "SDL_ConvertEventToRenderCoordinates");
  f.set_window_fullscreen = need<sdl3::SetWindowFullscreenFn>(sdl, "SDL_SetWindowFullscreen");
  f.open_gamepad = need<sdl3::OpenGamepadFn>(sdl, "SDL_OpenGamepad");
  f.set_render_draw_blend_mode = need<sdl3::SetRenderDrawBlendModeFn>(sdl, "SDL_SetRenderDrawBlendMode");
  f.set_render_draw_color = need<sdl3::SetRenderDrawColorFn>(sdl, "SDL_SetRenderDrawColor");
  f.render_fill_rect = need<sdl3::RenderFillRectFn>(sdl, "SDL_RenderFillRect");
  f.render_line = need<sdl3::RenderLineFn>(sdl, "SDL_RenderLine");
  f.render_debug_text = need<sdl3::RenderDebugTextFn>(sdl, "SDL_RenderDebugText");
  f.set_render_scale = need<sdl3::SetRenderScaleFn>(sdl, "SDL_SetRenderScale");
  f.set_texture_color_mod = need<sdl3::SetTextureColorModFn>(sdl, "SDL_SetTextureColorMod");
  f.get_render_draw_color = need<sdl3::GetRenderDrawColorFn>(sdl, "SDL_GetRenderDrawColor");
  f.set_texture_blend_mode = need<sdl3::SetTextureBlendModeFn>(sdl, "SDL_SetTextureBlendMode");
  f.set_texture_scale_mode = need<sdl3::SetTextureScaleModeFn>(sdl, "SDL_SetTextureScaleMode");
  f.show_cursor = need<sdl3::CursorFn>(sdl, "SDL_ShowCursor");
  f.hide_cursor = need<sdl3::CursorFn>(sdl, "SDL_HideCursor");
}

}  // namespace

std::optional<HostVideo> create_game_window(std::string_view title, std::span<const u8> icon_rgba) {
  // Tested before the library is opened, so a headless run doesn't load SDL at all.
  if (environment_set("RECOMP_HEADLESS")) return std::nullopt;
  const std::optional<Sdl3Library> library = open_sdl3_library();
  if (!library) return std::nullopt;
  return create_game_window_on(*library, title, icon_rgba);
}

// Tries OpenGL first and falls back to a plain window. The steps that both modes share (icon,
// cursor, full screen, entry points) run after that choice, on whichever window came out of it.
std::optional<HostVideo> create_game_window_on(Sdl3Library sdl, std::string_view title_text,
                                               std::span<const u8> icon_rgba) {
  const auto init = need<sdl3::InitFn>(sdl, "SDL_Init");
  const auto create_window = need<sdl3::CreateWindowFn>(sdl, "SDL_CreateWindow");
  const auto create_renderer = need<sdl3::CreateRendererFn>(sdl, "SDL_CreateRenderer");
  const auto set_logical_presentation =
      need<sdl3::SetRenderLogicalPresentationFn>(sdl, "SDL_SetRenderLogicalPresentation");
  const auto create_texture = need<sdl3::CreateTextureFn>(sdl, "SDL_CreateTexture");
  const auto hide_cursor = need<sdl3::CursorFn>(sdl, "SDL_HideCursor");
  const auto set_hint = need<sdl3::SetHintFn>(sdl, "SDL_SetHint");
  // SDL takes the title as a C string, which would end silently at an embedded zero byte.
  if (title_text.find('\0') != std::string_view::npos) panic("the window title holds a zero byte");
  const std::string title(title_text);

  // Set ahead of `SDL_Init`, so that it is in place before the mouse is set up. It makes relative
  // motion follow the system's pointer scaling.
  set_hint("SDL_MOUSE_RELATIVE_SYSTEM_SCALE", "1");
  if (!init(sdl3::init_video)) return std::nullopt;
  // The result is ignored on purpose: without game-pad support the game still works by keyboard
  // and mouse.
  init(sdl3::init_gamepad);

  std::optional<HostVideo> opened;
  // "cpu" skips OpenGL altogether; an unset variable or another value tries it.
  if (!environment_is("RECOMP_GLIDE", "cpu")) opened = open_gl_window(sdl, title);
  if (!opened) {
    sdl3::Window* window = create_window(title.c_str(), window_width, window_height, sdl3::window_resizable);
    if (window == nullptr) return std::nullopt;
    opened.emplace();
    opened->window = window;
    opened->mode = PresentMode::processor;
  }
  HostVideo& video = *opened;

  // An icon of another size is skipped without an error, since the surface below reads exactly 64
  // rows of 256 bytes (64 pixels of 4 bytes).
  if (icon_rgba.size() == icon_bytes) {
    void* pixels = const_cast<u8*>(icon_rgba.data());  // SDL copies the icon; it never writes it
    const auto surface_from = need<sdl3::CreateSurfaceFromFn>(sdl, "SDL_CreateSurfaceFrom");
    if (sdl3::Surface* icon = surface_from(64, 64, sdl3::pixelformat_abgr8888, pixels, 256))
      need<sdl3::SetWindowIconFn>(sdl, "SDL_SetWindowIcon")(video.window, icon);
  }

  // In the OpenGL mode `renderer` already holds the overlay's software renderer, so the window's
  // own is made in this mode alone.
  if (video.mode == PresentMode::processor) {
    video.renderer = create_renderer(video.window, nullptr);
    if (video.renderer == nullptr) return std::nullopt;
    if (!environment_set("RECOMP_NO_VSYNC"))
      video.vsync = need<sdl3::SetRenderVSyncFn>(sdl, "SDL_SetRenderVSync")(video.renderer, 1);
    // SDL scales the picture and adds the bars. A 1920 x 1080 window gives a scale of 2.25, so the
    // picture covers 1440 x 1080 with 240 pixels free on either side.
    set_logical_presentation(video.renderer, picture_width, picture_height, sdl3::logical_presentation_letterbox);
    // The size and format agree with the defaults of `texture_width`, `texture_height` and
    // `texture_format` in the record; a change here has to be made there too.
    video.texture = create_texture(video.renderer, sdl3::pixelformat_rgb565, sdl3::textureaccess_streaming,
                                   picture_width, picture_height);
  }

  hide_cursor();

  if (environment_is("RECOMP_FULLSCREEN", "1")) {
    need<sdl3::SetWindowFullscreenFn>(sdl, "SDL_SetWindowFullscreen")(video.window, true);
    // Kept in step with the window, because the full-screen hotkey flips this flag and passes the
    // result to SDL.
    video.fullscreen = true;
  }

  look_up_video_functions(sdl, video.sdl);
  // Gives `pace_frame` a real base for its first vsync deadline instead of the clock's zero point.
  video.last_present = display_clock.now();
  video.last_kind = shown_nothing_yet;
  return opened;
}

// Lowers the ASCII letters and then searches for each word anywhere in the name, so text around it
// doesn't matter: "Mesa LLVMpipe" matches through "llvmpipe".
bool opengl_renderer_is_software(std::string_view renderer) {
  std::string lower(renderer);
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "software"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

void set_relative_mouse(HostVideo& video, bool on) {
  video.relative_mouse = on;
  // A fraction left from an earlier spell of relative motion would otherwise nudge the first new
  // step.
  if (on) video.motion_remainder_x = video.motion_remainder_y = 0.0f;
  // The entry point is null until the window's set-up has looked it up; the flag is noted either
  // way.
  if (video.sdl.set_window_relative_mouse_mode) video.sdl.set_window_relative_mouse_mode(video.window, on);
}

}  // namespace recomp
