// Bringing an object up to date with the tile it stands on.
#include <vector>

#include "tile_fixture.h"

namespace kolv {
namespace {

using testing::addresses;

using recomp::testing::kept_registers::all;
using recomp::testing::kept_registers::eax;

// A scratch record that the object points at. The quadrant test lays out words 0, 2, 4 and 6 as
// left, top, width and height; the linking test only watches one flag byte, 6 for a structure or
// 15 for an area.
inline constexpr u32 place = 0x30000000;
inline constexpr u32 queued = 0x30001000;
inline constexpr u32 handler_code = 0x30002000;  // a terrain handler's code address

using testing::layer_two;

// The speed-record refresh answers 0x77; the terrain handler at
// `handler_code` answers AL = 0.
template <class L>
struct TileUpdate : testing::TileScene<L> {
  TileUpdate() : testing::TileScene<L>(0x77) {
    // The update reaches a handler through a table of code addresses, so this stub is registered
    // by bare address. Its AL of 0 becomes the terrain term of the speed, and EAX is the one
    // register it may destroy.
    this->t.stub(handler_code, {.body = [](CpuState& c) { recomp::set_al(c, 0); }, .kept = all & ~eax});
  }
  // The low byte of EAX at the single step-class call; the higher bits are not compared. The count
  // uses EXPECT because an ASSERT cannot stand in a function that returns a value. With no call
  // the result is 0xFFFF, which no byte can equal, so the caller's comparison fails too.
  u32 speed_class() {
    const auto calls = this->calls_of(L::set_object_step_class);
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? 0xFFFF : calls[0].eax & 0xFF;
  }
};

template <class L>
class ObjectTile : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(ObjectTile, Releases);

TYPED_TEST(ObjectTile, OffTheMapObjectsGetNoTile) {
  using L = TypeParam;
  const u32 o = TileUpdate<L>::o;
  struct Case {
    u16 x, y;
  };
  // Rounding adds 8 before dividing by 16, so a y of 2040 gives row 128, one past the last row,
  // 127. A y of 2047 gives row 128 as well.
  for (const Case& k : {Case{10000, 200}, Case{100, 2040}, Case{2047, 2047}}) {
    TileUpdate<L> h;
    h.set_word(o + ObjectRecord::x, k.x);
    h.set_word(o + ObjectRecord::y, k.y);
    // An old cell pointer to tell the releases apart: DOS leaves it in place, Windows overwrites
    // it with the off-map cell.
    h.set_dword(o + 16, 0x1234);
    h.run(L::update_object_for_tile);
    EXPECT_EQ(h.dword(o + 16), L::is_dos ? 0x1234u : L::off_map_cell) << k.x << "," << k.y;
    EXPECT_TRUE(h.calls().empty());
    // The objects in row 128 still end with 4 in flags103, while the one at x 10000 ends with 0,
    // so the two kinds of rejection must not be merged.
    EXPECT_EQ(h.byte(o + ObjectRecord::flags103), k.x == 10000 ? 0 : 4);
  }
}

TYPED_TEST(ObjectTile, CellGroupMarkAndCheckpoints) {
  using L = TypeParam;
  const u32 o = TileUpdate<L>::o;
  // Only zero or nonzero matters in the link: with 3 it is still the current group, 12, that
  // receives the 0xFF mark.
  for (const u8 link : {0, 3}) {
    TileUpdate<L> h;
    h.set_byte(o + ObjectRecord::group_link, link);
    h.set_byte(TileUpdate<L>::cell(), 0x80 | 23);
    h.set_byte(h.group(12) + 8, 4);
    h.run(L::update_object_for_tile);
    EXPECT_EQ(h.dword(o + 16), TileUpdate<L>::cell());
    EXPECT_EQ(h.byte(h.group(12) + 8), link != 0 ? 0xFF : 4);
    EXPECT_EQ(h.get(L::checkpoint_text_ptr), L::speed_step_checkpoint_text);
    EXPECT_EQ(h.byte(o + 96), 0x77);
  }
}

TYPED_TEST(ObjectTile, SpeedClassFromTerrainAndBaseTerms) {
  using L = TypeParam;
  const u32 o = TileUpdate<L>::o;
  struct Case {
    const char* what;
    u8 value;      // the terrain value (A)
    u8 base;       // the object's base term (B)
    u8 mode;
    u8 flags;      // side_flags, flags111
    u8 flags111;
    u8 group_flags, engage, link;
    u8 move_mode;
    u32 speed;
  };
  // Each term is a signed byte divided by 10 and truncated: 35 and -25 give 3 - 2 = 1. The engage
  // bonus adds 3, the move mode adds its own value, and the sum is held to 0..12, so 9 + 6 becomes
  // 12. A "fixed" row replaces the terrain term with 1 and keeps the base: 90 and 20 give 1 + 2 =
  // 3. The group's flag does this only for a linked object; the lone one keeps 9 + 2 = 11.
  const Case cases[] = {
      {"35 and -25", 35, 0xE7, 0, 0, 0, 0, 0, 0, 0, 1},
      {"group bonus", 35, 0xE7, 0, 0, 0, 0, 1, 2, 0, 4},
      {"negative", 0, 0xE2, 0, 0, 0, 0, 0, 0, 0, 0},
      {"above 12", 90, 60, 0, 0, 0, 0, 0, 0, 0, 12},
      {"move mode", 20, 20, 0, 0, 0, 0, 0, 0, 4, 8},
      {"fixed by flags111", 90, 20, 0, 0, 0x20, 0, 0, 0, 0, 3},
      {"fixed by the group", 90, 20, 0, 0, 0, 0x08, 0, 5, 0, 3},
      {"group flag for a lone object", 90, 20, 0, 0, 0, 0x08, 0, 0, 0, 11},
      {"mode 1 from the queued record", 50, 99, 1, 0, 0, 0, 0, 0, 0, 8},
      {"mode 1 fixed by side flags", 50, 99, 1, 0x10, 0, 0, 0, 0, 0, 4},
  };
  for (const Case& k : cases) {
    TileUpdate<L> h;
    h.set_byte(TileUpdate<L>::cell(), 5);
    h.set_byte(L::terrain_value_table + 5, k.value);
    h.set_byte(o + 6, k.base);
    h.set_byte(o + ObjectRecord::mode, k.mode);
    h.set_byte(o + ObjectRecord::side_flags, k.flags);
    h.set_byte(o + 111, k.flags111);
    h.set_byte(o + ObjectRecord::group_link, k.link);
    h.set_byte(h.group(12) + 9, k.group_flags);
    h.set_byte(h.group(12) + 61, k.engage);
    h.set_byte(o + 137, k.move_mode);
    // The queued record is present in every row, but its base of 30 may count only in mode 1,
    // where 50 gives 5 + 3 = 8. If mode 0 used it, the move mode row would reach 9 instead of 8.
    h.set_dword(o + ObjectRecord::queued_record, queued);
    h.set_byte(queued + 7, 30);
    h.run(L::update_object_for_tile);
    EXPECT_EQ(h.speed_class(), k.speed) << k.what;
    EXPECT_NE(h.calls_of(L::set_object_step_class)[0].ebx, 0u);
    // The speed record is refreshed after the step class has been set, so the refresh has to stay
    // the last call.
    EXPECT_EQ(h.calls().back(), L::refresh_object_speed_record.address);
  }
}

TYPED_TEST(ObjectTile, SpecialTerrainValuesRunTheirHandler) {
  using L = TypeParam;
  const u32 o = TileUpdate<L>::o;
  struct Case {
    u8 value;
    bool handler;
    bool clears_update_flag;
    bool keeps_counter;
  };
  // Handlers cover 100 to 127, and 99 and 128 test both ends. Value 109 alone keeps the counter at
  // o + 140. Values 114 and 116 clear the update flag on DOS but leave it set on Windows. The last
  // row is the plain value 9, the table index of 109, which must not be taken for a handler.
  const Case cases[] = {
      {99, false, false, false},  {100, true, true, false},  {109, true, true, true}, {127, true, true, false},
      {114, true, L::is_dos, false}, {116, true, L::is_dos, false}, {128, false, false, false}, {109 - 100, false, false, false},
  };
  for (const Case& k : cases) {
    TileUpdate<L> h;
    h.set_byte(TileUpdate<L>::cell(), 9);
    h.set_byte(L::terrain_value_table + 9, k.value);
    // The slot is filled only for values that have one; for 99 the unsigned index would wrap and
    // the write would land in front of the table.
    if (k.value >= 100 && k.value < 128) h.set_dword(L::terrain_handler_table + 4 * (k.value - 100), handler_code);
    h.set_word(o + 140, 55);
    h.run(L::update_object_for_tile);
    std::vector<recomp::testing::StubCall> calls;
    for (const auto& call : h.t.calls())
      if (call.address == handler_code) calls.push_back(call);
    ASSERT_EQ(calls.size(), k.handler ? 1u : 0u) << int(k.value);
    if (k.handler) {
      EXPECT_EQ(calls[0].eax, k.value);
      EXPECT_EQ(calls[0].esi, k.value - 100u);
      EXPECT_EQ(calls[0].ebx, TileUpdate<L>::cell());
      EXPECT_EQ(h.speed_class(), 0u);  // the handler's AL
    }
    EXPECT_EQ(h.byte(o + ObjectRecord::flags103), k.clears_update_flag ? 0 : 4) << int(k.value);
    EXPECT_EQ(h.word(o + 140), k.keeps_counter ? 55 : 0) << int(k.value);
  }
}

// The byte at o + 150 works as a stage. An outer tile sets it to 1, and only then does an inner
// tile ask whether the place is vacant. A refusal sets it to 0, so standing on the inner tile does
// not ask again. Stage 254 instead sets bit 6 of the state: 11, or 0x0B, becomes 0x4B.
TYPED_TEST(ObjectTile, LinkedPlaceOfAKind36Object) {
  using L = TypeParam;
  const u32 o = TileUpdate<L>::o;
  struct Case {
    const char* what;
    bool area;
    bool area_found;
    u8 code;
    u8 state, stage;
    bool refused;
    u8 state_after, stage_after;
    std::vector<recomp::Routine> calls;
  };
  const std::vector<Case> cases = {
      {"outer tile", false, false, 56, 255, 255, false, 255, 1, {}},
      {"inner tile, vacant", false, false, 58, 255, 1, false, 0, 1,
       {L::check_linked_place_vacant, L::deselect_object_if_current}},
      {"inner tile, refused", false, false, 58, 255, 1, true, 255, 0, {L::check_linked_place_vacant}},
      {"inner tile after a refusal", false, false, 58, 255, 0, false, 255, 0, {}},
      {"inner tile, leaving", false, false, 58, 11, 254, false, 0x4B, 254, {}},
      {"inner tile, other stage", false, false, 58, 11, 253, false, 11, 253, {}},
      {"area, outer tile", true, true, 47, 255, 255, false, 255, 1, {L::find_flagged_area_at_point}},
      {"area, inner tile", true, true, 50, 255, 1, false, 0, 1,
       {L::find_flagged_area_at_point, L::check_linked_place_vacant, L::deselect_object_if_current}},
      {"area elsewhere", true, false, 47, 255, 255, false, 255, 255, {L::find_flagged_area_at_point}},
      {"structure codes in an area", true, true, 56, 255, 255, false, 255, 255, {L::find_flagged_area_at_point}},
  };
  for (const Case& k : cases) {
    TileUpdate<L> h;
    // Carry is set in both cases, so a hit alone is not enough: the record returned in ESI must be
    // the object's own place. Place + 26 plays the part of another area, and the stage then stays
    // at 255.
    h.stub(L::find_flagged_area_at_point, {.body = [k](CpuState& c) {
                                             c.cf = 1;
                                             c.esi = k.area_found ? place : place + 26;
                                           }});
    h.stub_carry(L::check_linked_place_vacant, k.refused);
    h.set_byte(o + ObjectRecord::kind, 36);
    h.set_byte(o + ObjectRecord::flags135, k.area ? 0x40 : 0);
    h.set_dword(o + ObjectRecord::structure_ptr, place);
    h.set_byte(o + ObjectRecord::direction, 5);
    h.set_byte(o + 131, k.state);
    h.set_byte(o + 150, k.stage);
    h.set_byte(TileUpdate<L>::cell(), k.code);
    h.set_byte(L::terrain_value_table + k.code, 20);
    h.run(L::update_object_for_tile);
    std::vector<u32> calls = h.calls();
    // The step-class call and the speed-record refresh end every run here, so dropping the last
    // two leaves just the calls made for the linking.
    calls.resize(calls.size() - 2);  // the speed class calls
    EXPECT_EQ(calls, addresses(k.calls)) << k.what;
    EXPECT_EQ(h.byte(o + 131), k.state_after) << k.what;
    EXPECT_EQ(h.byte(o + 150), k.stage_after) << k.what;
    const bool linked = k.state_after == 0;
    // State 0 is reached only by a successful link, which also writes 8 into the place's flag byte
    // and stores the object's position at o + 142 and o + 144.
    EXPECT_EQ(h.byte(place + (k.area ? 15 : 6)), linked ? 8 : 0) << k.what;
    if (linked) {
      EXPECT_EQ(h.byte(o + 171), 2);
      EXPECT_EQ(h.word(o + 142), 100);
      EXPECT_EQ(h.word(o + 144), 200);
    }
    // An area that is not the object's own is left out, since the test makes no claim about the
    // inner code in that case.
    if (k.area_found || !k.area) {
      EXPECT_EQ(h.get(L::linked_place_inner_code), k.area ? 50 : 58) << k.what;
    }
    EXPECT_EQ(h.speed_class(), 2u) << k.what;  // the own tile's value after a refusal too
  }
}

TYPED_TEST(ObjectTile, RegionMarkersInModeOneAndTheSpareRecord) {
  using L = TypeParam;
  const u32 o = TileUpdate<L>::o;
  struct Case {
    u32 offset;  // where the marker lies from the cell, or none
    bool captured;
  };
  // The block is two cells by two: 0 and 1 are the object's row, 128 and 129 the row below. Offset
  // 2 is one column too far and 256 one row too far.
  for (const Case& k : {Case{0, true}, Case{1, true}, Case{128, true}, Case{129, true}, Case{2, false},
                        Case{256, false}}) {
    TileUpdate<L> h;
    h.set_byte(o + ObjectRecord::mode, 1);
    h.set_word(o + ObjectRecord::x, 112);  // rounded and unrounded cells agree
    h.set_word(o + ObjectRecord::y, 192);
    const u32 cell = layer_two<L>() + 12 * 128 + 7;
    h.set_byte(cell + k.offset, 0x80 | 35);
    h.set_byte(cell + 129 + 1, 35);  // beside the block: never looked at
    h.run(L::update_object_for_tile);
    EXPECT_EQ(h.calls_of(L::capture_region_under_object).size(), k.captured ? 1u : 0u) << k.offset;
  }
  {
    // The last row: the cells below lie past the layer and hold no marker.
    TileUpdate<L> h;
    h.set_word(o + ObjectRecord::x, 112);
    h.set_word(o + ObjectRecord::y, 127 * 16);
    // The check is run directly here, so the test supplies the cell in EBX that it works from.
    h.t.c.ebx = layer_two<L>() + 127 * 128 + 7;
    // The layer is 128 * 128 = 0x4000 bytes, so this marker lies in the column below the object
    // but in a row 128 that does not exist. A check without a row limit would find it.
    h.set_byte(layer_two<L>() + 0x4000 + 7, 35);
    h.t.c.eax = 0xAA;
    h.run(L::check_region_marker_under_object);
    EXPECT_TRUE(h.calls().empty());
    EXPECT_EQ(h.t.c.eax, 0xAAu);
  }
  {
    // The spare record stops before the marker check and the speed step.
    TileUpdate<L> h;
    // Record 240 of the object table, at 184 bytes a record.
    const u32 spare = L::object_table + 240 * 184;
    h.t.c.ebp = spare;
    h.set_word(spare + ObjectRecord::x, 100);
    h.set_word(spare + ObjectRecord::y, 200);
    h.set_byte(spare + ObjectRecord::mode, 1);
    // The marker lies in both the rounded and the unrounded block of (100, 200), so an ordinary
    // mode-1 object would trigger a capture on either release.
    h.set_byte(TileUpdate<L>::cell(), 35);
    h.run(L::update_object_for_tile);
    EXPECT_TRUE(h.calls().empty());
    EXPECT_EQ(h.dword(spare + 16), TileUpdate<L>::cell());
  }
}

TYPED_TEST(ObjectTile, DeselectOnlyTheCurrentObject) {
  using L = TypeParam;
  struct Case {
    u16 id;
    u16 object;
    bool deselects;
  };
  for (const Case& k : {Case{0, 1, false}, Case{5, 5, true}, Case{5, 6, false}, Case{240, 240, true}}) {
    testing::Machine<L> h;
    // The stub wipes EAX, EBX and ESI, so the checks below on EAX and ESI pass only if the routine
    // saves them around the call.
    h.stub(L::deselect_current_object, {.body = [](CpuState& c) { c.eax = c.ebx = c.esi = 0; }, .kept = 0});
    put(h.t.c, L::current_object_id, k.id);
    put(h.t.c, L::last_selected_object_id, 9);
    h.t.c.ebp = h.record(k.object);
    h.t.c.eax = 0x1111;
    h.t.c.esi = 0x2222;
    h.run(L::deselect_object_if_current);
    EXPECT_EQ(h.calls().size(), k.deselects ? 1u : 0u) << k.id;
    EXPECT_EQ(h.get(L::last_selected_object_id), k.deselects ? 0 : 9);
    EXPECT_EQ(h.t.c.eax, 0x1111u);
    EXPECT_EQ(h.t.c.esi, 0x2222u);
    EXPECT_EQ(h.t.c.ebp, h.record(k.object));
  }
}

TYPED_TEST(ObjectTile, PointBesideTheLinkedPlaceByQuadrant) {
  using L = TypeParam;
  const u32 o = TileUpdate<L>::o;
  this->set_word(o + ObjectRecord::x, 400);
  this->set_word(o + ObjectRecord::y, 500);
  this->set_word(place, 320);      // left
  this->set_word(place + 2, 480);  // top
  this->set_word(place + 4, 64);   // width
  this->set_word(place + 6, 32);   // height
  struct Case {
    u8 direction;
    u16 x, y;
  };
  // Directions pair up, 0 with 1 and 6 with 7. One coordinate is the object's own plus 8, 400 to
  // 408 or 500 to 508. The other lies outside the place: 480 + 32 + 16 = 528 below, 320 - 48 = 272
  // to the left, 480 - 48 = 432 above, 320 + 64 + 48 = 432 to the right.
  for (const Case& k : {Case{0, 408, 528}, Case{1, 408, 528}, Case{2, 272, 508}, Case{4, 408, 432},
                        Case{6, 432, 508}, Case{7, 432, 508}}) {
    this->set_byte(o + ObjectRecord::direction, k.direction);
    this->t.c.ebp = o;
    this->t.c.edi = place;
    // Only AX may change; the filled upper half shows that the x is written as a word.
    this->t.c.eax = 0xABCD0000;
    this->run(L::point_beside_linked_place);
    EXPECT_EQ(this->t.c.eax, 0xABCD0000u | k.x) << int(k.direction);
    EXPECT_EQ(this->t.c.ebx & 0xFFFF, k.y) << int(k.direction);
  }
}

}  // namespace
}  // namespace kolv
