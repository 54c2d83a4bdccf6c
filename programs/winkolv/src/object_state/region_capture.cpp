// An object standing on a region's marker takes the region for its side:
// the owner changes, the local player hears of it, the region cools off for
// a while, the computer player, the markers, the borders and the territory
// drawing catch up, and the object gives up the map item it holds.
#include "core_services/object_record.h"
#include "map/region_record.h"
#include "object_geometry/map_item_record.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// Makes one capture attempt for the object in EBP and ends with EAX at 0 on every path. Early
// exits cover an object outside any region, a region still cooling off and one its side already
// owns. Past them the order matters: the new owner is stored before the computer player, markers
// and borders are brought up to date, and the held map item is let go last.
inline constexpr u32 ITEM_CLAIM = 91;
inline constexpr u8 updated_flag = 0x04;  // `flags103`
inline constexpr u8 no_owner = 4;
// A capture sets the timer to 510 and the next is refused while it is above 467, so it must fall
// by 43 first: 468 still refuses, 467 allows.
inline constexpr i16 cooled_off = 467;
inline constexpr u16 cooling_time = 510;
inline constexpr u8 holds_item = 5;
inline constexpr u16 no_item = 0xFFFF;
inline constexpr u8 stands_for_group = 255;

}  // namespace

template <class L>
void capture_region_under_object(CpuState& c) {
  constexpr recomp::Routine self = L::capture_region_under_object;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const auto done = [&c] {
    c.eax = 0;
    recomp::guest_return(c);
  };
  // One past the last record is where a full table scan leaves EBP when it finds nothing; there is
  // no object there to work on.
  if (o == L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE) return done();
  wr8(c, o + ObjectRecord::flags103, rd8(c, o + ObjectRecord::flags103) | updated_flag);
  // Comes before the region tests, so it runs even when no capture follows.
  GUEST_CALL(c, L::release_side_objects_in_region, return_point(self, 1));
  recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
  GUEST_CALL(c, L::find_region_at_point, return_point(self, 2));
  if (c.cf) return done();
  const u32 region = c.esi;
  if (static_cast<i16>(rd16(c, region + Region::capture_timer)) > cooled_off) return done();
  const u8 previous = rd8(c, region + Region::owner);
  put(c, L::previous_region_owner, previous);
  const u8 side = rd8(c, o + ObjectRecord::side_flags) & side_mask;
  if (side == previous) return done();

  put(c, L::region_capture_flag, 1);
  c.eax = side;
  GUEST_CALL(c, L::change_region_owner, return_point(self, 3));
  // The owner stored is the one handed back in AL, not the side passed in.
  const u8 owner = recomp::al(c);
  wr8(c, region + Region::owner, owner);
  const u8 local = get(c, L::local_player_side);
  if (owner == local) {
    GUEST_CALL(c, L::announce_region_gained, return_point(self, 4));
  } else {
    put(c, L::region_owner_change_flag, 1);
    // A region that had no owner is never announced as lost; only the local player's own former
    // region is.
    if (previous != no_owner && previous == local) GUEST_CALL(c, L::announce_region_lost, return_point(self, 5));
  }
  wr16(c, region + Region::capture_timer, cooling_time);

  recomp::push32(c, c.ebp);
  recomp::push32(c, c.esi);
  GUEST_CALL(c, L::ai_repeat_step, return_point(self, 6));
  GUEST_CALL(c, L::refresh_ai_unit_records, return_point(self, 7));
  GUEST_CALL(c, L::build_region_markers, return_point(self, 8));
  GUEST_CALL(c, L::trace_region_borders, return_point(self, 9));
  GUEST_CALL(c, L::request_territory_redraw, return_point(self, 10));
  c.esi = recomp::pop32(c);
  c.ebp = recomp::pop32(c);
  c.esi = region;
  GUEST_CALL(c, L::update_region_map_items, return_point(self, 11));
  c.ebp = o;
  GUEST_CALL(c, L::update_object_state_marker, return_point(self, 12));

  // The claim byte decides whether an item is held, since slot 0 is a valid number. Clearing it
  // below keeps a later capture from releasing the same item twice.
  if (rd8(c, o + ITEM_CLAIM) == holds_item && rd16(c, o + ObjectRecord::slot_index) != no_item) {
    c.esi = map_item_record<L>(rd8(c, o + ObjectRecord::slot_index));
    GUEST_CALL(c, L::release_map_item_hold, return_point(self, 13));
    wr8(c, o + ITEM_CLAIM, 0);
    wr16(c, o + ObjectRecord::slot_index, 0);
    if (rd8(c, o + ObjectRecord::group_link) != stands_for_group)
      GUEST_CALL(c, L::release_object_paths, return_point(self, 14));
  }
  done();
}

KOLV_FOR_BOTH_RELEASES(capture_region_under_object)

}  // namespace kolv
