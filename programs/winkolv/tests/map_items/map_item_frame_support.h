// A map-item table for the tests of the map items' frame pass: all slots
// free, synthetic descriptors, a camera and a view, the draw-image slot of
// the render driver and the callees of other modules as recording stubs.
#pragma once

#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "map/region_record.h"
#include "map_items/map_item_frame.h"
#include "object_geometry/map_item_record.h"

namespace kolv::testing {

namespace MF = MapItemFrame;
namespace SE = MapItemSpriteEntry;

// One draw-list entry read back from memory. Positions stay raw words, so an expected negative x
// has to be written as static_cast<u16>(-20); the defaulted == lets whole entries and vectors be
// compared.
struct QueuedSprite {
  u16 x, y, sprite;
  u8 low, high;
  bool operator==(const QueuedSprite&) const = default;
};

// Positions print signed, so a stored 0xFFEC shows as -20. The attribute bytes are widened to int,
// as a u8 would print as a character.
inline std::ostream& operator<<(std::ostream& out, const QueuedSprite& s) {
  return out << "(" << static_cast<i16>(s.x) << ", " << static_cast<i16>(s.y) << ") sprite " << s.sprite << " attr "
             << int{s.low} << "/" << int{s.high};
}

// SetUp writes an empty scene into memory; a test then shapes it with describe and place, runs
// pass, and reads the results from the item records, the draw list and the log of stub calls.
// SetUp runs once per test, so a test that loops over cases must itself reset the list ends and
// the log where they matter.
template <class L>
class MapItemScene : public ReleaseHarness<L> {
 public:
  static constexpr u32 descriptors = 0x00300000;
  static constexpr u32 draw_image_routine = 0x00310000;
  static constexpr u32 ring_offsets = 0x00320000;
  static constexpr u32 region = 0x00330000;
  static constexpr u32 camera_left = 1000, camera_top = 2000;
  static constexpr u32 view_w = 320, view_h = 200;

  // The stubs read this field and the next at call time, so a test may change either one after
  // SetUp.
  u16 second_stream_value = 1;  // no random map sprite
  u32 region_found = region;

  void SetUp() override {
    for (u32 i = 0; i < MAP_ITEM_COUNT; ++i) this->set_word(item(i), MF::freed);
    // The pass reaches the driver through this table of four-byte entries, so the stub's address
    // goes into the slot. The stub keeps no register, which exposes a pass that relies on one
    // across the call.
    this->set_dword(L::render_driver_table + 4 * slot::draw_image, draw_image_routine);
    this->t.stub(draw_image_routine, {.body = {}, .kept = kept_registers::none});
    this->set_dword(L::camera_x.address, camera_left);
    this->set_dword(L::camera_y.address, camera_top);
    this->set_dword(L::view_width.address, view_w);
    this->set_dword(L::view_height.address, view_h);
    // An end pointer equal to its list's start means an empty list.
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->put(L::secondary_draw_list_end, L::sprite_part_area);
    // Zero is the parity on which steps and pulses run; tests put 0xFF for the other frames.
    this->put(L::frame_parity, 0);
    // The answer is in the low word only. The 0x5A5A above it makes a caller that reads all of eax
    // go wrong.
    this->stub(L::random_second_stream, {.body = [this](CpuState& c) { c.eax = 0x5A5A0000u | second_stream_value; },
                                         .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::spawn_random_map_sprite);
    // Carry is clear only while region_found still equals region.
    this->stub(L::find_region_at_point, {.body =
                                             [this](CpuState& c) {
                                               c.esi = region_found;
                                               c.cf = region_found != region;
                                             },
                                         .kept = kept_registers::eax | kept_registers::ebx | kept_registers::ecx});
    this->stub(L::random_next, {.body = [](CpuState& c) { c.eax = 0x5A5A0000u; },
                                .kept = kept_registers::all & ~kept_registers::eax});
    for (const recomp::Routine r : {L::add_map_mark, L::apply_area_impact_at_point, L::apply_impact_to_tile})
      this->stub(r, {.body = {}, .kept = r.address == L::add_map_mark.address ? kept_registers::all : kept_registers::none});
    this->stub(L::find_structure_at_point, {.body = [](CpuState& c) { c.cf = false; }, .kept = kept_registers::none});
    this->stub(L::find_area_at_point, {.body = [](CpuState& c) { c.cf = false; }, .kept = kept_registers::none});
    // Ids run 1000, 1010 up to 1070. Frame and base are added to the id, so sums below 10 never
    // collide with the next descriptor.
    for (u32 k = 0; k < 8; ++k) describe(k, static_cast<u16>(1000 + 10 * k));
  }

  static constexpr u32 item(u32 slot) { return L::map_item_records + slot * MAP_ITEM_RECORD_SIZE; }
  static constexpr u32 descriptor(u32 k) { return descriptors + 32 * k; }

  // Descriptor k: its id, height and underlay image.
  void describe(u32 k, u16 id, i8 height = 0, u16 underlay = MF::no_underlay) {
    this->set_word(descriptor(k) + MF::descriptor_id, id);
    this->set_byte(descriptor(k) + MF::height, static_cast<u8>(height));
    this->set_word(descriptor(k) + MF::underlay, underlay);
  }
  // An item in use of descriptor k at view position (vx, vy), frame 0,
  // frame base 0, step 0, no fuse.
  void place(u32 slot, u32 k, i32 vx, i32 vy) {
    const u32 r = item(slot);
    // Clearing the whole record first lets a test place the same slot again without state left by
    // an earlier pass.
    for (u32 b = 0; b < MAP_ITEM_RECORD_SIZE; ++b) this->set_byte(r + b, 0);
    // Records hold map positions: vx = -32 is stored as 968 with the camera at 1000.
    this->set_word(r + MF::x, static_cast<u16>(camera_left + vx));
    this->set_word(r + MF::y, static_cast<u16>(camera_top + vy));
    this->set_dword(r + MF::descriptor, descriptor(k));
  }

  void pass() { this->run(L::update_and_draw_map_items); }

  // Derived from the end pointer, so it covers every pass since that pointer was last reset.
  u32 queued_count() { return (this->get(L::sprite_draw_list_end) - L::sprite_draw_list) / SE::size; }
  // Does no bounds check: check queued_count before trusting entry n.
  QueuedSprite queued(u32 n, u32 base = L::sprite_draw_list) {
    const u32 e = base + n * SE::size;
    return {this->word(e + SE::x), this->word(e + SE::y), this->word(e + SE::sprite), this->byte(e + SE::attribute_low),
            this->byte(e + SE::attribute_high)};
  }
  std::vector<QueuedSprite> all_queued() {
    std::vector<QueuedSprite> out;
    for (u32 n = 0; n < queued_count(); ++n) out.push_back(queued(n));
    return out;
  }
  // The log holds the calls of all stubs, so the driver's are picked out by address, in call
  // order.
  std::vector<recomp::testing::StubCall> draws() const {
    std::vector<recomp::testing::StubCall> out;
    for (const auto& call : this->t.calls())
      if (call.address == draw_image_routine) out.push_back(call);
    return out;
  }
};

}  // namespace kolv::testing
