// A guest machine for the display layer's tests: the Windows release's
// function table, recording DirectDraw and DirectInput objects whose
// surfaces have pixels in guest memory, and recording stubs for the shell's
// debug hook and memory blocks.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <vector>

#include "guest_com_stub.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv::testing {

using recomp::i32;
using recomp::Routine;
using recomp::testing::ComCall;
using recomp::testing::GuestComInterface;
using recomp::testing::GuestHarness;

// A surface of the fake DirectDraw: its pixels in guest memory.
struct FakeSurface {
  u32 pixels;
  u32 width;
  u32 height;
  i32 pitch;
};

// The fixture's members are public, so that a table test can make a fresh
// machine per case (`Fresh<DisplayTest>`).
class DisplayTest : public ::testing::Test {
 public:
  DisplayTest();

  // A cdecl call of the routine with dword arguments from the harness's
  // caller; expects it to come back and returns EAX.
  u32 call(Routine routine, std::initializer_list<u32> arguments = {});

  // For a stub of a routine that never comes back (it returns to a frame the
  // game saved): returns straight to the test's call.
  void leave_to_test(CpuState& cpu) const { cpu.esp = test_return_slot_; }

  // A new surface object with zeroed pixels; the pitch defaults to the width.
  u32 make_surface(u32 width, u32 height, i32 pitch = 0);
  const FakeSurface& surface_of(u32 object) const { return fake_surfaces_.at(object); }
  u8 pixel(u32 object, u32 x, u32 y);
  void set_pixel(u32 object, u32 x, u32 y, u8 value);

  // The DirectDraw object, made and stored in direct_draw_object.
  u32 use_direct_draw();
  // A flip chain of two 640 x 480 surfaces: primary and screen surface set.
  // BltFast copies between fake surfaces (colour 0 is the source key) and
  // Flip exchanges the chain's pixels.
  void use_flip_chain();

  // query_mouse's jump table in the game's image, as the game has it.
  void fill_query_mouse_table();
  // The mouse-driver emulation's tables as a game might have them:
  // functions 2, 3, 4, 7, 8, 31 and 32 to their blocks, function 10 to the
  // show block, the rest to the empty block.
  void fill_mouse_driver_tables();

  // Makes every later call of the method of `interface` return `result`.
  void answer(const GuestComInterface& interface, u32 offset, u32 result);

  // Stubs an import with a stdcall stub of `arguments` dwords.
  void stub_import(recomp::Import import, u32 arguments, std::function<void(CpuState&)> body = {});

  // The texts (first arguments) handed to empty_hook, in order.
  std::vector<u32> hook_texts() const;
  // The arguments of each empty_hook call (the text and three more dwords).
  std::vector<std::vector<u32>> hook_calls;

  // Blocks handed out by global_alloc_and_lock and freed by
  // global_unlock_and_free.
  std::vector<u32> allocated, freed;
  bool allocation_fails = false;

  // The addresses of the stub calls, in order.
  std::vector<u32> called() const { return t.called_addresses(); }

  GuestHarness t;
  CpuState& c = t.c;
  GuestComInterface direct_draw{t, {.table = 0x30000000, .code = 0x31000000, .slots = 32}};
  GuestComInterface surface{t, {.table = 0x30001000, .code = 0x31001000, .slots = 40}};
  GuestComInterface clipper{t, {.table = 0x30002000, .code = 0x31002000, .slots = 16}};
  GuestComInterface direct_input{t, {.table = 0x30003000, .code = 0x31003000, .slots = 16}};
  GuestComInterface input_device{t, {.table = 0x30004000, .code = 0x31004000, .slots = 16}};

  // Filled by the fake devices' GetDeviceState.
  u8 key_state[256] = {};
  i32 mouse_motion_x = 0, mouse_motion_y = 0;
  u8 mouse_buttons[4] = {};
  // The number of buttons a mouse reports in its capabilities.
  u32 mouse_button_count = 2;
  // The back buffer that GetAttachedSurface hands out; made on first use.
  u32 back_buffer = 0;
  // Bytes added to the pitch of the off-screen surfaces CreateSurface makes.
  u32 extra_pitch = 0;
  // The surface whose pixels a Flip exchanges with the flipped one's.
  u32 flip_partner = 0;
  // What GetCaps reports.
  u32 caps_flags = 0x04000040, caps_colour_keys = 0, caps_video_memory = 0;

 private:
  u32 result_for(const GuestComInterface& interface, u32 offset, u32 otherwise = 0) const;
  void install_surface_methods();
  void install_direct_draw_methods();
  void install_input_methods();

  u32 test_return_slot_ = 0;
  std::map<u32, FakeSurface> fake_surfaces_;
  std::map<u32, u32> results_;  // method address -> result
  u32 next_object_ = 0x32000000;
  u32 next_pixels_ = 0x40000000;
  u32 next_block_ = 0x50000000;
};

// A fixture of its own for one case of a table.
template <class Fixture>
struct Fresh : Fixture {
  void TestBody() override {}
};

}  // namespace kolv::testing
