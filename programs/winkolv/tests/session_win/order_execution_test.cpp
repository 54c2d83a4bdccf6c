/*
 * Tests execute_order, which carries out one order described by globals: a code, a subject, three
 * words and some dwords. order() writes the code and the words, scrambles the registers and runs
 * the routine; the subject and the session's state are set by the test beforehand. Most routines
 * an order leads to are stubbed, so a test sees which one was chosen, in what order and with which
 * registers, and reads the other effects from guest memory. The statics action and allied_sides
 * steer two stubs and are reset by the constructor of OrderWorld.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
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
namespace kept = recomp::testing::kept_registers;
using L = Win;

// Guest memory that the event log is pointed at; a test reads the written records from here.
constexpr u32 log_area = 0x550000;
// Record 9 of the 184-byte object table, the subject of an order unless a test names another.
constexpr u32 object = 0x509290 + 184 * 9;

// A guest machine with the routines reached from execute_order replaced by stubs. Tests that go
// through a table of cases build a new one each round, since both guest memory and the log of
// calls outlast a single order.
struct OrderWorld {
  OrderWorld() {
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    for (recomp::Routine r : {L::find_group_detail_record_of_object,
                              L::run_group_order_step,
                              L::prepare_code_1_order,
                              L::find_map_item_at_point,
                              L::check_structure_order,
                              L::compute_record_timer_a,
                              L::compute_record_timer_b,
                              L::pause_game,
                              L::show_link_menu,
                              L::wait_for_paused_side,
                              L::wait_for_link_menu_side,
                              L::show_link_side_screen,
                              L::order_ec_local_step,
                              L::remove_leaving_side,
                              L::link_session_tick,
                              L::notify_side_pair,
                              L::process_id_list,
                              L::announce_alliance_formed,
                              L::announce_alliance_broken,
                              L::set_side_colour_entries,
                              L::add_screen_message,
                              L::select_mode_value,
                              L::retime_structure_production,
                              L::order_fe_first_step,
                              L::order_fe_second_step,
                              L::order_fd_negative_step,
                              L::order_fd_step,
                              L::order_fc_step,
                              L::order_fb_step,
                              L::execute_group_select_order,
                              L::order_f7_structure_step,
                              L::order_f3_step,
                              L::show_side_message_order,
                              L::return_to_front_end})
      t.stub(r.address);
    // The action comes back in AL. It is chosen by the test and does not depend on the code, so
    // the effects of the two can be told apart.
    t.stub(L::choose_action_for_mode.address, {.body = [](CpuState& c) { recomp::set_al(c, action); }});
    // The count in DH; DL (the last relation + 1) holds a value that would
    // decide the other way.
    t.stub(L::clear_side_marker_table.address, {.body = [](CpuState& c) {
                                                  // With 2 sides allied DH is 2 and DL is 1, with 1
                                                  // allied DH is 1 and DL is 2, so a routine that read
                                                  // DL would fail the tests for too many allies.
                                                  recomp::set_dh(c, allied_sides);
                                                  recomp::set_dl(c, static_cast<u8>(3 - allied_sides));
                                                }});
    put(t.c, L::event_log_write_pointer, log_area);
    put(t.c, L::order_subject, object);
    // Four rows of four bytes, one row a side: the entry at 4 * a + b is b when a is allied with
    // b, and 255 when it is not.
    for (u32 i = 0; i < 16; ++i) wr8(t.c, L::side_relations + i, 255);
    action = 1;
    allied_sides = 0;
  }
  bool order(u8 code, u16 w0 = 0, u16 w1 = 0, u16 w2 = 0) {
    put(t.c, L::order_code, code);
    // All three words are written on each call, so nothing of an earlier order stays behind in
    // them.
    wr16(t.c, L::order_words, w0);
    wr16(t.c, L::order_words + 2, w1);
    wr16(t.c, L::order_words + 4, w2);
    // Fills the registers with junk, so that the routine cannot pass by finding a fitting value
    // left in one of them.
    t.poison_registers();
    return t.run(L::execute_order.address);
  }
  // The EAX and ECX of each logged call of the routine, in the order of the calls.
  std::vector<std::pair<u32, u32>> pairs_passed_to(recomp::Routine r) const {
    std::vector<std::pair<u32, u32>> out;
    for (const auto& call : t.calls())
      if (call.address == r.address) out.push_back({call.eax, call.ecx});
    return out;
  }
  std::size_t count(recomp::Routine r) const {
    std::size_t n = 0;
    for (const auto& call : t.calls()) n += call.address == r.address;
    return n;
  }
  static inline u8 action = 1;
  static inline u8 allied_sides = 0;
  GuestHarness t;
};

class Orders : public ::testing::Test, public OrderWorld {};

TEST_F(Orders, ALoggedOrderKeepsItsCodeBeforeFolding) {
  put(t.c, L::event_log_state, 1);
  put(t.c, L::frame_counter, 777);
  put(t.c, L::random_seed, 0xBEEF);
  ASSERT_TRUE(order(0x45, 100, 200, 3));
  EXPECT_EQ(rd8(t.c, log_area), 0x45);
  EXPECT_EQ(rd16(t.c, log_area + 1), 0xBEEF);
  EXPECT_EQ(rd16(t.c, log_area + 3), 100);
  EXPECT_EQ(rd16(t.c, log_area + 5), 200);
  EXPECT_EQ(rd16(t.c, log_area + 7), 3);
  // An object is logged as its offset in the table, 184 * 9 = 1656, and not as its address.
  EXPECT_EQ(rd32(t.c, log_area + 9), 184u * 9);
  EXPECT_EQ(rd32(t.c, log_area + 21), 777u);
  // Records are 25 bytes long with the frame number at 21. The frame of the record after the
  // newest is set to all ones, which ends the log; the next order overwrites it.
  EXPECT_EQ(rd32(t.c, log_area + 25 + 21), 0xFFFFFFFFu);
  EXPECT_EQ(get(t.c, L::event_log_write_pointer), log_area + 25);
  // Executed folded.
  EXPECT_EQ(get(t.c, L::order_code), 0x25u);
  // The logged code 0x45 is 0x20 more than the code that runs, 0x25; the flag keeps the fact that
  // it was folded.
  EXPECT_EQ(get(t.c, L::order_code_folded), 1u);
  EXPECT_EQ(t.calls()[0].address, L::choose_action_for_mode.address);
  EXPECT_EQ(t.calls()[0].eax & 0xFF, 0x25u);
}

TEST_F(Orders, PauseAndMenuOrdersAreNeverLoggedAndAFullLogTakesNoMore) {
  put(t.c, L::event_log_state, 1);
  put(t.c, L::side_event_value, 1);  // the codes then do nothing else
  ASSERT_TRUE(order(0xFA));
  ASSERT_TRUE(order(0xF9));
  EXPECT_EQ(get(t.c, L::event_log_write_pointer), log_area);
  ASSERT_TRUE(order(0xF8));
  EXPECT_EQ(get(t.c, L::event_log_write_pointer), log_area + 25);
  // A write pointer at the end of the area: the order runs unrecorded.
  put(t.c, L::event_log_write_pointer, L::event_log_end);
  // A known value where the frame number would go: it has to survive, as a record written here
  // would lie beyond the log.
  wr32(t.c, L::event_log_end + 21, 0x12345678);
  ASSERT_TRUE(order(0xF8));
  EXPECT_EQ(get(t.c, L::event_log_write_pointer), L::event_log_end);
  EXPECT_EQ(rd32(t.c, L::event_log_end + 21), 0x12345678u);
  // One of the two orders was logged, yet both ran: a full log does not stop an order.
  EXPECT_EQ(count(L::execute_group_select_order), 2u);
  // Not recording: nothing is written.
  put(t.c, L::event_log_state, 2);
  put(t.c, L::event_log_write_pointer, log_area);
  ASSERT_TRUE(order(0xF8));
  EXPECT_EQ(get(t.c, L::event_log_write_pointer), log_area);
}

TEST_F(Orders, CodesAbove127AreNotFolded) {
  // 0x90 is 144, above the limit of 127, so the code reaches the action choice as it was given.
  ASSERT_TRUE(order(0x90));
  EXPECT_EQ(get(t.c, L::order_code), 0x90u);
  EXPECT_EQ(get(t.c, L::order_code_folded), 0u);
  EXPECT_EQ(t.calls()[0].eax & 0xFF, 0x90u);
}

// Follows the effects of an object order, which hang partly on the code and partly on the action.
// Code 8 with action 3 shows the difference: the group takes the action, but there is no group
// step and no saved point.
TEST_F(Orders, AnObjectOrderSetsTheActionTheGroupAndTheSavedPoint) {
  struct Case {
    u8 code, action;
    bool group_step, group_written, saved;
    u8 map_item_hit;
  };
  const Case cases[] = {
      {1, 1, true, true, true, 255},     {5, 3, true, true, true, 1},      {2, 3, true, true, true, 1},
      {4, 8, false, false, true, 255},   {8, 3, false, true, false, 0x77}, {9, 12, false, false, false, 0x77},
      {12, 11, false, false, true, 255},
  };
  for (const Case& k : cases) {
    OrderWorld world;
    action = k.action;
    // Carry set reports a map item at the point; byte 173 then becomes 1 for codes 5 and 2, which
    // ask for it.
    world.t.stub(L::find_map_item_at_point.address, {.body = [](CpuState& c) { c.cf = 1; }});
    wr8(world.t.c, object + 92, 3);
    // Group number 7, from which the address of the group's record is worked out below.
    wr8(world.t.c, object + 93, 7);
    wr8(world.t.c, object + 103, 0xFF);
    wr8(world.t.c, object + 49, 0xFF);
    wr8(world.t.c, object + 108, 9);
    // A marker: it stays where no point is saved, and becomes 255 where one is saved without a map
    // item test.
    wr8(world.t.c, object + 173, 0x77);
    ASSERT_TRUE(world.order(k.code, 10, 20, 30));
    EXPECT_EQ(rd8(world.t.c, object + 90), k.action);
    EXPECT_EQ(rd8(world.t.c, object + 152) & 0x20, 0x20);
    EXPECT_EQ(world.count(L::run_group_order_step), k.group_step ? 1u : 0u) << int(k.code);
    const u32 group = L::group_records + 72 * 7;
    EXPECT_EQ(rd8(world.t.c, group + 58), k.group_written ? k.action : 0) << int(k.code);
    EXPECT_EQ(rd16(world.t.c, object + 80), k.saved ? 10 : 0) << int(k.code);
    EXPECT_EQ(rd8(world.t.c, object + 173), k.map_item_hit) << int(k.code);
    EXPECT_EQ(world.count(L::prepare_code_1_order), k.code == 1 ? 1u : 0u);
    if (k.saved) {
      // Starting from 0xFF, a saved point clears bit 0x08, and 0x20 as well unless the code is 12;
      // code 5 also clears 0x80. Code 12 thus leaves 0xF7, code 2 leaves 0xD7 and code 5 leaves
      // 0x57.
      u8 flags = 0xFF & ~0x08;
      if (k.code != 12) flags &= ~0x20;
      if (k.code == 5) flags &= ~0x80;
      EXPECT_EQ(rd8(world.t.c, object + 103), flags) << int(k.code);
      EXPECT_EQ(rd8(world.t.c, object + 49), 0xEF);
      EXPECT_EQ(rd8(world.t.c, object + 108), 0);
    }
  }
}

TEST_F(Orders, TheMapItemTestTakesTheWordsOfItsCode) {
  for (u8 code : {5, 2}) {
    OrderWorld world;
    ASSERT_TRUE(world.order(code, 10, 20, 30));
    const auto tests = world.pairs_passed_to(L::find_map_item_at_point);
    ASSERT_EQ(tests.size(), 1u);
    // Code 5 has its x in the second word, 20, and code 2 in the first, 10. Only the low half of
    // EAX is compared, since the point is a word.
    EXPECT_EQ(tests[0].first & 0xFFFF, code == 5 ? 20u : 10u);
  }
}

TEST_F(Orders, TheGroupStepKeepsTheOrderWords) {
  // The stub destroys the order words, so the saved point is right only if the words are kept
  // across the group step.
  t.stub(L::run_group_order_step.address, {.body = [](CpuState& c) { wr32(c, L::order_words, 0xDEADBEEF); }});
  ASSERT_TRUE(order(3, 10, 20, 30));
  EXPECT_EQ(rd16(t.c, object + 80), 10);
  EXPECT_EQ(rd16(t.c, object + 82), 20);
}

// Order 0xFF sets what a structure produces: the first word is the item, 255 to cancel, and the
// second is the side that gives the order.
TEST_F(Orders, StructureProductionChangesOnlyTheOwnersStructure) {
  constexpr u32 structure = L::structure_records + 80 * 2;
  constexpr u32 region = 0x524000;
  const auto setup = [&](OrderWorld& w, u8 type, u8 previous, u8 owner) {
    // For this order the subject is an offset in the table of 80-byte structures: 160 is structure
    // 2.
    put(w.t.c, L::order_subject, 160);
    // The owner is not in the structure itself but in byte 8 of the region its dword at 30 points
    // to.
    wr32(w.t.c, structure + 30, region);
    wr8(w.t.c, region + 8, owner);
    wr8(w.t.c, structure + 4, type);
    // Byte 7 is the item in production and byte 64 the one cancelled last. The dwords at 34 and 38
    // are 30 and 100, and the carry at 42 is 55.
    wr8(w.t.c, structure + 7, 4);
    wr8(w.t.c, structure + 64, previous);
    wr32(w.t.c, structure + 34, 30);
    wr32(w.t.c, structure + 38, 100);
    wr32(w.t.c, structure + 42, 55);
    wr8(w.t.c, structure + 10, 1);
  };
  {
    OrderWorld w;  // another side's order
    setup(w, 1, 9, 2);
    // Side 1 orders on a structure of side 2, so the item stays 4 and no routine is called.
    ASSERT_TRUE(w.order(0xFF, 6, 1));
    EXPECT_EQ(rd8(w.t.c, structure + 7), 4);
    EXPECT_EQ(w.t.calls().size(), 0u);
  }
  {
    OrderWorld w;  // cancel: the rest is kept for the same item
    setup(w, 1, 9, 2);
    ASSERT_TRUE(w.order(0xFF, 255, 2));
    // The cancelled item 4 moves to byte 64, and the carry becomes 100 - 30 = 70, replacing the
    // old 55 and not adding to it.
    EXPECT_EQ(rd8(w.t.c, structure + 64), 4);
    EXPECT_EQ(rd8(w.t.c, structure + 7), 255);
    EXPECT_EQ(rd32(w.t.c, structure + 42), 70u);
    EXPECT_EQ(rd32(w.t.c, structure + 34), 0u);
    EXPECT_EQ(rd8(w.t.c, structure + 10), 0);
  }
  struct Case {
    u8 type, previous, item, owner;
    bool link;
    u32 carry_seen;
  };
  // The timer routine sees the carry for the item cancelled last, and for a
  // side-1 structure in a game alone; otherwise 0.
  const Case cases[] = {
      {1, 6, 6, 2, false, 55}, {2, 5, 6, 2, false, 0}, {2, 5, 6, 1, false, 55}, {2, 5, 6, 1, true, 0}};
  for (const Case& k : cases) {
    OrderWorld w;
    setup(w, k.type, k.previous, k.owner);
    put(w.t.c, L::link_game_active, k.link);
    static u32 carry_seen;
    // The carry has to be read inside the timer routine, through the structure in EBP, because it
    // is cleared once the timer has used it.
    const auto timer = [](CpuState& c) { carry_seen = rd32(c, c.ebp + 42); };
    w.t.stub(L::compute_record_timer_a.address, {.body = timer});
    w.t.stub(L::compute_record_timer_b.address, {.body = timer});
    // The owner gives the order, so the ownership test of the first block is passed in each case.
    ASSERT_TRUE(w.order(0xFF, k.item, k.owner));
    EXPECT_EQ(rd8(w.t.c, structure + 7), k.item);
    // Type 1 is timed by routine a, type 2 by routine b.
    EXPECT_EQ(w.count(k.type == 1 ? L::compute_record_timer_a : L::compute_record_timer_b), 1u);
    EXPECT_EQ(carry_seen, k.carry_seen) << int(k.type) << int(k.owner) << k.link;
    EXPECT_EQ(rd32(w.t.c, structure + 42), 0u);
  }
}

TEST_F(Orders, EachSpecialCodeReachesItsRoutine) {
  struct Case {
    u8 code;
    u16 w0, w1;
    recomp::Routine routine;
  };
  // Code 0xFD takes its second word as signed: 0x8000 is the lowest negative value and 0x7FFF the
  // highest positive one, so the pair marks the border between its two steps.
  const Case cases[] = {
      {0xFE, 0, 0, L::order_fe_second_step},    {0xFD, 0, 0x8000, L::order_fd_negative_step},
      {0xFD, 0, 0x7FFF, L::order_fd_step},      {0xFC, 0, 0, L::order_fc_step},
      {0xFB, 0x1234, 0, L::order_fb_step},      {0xF8, 0, 0, L::execute_group_select_order},
      {0xF7, 0, 0, L::order_f7_structure_step}, {0xF3, 0, 0, L::order_f3_step},
      {0xEB, 0, 0, L::show_side_message_order}, {0xEA, 2, 0, L::retime_structure_production},
  };
  for (const Case& k : cases) {
    OrderWorld w;
    // The upper bytes are junk: code 0xF8 takes just the low byte, 7, as the number of an object
    // and passes that record's address in EBP.
    put(w.t.c, L::order_subject, 0x12345607);
    ASSERT_TRUE(w.order(k.code, k.w0, k.w1));
    EXPECT_EQ(w.count(k.routine), 1u) << std::hex << int(k.code);
    if (k.code == 0xFB) {
      // Only the low byte of the word 0x1234 is handed on.
      EXPECT_EQ(w.t.calls()[0].eax & 0xFF, 0x34u);
    }
    if (k.code == 0xF8) {
      EXPECT_EQ(w.t.calls()[0].ebp, L::object_table + 184 * 7);
    }
  }
}

TEST_F(Orders, CodeFECopiesTheOrderForItsSteps) {
  put(t.c, L::order_subject, 0xAAAA1234);
  // Six dwords, numbered so that a shifted copy would show.
  for (u32 k = 0; k < 6; ++k) wr32(t.c, L::order_dwords + 4 * k, 0x100 + k);
  ASSERT_TRUE(order(0xFE, 1, 2, 3));
  // The block begins with the low half of the subject, then the three words at 2, 4 and 6, then
  // the six dwords from 8 on; the last lies at 8 + 4 * 5 = 28.
  EXPECT_EQ(rd16(t.c, L::order_fe_block), 0x1234);
  EXPECT_EQ(rd16(t.c, L::order_fe_block + 6), 3);
  EXPECT_EQ(rd32(t.c, L::order_fe_block + 28), 0x105u);
  EXPECT_EQ(count(L::order_fe_first_step), 1u);
}

TEST_F(Orders, SmallCodesSetTheirGlobals) {
  ASSERT_TRUE(order(0xF2));
  EXPECT_EQ(get(t.c, L::two_line_message_state), 2u);
  EXPECT_EQ(get(t.c, L::two_line_message_state_b), 2u);
  ASSERT_TRUE(order(0xF1, 0x5678, 0x1234));
  // The first word is the low half of the time and the second the high half.
  EXPECT_EQ(get(t.c, L::play_time_seconds), 0x12345678u);
  ASSERT_TRUE(order(0xE9));
  EXPECT_EQ(get(t.c, L::display_lost_flag), 1u);
}

// The first word names the side that gave the order. On that side's machine the pause or menu
// routine itself runs; on the others a waiting routine does, and waited_side tells whom they wait
// for.
TEST_F(Orders, PauseMenuAndLeaveCodesActOnTheGivingSideAndAnswerElsewhere) {
  struct Case {
    u8 code;
    u8 side;
    recomp::Routine routine;
  };
  const Case cases[] = {
      {0xFA, 1, L::pause_game},
      {0xFA, 2, L::wait_for_paused_side},
      {0xF9, 1, L::show_link_menu},
      {0xF9, 0, L::wait_for_link_menu_side},
      {0xF6, 1, L::show_link_side_screen},
      {0xF4, 1, L::show_link_side_screen},
      {0xF6, 3, L::wait_for_paused_side},
      {0xEC, 1, L::order_ec_local_step},
      {0xEC, 0, L::wait_for_paused_side},
      {0xF5, 2, L::remove_leaving_side},
  };
  for (const Case& k : cases) {
    OrderWorld w;
    put(w.t.c, L::local_player_side, 1);
    // A value that no case uses as a side: code 0xF5 has to leave it, as nobody waits for a side
    // that is gone.
    put(w.t.c, L::waited_side, 0x99);
    ASSERT_TRUE(w.order(k.code, k.side));
    // Exactly one call, so the local and the waiting routine cannot both have run.
    ASSERT_EQ(w.t.calls().size(), 1u) << std::hex << int(k.code);
    EXPECT_EQ(w.t.calls()[0].address, k.routine.address) << std::hex << int(k.code);
    EXPECT_EQ(get(w.t.c, L::waited_side), k.code == 0xF5 ? 0x99u : k.side);
    if (k.code == 0xF4) {
      EXPECT_EQ(get(w.t.c, L::link_side_screen_byte), 1u);
      EXPECT_EQ(get(w.t.c, L::link_side_screen_owner), 1u);
    }
    // Nothing at all while a side event runs.
    OrderWorld blocked;
    put(blocked.t.c, L::side_event_value, 1);
    put(blocked.t.c, L::waited_side, 0x99);
    ASSERT_TRUE(blocked.order(k.code, k.side));
    EXPECT_TRUE(blocked.t.calls().empty());
    EXPECT_EQ(get(blocked.t.c, L::waited_side), 0x99u);
  }
}

TEST_F(Orders, TheLeavingSideItselfEndsTheLinkSessionAndGoesToTheFrontEnd) {
  put(t.c, L::local_player_side, 2);
  put(t.c, L::link_game_active, 1);
  put(t.c, L::exit_path_code, 5);
  ASSERT_TRUE(order(0xF5, 2));
  std::vector<u32> called;
  for (const auto& call : t.calls()) called.push_back(call.address);
  // The order matters: the side is removed and the link ticked once more before control passes to
  // the front end.
  EXPECT_EQ(called, (std::vector<u32>{L::remove_leaving_side.address, L::link_session_tick.address,
                                      L::return_to_front_end.address}));
  EXPECT_EQ(t.calls()[1].eax, 0u);
  // The link flag is cleared, while the exit code set beforehand stays at 5.
  EXPECT_EQ(get(t.c, L::link_game_active), 0u);
  EXPECT_EQ(get(t.c, L::exit_path_code), 5u);
}

TEST_F(Orders, AnAllianceOfSide0WithSides1And2TellsTheSidePairsInOrder) {
  put(t.c, L::link_game_active, 1);
  put(t.c, L::sides_in_play, 3);
  put(t.c, L::local_player_side, 2);
  // Row 2, the local side's own, gets a pattern. saved_local_relations has to hold it as it was
  // before the alliance changed the row.
  wr32(t.c, L::side_relations + 8, 0x44332211);
  // The second word is a mask of sides: 6 is binary 110, sides 1 and 2.
  ASSERT_TRUE(order(0xF0, 0, 6));
  // ECX is the side being told and EAX the one it is told about. Side 1 hears of 0 and 2, then
  // side 2 hears of 0 and 1; side 0, which gave the order, is not told.
  EXPECT_EQ(pairs_passed_to(L::notify_side_pair), (std::vector<std::pair<u32, u32>>{{0, 1}, {2, 1}, {0, 2}, {1, 2}}));
  const auto at = [&](u32 r, u32 col) { return rd8(t.c, L::side_relations + 4 * r + col); };
  EXPECT_EQ(at(0, 1), 1);
  EXPECT_EQ(at(1, 0), 0);
  EXPECT_EQ(at(0, 2), 2);
  EXPECT_EQ(at(2, 0), 0);
  EXPECT_EQ(at(1, 2), 2);
  EXPECT_EQ(at(2, 1), 1);
  EXPECT_EQ(at(0, 3), 255);
  EXPECT_EQ(rd32(t.c, L::saved_local_relations), 0x44332211u);
  EXPECT_EQ(count(L::announce_alliance_formed), 1u);
  EXPECT_EQ(count(L::set_side_colour_entries), 1u);
}

TEST_F(Orders, AnAllianceIsRefusedWithTooFewSidesOrTooManyAllied) {
  struct Case {
    u16 sides;
    u8 allied;
    bool link;
    bool formed;
  };
  // An alliance needs a link game, at least 3 sides, and one side left outside it. With 3 sides, 1
  // already allied passes and 2 is refused; with 4 the border lies between 2 and 3. The case of 2
  // sides with none allied fails by the number of sides alone.
  const Case cases[] = {{2, 0, true, false}, {3, 1, true, true},  {3, 2, true, false},
                        {4, 2, true, true},  {4, 3, true, false}, {3, 0, false, false}};
  for (const Case& k : cases) {
    OrderWorld w;
    allied_sides = k.allied;
    put(w.t.c, L::link_game_active, k.link);
    put(w.t.c, L::sides_in_play, k.sides);
    // Mask 2 names side 1 only, so a formed alliance gives one pair.
    ASSERT_TRUE(w.order(0xF0, 0, 2));
    EXPECT_EQ(w.count(L::notify_side_pair), k.formed ? 1u : 0u) << k.sides << int(k.allied) << k.link;
  }
}

TEST_F(Orders, BreakingAnAllianceClearsEveryNamedPair) {
  put(t.c, L::link_game_active, 1);
  // Starts with each side allied with each, so that an entry cleared by mistake would show.
  for (u32 i = 0; i < 16; ++i) wr8(t.c, L::side_relations + i, i & 3);
  // The mask 1001 names sides 0 and 3. Each pair is cleared in both rows, while the entry of side
  // 1 for side 2 stays.
  ASSERT_TRUE(order(0xEF, 1, 0b1001));
  EXPECT_EQ(pairs_passed_to(L::process_id_list), (std::vector<std::pair<u32, u32>>{{1, 0}, {1, 3}}));
  EXPECT_EQ(rd8(t.c, L::side_relations + 4 * 1 + 0), 255);
  EXPECT_EQ(rd8(t.c, L::side_relations + 4 * 0 + 1), 255);
  EXPECT_EQ(rd8(t.c, L::side_relations + 4 * 1 + 3), 255);
  EXPECT_EQ(rd8(t.c, L::side_relations + 4 * 3 + 1), 255);
  EXPECT_EQ(rd8(t.c, L::side_relations + 4 * 1 + 2), 2);
  EXPECT_EQ(count(L::announce_alliance_broken), 1u);
}

TEST_F(Orders, TheBrokenAllianceIsAnnouncedWithTheMaskedSideAndMask) {
  put(t.c, L::link_game_active, 1);
  // Side word 0x0105: the side is 5 AND 3 = 1, and EAX holds nothing else.
  ASSERT_TRUE(order(0xEF, 0x0105, 0x0109));
  ASSERT_EQ(count(L::announce_alliance_broken), 1u);
  for (const auto& call : t.calls()) {
    if (call.address != L::announce_alliance_broken.address) continue;
    EXPECT_EQ(call.eax, 1u);
    // The mask 0x0109 is cut to its low byte, 9, which names sides 0 and 3.
    EXPECT_EQ(call.edx & 0xFF, 9u);
  }
  EXPECT_EQ(pairs_passed_to(L::process_id_list), (std::vector<std::pair<u32, u32>>{{1, 0}, {1, 3}}));
}

TEST_F(Orders, AnAllianceIsAnnouncedOnTheToldSidesMachine) {
  constexpr u32 record = 0x5c0000, text = 0x5c1000;
  put(t.c, L::link_game_active, 1);
  put(t.c, L::local_player_side, 3);
  // The list holds pointers, so entry 1 has to be given a record before the message can be
  // written.
  wr32(t.c, L::alliance_message_records + 4 * 1, record);
  put(t.c, L::alliance_text, text);
  // The length byte counts itself: 4 stands for the three letters B, C and D that follow.
  wr8(t.c, text, 4);
  for (u32 i = 1; i < 4; ++i) wr8(t.c, text + i, 'A' + i);
  // Side 1 is allied with sides 0 and 2, the names that follow its own in the message.
  wr8(t.c, L::side_relations + 4 * 1 + 0, 0);
  wr8(t.c, L::side_relations + 4 * 1 + 2, 2);
  // Entry 0 is taken by side 2 and the others are free, marked 255; the announcement of side 1
  // goes into entry 1.
  for (u32 k = 0; k < 4; ++k) wr8(t.c, L::alliance_message_sides + k, k == 0 ? 2 : 255);
  // The name routine writes the side's digit.
  t.stub(L::append_side_name.address, {.body = [](CpuState& c) {
           // EDI is the write position and BL the number of names so far, so a comma comes before
           // each name but the first.
           if (recomp::bl(c)) wr8(c, c.edi++, ',');
           wr8(c, c.edi++, '0' + c.edx);
           recomp::set_bl(c, recomp::bl(c) + 1);
         }});
  // The second word is the side that is told, here the local side 3.
  ASSERT_TRUE(order(0xEE, 1, 3));
  // The record begins with the time the message has left, and its text starts at byte 5, ended by
  // a zero.
  EXPECT_EQ(rd32(t.c, record), 340u);
  std::string shown;
  for (u32 i = 0; rd8(t.c, record + 5 + i); ++i) shown += static_cast<char>(rd8(t.c, record + 5 + i));
  EXPECT_EQ(shown, "BCD1,0,2");
  EXPECT_EQ(rd8(t.c, L::alliance_message_sides + 1), 1);
  // A second announcement of the same side waits for the first to run out.
  ASSERT_TRUE(order(0xEE, 1, 3));
  // The three names are those of the first announcement, 1, 0 and 2; the second one wrote none.
  EXPECT_EQ(count(L::append_side_name), 3u);
  // Another machine shows nothing.
  wr32(t.c, record, 0);
  ASSERT_TRUE(order(0xEE, 1, 2));
  EXPECT_EQ(rd32(t.c, record), 0u);
}

TEST_F(Orders, TheEffectLevelSetsTheUsableEffectRecords) {
  struct Case {
    u8 level;
    bool link, high;
    u32 limit;
  };
  // Levels 0, 1 and 3 allow 500, 1000 and 2000 effect records.
  const Case cases[] = {{3, false, false, 2000}, {0, false, true, 500}, {1, true, false, 1000}};
  for (const Case& k : cases) {
    OrderWorld w;
    put(w.t.c, L::link_game_active, k.link);
    put(w.t.c, L::high_resolution_flag, k.high);
    put(w.t.c, L::local_player_side, 0);
    ASSERT_TRUE(w.order(0xED, k.level, 2));
    EXPECT_EQ(get(w.t.c, L::effect_level), k.level);
    EXPECT_EQ(get(w.t.c, L::effect_record_limit), k.limit);
    // The level is remembered in one of three places: one for link games, and outside them one for
    // each resolution.
    const auto saved = k.link ? L::effect_level_choice : k.high ? L::effect_level_high : L::effect_level_low;
    EXPECT_EQ(get(w.t.c, saved), k.level);
    ASSERT_EQ(w.count(L::add_screen_message), 1u);
    // The message names the side that changed the level, the order's second word, which here is
    // not the local side.
    EXPECT_EQ(w.t.calls()[0].ecx, 2u);
    EXPECT_EQ(w.t.calls()[0].eax & 0xFFFF, 64u);
  }
  OrderWorld mine;  // the machine of the side that changed it shows no message
  // The local side is left unset and side 0 gives the order, so the two are the same.
  ASSERT_TRUE(mine.order(0xED, 2, 0));
  EXPECT_EQ(mine.count(L::add_screen_message), 0u);
}

}  // namespace
}  // namespace kolv
