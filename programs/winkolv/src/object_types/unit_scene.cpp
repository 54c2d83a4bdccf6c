// The panel's unit scene: a scratch object of the shown kind, kept from
// frame to frame so that it moves, put into the sprite draw list by the map
// view's object drawing and drawn at once.
#include "object_types/unit_scene.h"

#include "core_services/object_record.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// Fields of the scene object and of its order record.
namespace SceneObject {
inline constexpr u32 direction = 57;
inline constexpr u32 field115 = 115;
inline constexpr u32 field129 = 129;
inline constexpr u32 field148 = 148;
inline constexpr u32 animation = 150;
}  // namespace SceneObject
namespace SceneOrder {
inline constexpr u32 field4 = 4;
inline constexpr u32 x = 8;
inline constexpr u32 y = 10;
inline constexpr u32 facing = 21;
inline constexpr u32 field25 = 25;
}  // namespace SceneOrder

// A fixed shift for every kind, added to the kind's own entry in the offset table.
constexpr u32 scene_dx = 19, scene_dy = 29;
constexpr u8 worker_kind = 36;
constexpr u8 animation_turning = 0x40;

// These kinds are drawn by the map view's full object drawing and need a map position. All others
// go straight to the picture drawing.
bool moving_kind(u8 kind) { return kind == 5 || kind == 21 || kind == 22 || kind == 23; }

// The default stands for kind 23, the one moving kind without a case, so another kind must not be
// passed here.
u8 moving_state(u8 kind) {
  switch (kind) {
    case 5: return 4;
    case 21: return 50;
    case 22: return 51;
    default: return 52;
  }
}

// The worker's animation: up 1..7, then down with bit 6 set to 1, and up again.
u8 step_animation(u8 a) {
  // Frame 6 steps to 0x47, which is 7 with the turning bit, then 0x46 and so on down to 0x41,
  // which steps to 1. An initial 0 also steps to 1.
  if ((a & animation_turning) == 0) return a + 1 == 7 ? animation_turning | 7 : a + 1;
  const u8 low = (a & 0x3F) - 1;
  return low == 0 ? 1 : animation_turning | low;
}

// Emptying moves the two end pointers back to their starts. The old entries stay in memory and are
// overwritten later.
template <class L>
void empty_sprite_lists(CpuState& c) {
  put(c, L::sprite_draw_list_end, L::sprite_draw_list);
  put(c, L::sprite_part_area_end, L::sprite_part_area);
}

}  // namespace

template <class L>
void draw_panel_unit_scene(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_unit_scene;
  recomp::function_entry(c, self);
  const u32 eax = c.eax, ebx = c.ebx, subject = c.ebp;
  const u8 kind = recomp::dl(c);
  // The flag is 1 while the structure produces nothing. It is cleared again after the scene, so
  // that it does not carry over into later drawing.
  put(c, L::fixed_shade_flag, rd8(c, subject + StructureRecord::producing) == no_type ? 1 : 0);
  // The table has eight bytes per kind: the x offset, then the y offset.
  u32 x = eax + rd32(c, L::scene_offset_table + 8 * kind);
  u32 y = ebx + rd32(c, L::scene_offset_table + 8 * kind + 4);
  // The lists must be empty here, because the final call draws the whole list and not just this
  // object.
  empty_sprite_lists<L>(c);
  const u32 o = L::scene_object, order = L::scene_order_record;
  recomp::wr32(c, o + ObjectRecord::queued_record, order);
  wr8(c, o + ObjectRecord::kind, kind);
  wr8(c, o + ObjectRecord::flags98, get(c, L::local_player_side) & 3);
  wr8(c, o + SceneObject::field148, 7);
  x += scene_dx;
  y += scene_dy;
  // The first four bytes of the list are the screen position as two words. The object drawing goes
  // on behind them, which is why EDI is set to the list plus 4.
  wr16(c, L::sprite_draw_list, x);
  wr16(c, L::sprite_draw_list + 2, y);
  const bool phase_zero = get(c, L::frame_phase_word) == 0;
  const bool parity = get(c, L::frame_parity_toggle) != 0;
  const auto prepare_drawing = [&] {
    put(c, L::working_point_y, 0);
    put(c, L::working_point_z, 0);
    c.edi = L::sprite_draw_list + 4;
    // EBP now points at the scene object and no longer at the structure, so the structure is
    // restored from its local copy at the end.
    c.ebp = c.esi = o;
  };
  if (!moving_kind(kind)) {
    wr8(c, o + SceneObject::direction, 6);
    const u8 frame = rd8(c, o + ObjectRecord::frame_counter) + 1;
    // The counter runs 0, 1, 2 and then back to 0.
    wr8(c, o + ObjectRecord::frame_counter, frame >= 3 ? 0 : frame);
    wr16(c, order + SceneOrder::x, 100);
    wr16(c, order + SceneOrder::y, 100);
    if (kind == worker_kind) {
      wr8(c, order + SceneOrder::facing, 2);
      if (!parity) wr8(c, o + SceneObject::animation, step_animation(rd8(c, o + SceneObject::animation)));
    } else if (phase_zero && parity) {
      // The facing goes down one step at a time and the mask wraps it, so 0 is followed by 7.
      wr8(c, order + SceneOrder::facing, (rd8(c, order + SceneOrder::facing) - 1) & 7);
    }
    wr8(c, order + SceneOrder::field4, 0);
    wr8(c, order + SceneOrder::field25, 255);
    prepare_drawing();
    GUEST_CALL(c, L::draw_object_picture, return_point(self, 1));
  } else {
    // The object drawing takes the camera off again.
    wr16(c, o + ObjectRecord::x, x + get(c, L::camera_x));
    wr16(c, o + ObjectRecord::y, y + get(c, L::camera_y));
    // The same turn by one of eight steps, but on the opposite parity and in the object itself,
    // not in its order record.
    if (phase_zero && !parity) wr8(c, o + SceneObject::direction, (rd8(c, o + SceneObject::direction) - 1) & 7);
    wr8(c, o + ObjectRecord::mode, 2);
    prepare_drawing();
    // Bit 2 is set and the other flags of the byte are kept.
    wr8(c, o + ObjectRecord::flags103, rd8(c, o + ObjectRecord::flags103) | 4);
    recomp::wr32(c, o + ObjectRecord::action_pointer, L::panel_scene_cell);
    wr8(c, o + SceneObject::field115, 0);
    wr16(c, o + ObjectRecord::frame_counter, 0);
    wr16(c, o + SceneObject::field129, 0xFFFF);
    wr8(c, o + ObjectRecord::state, moving_state(kind));
    // The flag is up for this one call alone. It must be down again before the map view draws its
    // own objects.
    put(c, L::panel_scene_flag, 1);
    GUEST_CALL(c, L::draw_object_to_sprite_list, return_point(self, 2));
    put(c, L::panel_scene_flag, 0);
  }
  GUEST_CALL(c, L::draw_sprite_draw_list, return_point(self, 3));
  put(c, L::fixed_shade_flag, 0);
  // Emptied once more, so that the scene's sprites are not drawn again with a later list.
  empty_sprite_lists<L>(c);
  c.eax = eax, c.ebx = ebx, c.ebp = subject;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_panel_unit_scene)

}  // namespace kolv
