// The world block of a new level and the level's map items, over both
// releases.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Guest address of five 16-byte world blocks laid end to end.
constexpr u32 world_blocks = 0x00300000;

// One creator call as the stub saw it. The defaulted comparison lets a test check a whole list of
// calls at once.
struct Item {
  u16 x, y, kind;
  u8 parameter;
  bool operator==(const Item&) const = default;
};

template <class L>
class LevelWorld : public ReleaseHarness<L> {
 protected:
  LevelWorld() {
    // Byte i of block w holds 16 * w + i + 1. No byte is zero and no two are equal, so the first
    // byte tells the block: 33 is block 2, 65 is block 4.
    for (u32 w = 0; w < 5; ++w) {
      this->set_dword(L::world_list_table + 4 * w, world_blocks + 16 * w);
      for (u32 i = 0; i < 16; ++i) this->set_byte(world_blocks + 16 * w + i, 16 * w + i + 1);
    }
    // Notes the first byte of the installed block at the moment of the call, which shows whether
    // the old block was still in place.
    this->stub(L::clear_listed_frame_entries, {.body = [this](CpuState&) {
                                                 seen_block.push_back(this->byte(L::world_list_block));
                                               },
                                               .kept = kept_registers::all});
    this->stub(L::prepare_sequence_steps, {.body = nullptr, .kept = kept_registers::none});
    // An x of 0xFFFF marks an entry as empty, so a test starts with all 150 entries unused.
    for (u32 i = 0; i < 150; ++i) set_item(i, 0xFFFF, 0, 0, 0);
    this->stub(L::copy_level_texts, {.body = nullptr, .kept = kept_registers::none});
    // The newest log entry is the call being served. Its registers carry x, y, kind and parameter
    // in that order.
    this->stub(L::create_map_item, {.body = [this](CpuState&) {
                                      const StubCall& k = this->t.calls().back();
                                      made.push_back({static_cast<u16>(k.eax), static_cast<u16>(k.ebx),
                                                      static_cast<u16>(k.ecx), static_cast<u8>(k.edx)});
                                      // The cast to 16 bits above would hide stray upper bits in
                                      // the kind, so they are checked here.
                                      EXPECT_EQ(k.ecx >> 16, 0u);
                                    },
                                    .kept = kept_registers::none});
  }
  // Selects a level and writes the world type into its 240-byte record. The type is the index into
  // the table of blocks.
  void world(u8 level, u8 type) {
    this->put(L::current_level_number, level);
    this->set_byte(L::level_records + 240 * level + 0x6e, type);
  }
  // List entries are 10 bytes apart. The first six are written and the remaining four stay as they
  // are.
  void set_item(u32 i, u16 x, u16 y, u8 kind, u8 parameter) {
    const u32 at = L::level_item_list + 10 * i;
    this->set_word(at, x);
    this->set_word(at + 2, y);
    this->set_byte(at + 4, kind);
    this->set_byte(at + 5, parameter);
  }
  std::vector<u8> seen_block;
  std::vector<Item> made;
};
TYPED_TEST_SUITE(LevelWorld, Releases);

TYPED_TEST(LevelWorld, TheLevelsWorldBlockIsInstalledAfterTheOldOnesEntriesAreCleared) {
  using L = TypeParam;
  this->world(3, 2);
  this->t.poison_registers();
  const u32 edx = this->t.c.edx;
  this->run(L::select_level_string);
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(this->byte(L::world_list_block + i), 33 + i) << i;
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::clear_listed_frame_entries.address, L::prepare_sequence_steps.address}));
  EXPECT_EQ(this->calls_of(L::clear_listed_frame_entries)[0].esi, L::level_id_list);
  // EDX passes through untouched.
  EXPECT_EQ(this->calls_of(L::prepare_sequence_steps)[0].edx, edx);
  // Again for the same world: the entries the block names are cleared first,
  // with the block still in place. Then another world.
  this->run(L::select_level_string);
  this->world(0, 4);
  this->run(L::select_level_string);
  // The first run finds the block still zero. The second finds 33 from the first, and the third
  // also finds 33, because block 4 is copied in only after the clearing.
  EXPECT_EQ(this->seen_block, (std::vector<u8>{0, 33, 33}));
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(this->byte(L::world_list_block + i), 65 + i) << i;
}

TYPED_TEST(LevelWorld, TheListedItemsAreMadeInOrderButEmptyAndUnplacedOnesAreSkipped) {
  using L = TypeParam;
  // With an entirely empty list the level texts are still copied, and no item is made.
  this->run(L::place_level_map_items);
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::copy_level_texts.address}));
  EXPECT_TRUE(this->made.empty());
  this->set_item(0, 100, 200, 5, 9);
  this->set_item(1, 300, 400, 37, 1);     // never placed
  this->set_item(2, 0xFFFF, 50, 5, 1);    // empty
  this->set_item(3, 0, 0, 37, 0);         // never placed
  // A y of 0xFFFF does not make an entry empty; only x does. Index 149 also proves that the walk
  // reaches the end of the list.
  this->set_item(149, 7, 0xFFFF, 0, 255);  // the last entry
  this->t.forget_calls();
  this->run(L::place_level_map_items);
  EXPECT_EQ(this->made, (std::vector<Item>{{100, 200, 5, 9}, {7, 0xFFFF, 0, 255}}));
  EXPECT_EQ(this->calls().front(), L::copy_level_texts.address);
  // A full item table is the creator's matter: the walk goes on regardless.
  this->made.clear();
  // Same recording as in the fixture, but the creator now returns with the carry flag set. Both
  // items must still be requested.
  this->stub(L::create_map_item, {.body = [this](CpuState& c) {
                                    const StubCall& k = this->t.calls().back();
                                    this->made.push_back({static_cast<u16>(k.eax), static_cast<u16>(k.ebx),
                                                          static_cast<u16>(k.ecx), static_cast<u8>(k.edx)});
                                    c.cf = 1;
                                  },
                                  .kept = kept_registers::none});
  this->run(L::place_level_map_items);
  EXPECT_EQ(this->made.size(), 2u);
}

}  // namespace
}  // namespace kolv
