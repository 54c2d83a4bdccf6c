// The animation of a worker's site: the current frame of every part of the
// site's part list goes to the sprite draw list, with a sound for each part
// on screen. Carry set on return: the last part stands on its end frame.
#include "object_types/site_animation.h"

#include "core_services/object_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

// Walks a list of part pointers, takes the same frame number from each part, and turns that frame
// into a sprite number and a view position. draw_site_animation first stores the working point and
// the two variant values in globals, which substitute_sprite then reads, so those writes must
// precede the loop. Parts inside the view are queued for drawing, and those that is_on_screen
// accepts go on to request_site_sound. The marker of the last part read decides the carry
// returned.
constexpr u32 end_of_parts = 0xFFFFFFFFu;
// Byte offset in the worker's record; the byte there picks the entry of area_part_lists.
constexpr u32 exit_side = 171;
constexpr u8 sprite_attribute_mask = 3;
// Bit 6 of the frame copy: values 0 to 63 leave the two sprites alone, 64 to 127 exchange them.
constexpr u8 swap_sprites_bit = 0x40;
constexpr u32 site_sound_effect = 12;
constexpr u8 end_frame_event = 6;
constexpr i16 end_frame_marker = -1;

// Sprite numbers of the DOS release; the Windows release's are 83 higher.
constexpr u16 high_variant_sprite = 5922;
constexpr u16 low_variant_sprite = 5924;
constexpr u16 swap_sprite_a = 5930;
constexpr u16 swap_sprite_b = 5932;
constexpr u16 windows_sprite_offset = 83;

template <class L>
constexpr u16 sprite(u16 dos_number) {
  // For example, 5922 becomes 6005 on Windows.
  return L::is_dos ? dos_number : static_cast<u16>(dos_number + windows_sprite_offset);
}

template <class L>
u16 substitute_sprite(CpuState& c, u16 s) {
  // The tests run in order on the same number, so a later one sees the earlier result: 5922 with a
  // high value of 2 becomes 5924 and then gains the low value as well.
  if (s == sprite<L>(high_variant_sprite)) s = static_cast<u16>(s + get(c, L::variant_high_value));
  if (s == sprite<L>(low_variant_sprite)) s = static_cast<u16>(s + get(c, L::variant_low_value));
  if ((get(c, L::site_animation_frame_copy) & swap_sprites_bit) != 0) {
    // The else matters: two separate tests would turn 5930 into 5932 and straight back.
    if (s == sprite<L>(swap_sprite_a))
      s = sprite<L>(swap_sprite_b);
    else if (s == sprite<L>(swap_sprite_b))
      s = sprite<L>(swap_sprite_a);
  }
  return s;
}

// The site's sound, asked for once per part on screen. Returns whether the
// routine goes on.
template <class L>
[[nodiscard]] bool request_site_sound(CpuState& c, recomp::Routine self) {
  // Stays 255 when sound effects are off.
  put(c, L::last_sound_result, 255);
  if (get(c, L::sound_effects_on) == 0) return true;
  if constexpr (L::is_dos) {
    c.eax = site_sound_effect;
    GUEST_CALL_OR(c, L::play_sound_effect_dos, return_point(self, 3), false);
    put(c, L::last_sound_result, recomp::al(c));
  } else {
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::play_sound_effect_win, {site_sound_effect}, return_point(self, 3)),
                   false);
    // AL has to be stored before the pop, which brings back the old EAX.
    put(c, L::last_sound_result, recomp::al(c));
    recomp::pop_all_registers(c);
  }
  return true;
}

}  // namespace

template <class L>
void draw_site_animation(CpuState& c) {
  constexpr recomp::Routine self = L::draw_site_animation;
  recomp::function_entry(c, self);
  // Read before the calls below, which answer in the carry themselves.
  const bool map_area = c.cf;
  const u32 worker = c.ebp;
  put(c, L::working_point_x, recomp::ax(c));
  put(c, L::working_point_y, recomp::bx(c));
  put(c, L::working_point_z, recomp::cx(c));
  // DL packs both variants: 0x35 gives low 5 and high 3.
  put(c, L::variant_low_value, recomp::dl(c) & 0x0F);
  put(c, L::variant_high_value, recomp::dl(c) >> 4);
  put(c, L::site_frame_marker, 0);
  // CL is the frame number, although the whole of CX was just stored as the point's z.
  c.ecx = recomp::cl(c);
  c.esi = map_area ? rd32(c, L::area_part_lists + 4 * rd8(c, worker + exit_side)) : u32{L::structure_part_list};
  for (;; c.esi += 4) {
    c.edi = rd32(c, c.esi);
    if (c.edi == end_of_parts) break;
    const u32 frame = c.edi + SitePartFrame::size * c.ecx;
    // Overwritten by each part, in view or not, so the last one counts; an empty list leaves the 0
    // set above.
    put(c, L::site_frame_marker, rd16(c, frame + SitePartFrame::marker));
    const u16 drawn = substitute_sprite<L>(c, rd16(c, frame + SitePartFrame::sprite));
    // Wraps in 16 bits and is tested as signed below: point 100, offset 20 and camera 150 give
    // 65506, read as -30 and rejected.
    const u16 x = static_cast<u16>(get(c, L::working_point_x) + rd16(c, frame + SitePartFrame::dx) - get(c, L::camera_x));
    const u16 y = static_cast<u16>(get(c, L::working_point_y) + rd16(c, frame + SitePartFrame::dy) - get(c, L::camera_y));
    // Keeps the frame number over the calls; the pop after the block runs for parts out of view
    // too.
    recomp::push32(c, c.ecx);
    const bool in_view = static_cast<i16>(x) >= 0 && static_cast<i16>(y) >= 0 &&
                         static_cast<i16>(x) < static_cast<i16>(get(c, L::view_width)) &&
                         static_cast<i16>(y) < static_cast<i16>(get(c, L::view_height));
    if (in_view) {
      recomp::push_all_registers(c);
      recomp::set_ax(c, x);
      recomp::set_bx(c, y);
      recomp::set_cx(c, drawn);
      recomp::set_dx(c, rd8(c, worker + ObjectRecord::flags98) & sprite_attribute_mask);
      GUEST_CALL(c, L::add_sprite_to_draw_list, return_point(self, 1));
      recomp::pop_all_registers(c);
      recomp::set_ax(c, x);
      recomp::set_bx(c, y);
      GUEST_CALL(c, L::is_on_screen, return_point(self, 2));
      // Carry clear means on screen.
      if (!c.cf && !request_site_sound<L>(c, self)) return;
    }
    c.ecx = recomp::pop32(c);
    recomp::service_check(c);
  }
  if (static_cast<i16>(get(c, L::site_frame_marker)) == end_frame_marker) {
    const u32 eax = c.eax;
    const u32 ebx = c.ebx;
    // Tests the worker's own recorded position, not the working point the parts were placed from.
    recomp::set_ax(c, rd16(c, worker + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, worker + ObjectRecord::y));
    GUEST_CALL(c, L::is_on_screen, return_point(self, 4));
    if (!c.cf) {
      put(c, L::frame_event_category, end_frame_event);
      put(c, L::frame_event_x, static_cast<u16>(get(c, L::last_on_screen_x)));
    }
    c.eax = eax;
    c.ebx = ebx;
    // Set last, because is_on_screen has left its own answer in the carry.
    c.cf = true;
  } else {
    c.cf = false;
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_site_animation)

}  // namespace kolv
