/*
 * Checks which order the current object gets from a click on the map, and what is written into its
 * record on the way. Its kind and mode choose the path; the structure, area, map item or ground
 * found at the pointer then decides between a direct order, sending it to a point, and the pointer
 * image step, which moves it and gives its group an image. The tests change the stubs' answers
 * between frames, so counts of calls and stored targets carry over from one step to the next. The
 * last tests cover rules of the Windows release alone.
 */
#include "map_input_support.h"

namespace kolv::testing {
namespace {

template <class L>
class MapOrders : public MapInput<L> {
 public:
  // The three move images lie eight apart, and the Windows numbers are 11 above the DOS ones:
  // 2747, 2755, 2763 against 2758, 2766, 2774.
  static constexpr u16 plain_move = L::is_dos ? 2747 : 2758;
  static constexpr u16 mode2_move = L::is_dos ? 2755 : 2766;
  static constexpr u16 structure_move = L::is_dos ? 2763 : 2774;

  // Counts over the whole test, so a check after a later frame must allow for the earlier ones.
  // Orders through order_current_object_mode12 are not included.
  std::size_t orders() { return this->calls_of(L::order_current_object_at_pointer).size(); }
  std::size_t moves() { return this->calls_of(L::order_move_current_object).size(); }
  // The image given last to the current object's group, 0 if none.
  u16 image() {
    // The newest call of the whole test, so a frame that sets no image leaves the previous frame's
    // image to be read here.
    const auto sprites = this->calls_of(L::set_group_sprite);
    return sprites.empty() ? 0 : static_cast<u16>(sprites.back().eax);
  }
  // Fills slot n of the 16-byte area records and returns its address. The handler doesn't see the
  // area until a test puts that address into hits.
  u32 area(u32 n, u16 x, u16 y, u16 w, u16 h, u16 aim) {
    const u32 a = this->areas + 16 * n;
    this->set_word(a + MapAreaRecord::x, x);
    this->set_word(a + MapAreaRecord::y, y);
    this->set_word(a + MapAreaRecord::width, w);
    this->set_word(a + MapAreaRecord::height, h);
    this->set_word(a + MapAreaRecord::aim, aim);
    return a;
  }
  // Width and height are in cells of 8 map units, while the entrance is a plain offset from the
  // structure's position. With width 4 the structure is 32 units wide; an entrance x of 24 means x
  // + 24.
  void structure_type(u8 type, u8 width, u8 height, u8 entrance_x, u8 entrance_y) {
    const u32 t = L::structure_type_table + STRUCTURE_TYPE_RECORD_SIZE * type;
    this->set_byte(t + StructureTypeRecord::width, width);
    this->set_byte(t + StructureTypeRecord::height, height);
    this->set_byte(t + StructureTypeRecord::entrance_x, entrance_x);
    this->set_byte(t + StructureTypeRecord::entrance_y, entrance_y);
  }
};
TYPED_TEST_SUITE(MapOrders, Releases);

TYPED_TEST(MapOrders, TheCurrentObjectsKindAndModeChooseTheOrder) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 kind, mode, announced;
    // An address rather than a routine object, so that cases with different routines fit in one
    // table and can be looked up among the recorded calls.
    u32 order_routine;  // the order routine reached
  };
  const Case cases[] = {
      {"plain", 3, 0, 0, L::order_current_object_at_pointer.address},
      {"mode 2", 3, 2, 0, L::order_current_object_mode12.address},
      {"kind 34", 34, 0, 0, L::order_move_current_object.address},
      {"kind 32", 32, 0, 7, L::order_move_current_object.address},
      {"kind 32 announced as 3", 32, 0, 3, L::order_current_object_at_pointer.address},
      {"kind 32 announced as 15", 32, 0, 15, L::order_current_object_at_pointer.address},
      {"kind 36", 36, 0, 0, L::order_move_current_object.address},  // no structure or area: released
      {"kind 38", 38, 0, 0, L::order_move_current_object.address},  // nothing there: the image step
  };
  for (const Case& k : cases) {
    // A frame changes the object and the recorded calls, so each case needs its own machine. The
    // stubs record into the newest harness, hence the checks go through fresh and not this.
    Fresh<MapOrders<L>> fresh;
    const u32 object = fresh.current(5, k.kind, k.mode);
    fresh.set_byte(object + ObjectRecord::announced_mode, k.announced);
    fresh.frame();
    const auto called = fresh.calls();
    EXPECT_NE(std::find(called.begin(), called.end(), k.order_routine), called.end()) << k.what;
    EXPECT_EQ(fresh.get(L::drag_active), 0) << k.what;
  }
}

TYPED_TEST(MapOrders, ThePointerImageStepMovesTheObjectWithItsImage) {
  using L = TypeParam;
  // Kind 34 goes directly to the image step, with no structure or area search to prepare.
  const u32 object = this->current(5, 34);
  this->frame();
  EXPECT_EQ(this->moves(), 1u);
  EXPECT_EQ(this->image(), this->plain_move);
  EXPECT_EQ(this->calls_of(L::set_group_sprite).back().ebp, object);
  // EAX comes back as the move left it.
  this->put(L::pointer_mode, 2);
  // The flag is up just while the move runs, so the stub has to sample it; after the frame it
  // reads 0 again.
  u8 flag = 0;
  this->stub(L::order_move_current_object, {.body = [&](CpuState& c) {
                                              flag = recomp::get(c, L::order_mode2_flag);
                                              // Keeps the promise of the fixture's own move stub,
                                              // which this one replaces: EBP points at the current
                                              // object on return.
                                              c.ebp = object;
                                            },
                                            .kept = kept_registers::none});
  this->frame();
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(this->get(L::order_mode2_flag), 0);
  EXPECT_EQ(this->image(), this->mode2_move);
  const auto checks = this->calls_of(L::is_type_zero_structure_at_point);
  EXPECT_EQ(recomp::u16(checks.back().eax), this->map_x);
  EXPECT_EQ(recomp::u16(checks.back().ebx), this->map_y);
}

TYPED_TEST(MapOrders, ThePointerImageStepRefuses) {
  using L = TypeParam;
  this->current(5, 34);
  struct Case {
    const char* what;
    u16 image;
    bool type_zero;
    u8 side;
    bool moves;
  };
  // The blocked image is 2788 in DOS and 2799 in Windows; the other release's number is an
  // ordinary image. A type-0 structure stops the move when it belongs to another side than local
  // side 1.
  const Case cases[] = {
      {"no image", 0, false, 0, false},
      {"the blocked image", L::is_dos ? u16{2788} : u16{2799}, false, 0, false},
      {"the other release's blocked image", L::is_dos ? u16{2799} : u16{2788}, false, 0, true},
      {"a foreign type-0 structure", 1, true, 2, false},
      {"an own type-0 structure", 1, true, 1, true},
  };
  for (const Case& k : cases) {
    this->put(L::pointer_image, k.image);
    this->hits.type_zero_structure = k.type_zero;
    this->hits.type_zero_side = k.side;
    // The cases run on one machine, so the number of moves is compared with the count before the
    // frame.
    const std::size_t before = this->moves();
    this->frame();
    EXPECT_EQ(this->moves(), before + (k.moves ? 1 : 0)) << k.what;
  }
}

TYPED_TEST(MapOrders, AModeOneOrTwoObjectIsKeptFromItsOrderInPointerModeSix) {
  using L = TypeParam;
  this->current(5, 3, 2);
  this->put(L::pointer_mode, 6);
  if constexpr (L::is_dos) {
    this->frame();
    EXPECT_TRUE(this->calls_of(L::order_current_object_mode12).empty());
  } else {
    // The Windows copy returns at pointer mode 6 before any order.
    this->frame();
    EXPECT_TRUE(this->calls_of(L::order_current_object_mode12).empty());
  }
  // The same object gets its order as soon as the pointer mode is back to 0, so it was mode 6 that
  // held it back and not the object's setup.
  this->put(L::pointer_mode, 0);
  this->frame();
  EXPECT_EQ(this->calls_of(L::order_current_object_mode12).size(), 1u);
}

TYPED_TEST(MapOrders, TheGroundTestRefusesAPoint) {
  using L = TypeParam;
  this->current(5, 3);
  this->hits.refused_ground = true;
  this->frame();
  EXPECT_EQ(this->orders(), 0u);
  const auto tests = L::is_dos ? this->calls_of(L::test_point_in_zone_and_terrain)
                               : this->calls_of(L::find_structure_test_windows);
  ASSERT_EQ(tests.size(), 1u);
  // Compared as full 32-bit registers: the handler must pass the 16-bit coordinates with their
  // upper halves clear.
  EXPECT_EQ(tests[0].esi, this->map_x);
  EXPECT_EQ(tests[0].edi, this->map_y);
  if constexpr (!L::is_dos) {
    // The Windows test is also told the side, here 1.
    EXPECT_EQ(tests[0].ecx & 0xFF, 1u);
  }
}

TYPED_TEST(MapOrders, AFlaggedAreaOrARefusedOrderEndsOrGoesToTheImage) {
  using L = TypeParam;
  this->current(5, 3);
  // The area covers x 1000 to 1200 and y 2000 to 2100, around the pointer at (1100, 2050). The
  // answer comes from hits, though, and not from these numbers.
  this->hits.flagged_area = this->area(0, 1000, 2000, 200, 100, 1);
  this->frame();
  EXPECT_EQ(this->orders(), 0u);
  EXPECT_EQ(this->moves(), 0u);
  this->hits.flagged_area = 0;
  // A refused order isn't the end of the frame: the image step follows, so one order and one move
  // are counted.
  this->hits.order_refused = true;
  this->frame();
  EXPECT_EQ(this->orders(), 1u);
  EXPECT_EQ(this->moves(), 1u);
  // A tile of class 0 goes straight to the image step, unless the pointer
  // image is 4.
  this->hits.tile_class = 0;
  this->frame();
  EXPECT_EQ(this->orders(), 1u);
  EXPECT_EQ(this->moves(), 2u);
  // order_refused is still set, but the order is asked for once more, which is what raises the
  // count to 2.
  this->put(L::pointer_image, 4);
  this->frame();
  EXPECT_EQ(this->orders(), 2u);
}

TYPED_TEST(MapOrders, AQueuedStructureInModeOne) {
  using L = TypeParam;
  this->current(5, 3, 1);
  // The search for a structure runs when the words at +8 and +10 of the queued record differ; here
  // they are 1 and 2.
  this->set_word(this->queued + 8, 1);
  this->set_word(this->queued + 10, 2);
  this->hits.structure_3d = this->structure(0, 1, 3);
  // The side the search reports in CX decides. Side 1 is the local player's, so the object moves
  // there with the structure image.
  this->hits.structure_3d_side = 1;
  this->frame();
  EXPECT_EQ(this->image(), this->structure_move);
  EXPECT_EQ(this->moves(), 1u);
  EXPECT_EQ(this->get(L::order_mode2_flag), 0);
  // Another side's structure: the flagged-area step and the order.
  this->hits.structure_3d_side = 2;
  this->frame();
  EXPECT_EQ(this->orders(), 1u);
  // Equal words: no search.
  this->set_word(this->queued + 10, 1);
  this->frame();
  // Two searches from the first two frames; the third added none.
  EXPECT_EQ(this->calls_of(L::find_structure_at_point_3d).size(), 2u);
}

TYPED_TEST(MapOrders, AMissingQueuedRecord) {
  using L = TypeParam;
  const u32 object = this->current(5, 3, 1);
  this->set_dword(object + ObjectRecord::queued_record, 0xFFFFFFFFu);
  // The DOS copy reads through -1, at the guest's lowest addresses; the
  // Windows copy takes its default record.
  const u32 words = L::is_dos ? 7 : L::default_queued_record + 8;
  // 5 and 6 differ, so the structure search runs if the handler reads these words.
  this->set_word(words, 5);
  this->set_word(words + 2, 6);
  this->frame();
  EXPECT_EQ(this->calls_of(L::find_structure_at_point_3d).size(), 1u);
}

TYPED_TEST(MapOrders, KindThirtyEightGoesToAnOwnStructureOrAMapItem) {
  using L = TypeParam;
  const u32 object = this->current(5, 38);
  this->structure_type(3, 4, 2, 0, 0);
  // 4 | 1 = 5, and its low two bits give side 1. Comparing the whole byte with the local side
  // would take this structure for a foreign one.
  const u32 s = this->structure(0, 4 | 1, 3, 500, 600);  // owner bits 0-1 count
  // Word 26 must be above word 28 for the structure to be accepted; 10 against 5 is.
  this->set_word(s + StructureRecord::full_condition, 10);
  this->set_word(s + StructureRecord::active, 5);
  this->hits.structure = s;
  // order_point_flag is up during the order alone, so the replacement stub samples it there.
  u8 flag = 0;
  this->stub(L::order_current_object_at_pointer, {.body = [&](CpuState& c) {
                                                    flag = recomp::get(c, L::order_point_flag);
                                                    c.cf = 0;
                                                  },
                                                  .kept = kept_registers::none});
  this->frame();
  EXPECT_EQ(this->dword(object + ObjectRecord::structure_ptr), s);
  // The order point is the far corner of the structure less 8 in both directions: 500 + 32 - 8 =
  // 524 and 600 + 16 - 8 = 608.
  EXPECT_EQ(this->get(L::order_point_x), 500 + 4 * 8 - 8);
  EXPECT_EQ(this->get(L::order_point_y), 600 + 2 * 8 - 8);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(this->get(L::order_point_flag), 0);
  // Not filled (word 26 not above word 28): a plain move.
  this->set_word(s + StructureRecord::full_condition, 5);
  this->frame();
  EXPECT_EQ(this->image(), this->plain_move);
  // A map item instead of a structure.
  this->hits.structure = 0;
  this->hits.map_item = 0x750000;
  // The search has to run with the filter at 4 and the handler puts it back to 0, so the value is
  // sampled inside the stub.
  u8 filter = 0;
  this->stub(L::find_map_item_of_kind_near_point, {.body = [&](CpuState& c) {
                                                     filter = recomp::get(c, L::map_item_filter);
                                                     recomp::put(c, L::found_map_item, 0x750000);
                                                     c.cf = 1;
                                                   },
                                                   .kept = kept_registers::none});
  this->frame();
  EXPECT_EQ(filter, 4);
  EXPECT_EQ(this->get(L::map_item_filter), 0);
  EXPECT_EQ(this->get(L::map_item_target), 0x750000u);
  // The structure stored by the first frame is gone again: an object sent to a map item holds no
  // structure.
  EXPECT_EQ(this->dword(object + ObjectRecord::structure_ptr), 8324u);
  EXPECT_EQ(this->get(L::order_point_x), this->map_x);
  EXPECT_EQ(this->get(L::order_point_y), this->map_y);
  EXPECT_EQ(this->calls_of(L::find_map_item_of_kind_near_point).back().eax & 0xFFFF, this->map_x);
}

TYPED_TEST(MapOrders, KindThirtySixEntersAnOwnStructure) {
  using L = TypeParam;
  const u32 object = this->current(5, 36);
  this->structure_type(3, 4, 2, 24, 40);
  const u32 s = this->structure(0, 1, 3, 500, 600);
  this->hits.any_structure = s;
  struct Case {
    u16 word26, word28;
    u8 rate;  // byte +6 of the queued record
    u8 estimate;
  };
  // The estimates fit the difference of the two words, divided by 8 and by the upper four bits of
  // the rate. 1000 - 200 = 800, and 800 / 8 / 5 = 20 for 0x50. For 0x0F the upper bits are 0 and
  // the result is 100, as if they were 1. Equal words give 0.
  const Case cases[] = {{100, 100, 0x50, 0}, {1000, 200, 0x50, 20}, {1000, 200, 0x0F, 100}};
  for (const Case& k : cases) {
    this->set_word(s + StructureRecord::full_condition, k.word26);
    this->set_word(s + StructureRecord::active, k.word28);
    this->set_byte(this->queued + 6, k.rate);
    // Set again for every case, so that each frame has to clear bit 0x40 itself: 0xFF becomes 0xBF
    // and the other bits stay.
    this->set_byte(object + ObjectRecord::flags135, 0xFF);
    this->frame();
    EXPECT_EQ(this->byte(object + ObjectRecord::time_estimate_a), k.estimate) << k.word26 << " " << int{k.rate};
    EXPECT_EQ(this->byte(object + ObjectRecord::time_estimate_b), k.estimate);
    EXPECT_EQ(this->dword(object + ObjectRecord::structure_ptr), s);
    // 255 doesn't keep the object from a further order: the next case's frame handles it again.
    // The busy value is 254.
    EXPECT_EQ(this->byte(object + ObjectRecord::target_hold), 255);
    EXPECT_EQ(this->byte(object + ObjectRecord::flags135), 0xBF);
  }
  const auto sends = this->calls_of(L::send_current_object_to_point);
  // One send for each case, so equal words set the estimate to 0 but don't stop the object from
  // entering.
  ASSERT_EQ(sends.size(), 3u);
  // The entrance: 500 + 24 = 524 and 600 + 40 = 640. The working point below keeps the clicked
  // position instead.
  EXPECT_EQ(recomp::u16(sends[0].eax), 524);
  EXPECT_EQ(recomp::u16(sends[0].ebx), 640);
  EXPECT_EQ(sends[0].ebp, object);
  EXPECT_EQ(this->get(L::working_point_x), this->map_x);
  EXPECT_EQ(this->get(L::working_point_y), this->map_y);
}

TYPED_TEST(MapOrders, KindThirtySixGoesToAnAreaOrReleasesItsTarget) {
  using L = TypeParam;
  const u32 object = this->current(5, 36);
  for (u16 aim : {1, 0}) {
    // The aim also picks the slot, so the two areas have different addresses and the stored target
    // shows which one was taken.
    this->hits.flagged_area = this->area(aim, 1000, 2000, 200, 100, aim);
    this->frame();
    EXPECT_EQ(this->dword(object + ObjectRecord::structure_ptr), this->hits.flagged_area);
    // Bit 0x40 is set when the target is an area and cleared when it is a structure, since
    // structure_ptr can hold either address.
    EXPECT_EQ(this->byte(object + ObjectRecord::flags135) & 0x40, 0x40);
    EXPECT_EQ(this->byte(object + ObjectRecord::target_hold), 255);
    const auto send = this->calls_of(L::send_current_object_to_point).back();
    // The object is sent to a point 8 short of (1100, 2050), which is the centre of the area and
    // the pointer's position alike. Aim 1 takes the 8 off y, giving (1100, 2042); aim 0 takes it
    // off x, giving (1092, 2050).
    EXPECT_EQ(recomp::u16(send.eax), aim ? 1100 : 1092);
    EXPECT_EQ(recomp::u16(send.ebx), aim ? 2042 : 2050);
  }
  // Clicked onto the area it stands in: the target is released instead, and
  // the area's mark is cleared.
  const u32 held = this->hits.flagged_area;
  // All bits set, so that 0xFB afterwards shows that bit 4 alone was cleared.
  this->set_byte(held + MapAreaRecord::flags, 0xFF);
  // The same address for both searches is what tells the handler that the object already stands in
  // the clicked area.
  this->hits.own_area = held;
  this->frame();
  // Still the two sends from the loop: the release goes through the image step, not through a new
  // send.
  EXPECT_EQ(this->calls_of(L::send_current_object_to_point).size(), 2u);
  EXPECT_EQ(this->dword(object + ObjectRecord::structure_ptr), 8324u);
  EXPECT_EQ(this->byte(held + MapAreaRecord::flags), 0xFB);
  EXPECT_EQ(this->byte(object + ObjectRecord::target_hold), 0);
  EXPECT_EQ(this->byte(object + ObjectRecord::flags135) & 0x40, 0);
  EXPECT_EQ(this->image(), this->plain_move);
  // A foreign structure releases a held structure's mark.
  const u32 s = this->structure(1, 2, 3);
  this->set_byte(s + StructureRecord::flags6, 0xFF);
  this->set_dword(object + ObjectRecord::structure_ptr, s);
  this->hits.any_structure = s;
  this->frame();
  EXPECT_EQ(this->byte(s + StructureRecord::flags6), 0xFB);
  EXPECT_EQ(this->dword(object + ObjectRecord::structure_ptr), 8324u);
  // A busy object does nothing.
  this->set_byte(object + ObjectRecord::target_hold, 254);
  const std::size_t searches = this->calls_of(L::find_any_structure_at_point).size();
  const std::size_t moves = this->moves();
  this->frame();
  EXPECT_EQ(this->calls_of(L::find_any_structure_at_point).size(), searches);
  EXPECT_EQ(this->moves(), moves);
}

TYPED_TEST(MapOrders, TheTargetStepForAnObjectUnderThePointer) {
  using L = TypeParam;
  this->place_object(30, 2, 1100, 2050);
  this->hits.object_under_pointer = this->record(30);
  struct Case {
    u8 kind, mode;
    u32 routine;
  };
  // The stubs find nothing for kinds 38 and 36, so those rows look for the search that begins
  // their path rather than for an order.
  const Case cases[] = {
      {3, 0, L::order_current_object_at_pointer.address},
      {3, 1, L::order_current_object_mode12.address},
      {38, 0, L::find_structure_at_point.address},
      {36, 0, L::find_any_structure_at_point.address},
  };
  for (const Case& k : cases) {
    Fresh<MapOrders<L>> fresh;
    // Object 30 has to be placed again on the new machine, and its record address goes into that
    // machine's hits. Side 2 makes it a foreign object.
    fresh.place_object(30, 2, 1100, 2050);
    fresh.hits.object_under_pointer = fresh.record(30);
    fresh.current(5, k.kind, k.mode);
    fresh.frame();
    const auto called = fresh.calls();
    EXPECT_NE(std::find(called.begin(), called.end(), k.routine), called.end()) << int{k.kind};
    // The ground tests aren't asked for a target.
    EXPECT_TRUE(fresh.calls_of(L::tile_class_for_object).empty());
  }
}

using MapOrdersWin = MapOrders<Win>;

// Not a template over the release, so members are reached without this->.
TEST_F(MapOrdersWin, AnAlliedSidesZoneRefusesThePointInALinkedGame) {
  current(5, 3);
  put(Win::link_play_active, 1);
  put(Win::players_remaining, 2);
  // Row 1 for the local side, column 3, with the ally's own number as the value: side 3 is now
  // allied to side 1.
  set_byte(Win::alliance_table + 4 + 3, 3);
  hits.refusing_ally = 3;
  frame();
  EXPECT_EQ(orders(), 0u);
  const auto tests = calls_of(Win::ally_zone_test_windows);
  // A single test: the entries left at 255 are skipped, so sides that aren't allies are not asked.
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_EQ(tests[0].ecx & 0xFF, 3u);
  EXPECT_EQ(tests[0].esi, map_x);
  // Side 3 is asked again but doesn't refuse now, and the order goes through.
  hits.refusing_ally = 2;
  frame();
  EXPECT_EQ(orders(), 1u);
}

TEST_F(MapOrdersWin, ARefusedGroundWithALeftClickTakesTheStructureThere) {
  current(5, 3);
  hits.refused_ground = true;
  // The left click is what turns the refused point into a selection; in the ground test above,
  // without it, the point is simply refused.
  put(Win::map_buttons, 1);
  // Another side's structure of type 8: no owner or type test here.
  hits.structure_for_object = structure(0, 2, 8);
  frame();
  // Structure 0 lies at the start of the block, so its address is the constant itself. Following
  // it also gives up the current object, whose id goes to 0.
  EXPECT_EQ(get(Win::followed_structure), structures);
  EXPECT_EQ(get(Win::current_object_id), 0);
  EXPECT_EQ(orders(), 0u);
}

TEST_F(MapOrdersWin, AStructureInALinkedGameTakesNoOrder) {
  current(5, 3);
  put(Win::link_play_active, 1);
  put(Win::players_remaining, 2);
  put(Win::map_buttons, 1 | 4);
  // Owned by side 1, the local player, so the order is stopped without an alliance entry.
  hits.structure_3d_windows = structure(0, 1, 3);
  frame();
  EXPECT_EQ(orders(), 0u);
  EXPECT_EQ(calls_of(Win::find_structure_3d_windows).size(), 1u);
  // An ally's structure too; a foreign one lets the order through.
  set_byte(Win::alliance_table + 4 + 2, 2);
  hits.structure_3d_windows = structure(0, 2, 3);
  frame();
  EXPECT_EQ(orders(), 0u);
  // With the entry back at 255 the same structure is foreign, and the order is given for the first
  // time.
  set_byte(Win::alliance_table + 4 + 2, 255);
  frame();
  EXPECT_EQ(orders(), 1u);
  // Whatever the path taken, the probe flag must not stay up after the frame.
  EXPECT_EQ(get(Win::structure_probe_flag), 0);
}

}  // namespace
}  // namespace kolv::testing
