/*
 * Checks two passes over fixed tables, the map-sprite pass and the item conversion. The fixture
 * marks the 150 sprite and 200 item records free with 0xFFFF and sets the draw list's end. A test
 * then puts a few records in use, stubs the routine the pass calls, runs the pass and reads back
 * the recorded calls and the final registers.
 */
#include <vector>

#include "../map/map_fixture.h"
#include "map/map_sprite.h"

namespace kolv::testing {
namespace {

// The map-sprite pass and the level start's conversion of map items, as the
// session code reaches them beside the mover routines: their walks and the
// registers they end with.
template <class L>
class MapSpritePass : public MapHarness<L> {
 public:
  static constexpr u32 sprite(u32 i) { return map_sprite<L>(i); }
  static constexpr u32 item(u32 i) { return L::map_item_records + 40 * i; }
  static constexpr u32 draw_start = 0x00D30000;

  MapSpritePass() {
    for (u32 i = 0; i < 150; ++i) this->set_word(sprite(i), 0xFFFF);
    for (u32 i = 0; i < 200; ++i) this->set_word(item(i), 0xFFFF);
    this->put(L::sprite_draw_list_end, draw_start);
  }
  std::vector<u32> turns() {
    std::vector<u32> out;
    // The callee gets its record in ESI, so the distance from the first record divided by the
    // record size of 48 gives the slot.
    for (const StubCall& call : this->calls_of(L::update_map_sprite)) out.push_back((call.esi - sprite(0)) / 48);
    return out;
  }
};
TYPED_TEST_SUITE(MapSpritePass, Releases);

TYPED_TEST(MapSpritePass, AnEmptyTableCallsNothingAndEndsPastTheTable) {
  using L = TypeParam;
  this->t.poison_registers();
  this->run(L::update_map_sprites);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->get(L::sprite_draw_list_end), this->draw_start);
  // 150 records of 48 bytes make 7200, so ESI stops just past the last one.
  EXPECT_EQ(this->t.c.esi, this->sprite(0) + 7200);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.edi, this->draw_start);
}

TYPED_TEST(MapSpritePass, OnlyAFirstWordOf0xFFFFSkipsARecordAndLaterNewSpritesTakeTheirTurn) {
  using L = TypeParam;
  this->set_word(this->sprite(2), 0x8000);
  this->set_word(this->sprite(4), 0xFFFE);
  // The stub advances EDI by 8 as if it had listed one sprite, and does not promise to keep ESI or
  // ECX, so the pass must save its own pointer and count. Sprites 1 and 149 come into use during
  // the call for sprite 2: slot 1 is already behind the walk, slot 149 still ahead.
  this->stub(L::update_map_sprite, {.body = [this](CpuState& c) {
    c.edi = this->t.calls().back().edi + 8;
    if (this->calls_of(L::update_map_sprite).size() == 1) {
      this->set_word(this->sprite(1), 10);
      this->set_word(this->sprite(149), 10);
    }
  }, .kept = kept_registers::all & ~kept_registers::esi & ~kept_registers::ecx & ~kept_registers::edi});
  this->run(L::update_map_sprites);
  EXPECT_EQ(this->turns(), (std::vector<u32>{2, 4, 149}));
  EXPECT_EQ(this->get(L::sprite_draw_list_end), this->draw_start + 24);
  EXPECT_EQ(this->t.c.esi, this->sprite(0) + 7200);
  EXPECT_EQ(this->t.c.ecx, 0u);
}

TYPED_TEST(MapSpritePass, TheItemConversionWalksEveryItemAndKeepsEdi) {
  using L = TypeParam;
  for (const u16 option : {0, 1}) {
    FreshMachine<MapSpritePass<L>> f;
    f.put(L::map_item_animation_option, option);
    // Items whose x has bit 15 set are not looked at.
    f.set_word(f.item(3), 0x8123);
    f.stub_carry(L::find_animated_item_kind, false);
    f.t.poison_registers();
    const CpuState before = f.t.c;
    f.run(L::update_map_item_records);
    EXPECT_TRUE(f.t.calls().empty()) << option;
    EXPECT_EQ(f.t.c.edi, before.edi);
    // With the option at 0 the walk does not start, so ESI and ECX stay as they were.
    EXPECT_EQ(f.t.c.esi, option ? f.item(200) : before.esi);
    EXPECT_EQ(f.t.c.ecx, option ? 0u : before.ecx);
  }
}

TYPED_TEST(MapSpritePass, EveryItemInUseIsLookedUpByItsDescriptorsFirstWord) {
  using L = TypeParam;
  this->put(L::map_item_animation_option, 1);
  const u32 descriptor = L::map_item_descriptors;
  for (const u32 i : {0u, 7u, 199u}) {
    this->set_word(this->item(i), 100 + i);
    this->set_dword(this->item(i) + 4, descriptor + 2 * i);
    this->set_word(descriptor + 2 * i, 0x4000 + i);
  }
  this->stub_carry(L::find_animated_item_kind, false);
  this->run(L::update_map_item_records);
  std::vector<u32> looked_up;
  for (const StubCall& call : this->calls_of(L::find_animated_item_kind)) {
    looked_up.push_back(call.eax & 0xFFFF);
    EXPECT_EQ(call.ecx >> 16, 0u);
  }
  EXPECT_EQ(looked_up, (std::vector<u32>{0x4000, 0x4007, 0x40C7}));
  // With carry clear from the lookup the item keeps its first word, 100 + 7.
  EXPECT_EQ(this->word(this->item(7)), 107);
}

}  // namespace
}  // namespace kolv::testing
