/*
 * Checks the routines that turn pointer input into orders: cancelling an order, clicks on the info
 * panel, the busy test, the tile class under the pointer, point orders and the double click. Each
 * test fills object records and globals in guest memory, stubs the routines further down, runs one
 * routine and looks at what the stubs received. Order fields and some record bytes hold their
 * values only during a call, so the stub bodies copy them at that moment. Shared cases run for
 * both releases, and those that depend on one release stand in their own fixtures near the end.
 */
#include "core_services/pointer_orders.h"
#include "release_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class PointerOrders : public ReleaseHarness<L> {
 public:
  // The point-in-rectangle test of the hit-test code: carry set when
  // EAX <= ESI <= ECX and EBX <= EDI <= EDX (signed).
  void rectangle_test() {
    // The point is in ESI and EDI, and all four edges count as inside. Only the carry flag
    // changes, as a stub keeps every register unless told otherwise.
    this->stub(L::point_in_rectangle, {.body = [](CpuState& c) {
      const auto s = [](u32 v) { return static_cast<i32>(v); };
      c.cf = s(c.eax) <= s(c.esi) && s(c.esi) <= s(c.ecx) && s(c.ebx) <= s(c.edi) && s(c.edi) <= s(c.edx);
    }});
  }
};
TYPED_TEST_SUITE(PointerOrders, Releases);

TYPED_TEST(PointerOrders, CancellingAnOrderAnnouncesWithTheStandInModeAndDropsTheObject) {
  using L = TypeParam;
  // Filled by the stubs while the routine runs: by its return the mode is restored and
  // order_from_selection is 0 again.
  struct Seen {
    u8 code = 0, from_selection = 0;
    u32 subject = 0;
    u8 announced_mode = 0;
  } seen;
  const u32 object = this->record(6);
  this->stub(L::set_group_sprite);
  this->stub(L::submit_order, {.body = [&](CpuState& c) {
                                 seen.code = get(c, L::order_code);
                                 seen.subject = get(c, L::order_subject);
                                 seen.from_selection = get(c, L::order_from_selection);
                               },
                               .kept = kept_registers::none});
  this->stub(L::announce_table_event, {.body = [&](CpuState& c) {
                                         seen.announced_mode = recomp::rd8(c, object + ObjectRecord::mode);
                                       },
                                       .kept = kept_registers::none});
  // Both modes give the same order and announcement, but they differ in what happens to the
  // selection afterwards.
  for (u8 mode : {2, 1}) {
    this->put(L::current_object_id, 6);
    this->put(L::last_selected_object_id, 6);
    this->set_byte(object + ObjectRecord::mode, mode);
    // While the event is announced the record's mode must read 15, the announced mode. Afterwards
    // the real mode, 2 or 1, must be back.
    this->set_byte(object + ObjectRecord::announced_mode, 15);
    this->set_byte(object + ObjectRecord::group_link, 1);
    this->t.c.ebp = object;
    this->t.c.eax = 0x12345678;
    this->run(L::cancel_object_order);
    EXPECT_EQ(seen.code, 13);
    EXPECT_EQ(seen.subject, object);
    EXPECT_EQ(seen.from_selection, 1);
    // EAX reaches submit_order unchanged although set_group_sprite was called before it with a
    // sprite number in AX, so the routine has to save it in between.
    EXPECT_EQ(this->calls_of(L::submit_order).back().eax, 0x12345678u);
    EXPECT_EQ(this->calls_of(L::announce_table_event).back().ebp, object);
    EXPECT_EQ(seen.announced_mode, 15);
    EXPECT_EQ(this->byte(object + ObjectRecord::mode), mode);
    EXPECT_EQ(this->get(L::order_from_selection), 0);
    // Mode 2 leaves object 6 current and last selected; mode 1 clears both ids to 0.
    EXPECT_EQ(this->get(L::current_object_id), mode == 2 ? 6 : 0) << int{mode};
    EXPECT_EQ(this->get(L::last_selected_object_id), mode == 2 ? 6 : 0) << int{mode};
  }
  const auto sprites = this->calls_of(L::set_group_sprite);
  ASSERT_EQ(sprites.size(), 2u);
  // The sprite number differs between the releases, and only its low 16 bits are compared.
  EXPECT_EQ(recomp::u16(sprites[0].eax), L::is_dos ? 2747 : 2758);
  EXPECT_EQ(sprites[0].ebp, this->record(6));
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::set_group_sprite.address, L::submit_order.address,
                                             L::announce_table_event.address, L::set_group_sprite.address,
                                             L::submit_order.address, L::announce_table_event.address}));
}

TYPED_TEST(PointerOrders, InfoPanelClickInsideAndOutsideThePanel) {
  using L = TypeParam;
  this->rectangle_test();
  this->stub(L::info_panel_click, {.body = {}, .kept = kept_registers::none});
  // This stub answers with carry set, so a click outside the panel can report carry just as one
  // inside does.
  this->stub(L::stop_following_structure, {.body = [](CpuState& c) { c.cf = 1; }});
  this->put(L::info_panel_origin_x, 200);
  this->put(L::info_panel_origin_y, 100);
  this->put(L::followed_structure, 0x1234);
  struct Case {
    u16 x, y;
    bool inside;
  };
  // With the origin at (200, 100) the far corner is (312, 178), which still counts as inside. The
  // last three points each miss by one pixel: x one too far, y one too far, x one short.
  const Case cases[] = {{200, 100, true}, {312, 178, true}, {313, 150, false}, {250, 179, false}, {199, 150, false}};
  for (const Case& k : cases) {
    this->put(L::mouse_x, k.x);
    this->put(L::mouse_y, k.y);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    // Calls pile up over the cases, so each case compares against the count from before its run.
    const std::size_t clicks = this->calls_of(L::info_panel_click).size();
    this->run(L::check_info_panel_click);
    EXPECT_TRUE(this->t.c.cf) << k.x << "," << k.y;
    EXPECT_EQ(this->calls_of(L::info_panel_click).size(), clicks + (k.inside ? 1 : 0)) << k.x << "," << k.y;
    // The stub for info_panel_click keeps no registers, so the routine itself must preserve these
    // around the call.
    if (k.inside) {
      EXPECT_EQ(this->t.c.eax, before.eax);
      EXPECT_EQ(this->t.c.ecx, before.ecx);
      EXPECT_EQ(this->t.c.esi, before.esi);
      EXPECT_EQ(this->t.c.ebp, before.ebp);
    }
  }
  // The first test shows how the far corner is made: 200 + 112 = 312 and 100 + 78 = 178.
  const auto tests = this->calls_of(L::point_in_rectangle);
  EXPECT_EQ(tests[0].ecx, 312u);
  EXPECT_EQ(tests[0].edx, 178u);
  // The view pointer stands in for the mouse while it is in the view.
  this->put(L::pointer_in_view, 1);
  this->put(L::view_pointer_x, 210);
  this->put(L::view_pointer_y, 110);
  // The mouse still stands at (199, 150) from the last case, so 210 and 110 can only come from the
  // view pointer.
  this->run(L::check_info_panel_click);
  EXPECT_EQ(this->calls_of(L::point_in_rectangle).back().esi, 210u);
  EXPECT_EQ(this->calls_of(L::point_in_rectangle).back().edi, 110u);
}

TYPED_TEST(PointerOrders, ObjectBusyTest) {
  using L = TypeParam;
  const u32 object = this->record(20);
  const u32 action = 0x300000;
  struct Case {
    u8 hold, kind;
    u32 target;
    u8 action;
    bool busy;
  };
  // A hold of 254 is enough by itself. Otherwise kind, target and action must all fit: the three
  // rows that aren't busy each change one value of the busy row {0, 36, 0x1000, 50}. The last row
  // has bit 7 set in its action, and 0x80 | 57 must count as 57.
  const Case cases[] = {
      {254, 5, 0, 0, true},         // blocked, whatever the kind
      {0, 36, 0x2084, 50, false},   // no target: never busy
      {0, 35, 0x1000, 50, false},
      {0, 36, 0x1000, 49, false},
      {0, 36, 0x1000, 50, true},
      {0, 36, 0x1000, 47, true},
      {0, 36, 0x1000, 48, true},
      {0, 36, 0x1000, 58, true},
      {0, 36, 0x1000, 56, true},
      {0, 36, 0x1000, 0x80 | 57, true},  // bits 0-6
  };
  for (const Case& k : cases) {
    this->set_byte(object + ObjectRecord::target_hold, k.hold);
    this->set_byte(object + ObjectRecord::kind, k.kind);
    this->set_dword(object + ObjectRecord::structure_ptr, k.target);
    // The record holds only the address of the action; the code that is tested is the byte at that
    // address.
    this->set_dword(object + ObjectRecord::action_pointer, action);
    this->set_byte(action, k.action);
    this->t.poison_registers();
    this->t.c.ebp = object;
    const CpuState before = this->t.c;
    this->run(L::is_object_busy);
    EXPECT_EQ(this->t.c.cf, k.busy) << int{k.kind} << " " << int{k.action};
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ebp, before.ebp);
  }
}

TYPED_TEST(PointerOrders, TileClassUnderThePointer) {
  using L = TypeParam;
  u8 tile_class = 0;
  this->stub(L::tile_class_for_object, {.body = [&](CpuState& c) { recomp::set_al(c, tile_class); },
                                        .kept = kept_registers::none});
  // Dos gets the map point from mouse plus camera, 1000 + 100 = 1100 and 2000 + 50 = 2050. Windows
  // reads a map position that is already kept. Both must arrive at the same point.
  if constexpr (L::is_dos) {
    this->put(L::mouse_x, 100);
    this->put(L::mouse_y, 50);
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
  } else {
    this->put(L::pointer_map_x, 1100);
    this->put(L::pointer_map_y, 2050);
  }
  for (u8 k : {0, 7}) {
    tile_class = k;
    this->t.c.ebp = this->record(3);
    this->run(L::pointer_tile_class);
    // Besides the class in AL, the zero flag tells the caller whether the class is 0.
    EXPECT_EQ(this->t.c.zf, k == 0);
    EXPECT_EQ(recomp::al(this->t.c), k);
  }
  // The point is left in the working point globals as well as passed in AX and BX.
  EXPECT_EQ(this->get(L::working_point_x), 1100);
  EXPECT_EQ(this->get(L::working_point_y), 2050);
  const auto call = this->calls_of(L::tile_class_for_object).back();
  EXPECT_EQ(recomp::u16(call.eax), 1100);
  EXPECT_EQ(recomp::u16(call.ebx), 2050);
  EXPECT_EQ(call.ebp, this->record(3));
}

TYPED_TEST(PointerOrders, PointOrderTakesTheDirectPath) {
  using L = TypeParam;
  struct Seen {
    u8 code, from_selection, direct;
    u32 subject;
    u16 args[3];
  } seen{};
  // The order fields are copied during the call because the routine clears the direct and
  // selection flags before it returns.
  this->stub(L::submit_order, {.body = [&](CpuState& c) {
                                 seen.code = get(c, L::order_code);
                                 seen.from_selection = get(c, L::order_from_selection);
                                 seen.direct = get(c, L::order_direct_flag);
                                 seen.subject = get(c, L::order_subject);
                                 for (u32 k = 0; k < 3; ++k) seen.args[k] = recomp::rd16(c, L::order_args + 2 * k);
                               },
                               .kept = kept_registers::none});
  const u32 object = this->record(40);
  // ESI points to two words, x and then y. They become the first two arguments, and the third is
  // taken from object_point_order_arg.
  this->set_word(0x200000, 1234);
  this->set_word(0x200002, 567);
  this->put(L::object_point_order_arg, 0xF3);
  this->set_byte(object + ObjectRecord::flags152, 0x81);
  this->t.c.ebp = object;
  this->t.c.esi = 0x200000;
  this->t.c.eax = 0xCAFE;
  this->run(L::submit_object_point_order);
  EXPECT_EQ(seen.code, 12);
  EXPECT_EQ(seen.from_selection, 1);
  EXPECT_EQ(seen.direct, 1);
  EXPECT_EQ(seen.subject, object);
  EXPECT_EQ(seen.args[0], 1234);
  EXPECT_EQ(seen.args[1], 567);
  EXPECT_EQ(seen.args[2], 0xF3);
  EXPECT_EQ(this->get(L::order_direct_flag), 0);
  EXPECT_EQ(this->get(L::order_from_selection), 0);
  // Only bit 3 is added: 0x81 | 0x08 = 0x89, with the bits already set left alone.
  EXPECT_EQ(this->byte(object + ObjectRecord::flags152), 0x89);
  // The submit_order stub keeps no registers, so EAX and EBP are back only because the routine
  // saves them.
  EXPECT_EQ(this->t.c.eax, 0xCAFEu);
  EXPECT_EQ(this->t.c.ebp, object);
  EXPECT_EQ(this->t.c.ebx & 0xFFFF, 567u);  // BX keeps the point's y
}

using PointerOrdersWin = PointerOrders<Win>;

TEST_F(PointerOrdersWin, InfoPanelClickIsDeclinedWhileTheMapButtonsHoldBitTwo) {
  rectangle_test();
  stub(Win::info_panel_click);
  stub(Win::stop_following_structure, {.body = [](CpuState& c) { c.cf = 1; }});
  // The value 4 has just bit 2 set. With no structure followed, the routine must return with carry
  // clear before it calls any stub.
  put(Win::map_buttons, 4);
  put(Win::followed_structure, 0);
  run(Win::check_info_panel_click);
  EXPECT_FALSE(t.c.cf);
  EXPECT_TRUE(calls().empty());
  // The buttons are unchanged, yet with a structure followed the routine no longer declines and
  // returns with carry set.
  put(Win::followed_structure, 0x5000);
  run(Win::check_info_panel_click);
  EXPECT_TRUE(t.c.cf);
}

using PointerOrdersDos = PointerOrders<Dos>;

TEST_F(PointerOrdersDos, DoubleClickOrdersTheCurrentObjectWithinThreeTicks) {
  stub(Dos::order_object_to_point, {.body = {}, .kept = kept_registers::none});
  const u32 object = record(8);
  set_byte(object + ObjectRecord::side_flags, 4);
  set_dword(object + ObjectRecord::action_pointer, 0x300000);
  put(Dos::camera_x, 1000);
  put(Dos::camera_y, 500);
  put(Dos::click_x, 30);
  put(Dos::click_y, 40);
  struct Case {
    const char* what;
    u32 ticks_since;
    u16 current;
    u8 mode, action;
    bool ordered;
  };
  // Each refused row breaks one condition of the last one: the time, the current object, the mode
  // or the action. A gap of two ticks passes and three is too late. Bit 7 of the action is
  // ignored, so 0x80 | 16 counts as 16.
  const Case cases[] = {
      {"three ticks", 3, 8, 2, 16, false},     {"no current object", 2, 0, 2, 16, false},
      {"mode 1", 2, 8, 1, 16, false},          {"another action", 2, 8, 2, 17, false},
      {"two ticks", 2, 8, 2, 0x80 | 16, true},
  };
  for (const Case& k : cases) {
    put(Dos::current_tick, 100);
    put(Dos::click_time, 100 - k.ticks_since);
    put(Dos::current_object_id, k.current);
    set_byte(object + ObjectRecord::mode, k.mode);
    set_byte(0x300000, k.action);
    run(Dos::order_current_object_on_double_click);
    EXPECT_EQ(t.c.cf, k.ordered) << k.what;
    // A successful double click sets the click time to 0, so the same first click isn't paired
    // again at this tick. A refused one leaves the time as it was.
    EXPECT_EQ(get(Dos::click_time), k.ordered ? 0u : 100 - k.ticks_since) << k.what;
  }
  // Only the last case orders, and its point is the click plus the camera: 1000 + 30 = 1030 and
  // 500 + 40 = 540.
  const auto orders = calls_of(Dos::order_object_to_point);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(recomp::u16(orders[0].eax), 1030);
  EXPECT_EQ(recomp::u16(orders[0].ebx), 540);
  EXPECT_EQ(orders[0].ebp, object);
  EXPECT_EQ(get(Dos::current_object_id), 0);  // deselected afterwards
}

TEST_F(PointerOrdersDos, InfoPanelClickAlwaysReportsCarry) {
  rectangle_test();
  stub(Dos::info_panel_click);
  stub(Dos::stop_following_structure, {.body = [](CpuState& c) { c.cf = 1; }});
  put(Dos::map_input_lock, 0);
  // Even with no structure followed, the routine must call stop_following_structure once and
  // return with carry set.
  put(Dos::followed_structure, 0);
  put(Dos::mouse_x, 500);
  run(Dos::check_info_panel_click);
  EXPECT_TRUE(t.c.cf);
  EXPECT_EQ(calls_of(Dos::stop_following_structure).size(), 1u);
}

TEST_F(PointerOrdersDos, ClearCarryStub) {
  t.c.cf = 1;
  t.c.zf = 0;
  t.poison_registers();
  const CpuState before = t.c;
  run(Dos::clear_carry_stub);
  // Carry clear with the zero flag set is what an x86 logical operation with a zero result leaves.
  // EAX must not change along with the flags.
  EXPECT_FALSE(t.c.cf);
  EXPECT_TRUE(t.c.zf);
  EXPECT_EQ(t.c.eax, before.eax);
}

}  // namespace
}  // namespace kolv::testing
