// The reach is counted in units of 8 pixels, from the acting object's own
// byte in modes 0 and 3 and from the record queued for it otherwise; the
// distance is taken between the two objects' reference points.
#include "object_geometry/order_target.h"

#include "core_services/object_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;

namespace {

constexpr u32 OWN_REACH = 113;
constexpr u32 QUEUED_REACH = 5;
constexpr u32 no_record = 0xFFFFFFFFu;

constexpr bool plain_mode(u8 mode) { return mode == 0 || mode == 3; }
constexpr u32 x_offset(u8 mode) { return plain_mode(mode) ? 8 : 12; }
constexpr u32 square(i16 v) { return static_cast<u32>(static_cast<i32>(v) * v); }

}  // namespace

template <class L>
void check_object_order_target(CpuState& c) {
  recomp::function_entry(c, L::check_object_order_target);
  const u32 actor = c.eax;
  const u32 target = c.ebx;
  const u8 actor_mode = rd8(c, actor + ObjectRecord::mode);
  const u8 target_mode = rd8(c, target + ObjectRecord::mode);
  put(c, L::acting_offset_x, x_offset(actor_mode));
  put(c, L::acting_offset_y, 8);
  put(c, L::target_offset_x, x_offset(target_mode));
  put(c, L::target_offset_y, 8);
  u8 reach = rd8(c, actor + OWN_REACH);
  if (!plain_mode(actor_mode)) {
    const u32 queued = rd32(c, actor + ObjectRecord::queued_record);
    if constexpr (L::is_dos) {
      // Read as the game does, also through a record of 0 or -1.
      reach = rd8(c, queued + QUEUED_REACH);
    } else if (queued == 0) {
      reach = rd8(c, L::default_queued_record + QUEUED_REACH);
    } else if (queued != no_record) {
      reach = rd8(c, queued + QUEUED_REACH);
    }
  }
  const i16 pixels = static_cast<i16>(reach * 8);
  const auto delta = [&](u32 field, u32 actor_offset, u32 target_offset) {
    const i16 d = static_cast<i16>(rd16(c, actor + field) - rd16(c, target + field));
    return static_cast<i16>(d + actor_offset - target_offset);
  };
  const i16 dx = delta(ObjectRecord::x, get(c, L::acting_offset_x), get(c, L::target_offset_x));
  const i16 dy = delta(ObjectRecord::y, get(c, L::acting_offset_y), get(c, L::target_offset_y));
  c.cf = square(pixels) < square(dx) + square(dy);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(check_object_order_target)

}  // namespace kolv
