/*
 * Supplies what the display tests run against: the routines under test, fake COM interfaces for
 * surfaces, DirectDraw, clippers and input devices, and stubs for the text hook and the memory
 * calls. Most fake methods first look for an answer planted by the test and otherwise do a small
 * job in guest memory or just return. Surfaces are records keyed by object address, with their
 * pixels in guest memory, so guest drawing code and the pixel helpers work on the same bytes. The
 * constructor installs the routines first; stubs set later, also by derived fixtures, take over
 * their addresses.
 */
#include "display_fixture.h"

#include <algorithm>
#include <utility>

#include "display_win/directx.h"
#include "function_tables.h"

namespace kolv::testing {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
namespace kept_registers = recomp::testing::kept_registers;

namespace {
// The first four bytes of the system keyboard's GUID. CreateDevice compares only these, and any
// other GUID yields the mouse.
constexpr u32 keyboard_guid = 0x6F1D2B61;
constexpr u32 keyboard_object = 0x32F00000;
constexpr u32 mouse_object = 0x32F00010;
}  // namespace

DisplayTest::DisplayTest() {
  for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
  install_surface_methods();
  install_direct_draw_methods();
  install_input_methods();
  t.stub(Win::empty_hook.address, {.body = [this](CpuState& cpu) {
           std::vector<u32> arguments;
           // Four arguments are copied however many the caller passed, so the later entries may be
           // unrelated stack words. Compare only those that the text really takes.
           for (u32 i = 1; i <= 4; ++i) arguments.push_back(rd32(cpu, cpu.esp + 4 * i));
           hook_calls.push_back(arguments);
         }});
  t.stub(Win::global_alloc_and_lock.address, {.body =
                                                  [this](CpuState& cpu) {
                                                    if (allocation_fails) {
                                                      // A failed allocation returns 0 and is not recorded
                                                      // in allocated.
                                                      cpu.eax = 0;
                                                      return;
                                                    }
                                                    cpu.eax = next_block_;
                                                    // Sizes are rounded up to 16 bytes, so a request for
                                                    // 20 moves the next block on by 32. Blocks are never
                                                    // reused, because the free stub only records the
                                                    // address.
                                                    next_block_ += (rd32(cpu, cpu.esp + 4) + 15) & ~15u;
                                                    allocated.push_back(cpu.eax);
                                                  },
                                              .kept = kept_registers::callee_saved});
  t.stub(Win::global_unlock_and_free.address,
         {.body = [this](CpuState& cpu) { freed.push_back(rd32(cpu, cpu.esp + 4)); },
          .kept = kept_registers::callee_saved});
}

u32 DisplayTest::call(Routine routine, std::initializer_list<u32> arguments) {
  recomp::push_arguments(c, arguments);
  // The return address goes just below the last pushed argument.
  test_return_slot_ = c.esp - 4;
  EXPECT_TRUE(t.run(routine.address)) << std::hex << routine.address << " did not come back";
  // The routines leave their arguments on the stack for the caller to remove. Without this, esp
  // would drift down with every call.
  c.esp += 4 * static_cast<u32>(arguments.size());
  return c.eax;
}

u32 DisplayTest::make_surface(u32 width, u32 height, i32 pitch) {
  const u32 object = surface.object(next_object_);
  next_object_ += 16;
  // A pitch of 0 means tightly packed rows, at one byte a pixel.
  if (pitch == 0) pitch = static_cast<i32>(width);
  fake_surfaces_[object] = {next_pixels_, width, height, pitch};
  // Each pixel block takes a multiple of 64 KiB: 640 by 480 is 0x4B000 bytes, so the next block
  // starts 0x50000 further on.
  next_pixels_ += (static_cast<u32>(pitch) * height + 0xFFFF) & ~0xFFFFu;
  return object;
}

u8 DisplayTest::pixel(u32 object, u32 x, u32 y) {
  // An object not made by make_surface throws here. The coordinates are not checked, so one
  // outside the surface reads other guest memory.
  const FakeSurface& s = fake_surfaces_.at(object);
  return rd8(c, s.pixels + y * static_cast<u32>(s.pitch) + x);
}

void DisplayTest::set_pixel(u32 object, u32 x, u32 y, u8 value) {
  const FakeSurface& s = fake_surfaces_.at(object);
  wr8(c, s.pixels + y * static_cast<u32>(s.pitch) + x, value);
}

u32 DisplayTest::use_direct_draw() {
  const u32 object = direct_draw.object(0x32E00000);
  put(c, Win::direct_draw_object, object);
  return object;
}

void DisplayTest::use_flip_chain() {
  use_direct_draw();
  put(c, Win::primary_surface, make_surface(640, 480));
  // Flip learns its back buffer from flip_partner alone, so this must be the surface that
  // screen_surface names.
  flip_partner = make_surface(640, 480);
  put(c, Win::screen_surface, flip_partner);
}

void DisplayTest::fill_query_mouse_table() {
  const u32 labels[] = {Win::query_mouse_x_label,     Win::query_mouse_y_label,  Win::query_mouse_buttons_label,
                        Win::query_mouse_shown_label, Win::query_mouse_dx_label, Win::query_mouse_dy_label};
  // Entries are 4 bytes each in the order above: the x label at the start of the table, the dy
  // label at offset 20.
  for (u32 i = 0; i < 6; ++i) wr32(c, Win::query_mouse_jump_table + 4 * i, labels[i]);
}

void DisplayTest::fill_mouse_driver_tables() {
  // The mouse driver finds its block in two steps: a byte table turns the function number, counted
  // from 2, into an index, and the jump table turns the index into an address. Function 31 reads
  // byte 29, gets 7 and lands in the disable block at offset 28.
  const u32 blocks[] = {Win::mouse_driver_empty_block,    Win::mouse_driver_hide_block,
                        Win::mouse_driver_query_block,    Win::mouse_driver_position_block,
                        Win::mouse_driver_x_range_block,  Win::mouse_driver_y_range_block,
                        Win::mouse_driver_show_block,     Win::mouse_driver_disable_block,
                        Win::mouse_driver_enable_block};
  for (u32 i = 0; i < 9; ++i) wr32(c, Win::mouse_driver_jump_table + 4 * i, blocks[i]);
  const std::pair<u32, u8> cases[] = {{2, 1}, {3, 2}, {4, 3}, {7, 4}, {8, 5}, {10, 6}, {31, 7}, {32, 8}};
  // Sends all functions from 2 to 32 to the empty block. This has to come before the next loop,
  // which overwrites the eight that have a block of their own.
  for (u32 f = 2; f <= 32; ++f) wr8(c, Win::mouse_driver_case_table + f - 2, 0);
  for (const auto& [function, index] : cases) wr8(c, Win::mouse_driver_case_table + function - 2, index);
}

void DisplayTest::answer(const GuestComInterface& interface, u32 offset, u32 result) {
  // Keyed by method address, so the same offset on two interfaces stays apart. The answer holds
  // for every later call until it is replaced.
  results_[interface.method_address(offset)] = result;
}

u32 DisplayTest::result_for(const GuestComInterface& interface, u32 offset, u32 otherwise) const {
  const auto it = results_.find(interface.method_address(offset));
  return it == results_.end() ? otherwise : it->second;
}

void DisplayTest::stub_import(recomp::Import import, u32 arguments, std::function<void(CpuState&)> body) {
  // Imports remove their own arguments, 4 bytes each, so a wrong count would leave the caller's
  // esp off by the difference.
  t.stub_import(import, {.body = std::move(body), .kept = kept_registers::callee_saved, .popped_bytes = 4 * arguments});
}

std::vector<u32> DisplayTest::hook_texts() const {
  std::vector<u32> texts;
  for (const auto& call : hook_calls) texts.push_back(call.at(0));
  return texts;
}

void DisplayTest::install_surface_methods() {
  const auto plain = [this](u32 offset, u32 dwords) {
    // The offset is captured by value, since the method runs long after this parameter is gone.
    // The answer is looked up at call time, so a test can plant it after construction.
    surface.method(offset, dwords, [this, offset](CpuState&, const ComCall&) { return result_for(surface, offset); });
  };
  surface.method(0x04, 1, [](CpuState&, const ComCall&) { return 1u; });  // AddRef
  plain(0x08, 1);                                                         // Release
  plain(0x14, 6);                                                         // Blt
  surface.method(0x1c, 6, [this](CpuState& cpu, const ComCall& call) {    // BltFast: copies
    if (const u32 r = result_for(surface, 0x1c)) return r;
    const auto target = fake_surfaces_.find(call.object());
    const auto source = fake_surfaces_.find(call.argument(3));
    // Surfaces without a record count as a successful copy that moves no pixels.
    if (target == fake_surfaces_.end() || source == fake_surfaces_.end()) return 0u;
    i32 left = 0, top = 0, right = static_cast<i32>(source->second.width),
        bottom = static_cast<i32>(source->second.height);
    // A null rectangle copies the whole source. Otherwise the words are left, top, right and
    // bottom, with right and bottom just outside the area.
    if (const u32 rect = call.argument(4)) {
      left = static_cast<i32>(rd32(cpu, rect)), top = static_cast<i32>(rd32(cpu, rect + 4));
      right = static_cast<i32>(rd32(cpu, rect + 8)), bottom = static_cast<i32>(rd32(cpu, rect + 12));
    }
    const i32 x = static_cast<i32>(call.argument(1)), y = static_cast<i32>(call.argument(2));
    const auto inside = [](const FakeSurface& f, i32 px, i32 py) {
      return px >= 0 && py >= 0 && px < static_cast<i32>(f.width) && py < static_cast<i32>(f.height);
    };
    for (i32 row = top; row < bottom; ++row)
      for (i32 column = left; column < right; ++column) {
        const i32 tx = x + column - left, ty = y + row - top;
        // Clipping is done pixel by pixel: with x = -2 and left = 0, columns 0 and 1 are skipped
        // and column 2 lands at 0.
        if (!inside(source->second, column, row) || !inside(target->second, tx, ty)) continue;
        const u8 v = rd8(cpu, source->second.pixels + static_cast<u32>(row * source->second.pitch + column));
        if ((call.argument(5) & 1) && v == 0) continue;  // the source colour key is colour 0
        wr8(cpu, target->second.pixels + static_cast<u32>(ty * target->second.pitch + tx), v);
      }
    return 0u;
  });
  surface.method(0x2c, 3, [this](CpuState&, const ComCall& call) {  // Flip: exchanges the two buffers' pixels
    if (const u32 r = result_for(surface, 0x2c)) return r;
    const auto front = fake_surfaces_.find(call.object());
    const auto back = fake_surfaces_.find(flip_partner);
    // Only the pixel addresses change places. The objects and the globals naming them stay valid,
    // and a second flip restores the first state. If either surface has no record, nothing moves
    // and the flip still succeeds.
    if (front != fake_surfaces_.end() && back != fake_surfaces_.end())
      std::swap(front->second.pixels, back->second.pixels);
    return 0u;
  });
  surface.method(0x30, 3, [this](CpuState& cpu, const ComCall& call) {  // GetAttachedSurface
    if (const u32 r = result_for(surface, 0x30)) return r;
    // Made on the first request and kept, so repeated calls hand out the same object.
    if (back_buffer == 0) back_buffer = make_surface(640, 480);
    wr32(cpu, call.argument(2), back_buffer);
    return 0u;
  });
  plain(0x54, 2);                                                       // GetPixelFormat
  surface.method(0x64, 5, [this](CpuState& cpu, const ComCall& call) {  // Lock
    if (const u32 r = result_for(surface, 0x64)) return r;
    // The rectangle argument is ignored and the whole surface is described. An unknown object
    // throws.
    const FakeSurface& s = fake_surfaces_.at(call.object());
    const u32 d = call.argument(2);
    wr32(cpu, d + surface_description::height, s.height);
    wr32(cpu, d + surface_description::width, s.width);
    wr32(cpu, d + surface_description::pitch, static_cast<u32>(s.pitch));
    wr32(cpu, d + surface_description::pixels, s.pixels);
    return 0u;
  });
  plain(0x70, 2);  // SetClipper
  plain(0x74, 3);  // SetColorKey
  plain(0x80, 2);  // Unlock
}

void DisplayTest::install_direct_draw_methods() {
  const auto plain = [this](u32 offset, u32 dwords) {
    direct_draw.method(offset, dwords,
                       [this, offset](CpuState&, const ComCall&) { return result_for(direct_draw, offset); });
  };
  plain(0x08, 1);                                                           // Release
  direct_draw.method(0x10, 4, [this](CpuState& cpu, const ComCall& call) {  // CreateClipper
    if (const u32 r = result_for(direct_draw, 0x10)) return r;
    wr32(cpu, call.argument(2), clipper.object(0x32D00000));
    return 0u;
  });
  direct_draw.method(0x18, 4, [this](CpuState& cpu, const ComCall& call) {  // CreateSurface
    if (const u32 r = result_for(direct_draw, 0x18)) return r;
    const u32 d = call.argument(1);
    // Bit 0x200 marks a primary, which gets 640 by 480 whatever its description says. Other
    // surfaces have rows extra_pitch bytes longer than their width, so code that steps by width
    // instead of pitch can be caught.
    const bool primary = rd32(cpu, d + surface_description::caps) & 0x200;
    const u32 width = rd32(cpu, d + surface_description::width);
    const u32 object = primary ? make_surface(640, 480)
                               : make_surface(width, rd32(cpu, d + surface_description::height),
                                              static_cast<i32>(width + extra_pitch));
    wr32(cpu, call.argument(2), object);
    return 0u;
  });
  plain(0x20, 5);                                                           // EnumDisplayModes
  plain(0x28, 1);                                                           // FlipToGDISurface
  direct_draw.method(0x2c, 3, [this](CpuState& cpu, const ComCall& call) {  // GetCaps
    if (const u32 r = result_for(direct_draw, 0x2c)) return r;
    // Fills in three fields of the first description: the capability flags at 4, the colour key
    // flags at 12 and the total video memory at 60. The second description is left alone.
    const u32 caps = call.argument(1);
    wr32(cpu, caps + 4, caps_flags);
    wr32(cpu, caps + 12, caps_colour_keys);
    wr32(cpu, caps + 60, caps_video_memory);
    return 0u;
  });
  plain(0x50, 3);  // SetCooperativeLevel
  plain(0x54, 4);  // SetDisplayMode
  plain(0x58, 3);  // WaitForVerticalBlank
  clipper.method(0x08, 1);
  clipper.method(0x20, 3, [this](CpuState&, const ComCall&) { return result_for(clipper, 0x20); });
}

void DisplayTest::install_input_methods() {
  direct_input.method(0x08, 1);
  direct_input.method(0x0c, 4, [this](CpuState& cpu, const ComCall& call) {  // CreateDevice
    if (const u32 r = result_for(direct_input, 0x0c)) return r;
    // The argument is the address of the GUID, so its first word has to be read through it.
    const u32 guid = rd32(cpu, call.argument(1));
    wr32(cpu, call.argument(2), input_device.object(guid == keyboard_guid ? keyboard_object : mouse_object));
    return 0u;
  });
  const auto plain = [this](u32 offset, u32 dwords) {
    input_device.method(offset, dwords,
                        [this, offset](CpuState&, const ComCall&) { return result_for(input_device, offset); });
  };
  plain(0x08, 1);                                                            // Release
  input_device.method(0x0c, 2, [this](CpuState& cpu, const ComCall& call) {  // GetCapabilities
    if (const u32 r = result_for(input_device, 0x0c)) return r;
    // The button count lies at offset 16 of the device capabilities.
    wr32(cpu, call.argument(1) + 16, mouse_button_count);
    return 0u;
  });
  plain(0x1c, 1);                                                            // Acquire
  plain(0x20, 1);                                                            // Unacquire
  input_device.method(0x24, 3, [this](CpuState& cpu, const ComCall& call) {  // GetDeviceState
    if (const u32 r = result_for(input_device, 0x24)) return r;
    const u32 destination = call.argument(2);
    // The object address tells the devices apart. The keyboard copies at most 256 key bytes, or
    // fewer if the caller's buffer size is smaller.
    if (call.object() == keyboard_object) {
      recomp::copy_to_guest(cpu, destination, key_state, std::min<u32>(call.argument(1), 256));
    } else {
      // The mouse state is 16 bytes whatever size was passed: x and y motion, a wheel motion of 0,
      // then four button bytes. The motion is not reset by reading, so a second call reports it
      // again.
      wr32(cpu, destination, static_cast<u32>(mouse_motion_x));
      wr32(cpu, destination + 4, static_cast<u32>(mouse_motion_y));
      wr32(cpu, destination + 8, 0);
      for (u32 b = 0; b < 4; ++b) wr8(cpu, destination + 12 + b, mouse_buttons[b]);
    }
    return 0u;
  });
  plain(0x2c, 2);  // SetDataFormat
  plain(0x34, 3);  // SetCooperativeLevel
}

}  // namespace kolv::testing
