/*
 * Feeds order codes to the DOS order executor in an emulated guest machine and checks what each
 * one logs, stores and calls. The world writes the code and its three words to guest memory, fills
 * the registers with junk and runs the executor, while stubs stand in for the routines it hands
 * orders to. Ordinary orders change an object and sometimes its group; high codes go to routines
 * of their own, set global values or drive a structure's production. Expected results are read
 * from guest memory and from the recorded calls, whose order often matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using L = Dos;

constexpr u32 log_area = L::event_log_entries;
constexpr u32 object = L::object_table + 184 * 9;
constexpr u32 structure_offset = 0x120;
constexpr u32 structure = L::structure_records + structure_offset;
// The structure's pointer at +30 is aimed here, and byte 8 of this record names the side that owns
// it.
constexpr u32 region = 0x200000;

struct DosOrderExecutorWorld {
  DosOrderExecutorWorld() {
    for (const recomp::FunctionEntry& e : dos_function_table()) t.install(static_cast<u32>(e.address), e.function);
    for (recomp::Routine r : {L::find_group_detail_record_of_object, L::group_detail_order_step,
                              L::group_detail_code1_step, L::structure_order_check, L::compute_record_timer_a,
                              L::compute_record_timer_b, L::apply_side_state_order, L::object_pass_for_order_253,
                              L::apply_order_252, L::apply_group_detail_order, L::wait_for_peer_menu,
                              L::wait_for_peer_menu_watch, L::apply_object_order_248, L::apply_order_247,
                              L::apply_menu_order, L::remove_link_player, L::close_serial_port,
                              L::load_selection_mask, L::select_objects_from_mask, L::apply_order_243,
                              L::in_game_menu_dos, L::pause_screen_dos, L::session_link_exit})
      t.stub(r.address);
    // The action and the map item result come from static members, because these lambdas capture
    // nothing. The constructor resets both, since their values would otherwise carry over from one
    // test to the next.
    t.stub(L::choose_action_for_mode.address, {.body = [](CpuState& c) { recomp::set_al(c, action); }});
    t.stub(L::find_map_item_at_point.address, {.body = [](CpuState& c) { c.cf = map_item_found; }});
    put(t.c, L::event_log_write_pointer, log_area);
    put(t.c, L::order_object_pointer, object);
    action = 1;
    map_item_found = false;
  }
  // The registers are poisoned after the order is stored, so the executor can pass a test only by
  // taking its input from guest memory, not from a value that happened to be left in a register.
  bool order(u8 code, u16 w1 = 0, u16 w2 = 0, u16 w3 = 0) {
    put(t.c, L::order_code, code);
    put(t.c, L::order_word_1, w1);
    put(t.c, L::order_word_2, w2);
    put(t.c, L::order_word_3, w3);
    t.poison_registers();
    return t.run(L::execute_order.address);
  }
  // Lists the stub calls in the order made, so comparing the whole list also catches an extra call
  // or a swapped pair.
  std::vector<u32> called() const {
    std::vector<u32> out;
    for (const auto& call : t.calls()) out.push_back(call.address);
    return out;
  }
  // Returns the first matching call or null. The pointer leads into the harness's own record, so
  // it must be fetched anew after forget_calls.
  const recomp::testing::StubCall* call_of(recomp::Routine r) const {
    for (const auto& call : t.calls())
      if (call.address == r.address) return &call;
    return nullptr;
  }
  static inline u8 action = 1;
  static inline bool map_item_found = false;
  GuestHarness t;
};

class DosOrderExecutor : public ::testing::Test, public DosOrderExecutorWorld {};

// An entry takes 25 bytes: code at 0, random seed at 1, the three words at 3, 5 and 7, the object
// at 9 and the frame count at 21. The object is stored as its distance from the table, 184 * 9 =
// 1656. The next entry's frame field gets 0xFFFFFFFF as an end mark.
TEST_F(DosOrderExecutor, ARecordedOrderIsLoggedWithItsObjectAsAnOffset) {
  put(t.c, L::event_log_state, 1);
  put(t.c, L::frame_count, 777);
  put(t.c, L::random_seed, 0xBEEF);
  ASSERT_TRUE(order(7, 100, 200, 3));
  EXPECT_EQ(rd8(t.c, log_area), 7);
  EXPECT_EQ(rd16(t.c, log_area + 1), 0xBEEF);
  EXPECT_EQ(rd16(t.c, log_area + 3), 100);
  EXPECT_EQ(rd16(t.c, log_area + 5), 200);
  EXPECT_EQ(rd16(t.c, log_area + 7), 3);
  EXPECT_EQ(rd32(t.c, log_area + 9), 184u * 9);
  EXPECT_EQ(rd32(t.c, log_area + 21), 777u);
  EXPECT_EQ(rd32(t.c, log_area + 25 + 21), 0xFFFFFFFFu);
  EXPECT_EQ(get(t.c, L::event_log_write_pointer), log_area + 25);
}

TEST_F(DosOrderExecutor, OrdersStayUnloggedOutsideRecordingForMenuCodesAndForAnUnusableWritePointer) {
  struct Case {
    u8 state;
    u8 code;
    u32 pointer;
  };
  const Case cases[] = {
      {0, 7, log_area},                       // not recording
      {2, 7, log_area},                       // playing back
      {1, 250, log_area},                     // the pause request
      {1, 249, log_area},                     // the menu request
      {1, 7, L::event_log_end},               // full
      {1, 7, L::event_log_image - 1},         // below the log's image
      {1, 7, 0x80000000u + log_area},         // reads as negative
      {1, 7, 0xFFFFFFF0u},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "state " << int{k.state} << " code " << int{k.code} << " pointer 0x"
                                    << std::hex << k.pointer);
    put(t.c, L::input_mode_word, 1);  // the menu codes then do nothing else
    put(t.c, L::event_log_state, k.state);
    put(t.c, L::event_log_write_pointer, k.pointer);
    // Marks the frame fields that an entry would overwrite at the log's start and at its end, so
    // that a write shows up even if the pointer stays put.
    wr32(t.c, log_area + 21, 0x12345678);
    wr32(t.c, L::event_log_end + 21, 0x12345678);
    ASSERT_TRUE(order(k.code));
    EXPECT_EQ(get(t.c, L::event_log_write_pointer), k.pointer);
    EXPECT_EQ(rd32(t.c, log_area + 21), 0x12345678u);
    EXPECT_EQ(rd32(t.c, L::event_log_end + 21), 0x12345678u);
  }
  // The last entry that fits is still written.
  put(t.c, L::event_log_state, 1);
  // The limit applies to where an entry starts: event_log_end is refused above, one byte less is
  // accepted, and adding 25 leaves the pointer at event_log_end + 24.
  put(t.c, L::event_log_write_pointer, L::event_log_end - 1);
  ASSERT_TRUE(order(7));
  EXPECT_EQ(get(t.c, L::event_log_write_pointer), L::event_log_end + 24);
}

// The log's header lies in front of its entries; a write pointer that
// stands in it (the log set up while not recording) takes the order there.
TEST_F(DosOrderExecutor, AWritePointerInTheLogsHeaderStillLogsTheOrder) {
  // The image start is the lowest pointer accepted, as one byte below it is refused in the test
  // above. From log_area - 25 the pointer moves exactly onto the first regular entry, where the
  // end mark then goes.
  for (const u32 pointer : {L::event_log_image + 0u, log_area - 25}) {
    SCOPED_TRACE(testing::Message() << "pointer 0x" << std::hex << pointer);
    put(t.c, L::event_log_state, 1);
    put(t.c, L::event_log_write_pointer, pointer);
    put(t.c, L::frame_count, 99);
    ASSERT_TRUE(order(7, 1, 2, 3));
    EXPECT_EQ(rd8(t.c, pointer), 7);
    EXPECT_EQ(rd16(t.c, pointer + 3), 1);
    EXPECT_EQ(rd32(t.c, pointer + 21), 99u);
    EXPECT_EQ(rd32(t.c, pointer + 25 + 21), 0xFFFFFFFFu);
    EXPECT_EQ(get(t.c, L::event_log_write_pointer), pointer + 25);
  }
}

// Byte 93 picks the group, so 5 leads to the record 72 * 5 = 360 bytes into the table. The group
// receives the chosen action at 58 and the order's words at 44, 46 and 48, while the object's byte
// 152 gains bit 5: 0x01 becomes 0x21.
TEST_F(DosOrderExecutor, AnOrdinaryOrderStoresTheActionInTheObjectAndItsGroup) {
  wr8(t.c, object + 92, 1);
  wr8(t.c, object + 93, 5);
  wr8(t.c, object + 152, 0x01);
  put(t.c, L::skip_group_detail_flag, 1);
  action = 4;
  ASSERT_TRUE(order(1, 10, 20, 30));
  EXPECT_EQ(rd8(t.c, object + 90), 4);
  EXPECT_EQ(rd8(t.c, object + 152), 0x21);
  const u32 group = L::group_table + 72 * 5;
  EXPECT_EQ(rd8(t.c, group + 58), 4);
  EXPECT_EQ(rd16(t.c, group + 44), 10);
  EXPECT_EQ(rd16(t.c, group + 46), 20);
  EXPECT_EQ(rd16(t.c, group + 48), 30);
  // The action choice gets the order code in AL and AH, the object in EBP.
  const auto* choice = call_of(L::choose_action_for_mode);
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(choice->eax & 0xFFFF, 0x0101u);
  EXPECT_EQ(choice->ebp, object);
  EXPECT_EQ(called(), (std::vector<u32>{L::choose_action_for_mode.address, L::group_detail_code1_step.address}));
}

// The loop varies the action that the stub chooses, not the order code, which stays 1. The object
// still stores the action, but the 0xEE marks in the group must survive and the code 1 step must
// not run.
TEST_F(DosOrderExecutor, ActionsThatNeedNoGroupDetailLeaveTheGroupAlone) {
  for (u8 chosen : {8, 9, 11, 12}) {
    SCOPED_TRACE(int{chosen});
    t.forget_calls();
    wr8(t.c, object + 92, 1);
    wr8(t.c, object + 93, 5);
    const u32 group = L::group_table + 72 * 5;
    wr8(t.c, group + 58, 0xEE);
    wr16(t.c, group + 44, 0xEEEE);
    put(t.c, L::skip_group_detail_flag, 1);
    action = chosen;
    ASSERT_TRUE(order(1, 10, 20, 30));
    EXPECT_EQ(rd8(t.c, object + 90), chosen);
    EXPECT_EQ(rd8(t.c, group + 58), 0xEE);
    EXPECT_EQ(rd16(t.c, group + 44), 0xEEEE);
    EXPECT_EQ(call_of(L::group_detail_code1_step), nullptr);
  }
}

TEST_F(DosOrderExecutor, GroupDetailStepsRunForTheGroupOrdersWithTheirPointWrittenBack) {
  t.stub(L::group_detail_order_step.address, {.body = [](CpuState& c) {
           // The slot at ESP + 4 is the first argument, above the return address, and packs x in
           // the low word and y in the high one. The executor passes 0x00220011 and must read the
           // slot back afterwards, so that 0x33 and 0x44 reach object words 80 and 82.
           wr32(c, c.esp + 4, 0x00440033);  // the step moves the point
         }});
  for (u8 code : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(int{code});
    t.forget_calls();
    const bool passes_on = code != 4 && code != 6;
    ASSERT_TRUE(order(code, 0x11, 0x22, 0x33));
    EXPECT_EQ(call_of(L::find_group_detail_record_of_object) != nullptr, passes_on);
    const auto* step = call_of(L::group_detail_order_step);
    ASSERT_EQ(step != nullptr, passes_on);
    if (!passes_on) continue;
    EXPECT_EQ(step->arguments[0], 0x00220011u);
    EXPECT_EQ(t.calls()[0].ebp, object);
    EXPECT_EQ(rd16(t.c, object + 80), 0x33);  // the moved point reached the object
    EXPECT_EQ(rd16(t.c, object + 82), 0x44);
  }
  // With the flag set, a code that passed its point on above no longer does, not even as far as
  // looking up the detail record.
  put(t.c, L::skip_group_detail_flag, 1);
  t.forget_calls();
  ASSERT_TRUE(order(5, 1, 2, 3));
  EXPECT_EQ(call_of(L::find_group_detail_record_of_object), nullptr);
  EXPECT_EQ(call_of(L::group_detail_order_step), nullptr);
}

TEST_F(DosOrderExecutor, TheCommonTailSetsTheSavedPointAndTheFlags) {
  put(t.c, L::skip_group_detail_flag, 1);
  struct Case {
    u8 code;
    bool item_found;
    u8 flags103;    // after
    u8 item;        // +173 after
    u32 item_ax;    // the point asked about (0 when no call)
    u32 item_bx;
  };
  const Case cases[] = {
      {5, false, 0x00, 255, 20, 30},
      {5, true, 0x00, 1, 20, 30},
      {2, true, 0x80, 1, 10, 20},
      {3, true, 0x80, 255, 0, 0},
      {12, false, 0xA0, 255, 0, 0},  // bit 5 stays for code 12 only
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.code});
    t.forget_calls();
    map_item_found = k.item_found;
    action = 1;
    // 0xA8 has bits 7, 5 and 3 set. Bit 3 goes for each code listed, bit 5 stays for code 12
    // alone, and bit 7 goes for code 5: hence 0xA0, 0x80 and 0x00.
    wr8(t.c, object + 103, 0xA8);
    wr8(t.c, object + 49, 0x13);
    wr8(t.c, object + 108, 7);
    wr8(t.c, object + 173, 0);
    ASSERT_TRUE(order(k.code, 10, 20, 30));
    EXPECT_EQ(rd8(t.c, object + 103), k.flags103);
    EXPECT_EQ(rd8(t.c, object + 49), 0x03);
    EXPECT_EQ(rd8(t.c, object + 108), 0);
    EXPECT_EQ(rd8(t.c, object + 173), k.item);
    EXPECT_EQ(rd16(t.c, object + 80), 10);
    EXPECT_EQ(rd16(t.c, object + 82), 20);
    EXPECT_EQ(rd16(t.c, object + 84), 30);
    // Code 5 asks about words 2 and 3, code 2 about words 1 and 2. Codes 3 and 12 do not ask, so
    // byte 173 becomes 255 for code 3 even though the stub would report an item.
    const auto* item = call_of(L::find_map_item_at_point);
    ASSERT_EQ(item != nullptr, k.item_ax != 0);
    if (item) {
      EXPECT_EQ(item->eax & 0xFFFF, k.item_ax);
      EXPECT_EQ(item->ebx & 0xFFFF, k.item_bx);
    }
  }
}

// Here 8 and 9 are order codes, unlike the chosen actions 8 and 9 above. The flags, the item byte
// and the saved point keep their marks.
TEST_F(DosOrderExecutor, OrderCodesEightAndNineEndBeforeTheCommonTail) {
  put(t.c, L::skip_group_detail_flag, 1);
  for (u8 code : {8, 9}) {
    SCOPED_TRACE(int{code});
    wr8(t.c, object + 103, 0xA8);
    wr8(t.c, object + 173, 0);
    wr16(t.c, object + 80, 0x5555);
    ASSERT_TRUE(order(code, 10, 20, 30));
    EXPECT_EQ(rd8(t.c, object + 90), 1);  // the action is stored all the same
    EXPECT_EQ(rd8(t.c, object + 103), 0xA8);
    EXPECT_EQ(rd8(t.c, object + 173), 0);
    EXPECT_EQ(rd16(t.c, object + 80), 0x5555);
  }
}

// Carries word_2 because code 253 branches on its top bit: 0x8000 goes to the side state routine
// and 0x7FFF to the object pass.
struct PassedOn {
  u8 code;
  u16 word_2;
  recomp::Routine routine;
};

TEST_F(DosOrderExecutor, SpecialCodesPassTheirOrderToTheirRoutine) {
  const PassedOn cases[] = {
      {253, 0x8000, L::apply_side_state_order}, {253, 0x7FFF, L::object_pass_for_order_253},
      {252, 0, L::apply_order_252},             {251, 0, L::apply_group_detail_order},
      {248, 0, L::apply_object_order_248},      {247, 0, L::apply_order_247},
      {243, 0, L::apply_order_243},
  };
  // The high half is junk on purpose: code 248 must use only the low word as an object number, so
  // 3 becomes the record at 184 * 3 = 552 bytes into the table.
  put(t.c, L::order_object_pointer, 0xABCD0003);
  for (const PassedOn& k : cases) {
    SCOPED_TRACE(int{k.code});
    t.forget_calls();
    ASSERT_TRUE(order(k.code, 0x1234, k.word_2));
    EXPECT_EQ(called(), std::vector<u32>{k.routine.address});
  }
  t.forget_calls();
  ASSERT_TRUE(order(251, 0x1234));
  EXPECT_EQ(t.calls()[0].eax & 0xFF, 0x34u);
  t.forget_calls();
  ASSERT_TRUE(order(248));
  EXPECT_EQ(t.calls()[0].ebp, L::object_table + 184 * 3);
}

TEST_F(DosOrderExecutor, LevelTimeAndLinkEndMessageCodesStoreTheirValues) {
  // Word 1 is the low half of the new time and word 2 the high half.
  ASSERT_TRUE(order(241, 0x5678, 0x1234));
  EXPECT_EQ(get(t.c, L::level_time), 0x12345678u);
  ASSERT_TRUE(order(242));
  EXPECT_EQ(get(t.c, L::link_end_message_state), 2u);
  EXPECT_EQ(get(t.c, L::link_end_message_kind), 2u);
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(DosOrderExecutor, TheSelectionMaskCodeFillsTheMaskBlockBeforeSelecting) {
  put(t.c, L::order_object_pointer, 0xAAAA1111);
  // Gives each dword its own value, so a copy that repeats or swaps one is caught. The block is
  // four words, the low half of the object pointer and the order's three, followed by these six
  // dwords from offset 8.
  for (u32 k = 0; k < 6; ++k) wr32(t.c, L::order_dwords + 4 * k, 0x01010101u * (k + 1));
  ASSERT_TRUE(order(254, 0x2222, 0x3333, 0x4444));
  const u32 block = L::selection_mask_block;
  EXPECT_EQ(rd16(t.c, block), 0x1111);
  EXPECT_EQ(rd16(t.c, block + 2), 0x2222);
  EXPECT_EQ(rd16(t.c, block + 4), 0x3333);
  EXPECT_EQ(rd16(t.c, block + 6), 0x4444);
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(rd32(t.c, block + 8 + 4 * k), 0x01010101u * (k + 1));
  EXPECT_EQ(called(), (std::vector<u32>{L::load_selection_mask.address, L::select_objects_from_mask.address}));
}

// The asking side is the low byte of word 1; the 0x0100 added to it must be ignored. When it
// equals the local side the menu itself runs, otherwise a waiting routine does. The outer loop
// shows that link play makes no difference to this choice.
TEST_F(DosOrderExecutor, MenuRequestsActOnTheAskingSideAndWaitElsewhere) {
  struct Case {
    u8 code;
    bool local;
    recomp::Routine routine;
    u8 menu_kind;  // 0xEE: untouched
    u8 leave_notice;
  };
  const Case cases[] = {
      {250, true, L::pause_screen_dos, 0xEE, 0xEE},
      {250, false, L::wait_for_peer_menu, 0xEE, 0xEE},
      {249, true, L::in_game_menu_dos, 0xEE, 0xEE},
      {249, false, L::wait_for_peer_menu_watch, 0xEE, 0xEE},
      {246, true, L::apply_menu_order, 0, 0xEE},
      {246, false, L::wait_for_peer_menu, 0xEE, 0xEE},
      {244, true, L::apply_menu_order, 1, 1},
      {244, false, L::wait_for_peer_menu, 0xEE, 0xEE},
  };
  put(t.c, L::local_player_side, 2);
  for (u8 link : {0, 1}) {
    put(t.c, L::link_play_flag, link);
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << int{k.code} << (k.local ? " local" : " other") << " link " << int{link});
      t.forget_calls();
      put(t.c, L::paused_side, 0xEE);
      put(t.c, L::menu_order_kind, 0xEE);
      put(t.c, L::pending_leave_notice, 0xEE);
      const u8 side = k.local ? 2 : 3;
      ASSERT_TRUE(order(k.code, static_cast<u16>(0x0100 | side)));
      EXPECT_EQ(get(t.c, L::paused_side), side);
      EXPECT_EQ(called(), std::vector<u32>{k.routine.address});
      EXPECT_EQ(get(t.c, L::menu_order_kind), k.menu_kind);
      EXPECT_EQ(get(t.c, L::pending_leave_notice), k.leave_notice);
    }
  }
}

TEST_F(DosOrderExecutor, WhileTheInputModeWordIsSetMenuAndLeaveCodesChangeNothing) {
  // Bit 16 lies above the low word, so the codes are held back here only if the executor tests
  // more than the low 16 bits.
  put(t.c, L::input_mode_word, 0x10000);
  put(t.c, L::local_player_side, 2);
  put(t.c, L::link_play_flag, 1);
  for (u8 code : {250, 249, 246, 245, 244}) {
    for (u16 side : {2, 3}) {
      SCOPED_TRACE(testing::Message() << int{code} << " side " << side);
      put(t.c, L::paused_side, 0xEE);
      ASSERT_TRUE(order(code, side));
      EXPECT_EQ(get(t.c, L::paused_side), 0xEEu);
      EXPECT_EQ(get(t.c, L::link_play_flag), 1u);
    }
  }
  EXPECT_TRUE(t.calls().empty());
}

// Side 0 is not the local side, so that order removes a player and leaves link play on. Side 1 is
// local: after the removal the serial port is closed and the session exit entered, with link play
// off but the exit code 17 kept.
TEST_F(DosOrderExecutor, APlayerLeavingIsRemovedAndTheLocalOneEndsTheSession) {
  put(t.c, L::local_player_side, 1);
  put(t.c, L::link_play_flag, 1);
  put(t.c, L::link_exit_code, 17);
  ASSERT_TRUE(order(245, 0));
  EXPECT_EQ(called(), std::vector<u32>{L::remove_link_player.address});
  EXPECT_EQ(get(t.c, L::link_play_flag), 1u);

  t.forget_calls();
  ASSERT_TRUE(order(245, 1));
  EXPECT_EQ(called(), (std::vector<u32>{L::remove_link_player.address, L::close_serial_port.address,
                                        L::session_link_exit.address}));
  EXPECT_EQ(get(t.c, L::link_play_flag), 0u);
  EXPECT_EQ(get(t.c, L::link_exit_code), 17u);
  // The restart point is jumped to: it returns to the executor's caller.
  EXPECT_EQ(t.calls().back().return_address, recomp::testing::sentinel_return_address);
}

class DosStructureProduction : public ::testing::Test, public DosOrderExecutorWorld {
 protected:
  // Sets up a structure owned by side 2 that is producing type 6 and has type 4 in byte 64.
  // Progress is the difference of the dwords at 38 and 34, here 160 - 100 = 60; the 999 at 42 is a
  // mark for seeing whether kept progress changes.
  DosStructureProduction() {
    put(t.c, L::order_object_pointer, 0xFFFF0000u | structure_offset);  // only the low word counts
    wr32(t.c, structure + 30, region);
    wr8(t.c, region + 8, 2);
    wr8(t.c, structure + 4, 3);
    wr8(t.c, structure + 7, 6);
    wr8(t.c, structure + 10, 1);
    wr32(t.c, structure + 34, 100);
    wr32(t.c, structure + 38, 160);
    wr32(t.c, structure + 42, 999);
    wr8(t.c, structure + 64, 4);
    // Samples the progress during the call, because the executor clears that dword once the timer
    // returns and a check after the run would always find 0.
    t.stub(L::compute_record_timer_b.address,
           {.body = [](CpuState& c) { timer_saw_progress = rd32(c, c.ebp + 42); }});
    t.stub(L::compute_record_timer_a.address,
           {.body = [](CpuState& c) { timer_saw_progress = rd32(c, c.ebp + 42); }});
    timer_saw_progress = 0xDEAD;
  }
  static inline u32 timer_saw_progress = 0;
};

// Word 2 is the ordering side. As 3 is not the owner 2, the order ends before even the order check
// is called.
TEST_F(DosStructureProduction, AnOrderFromASideThatDoesNotOwnTheRegionChangesNothing) {
  ASSERT_TRUE(order(255, 7, 3));
  EXPECT_TRUE(t.calls().empty());
  EXPECT_EQ(rd8(t.c, structure + 7), 6);
  EXPECT_EQ(rd32(t.c, structure + 42), 999u);
}

// Type 255 cancels. The type that was running, 6, moves to byte 64, and the elapsed 60 is kept at
// 42.
TEST_F(DosStructureProduction, CancellingKeepsTheElapsedProgressWithoutTimers) {
  ASSERT_TRUE(order(255, 255, 2));
  EXPECT_TRUE(t.calls().empty());
  EXPECT_EQ(rd8(t.c, structure + 64), 6);
  EXPECT_EQ(rd8(t.c, structure + 7), 255);
  EXPECT_EQ(rd32(t.c, structure + 42), 60u);
  EXPECT_EQ(rd32(t.c, structure + 34), 0u);
  EXPECT_EQ(rd8(t.c, structure + 10), 0);
}

// The new type is compared with byte 64, which holds 4, not with the running type in byte 7. The
// last row shows this: byte 7 is already 7 from the row before, yet ordering 7 still hands the
// timer 0. Byte 4 picks the timer: 1 leads to timer a, 3 to timer b.
TEST_F(DosStructureProduction, ProgressIsKeptForTheTimerOnlyForTheSameTypeOrSideOneAlone) {
  struct Case {
    u8 type;
    u8 owner;
    u8 link;
    u8 structure_type;
    u32 progress_seen;
    recomp::Routine timer;
  };
  const Case cases[] = {
      {4, 2, 0, 3, 999, L::compute_record_timer_b},  // the same type again
      {4, 2, 1, 1, 999, L::compute_record_timer_a},
      {7, 2, 0, 3, 0, L::compute_record_timer_b},    // a new type
      {7, 1, 0, 3, 999, L::compute_record_timer_b},  // side 1 without link play
      {7, 1, 1, 1, 0, L::compute_record_timer_a},    // side 1 in link play
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int{k.type} << " owner " << int{k.owner} << " link "
                                    << int{k.link});
    t.forget_calls();
    wr32(t.c, structure + 42, 999);
    wr8(t.c, structure + 4, k.structure_type);
    wr8(t.c, region + 8, k.owner);
    put(t.c, L::link_play_flag, k.link);
    ASSERT_TRUE(order(255, k.type, k.owner));
    EXPECT_EQ(called(), (std::vector<u32>{L::structure_order_check.address, k.timer.address}));
    EXPECT_EQ(t.calls().back().ebp, structure);
    EXPECT_EQ(timer_saw_progress, k.progress_seen);
    EXPECT_EQ(rd8(t.c, structure + 7), k.type);
    EXPECT_EQ(rd32(t.c, structure + 42), 0u);  // cleared after the timer in every case
  }
}

}  // namespace
}  // namespace kolv
