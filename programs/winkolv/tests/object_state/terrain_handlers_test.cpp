// The handlers of the special terrain values.
#include <vector>

#include "machine.h"
#include "object_actions/group_record.h"
#include "object_geometry/map_item_record.h"

namespace kolv {
namespace {

using testing::addresses;
namespace kept = recomp::testing::kept_registers;

// Three blocks of scratch guest memory, 0x1000 apart. The pick-up also writes 0x4000 past
// item_cell, at 0x30004000, beyond the other two, so a new block must not be laid over that
// address.
inline constexpr u32 item_cell = 0x30000000;
inline constexpr u32 queued = 0x30001000;
inline constexpr u32 structure = 0x30002000;
inline constexpr u16 object_x = 500;
inline constexpr u16 object_y = 600;
inline constexpr u32 group_index = 3;
// Offset in the object record of the 16-bit counter that count_long_stay_tile raises by one on
// each run.
inline constexpr u32 COUNTER = 140;

// Sets up a machine on which a terrain handler can run by itself: EBP points at the object, and
// the routines the pick-up calls are stubs with known answers. A test changes memory or group_sum
// after construction, runs one handler through run_handler, then looks at the registers, the
// memory and the list of calls.
template <class L>
struct Handlers : ReleaseHarness<L> {
  // Object 1 of side 0, mode 16, in group 3 (a group with no points yet).
  Handlers() {
    const u32 o = object();
    this->set_word(o + ObjectRecord::x, object_x);
    this->set_word(o + ObjectRecord::y, object_y);
    this->set_byte(o + ObjectRecord::mode, 16);
    this->set_byte(o + ObjectRecord::group_index, group_index);
    this->set_byte(o + ObjectRecord::side_flags, present_on_map);
    this->set_dword(o + ObjectRecord::queued_record, queued);
    // The corner-tile handler compares the words at + 8 and + 10 of the queued record and acts
    // only when they differ. Its own test writes both words again for each case.
    this->set_word(queued + 10, 1);
    this->t.c.ebp = o;
    // The stub reads group_sum through `this` at the time of the call, so a test may still change
    // the sum after construction.
    this->stub(L::sum_group_member_values, {.body = [this](CpuState& c) { c.eax = group_sum; }, .kept = kept::all & ~kept::eax});
    this->stub(L::share_bonus_among_group, keeping(kept::all));
    this->stub(L::announce_bonus_pickup, keeping(kept::all));
    // EAX and EBX are left out of the kept registers along with ESI, so a handler can't go on
    // using the coordinates it passed in once the call returns.
    this->stub(L::map_point_to_cell, {.body = [](CpuState& c) { c.esi = item_cell; },
                                      .kept = kept::all & ~(kept::eax | kept::ebx | kept::esi)});
  }
  void TestBody() override {}
  static constexpr u32 object() { return ReleaseHarness<L>::record(1); }
  // A bonus item in slot `index` at the object's position plus (dx, dy).
  u32 put_item(u32 index, int dx, int dy, u32 descriptor = L::bonus_item_descriptor_small, u8 flags = 0x80) {
    const u32 item = map_item_record<L>(index);
    // x is the first word of the record, which is why the tests read word(item) to learn the
    // slot's state: free_map_item once the item is taken, its x position while it lies on the map.
    this->set_word(item + MapItem::x, static_cast<u16>(object_x + dx));
    this->set_word(item + MapItem::y, static_cast<u16>(object_y + dy));
    this->set_dword(item + MapItem::descriptor, descriptor);
    this->set_byte(item + MapItem::flags, flags);
    // A marker for the pick-up test, which expects this byte to turn up on the map when the item
    // is taken.
    this->set_byte(item + 20, 0x5A);
    return item;
  }
  // Runs handler `r` as the tile update does, for terrain value `value`.
  void run_handler(recomp::Routine r, u8 value = 105) {
    // Calls of an earlier run are dropped, so calls() lists those of this run alone.
    this->t.forget_calls();
    this->t.c.eax = value;
    // ESI is the terrain value counted from 100, so the default 105 gives 5.
    this->t.c.esi = value - 100u;
    this->t.c.ebx = 0x4444;
    // Carry set and zero clear are the opposite of what handled_cleanly asks for, so a handler
    // that leaves the flags alone fails the check.
    this->t.c.cf = 1;
    this->t.c.zf = 0;
    this->run(r);
  }
  // AL = 0 with the zero flag set and the carry clear.
  bool handled_cleanly() { return (this->t.c.eax & 0xFF) == 0 && this->t.c.zf && !this->t.c.cf; }

  // What the stubbed sum returns in EAX: 0 lets the pick-up go on, while a group with points makes
  // it stop there.
  u32 group_sum = 0;
};

// Tests that need untouched memory for each case build their own Handlers<L>. The others work on
// the fixture itself, where memory and registers carry over from one step to the next.
template <class L>
class TerrainHandlers : public Handlers<L> {};

TYPED_TEST_SUITE(TerrainHandlers, Releases);

TYPED_TEST(TerrainHandlers, BonusItemsWithinReachArePickedUp) {
  using L = TypeParam;
  struct Case {
    u8 mode;
    int dx, dy;
    bool taken;
  };
  // The reach is 15 on each axis by itself, limit included: from x 500 an item at 515 is taken and
  // one at 516 stays. The corner at (-15, 15) counts too, so it is a square and not a circle.
  const Case cases[] = {
      {16, 15, 0, true},  {16, 16, 0, false}, {16, -15, 15, true}, {16, 0, -16, false},
      {0, 15, 15, true},  {1, 15, -8, false},  // mode 1 picks up nothing, though within its reach
  };
  for (const Case& k : cases) {
    Handlers<L> h;
    h.set_byte(h.object() + ObjectRecord::mode, k.mode);
    const u32 item = h.put_item(9, k.dx, k.dy);
    h.run_handler(L::pick_up_bonus_item);
    EXPECT_TRUE(h.handled_cleanly());
    EXPECT_EQ(h.word(item) == free_map_item, k.taken) << int(k.mode) << " " << k.dx << "," << k.dy;
    // The flag is set whether or not something was picked up.
    EXPECT_EQ(h.byte(h.object() + ObjectRecord::flags103), 0x04);
    if (k.taken) {
      // The byte that put_item stored at + 20 of the item is written 0x4000 past the cell address
      // returned in ESI.
      EXPECT_EQ(h.byte(item_cell + 0x4000), 0x5A);
      // The order matters: the sum decides whether the group may take the bonus at all, so it
      // comes before the sharing and the map update.
      EXPECT_EQ(h.calls(), addresses({L::sum_group_member_values, L::share_bonus_among_group, L::map_point_to_cell}));
      EXPECT_EQ(h.calls_of(L::share_bonus_among_group)[0].edi, L::bonus_item_descriptor_small);
      // The cell is looked up from the item's position, not the object's. Only the low words are
      // compared, so the upper halves of EAX and EBX are free to hold anything.
      EXPECT_EQ(h.calls_of(L::map_point_to_cell)[0].eax & 0xFFFF, static_cast<u16>(object_x + k.dx));
      EXPECT_EQ(h.calls_of(L::map_point_to_cell)[0].ebx & 0xFFFF, static_cast<u16>(object_y + k.dy));
    }
  }
}

TYPED_TEST(TerrainHandlers, TheFirstMatchingItemEndsTheWalk) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 descriptor;
    u8 flags;
    u16 x;
    bool first_taken;
  };
  // Both items lie within reach, and exactly one must go. The flags test depends on the top bit:
  // 0x80 and 0xFF pass, 0x7F does not. In the last row x becomes 0x81F4, which is negative as a
  // signed word.
  const Case cases[] = {
      {"small bonus", L::bonus_item_descriptor_small, 0x80, object_x, true},
      {"large bonus", L::bonus_item_descriptor_large, 0xFF, object_x, true},
      {"another descriptor", 0x30003000, 0x80, object_x, false},
      {"not to be picked up", L::bonus_item_descriptor_small, 0x7F, object_x, false},
      {"a negative x", L::bonus_item_descriptor_small, 0x80, 0x8000 | object_x, false},
  };
  for (const Case& k : cases) {
    Handlers<L> h;
    const u32 first = h.put_item(2, 0, 0, k.descriptor, k.flags);
    // Replaces the x that put_item has just stored, for the row with a negative position.
    h.set_word(first, k.x);
    const u32 second = h.put_item(3, 5, 5, L::bonus_item_descriptor_large);
    h.run_handler(L::pick_up_bonus_item);
    EXPECT_EQ(h.word(first) == free_map_item, k.first_taken) << k.what;
    // A rejected first item must not end the walk, so the second one is then taken. An accepted
    // first item leaves the second where it is.
    EXPECT_EQ(h.word(second) == free_map_item, !k.first_taken) << k.what;
  }
  // A group that already holds points takes none, and the item stays.
  Handlers<L> h;
  h.group_sum = 1;
  const u32 item = h.put_item(2, 0, 0);
  h.run_handler(L::pick_up_bonus_item);
  EXPECT_EQ(h.word(item), object_x);
  // The pick-up ends straight after the sum: nothing is shared and no cell is looked up.
  EXPECT_EQ(h.calls(), addresses({L::sum_group_member_values}));
  // Mode 3 leaves the first find on the map and looks no further.
  Handlers<L> m;
  m.set_byte(m.object() + ObjectRecord::mode, 3);
  m.put_item(2, 0, 0);
  m.run_handler(L::pick_up_bonus_item);
  // Not even the group's sum is asked for, so the mode is tested before it.
  EXPECT_TRUE(m.calls().empty());
}

TYPED_TEST(TerrainHandlers, BonusPointsAreSharedWithTheRemainderToTheFirstSlot) {
  using L = TypeParam;
  struct Case {
    u32 descriptor;
    u8 count;
    std::vector<u8> slots;  // the first member slots
    std::vector<u8> before, after;
  };
  // The large bonus is 20 points: among three, 20 / 3 gives 6 each and the remainder 2 goes to
  // slot 0, hence 8, 6, 6. With slot 0 empty (255) the remainder is lost. Values stop at 127, as
  // in 126 + 5. A count of 0 changes no value and must not lead to a division.
  const Case cases[] = {
      {L::bonus_item_descriptor_large, 3, {10, 11, 12}, {0, 0, 0}, {8, 6, 6}},
      {L::bonus_item_descriptor_large, 3, {255, 11, 12, 13}, {0, 0, 0, 0}, {0, 6, 6, 6}},
      {L::bonus_item_descriptor_small, 1, {10}, {120}, {127}},
      {L::bonus_item_descriptor_small, 2, {10, 11}, {126, 5}, {127, 10}},
      {L::bonus_item_descriptor_small, 0, {10}, {4}, {4}},
  };
  for (const Case& k : cases) {
    // A plain machine, because Handlers replaces share_bonus_among_group, the routine under test
    // here, with a stub.
    testing::Machine<L> h;
    // This stub spoils the registers, yet the test wants them all as before at the end, so the
    // sharing has to save and restore them around the announcement.
    h.stub(L::announce_bonus_pickup, keeping(kept::none));
    const u32 g = h.group(group_index);
    // 255 marks an empty slot. Without this fill the untouched slots would read as 0 and name
    // object 0 as a member.
    for (u32 i = 0; i < 21; ++i) h.set_byte(g + GroupRecord::first_member + i, 255);
    h.set_byte(g + GroupRecord::member_count, k.count);
    for (u32 i = 0; i < k.slots.size(); ++i) {
      h.set_byte(g + GroupRecord::first_member + i, k.slots[i]);
      if (k.slots[i] != 255) h.set_byte(object_record<L>(k.slots[i]) + ObjectRecord::group_value, k.before[i]);
    }
    const u32 o = h.record(1);
    h.set_byte(o + ObjectRecord::group_index, group_index);
    h.t.c.ebp = o;
    h.t.c.edi = k.descriptor;
    h.t.c.eax = 0xAAAA;
    const CpuState before = h.t.c;
    h.run(L::share_bonus_among_group);
    for (u32 i = 0; i < k.slots.size(); ++i) {
      if (k.slots[i] != 255) {
        EXPECT_EQ(h.byte(object_record<L>(k.slots[i]) + ObjectRecord::group_value), k.after[i])
            << int(k.count) << " slot " << i;
      }
    }
    // The announcement is made once per bonus, not once per member, and also for the group with a
    // count of 0.
    EXPECT_EQ(h.calls(), addresses({L::announce_bonus_pickup}));
    h.expect_registers_kept(before);
  }
}

TYPED_TEST(TerrainHandlers, LongStaysRunTheOrdersPastTwoHundred) {
  using L = TypeParam;
  const u32 o = this->object();
  // The stub checks that the flag is 1 while the orders run and destroys EDI, so the handler must
  // both set the flag before the call and bring back EDI after it.
  this->stub(L::step_object_orders, {.body =
                                         [](CpuState& c) {
                                           EXPECT_EQ(get(c, L::orders_from_tile), 1);
                                           c.edi = 0;
                                         },
                                     .kept = kept::all & ~kept::edi});
  struct Case {
    u16 counter;
    bool orders;
  };
  // The test is made on the raised counter: 199 becomes 200 and does nothing, 200 becomes 201 and
  // runs the orders. 0x7FFF becomes 0x8000, which is negative as a signed word and so not past
  // 200.
  const Case cases[] = {{0, false}, {199, false}, {200, true}, {201, true}, {0x7FFF, false}};
  for (const Case& k : cases) {
    this->set_word(o + COUNTER, k.counter);
    // 7 is a marker: it must survive when no orders run, and give way to 0 when they do.
    put(this->t.c, L::orders_from_tile, 7);
    this->t.c.edi = 0xD;
    this->run_handler(L::count_long_stay_tile);
    // The counter isn't started again when the orders run, so a counter of 201 runs them once
    // more.
    EXPECT_EQ(this->word(o + COUNTER), static_cast<u16>(k.counter + 1));
    EXPECT_EQ(this->calls().size(), k.orders ? 1u : 0u) << k.counter;
    EXPECT_EQ(get(this->t.c, L::orders_from_tile), k.orders ? 0 : 7);
    EXPECT_EQ(this->t.c.edi, 0xDu);
    EXPECT_TRUE(this->handled_cleanly());
    if (k.orders) {
      EXPECT_EQ(this->calls_of(L::step_object_orders)[0].edi, o);
    }
  }
  EXPECT_EQ(this->byte(o + ObjectRecord::flags103), 0x04);

  // The loop above has left the flag set, so it is cleared first to show that
  // set_tile_handled_flag sets it by itself. That handler also puts orders_from_tile back to 0.
  this->set_byte(o + ObjectRecord::flags103, 0);
  put(this->t.c, L::orders_from_tile, 1);
  this->run_handler(L::set_tile_handled_flag);
  EXPECT_EQ(this->byte(o + ObjectRecord::flags103), 0x04);
  EXPECT_EQ(get(this->t.c, L::orders_from_tile), 0);
  EXPECT_TRUE(this->handled_cleanly());
}

TYPED_TEST(TerrainHandlers, TheEmptyHandlersClearALAndTheStubChangesNothing) {
  using L = TypeParam;
  for (const recomp::Routine r : {L::terrain_handler_none, L::terrain_handler_none_2, L::terrain_handler_none_3}) {
    this->t.c.edx = 0xD;
    this->run_handler(r, 117);
    EXPECT_TRUE(this->handled_cleanly());
    // Only AL is cleared. As 117 fits into AL, the expected EAX is 0.
    EXPECT_EQ(this->t.c.eax, 117u & ~0xFFu);
    EXPECT_EQ(this->t.c.edx, 0xDu);
    EXPECT_EQ(this->t.c.esi, 17u);
  }
  // Run directly rather than through run_handler, since this routine must leave EAX and the carry
  // alone, where the handlers above clear AL and the carry.
  this->t.c.eax = 0x1234;
  this->t.c.cf = 1;
  const CpuState before = this->t.c;
  this->run(L::structure_entry_stub);
  this->expect_registers_kept(before);
  EXPECT_TRUE(this->t.c.cf);
}

TYPED_TEST(TerrainHandlers, CornerTilesEnterIdleTypeZeroStructures) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u16 from, to;
    u8 mode;
    bool structure;
    u32 work;
    bool entered;
  };
  // The first row meets every condition and each later row breaks just one of them, so a failure
  // names the condition that is no longer tested.
  const Case cases[] = {
      {"enters", 0, 1, 1, true, 0, true},
      {"the queued words are equal", 1, 1, 1, true, 0, false},
      {"not mode 1", 0, 1, 3, true, 0, false},
      {"no type-0 structure", 0, 1, 1, false, 0, false},
      {"the structure is at work", 0, 1, 1, true, 1, false},
  };
  for (const Case& k : cases) {
    Handlers<L> h;
    const u32 o = h.object();
    h.set_word(queued + 8, k.from);
    h.set_word(queued + 10, k.to);
    h.set_byte(o + ObjectRecord::mode, k.mode);
    h.set_dword(structure + 34, k.work);
    put(h.t.c, L::found_record, structure);
    // The answer comes back in the carry alone. The stub doesn't write found_record, which is
    // therefore stored beforehand, and it spoils the other registers, so the handler can't count
    // on them after the call.
    h.stub(L::is_type_zero_structure_at_point, {.body = [k](CpuState& c) { c.cf = k.structure; }, .kept = kept::none});
    h.stub(L::enter_structure_at_object_cell, keeping(kept::none));
    h.t.c.edi = 0xD;
    h.run_handler(L::enter_structure_corner_tile);
    EXPECT_EQ(h.calls_of(L::enter_structure_at_object_cell).size(), k.entered ? 1u : 0u) << k.what;
    EXPECT_TRUE(h.handled_cleanly()) << k.what;
    if (!k.entered) {
      EXPECT_EQ(h.t.c.edi, 0xDu) << k.what;
    }
    if (!k.structure) {
      // In this case the whole of EAX must be 0, while handled_cleanly looks at AL only.
      EXPECT_EQ(h.t.c.eax, 0u) << k.what;
    }
    // The structure is asked for only after the mode and the queued words have passed. The
    // condition also keeps [0] from reading an empty list.
    if (k.mode == 1 && k.from != k.to) {
      const auto test = h.calls_of(L::is_type_zero_structure_at_point)[0];
      EXPECT_EQ(test.eax & 0xFFFF, object_x) << k.what;
      EXPECT_EQ(test.ebx & 0xFFFF, object_y) << k.what;
    }
  }
}

TYPED_TEST(TerrainHandlers, TheEntryCellClaimsTheStructureForTheSide) {
  using L = TypeParam;
  struct Case {
    bool found;
    u8 group_link;
  };
  const Case cases[] = {{true, 255}, {true, 3}, {false, 255}};
  for (const Case& k : cases) {
    Handlers<L> h;
    const u32 o = h.object();
    h.set_byte(o + ObjectRecord::side_flags, present_on_map | 2);
    h.set_byte(o + ObjectRecord::group_link, k.group_link);
    put(h.t.c, L::current_group_record, h.group(group_index));
    // ESI is set to the structure even when the carry says that none was found, so a handler that
    // ignores the carry would write the side into it.
    h.stub(L::find_structure_at_object_cell, {.body =
                                                  [k](CpuState& c) {
                                                    c.cf = k.found;
                                                    c.esi = structure;
                                                  },
                                              .kept = kept::all & ~kept::esi});
    // Only EBP outlives the halt, so the coordinates for the move must be loaded after it.
    h.stub(L::halt_object_in_place, keeping(kept::ebp));
    h.stub(L::start_move_to_point, keeping(kept::none));
    h.stub(L::structure_entry_stub, keeping(kept::all));
    h.t.c.edi = 0xD;
    h.run_handler(L::claim_structure_entry_tile);
    EXPECT_TRUE(h.handled_cleanly());
    EXPECT_EQ(h.t.c.edi, 0xDu);
    // Both releases need a group_link of 255, but only the DOS one also needs a structure. For
    // {false, 255} the Windows release moves the object and the DOS one doesn't.
    const bool moved = (!L::is_dos || k.found) && k.group_link == 255;
    EXPECT_EQ(h.calls_of(L::halt_object_in_place).size(), moved ? 1u : 0u);
    if (moved) {
      EXPECT_EQ(h.calls_of(L::halt_object_in_place)[0].eax, h.group(group_index));
      const auto move = h.calls_of(L::start_move_to_point)[0];
      EXPECT_EQ(move.eax & 0xFFFF, object_x);
      // The object is sent 64 further along y, from 600 to 664, with x unchanged.
      EXPECT_EQ(move.ebx & 0xFFFF, object_y + 64u);
      EXPECT_EQ(move.ebp, o);
    }
    if constexpr (L::is_dos) {
      EXPECT_EQ(get(h.t.c, L::placement_scratch), 129u);
      // The side number alone is stored, without the present_on_map bit. It is stored for a
      // group_link of 3 too, so the claim doesn't depend on the move.
      EXPECT_EQ(h.byte(structure + 5), k.found ? 2 : 0);
    } else {
      // The Windows release enters at the leader test.
      EXPECT_TRUE(h.calls_of(L::find_structure_at_object_cell).empty());
    }

    h.t.forget_calls();
    // Cleared so that the 129 expected below can only come from this second run.
    put(h.t.c, L::placement_scratch, 0);
    h.run_handler(L::test_structure_entry_tile);
    EXPECT_EQ(get(h.t.c, L::placement_scratch), 129u);
    // The entry stub is reached only when the search sets the carry.
    EXPECT_EQ(h.calls(), k.found ? addresses({L::find_structure_at_object_cell, L::structure_entry_stub})
                                 : addresses({L::find_structure_at_object_cell}));
    EXPECT_TRUE(h.handled_cleanly());
  }
}

TYPED_TEST(TerrainHandlers, TheSpareRecordIsLeftAlone) {
  using L = TypeParam;
  // The record right after the last object, at index OBJECT_COUNT. The handlers must recognise its
  // address and leave before they call anything.
  const u32 spare = L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE;
  this->t.c.ebp = spare;
  for (const recomp::Routine r : {L::pick_up_bonus_item, L::enter_side_home_tile, L::enter_structure_corner_tile,
                                  L::test_structure_entry_tile}) {
    // 100 is a home tile's value, so enter_side_home_tile doesn't return merely because the value
    // is not its own.
    this->run_handler(r, 100);
    EXPECT_TRUE(this->calls().empty());
    EXPECT_TRUE(this->handled_cleanly());
  }
  EXPECT_EQ(this->byte(spare + ObjectRecord::flags103), 0x04);  // the pick-up marks it first
}

TEST(TerrainHandlersDos, HomeTilesRunTheStateOfTheirSide) {
  struct Case {
    u8 value;
    u8 state_byte;
    u8 side;
    recomp::Routine called;
  };
  // Address 0 stands for "no routine called" and is tested for below.
  const recomp::Routine none{0};
  // The value picks the home side: 100 is side 0, 105 side 1, 111 side 2 and 112 side 3. Its state
  // routine runs when the state byte is set and the object belongs to another side; side 0 on tile
  // 100 calls nothing.
  const Case cases[] = {
      {100, 1, 2, Dos::update_side_state_1}, {100, 1, 0, none}, {100, 0, 2, none},
      {111, 1, 0, Dos::update_side_state_3}, {112, 1, 1, Dos::update_side_state_4},
      {105, 1, 0, Dos::update_side_state_2}, {113, 1, 1, none},
  };
  for (const Case& k : cases) {
    Handlers<Dos> h;
    // All four state bytes are equal, so the routine called, and not the byte, shows which side
    // was picked.
    for (u32 s = 0; s < 4; ++s) h.set_byte(Dos::side_state + s, k.state_byte);
    h.set_byte(h.object() + ObjectRecord::side_flags, present_on_map | k.side);
    for (const recomp::Routine r : {Dos::update_side_state_1, Dos::update_side_state_2, Dos::update_side_state_3,
                                    Dos::update_side_state_4})
      h.stub(r, keeping(kept::none));
    h.run_handler(Dos::enter_side_home_tile, k.value);
    EXPECT_TRUE(h.handled_cleanly()) << int(k.value);
    if (k.called.address == 0) {
      EXPECT_TRUE(h.calls().empty()) << int(k.value) << " side " << int(k.side);
    } else {
      ASSERT_EQ(h.calls(), addresses({k.called})) << int(k.value);
      // The routine gets the side of the visiting object, not that of the tile.
      EXPECT_EQ(h.calls_of(k.called)[0].eax, k.side);
    }
  }
}

// The side of a home tile's terrain value, and the state routine of a side.
u8 home(u8 value) { return value == 100 ? 0 : value == 111 ? 2 : value == 112 ? 3 : 1; }
// `side` counts from 0 and the routine names from 1, so side 2 gives update_side_state_3. There is
// no range check; home() returns 0 to 3 only.
recomp::Routine home_state_routine(u8 side) {
  const recomp::Routine routines[] = {Win::update_side_state_1, Win::update_side_state_2, Win::update_side_state_3,
                                      Win::update_side_state_4};
  return routines[side];
}

TEST(TerrainHandlersWin, HomeTilesPushBackTheSidesThatDontBelong) {
  struct Case {
    u8 value;
    u8 side;
    u8 state_byte;
    bool link_game;
    u8 relation;
    int push;  // 0: the side's state runs
  };
  // The state runs only for an object of another side while the state byte is set and, in a link
  // game, the relation is 0. The others are pushed back in y, by -150 at side 0's tile and +150 at
  // the others: 600 becomes 450 or 750. Outside a link game the 9 is ignored.
  const Case cases[] = {
      {100, 0, 1, false, 9, -150}, {105, 1, 1, false, 9, 150}, {100, 2, 0, false, 9, -150},
      {112, 2, 1, false, 9, 0},    {112, 2, 1, true, 2, 150},  {111, 1, 1, true, 0, 0},
  };
  for (const Case& k : cases) {
    Handlers<Win> h;
    const u32 o = h.object();
    h.set_byte(Win::side_state + home(k.value), k.state_byte);
    h.set_byte(o + ObjectRecord::side_flags, present_on_map | k.side);
    put(h.t.c, Win::link_play_active, k.link_game);
    // The table has four bytes for each home side, indexed by the visitor's side: tile 112 and
    // side 2 give 4 * 3 + 2 = 14.
    h.set_byte(Win::alliance_table + 4 * home(k.value) + k.side, k.relation);
    for (const recomp::Routine r : {Win::update_side_state_1, Win::update_side_state_2, Win::update_side_state_3,
                                    Win::update_side_state_4})
      h.stub(r, keeping(kept::none));
    h.stub(Win::set_group_sprite, keeping(kept::all));
    // The flag must be 1 only while the order is submitted, so it is checked inside the stub and
    // again for 0 after the run.
    h.stub(Win::submit_order, {.body = [](CpuState& c) { EXPECT_EQ(get(c, Win::local_order_flag), 1); },
                               .kept = kept::none});
    h.run_handler(Win::enter_side_home_tile, k.value);
    EXPECT_TRUE(h.handled_cleanly());
    if (k.push == 0) {
      // An assertion rather than an expectation, because the next lines read the first call.
      ASSERT_EQ(h.calls().size(), 1u) << int(k.value);
      EXPECT_EQ(h.calls()[0], home_state_routine(home(k.value)).address);
      EXPECT_EQ(h.t.calls()[0].eax, k.side);
      continue;
    }
    EXPECT_EQ(h.calls(), addresses({Win::set_group_sprite, Win::submit_order})) << int(k.value);
    EXPECT_EQ(get(h.t.c, Win::order_object), o);
    EXPECT_EQ(h.word(Win::order_point), object_x);
    EXPECT_EQ(h.word(Win::order_point + 2), static_cast<u16>(object_y + k.push)) << int(k.value);
    EXPECT_EQ(h.word(Win::order_point + 4), 3);
    EXPECT_EQ(get(h.t.c, Win::order_code), 1);
    EXPECT_EQ(h.calls_of(Win::set_group_sprite)[0].eax, 2758u);
    EXPECT_EQ(get(h.t.c, Win::local_order_flag), 0);
  }
}

// The corner-tile handler's last two instructions have an entry of their
// own: reached through the table, they only clear EAX and return.
TEST(TerrainHandlersWin, TheCornerTileHandlersZeroReturnOnlyClearsEax) {
  Handlers<Win> h;
  h.t.poison_registers();
  h.t.c.ebp = h.object();
  // Each flag starts as the opposite of what clearing EAX must leave, so none can pass by chance.
  h.t.c.cf = 1;
  h.t.c.zf = 0;
  h.t.c.sf = 1;
  const CpuState before = h.t.c;
  h.run(Win::corner_tile_zero_return);
  EXPECT_TRUE(h.calls().empty());
  EXPECT_EQ(h.t.c.eax, 0u);
  EXPECT_TRUE(h.t.c.zf);
  EXPECT_FALSE(h.t.c.cf);
  EXPECT_FALSE(h.t.c.sf);
  h.expect_registers_kept(before, kept::eax);
}

TEST(TerrainHandlersWin, ObjectsInModeTwoAreNotPushedBack) {
  Handlers<Win> h;
  h.set_byte(h.object() + ObjectRecord::mode, 2);
  h.t.c.ebx = 0x20;
  h.run(Win::push_object_back);
  EXPECT_TRUE(h.calls().empty());
  // A push leaves 1 in order_code, so the 0 shows that no order was prepared.
  EXPECT_EQ(get(h.t.c, Win::order_code), 0);
}

TEST(TerrainHandlersWin, SideGatesTestTheirSideAndReturnIt) {
  const struct {
    recomp::Routine gate;
    u32 side;
    i32 offset;
  } gates[] = {{Win::side_gate_handler_0, 0, -32}, {Win::side_gate_handler_1, 1, 32}, {Win::side_gate_handler_3, 3, 32}};
  for (const auto& g : gates) {
    testing::Machine<Win> h;
    h.stub(Win::submit_side_marker_order, keeping(kept::all));
    h.t.c.ebx = 0xB;
    h.t.c.eax = 0x6C;
    h.run(g.gate);
    ASSERT_EQ(h.t.calls().size(), 1u);
    EXPECT_EQ(h.t.calls()[0].eax, g.side);
    EXPECT_EQ(h.t.calls()[0].ebx, static_cast<u32>(g.offset));
    EXPECT_EQ(h.t.c.eax, g.side);
    // The gate loads EBX with the offset for the call and must then bring back the caller's 0xB.
    // EAX isn't restored: it returns the side.
    EXPECT_EQ(h.t.c.ebx, 0xBu);
  }
}

}  // namespace
}  // namespace kolv
