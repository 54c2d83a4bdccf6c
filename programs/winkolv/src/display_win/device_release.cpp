// Releasing, suspending and restoring the DirectX devices: fixed sequences
// of the owning modules' release and create routines, with the flags that
// the rest of the display layer reads while devices are gone.
#include "display_win/device_release.h"

#include "display_win/directx.h"

namespace kolv {
namespace {

using L = Win;
using recomp::call_com_method;
using recomp::call_guest;
using recomp::call_guest_cdecl;
using recomp::return_point;

// Calls the routines in list order, giving each its own return point number counted up from
// `first_site`. False means a call ended in a way that must not be followed by further steps, so
// callers leave at once without `guest_return`.
bool call_each(CpuState& c, Routine self, u32 first_site, std::initializer_list<Routine> routines) {
  u32 site = first_site;
  for (const Routine r : routines) GUEST_CALL_OR(c, r, return_point(self, site++), false);
  return true;
}

// Gives up the sound buffers, the surfaces and the input devices.
bool release_surfaces_and_input(CpuState& c, Routine self, u32 first_site) {
  // Uses six consecutive return point numbers: 5 to 10 from release_devices, 2 to 7 from
  // suspend_directx_devices. A routine added to the list shifts into the numbers that follow.
  return call_each(c, self, first_site,
                   {L::release_all_sound_buffers, L::release_tile_surfaces, L::release_image_surfaces,
                    L::release_pointer_surfaces, L::release_mouse_device, L::release_keyboard_device});
}

struct ReleaseTexts {
  u32 first, objects, last;
};

// The steps of close_directx_devices (`closing`) and release_directx_devices.
bool release_devices(CpuState& c, Routine self, bool closing, ReleaseTexts texts) {
  GUEST_GO_ON_OR(hook_trace(c, return_point(self, 1), {texts.first}), false);
  // The clear fills and flips the display surfaces, so it has to run while they still exist.
  GUEST_CALL_OR(c, L::clear_display_surfaces, return_point(self, 2), false);
  GUEST_CALL_OR(c, L::report_video_memory, return_point(self, 3), false);
  // Set ahead of the releases, so the flag already holds while the surfaces are going away.
  put(c, L::surfaces_released, 1);
  if (closing) GUEST_CALL_OR(c, L::stop_game_timer, return_point(self, 4), false);
  GUEST_GO_ON_OR(release_surfaces_and_input(c, self, 5), false);
  // Zeroing the global after the release lets a second run skip the palette instead of releasing
  // it twice; the two memory blocks below follow the same rule.
  if (const u32 palette = get(c, L::display_palette); palette != 0) {
    GUEST_GO_ON_OR(call_com_method(c, palette, com::release, {}, return_point(self, 11)), false);
    put(c, L::display_palette, 0);
  }
  GUEST_GO_ON_OR(hook_trace(c, return_point(self, 12), {texts.objects}), false);
  // Closing also gives up the display surfaces and the DirectDraw object, through
  // release_directx_objects. Otherwise only sound and input go, at return points 13 and 14, and
  // DirectDraw stays for later use.
  if (closing)
    GUEST_CALL_OR(c, L::release_directx_objects, return_point(self, 13), false);
  else
    GUEST_GO_ON_OR(call_each(c, self, 13, {L::release_direct_sound, L::release_direct_input}), false);
  if (const u32 block = get(c, L::frame_buffer); block != 0) {
    GUEST_GO_ON_OR(call_guest_cdecl(c, L::global_unlock_and_free, {block}, return_point(self, 15)), false);
    // `frame_buffer_copy` is cleared together with the block, though only `frame_buffer` is passed
    // to be freed.
    put(c, L::frame_buffer_copy, 0);
    put(c, L::frame_buffer, 0);
  }
  if (const u32 block = get(c, L::saved_screen_buffer); block != 0) {
    GUEST_GO_ON_OR(call_guest_cdecl(c, L::global_unlock_and_free, {block}, return_point(self, 16)), false);
    put(c, L::saved_screen_buffer, 0);
  }
  put(c, L::display_layer_ready, 0);
  return hook_trace(c, return_point(self, 17), {texts.last});
}

}  // namespace

void release_directx_objects(CpuState& c) {
  const Routine self = L::release_directx_objects;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::release_direct_sound, return_point(self, 1));
  GUEST_CALL(c, L::release_direct_input, return_point(self, 2));
  // The argument 1 asks release_display_surfaces to release the DirectDraw object too, after the
  // surfaces made from it.
  GUEST_CALL_CDECL(c, L::release_display_surfaces, return_point(self, 3), 1);
  recomp::guest_return(c);
}

void close_directx_devices(CpuState& c) {
  recomp::function_entry(c, L::close_directx_devices);
  if (release_devices(c, L::close_directx_devices, true,
                      {L::text_closing_devices, L::text_closing_objects, L::text_devices_closed}))
    recomp::guest_return(c);
}

void release_directx_devices(CpuState& c) {
  recomp::function_entry(c, L::release_directx_devices);
  if (release_devices(c, L::release_directx_devices, false,
                      {L::text_releasing_devices, L::text_releasing_objects, L::text_devices_released}))
    recomp::guest_return(c);
}

// Leaves the display surfaces, the palette and the DirectDraw object in place. The three flags are
// raised before the first release, so they already hold while the devices disappear.
void suspend_directx_devices(CpuState& c) {
  const Routine self = L::suspend_directx_devices;
  recomp::function_entry(c, self);
  GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 1), L::text_suspending_devices);
  put(c, L::movie_stop_request, 1);
  put(c, L::display_suspended, 1);
  put(c, L::surfaces_released, 1);
  if (!release_surfaces_and_input(c, self, 2)) return;
  GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 8), L::text_devices_suspended);
  recomp::guest_return(c);
}

// Only lowers the two flags and returns 0; it creates no device, unlike restore_directx_devices.
void clear_display_suspension(CpuState& c) {
  const Routine self = L::clear_display_suspension;
  recomp::function_entry(c, self);
  GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 1), L::text_clearing_suspension);
  put(c, L::display_suspended, 0);
  put(c, L::surfaces_released, 0);
  GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 2), L::text_devices_resumed);
  c.eax = 0;
  recomp::guest_return(c);
}

// Recreates input, sound registration and tile graphics under return points 2 to 6.
void restore_directx_devices(CpuState& c) {
  const Routine self = L::restore_directx_devices;
  recomp::function_entry(c, self);
  GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 1), L::text_restoring_devices);
  if (!call_each(c, self, 2,
                 {L::create_mouse_device, L::create_keyboard_device, L::init_pointer_records, L::reregister_saved_sound,
                  L::reload_tile_graphics}))
    return;
  // The flags fall only after every routine in the list has returned; if the sequence is cut short
  // they stay raised. The saved screen is put back after that, with the display no longer marked
  // as suspended.
  put(c, L::display_suspended, 0);
  put(c, L::surfaces_released, 0);
  GUEST_CALL(c, L::restore_saved_screen, return_point(self, 7));
  GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 8), L::text_devices_resumed);
  recomp::guest_return(c);
}

}  // namespace kolv
