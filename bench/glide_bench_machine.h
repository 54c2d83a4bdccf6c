// A guest machine for benchmarks that call Glide's entry points by name:
// its own address space, Glide opened at a scale with a thread count; and
// the graphics card's renderer on a context of its own.
#pragma once

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#ifdef KOLV_BENCH_EGL
#include "egl_context.h"
#endif

#include "cpu/guest_memory.h"
#include "host/glide/glide_gl.h"
#include "host/glide/glide_names.h"
#include "host/machine_state.h"

namespace recomp::bench {

struct GlideBenchMachine {
  MachineState machine;
  CpuState c;

  GlideBenchMachine(u32 scale, u32 threads) {
    c.memory = reserve_guest_space();
    if (!c.memory) throw std::runtime_error("couldn't reserve a guest address space");
    c.machine = &machine;
    setenv("RECOMP_SCALE", std::to_string(scale).c_str(), 1);
    setenv("RECOMP_THREADS", std::to_string(threads).c_str(), 1);
    call("_grSstWinOpen@28", {0, 0, 0, 0, 0, 2, 1});
  }
  ~GlideBenchMachine() {
    machine.glide.reset();
    release_guest_space(c.memory);
  }
  GlideBenchMachine(const GlideBenchMachine&) = delete;
  GlideBenchMachine& operator=(const GlideBenchMachine&) = delete;

  void call(std::string_view name, const std::vector<u32>& arguments) {
    const HostFunction f = match_glide_name(name);
    c.esp = 0x100000;
    for (auto a = arguments.rbegin(); a != arguments.rend(); ++a) push32(c, *a);
    push32(c, 0);
    f(c);
  }
};

#ifdef KOLV_BENCH_EGL
// Glide's OpenGL renderer at a scale on Mesa's surfaceless EGL; without it,
// the reason in `error`.
struct GlideGlBench {
  testing::EglContext egl;
  EGLSurface surface = EGL_NO_SURFACE;
  GlideGlHandle renderer;
  std::string error;

  explicit GlideGlBench(u32 scale) {
    if (!egl.open() || !egl.make_current(surface, 16, 16)) {
      error = "no OpenGL context can be made here";
      return;
    }
    const std::optional<GlFunctions> gl = load_gl_functions(reinterpret_cast<GlProcLoader>(&eglGetProcAddress));
    if (!gl) {
      error = "this OpenGL lacks entry points";
      return;
    }
    auto made = create_glide_gl_renderer(*gl, scale);
    if (auto* reason = std::get_if<std::string>(&made))
      error = *reason;
    else
      renderer = std::move(std::get<GlideGlHandle>(made));
  }
  ~GlideGlBench() {
    renderer.reset();
    egl.close(surface);
  }
  GlideGlBench(const GlideGlBench&) = delete;
  GlideGlBench& operator=(const GlideGlBench&) = delete;

  // Waits for the drawing into framebuffer `index` by reading one pixel.
  void finish(std::size_t index) {
    u32 pixel = 0;
    renderer->gl.glBindFramebuffer(gl::read_framebuffer, renderer->framebuffers[index].framebuffer);
    renderer->gl.glReadPixels(0, 0, 1, 1, gl::bgra, gl::unsigned_byte, &pixel);
  }
};
#endif

}  // namespace recomp::bench
