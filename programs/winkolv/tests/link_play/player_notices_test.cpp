// The Windows player notices: the screen messages about other players'
// orders, the short-name list, the alliance pop-up queue and the value
// order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "front_end_menus/message_boxes.h"
#include "link_play/link_windows.h"
#include "panic_message.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using L = Win;

// Runs routines of the Windows release on a guest machine and checks what they leave in registers,
// guest memory and the call log. Each fixture's constructor fills the cells a routine reads and
// puts recording stubs in place of the routines it calls, so a test sees the arguments rather than
// a drawn screen or a sent order. The log grows until it is forgotten, so a test that runs several
// cases and counts calls must clear it before each one. Most runs mark the registers first and
// then expect them back unchanged.
constexpr u32 texts = 0x3100000;
constexpr u32 records = 0x3110000;
constexpr u32 output = 0x3120000;

class PlayerNotices : public ReleaseHarness<Win> {
 public:
  static constexpr u8 local = 2;

  PlayerNotices() {
    put(L::local_player_side, local);
    // Each cell gets a pointer made from its own low address byte, so neighbouring cells differ by
    // 0x40 and a notice that takes the wrong text fails on ESI. A cell ending in 0x08, for
    // example, holds 0x3100080. Only the pointers are compared; no text is written there.
    for (u32 cell = L::side_message_text; cell <= L::alliance_formed_text; cell += 4) set_dword(cell, texts + cell % 0x100 * 0x10);
    stub(L::add_screen_message, {.body = {}, .kept = kept_registers::none});
  }
  std::vector<StubCall> messages() const { return calls_of(L::add_screen_message); }
  // The text argument is the cell, not the string: ESI must equal the pointer stored in it. EAX
  // and EBX are compared in their low 16 bits and ECX in its low byte, so the bits above may hold
  // anything.
  void expect_message(const StubCall& m, u32 text_pointer, u8 player) {
    EXPECT_EQ(m.eax & 0xFFFF, 64u);
    EXPECT_EQ(m.ebx & 0xFFFF, 64u);
    EXPECT_EQ(m.esi, dword(text_pointer));
    EXPECT_EQ(m.ecx & 0xFF, player);
  }
  // Runs a notice routine with marked registers and expects them all back.
  void run_kept(recomp::Routine r) {
    // EAX and EDX may carry the test's arguments, so they are put aside and written back after the
    // marking. The snapshot is taken after that, which makes the arguments part of what has to
    // come back.
    const u32 eax = t.c.eax, edx = t.c.edx;
    t.poison_registers();
    t.c.eax = eax;
    t.c.edx = edx;
    const CpuState before = t.c;
    run(r);
    expect_registers_kept(before);
  }
};

TEST_F(PlayerNotices, TheTargetNoticeIsShownOnlyOnTheMachineOfTheTarget) {
  put(L::order_args_x, 0x0300 | local);  // only the low byte names the player
  // The notice must name player 1, the low byte; a routine that took the high byte would name 5.
  put(L::order_args_y, 0x0501);
  run_kept(L::notify_if_local_target);
  ASSERT_EQ(messages().size(), 1u);
  expect_message(messages()[0], L::side_message_text, 0x01);

  // Without this the notice of the first run would still be in the log and the empty check below
  // would fail.
  t.forget_calls();
  put(L::order_args_x, 1);
  run_kept(L::notify_if_local_target);
  EXPECT_TRUE(messages().empty());
}

// The local player is 2, so the mask bit that counts is 1 << 2 = 4. Mask 0x0F with actor 2 fails
// on the actor, 0x04 with actor 1 passes on that bit alone, and 0x0B (binary 1011) has bit 2
// clear.
TEST_F(PlayerNotices, TheMaskNoticeNeedsAnotherActorAndTheLocalBit) {
  struct Case {
    u8 acting, mask;
    bool shown;
  };
  for (const Case k : {Case{local, 0x0F, false}, Case{1, 0x0F, true}, Case{1, 0x04, true}, Case{3, 0x0B, false},
                       Case{0, 0x00, false}}) {
    t.forget_calls();
    // The bits above the arguments are filled so that a routine testing more than the low word of
    // EAX or the low byte of EDX gives a wrong answer.
    t.c.eax = 0xAAAA0000u | k.acting;
    t.c.edx = 0xBBBBBB00u | k.mask;
    run_kept(L::notify_if_in_player_mask);
    ASSERT_EQ(messages().size(), k.shown ? 1u : 0u) << int{k.acting} << " " << int{k.mask};
    if (k.shown) expect_message(messages()[0], L::alliance_broken_text, k.acting);
  }
}

// The local player's row of the table is compared with the snapshot entry by entry, and the first
// changed entry that names another player is announced. In the third case entry 0 became 255 and
// entry 1 became 2, both passed over, entry 2 is the same, and entry 3 went from 1 to 3, so player
// 3 is named.
TEST_F(PlayerNotices, AChangedEntryGivesAtMostOneNotice) {
  struct Case {
    u8 player;
    u8 entries[4];
    int shown;  // the entry named, -1 = none
  };
  // The snapshot is 0, 255, 2, 1.
  const u8 snapshot[4] = {0, 255, 2, 1};
  const Case cases[] = {
      {0, {0, 255, 2, 1}, -1},           // all as in the snapshot
      {local, {3, 3, 3, 3}, -1},         // the local player's own change
      {1, {255, local, 2, 3}, 3},        // none, the local player, unchanged, then 3
      {1, {1, 0, 2, 1}, 1},              // the first change wins
      {3, {255, 255, 255, 255}, -1},     // no entries
  };
  for (const Case& k : cases) {
    t.forget_calls();
    for (u32 i = 0; i < 4; ++i) {
      set_byte(L::saved_local_relations + i, snapshot[i]);
      set_byte(L::alliance_table + 4 * local + i, k.entries[i]);
      set_byte(L::alliance_table + 4 * 1 + i, 1);  // another player's row plays no part
    }
    t.c.eax = 0x12345600u | k.player;
    run_kept(L::notify_changed_entry);
    ASSERT_EQ(messages().size(), k.shown < 0 ? 0u : 1u) << int{k.player};
    if (k.shown >= 0) expect_message(messages()[0], L::alliance_formed_text, static_cast<u8>(k.shown));
  }
}

// A comma comes first when the count in BL is not zero, then at most five characters of the name.
// No terminator is written; EDI comes back just past the last character so that the next name can
// follow on.
TEST_F(PlayerNotices, ShortNamesAreJoinedWithCommasAndCutAtFiveCharacters) {
  struct Case {
    std::string name;
    u8 written;
    std::string out;
  };
  const Case cases[] = {{"Ab", 0, "Ab"}, {"Ab", 1, ",Ab"}, {"Abcdefg", 0, "Abcde"}, {"Abcde", 3, ",Abcde"}, {"", 2, ","}};
  for (const Case& k : cases) {
    const u32 name = texts + 0x800;
    // The loop runs one step past the name to write its zero terminator, which also ends the name
    // after a longer one from an earlier case.
    for (u32 i = 0; i <= k.name.size(); ++i) set_byte(name + i, i < k.name.size() ? static_cast<u8>(k.name[i]) : 0);
    set_dword(L::player_label_table + 4 * 3, name);
    // The filler shows any byte written too far. The longest result is six characters, so the byte
    // checked after it still lies within these 16.
    for (u32 i = 0; i < 16; ++i) set_byte(output + i, 0xEE);
    t.c.eax = 0x11111111;
    t.c.ecx = 0x22222222;
    t.c.esi = 0x33333333;
    t.c.edx = 3;
    t.c.ebx = 0x44444400u | k.written;
    t.c.edi = output;
    run(L::append_short_name);
    std::string got;
    for (u32 i = 0; i < k.out.size(); ++i) got += static_cast<char>(byte(output + i));
    EXPECT_EQ(got, k.out);
    EXPECT_EQ(byte(output + static_cast<u32>(k.out.size())), 0xEE) << "nothing past the last character";
    EXPECT_EQ(t.c.edi, output + k.out.size());
    // The count rises even for an empty name: BL goes from 2 to 3 although only the comma was
    // written. The upper 24 bits of EBX must survive the addition.
    EXPECT_EQ(t.c.ebx, 0x44444400u | static_cast<u8>(k.written + 1));
    EXPECT_EQ(t.c.eax, 0x11111111u);
    EXPECT_EQ(t.c.ecx, 0x22222222u);
    EXPECT_EQ(t.c.esi, 0x33333333u);
    EXPECT_EQ(t.c.edx, 3u);
  }
}

// --- The pop-up queue --------------------------------------------------

class NoticePopupQueue : public ReleaseHarness<Win> {
 public:
  // Per answer call: the head passed, the answer dword and box B's open
  // dword seen at the call.
  struct Answer {
    u32 eax, answer, open;
  };
  std::vector<Answer> answers;

  NoticePopupQueue() {
    // The first dword of a record is its countdown, and the box is given the address 4 bytes
    // further on.
    for (u32 k = 0; k < 4; ++k) set_dword(L::alliance_message_records + 4 * k, record(k));
    set_dword(L::notice_popup_first_text, 0x3130000);
    set_dword(L::notice_popup_second_text, 0x3130100);
    stub(L::open_message_box_b, {.body = {}, .kept = kept_registers::none});
    stub(L::answer_alliance_request,
         {.body =
              [this](CpuState& c) {
                // The call is already in the log when the body runs, so the last entry is this
                // one. The answer and the open dword have to be read here, because the routine
                // shuts the box after the call returns.
                const StubCall& call = t.calls().back();
                answers.push_back({call.eax, recomp::get(c, L::alliance_answer),
                                   recomp::rd32(c, L::message_box_b + message_box::open)});
              },
          .kept = kept_registers::none});
    queue({255, 255, 255, 255});
    // The answer and the two box dwords start at 1, so a 0 seen later proves that the routine
    // wrote it.
    put(L::alliance_answer, 1u);
    set_dword(L::message_box_b + message_box::open, 1);
    set_dword(L::message_box_b + message_box::dragging, 1);
  }
  static constexpr u32 record(u32 k) { return records + 0x100 * k; }
  // Reads four entries, so a shorter vector would be read past its end. 255 marks a free slot.
  void queue(std::vector<u8> q) {
    for (u32 i = 0; i < 4; ++i) set_byte(L::NoticeQueue + i, q[i]);
  }
  std::vector<u8> queue() {
    std::vector<u8> q;
    for (u32 i = 0; i < 4; ++i) q.push_back(byte(L::NoticeQueue + i));
    return q;
  }
  void run_kept() {
    t.poison_registers();
    const CpuState before = t.c;
    run(L::run_notice_popup_queue);
    expect_registers_kept(before);
  }
};

TEST_F(NoticePopupQueue, AnEmptyQueueDoesNothing) {
  // A countdown is set for a record that is not queued; it must stay at 340.
  set_dword(record(0), 340);
  run_kept();
  EXPECT_TRUE(t.calls().empty());
  EXPECT_EQ(dword(record(0)), 340u);
}

// The first call draws the box and takes the countdown from 340 to 339. The next 100 calls only
// count, which leaves 239 and still one box.
TEST_F(NoticePopupQueue, ANewPopupIsDrawnOnceThenCountsDown) {
  queue({1, 255, 255, 255});
  set_dword(record(1), 340);
  run_kept();
  ASSERT_EQ(calls_of(L::open_message_box_b).size(), 1u);
  const StubCall box = calls_of(L::open_message_box_b)[0];
  EXPECT_EQ(box.ebp, record(1) + 4);
  EXPECT_EQ(box.esi, 0x3130100u);
  EXPECT_EQ(box.edi, 0x3130000u);
  EXPECT_EQ(box.eax, 100u);
  EXPECT_EQ(box.ebx, 100u);
  EXPECT_EQ(dword(record(1)), 339u);
  for (u32 i = 0; i < 100; ++i) run_kept();
  EXPECT_EQ(calls_of(L::open_message_box_b).size(), 1u);
  EXPECT_EQ(dword(record(1)), 239u);
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(queue(), (std::vector<u8>{1, 255, 255, 255}));
}

// Record 3 goes from 1 to 0, so it is answered with 0 while its box is still open. The box is then
// shut, the queue moves up, and record 0 is drawn and counted down to 339 before the routine
// returns.
TEST_F(NoticePopupQueue, AnExpiredPopupIsRefusedAndTheNextStartsInTheSameCall) {
  queue({3, 0, 255, 255});
  set_dword(record(3), 1);
  set_dword(record(0), 340);
  run_kept();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].eax, 3u);
  EXPECT_EQ(answers[0].answer, 0u);
  EXPECT_EQ(answers[0].open, 1u) << "the box is shut after the answer";
  EXPECT_EQ(dword(L::message_box_b + message_box::open), 0u);
  EXPECT_EQ(dword(L::message_box_b + message_box::dragging), 0u);
  EXPECT_EQ(queue(), (std::vector<u8>{0, 255, 255, 255}));
  EXPECT_EQ(calls(), (std::vector<u32>{L::answer_alliance_request.address, L::open_message_box_b.address}));
  EXPECT_EQ(calls_of(L::open_message_box_b)[0].ebp, record(0) + 4);
  EXPECT_EQ(dword(record(3)), 0u);
  EXPECT_EQ(dword(record(0)), 339u);
}

// Each record runs out as it reaches the head, so the routine must go round again until it meets
// 255. The answers come in queue order and no box is drawn in between.
TEST_F(NoticePopupQueue, AFullQueueOfExpiringPopupsEmptiesInOneCall) {
  queue({0, 1, 2, 3});
  for (u32 k = 0; k < 4; ++k) set_dword(record(k), 1);
  run_kept();
  ASSERT_EQ(answers.size(), 4u);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(answers[k].eax, k);
  EXPECT_EQ(queue(), (std::vector<u8>{255, 255, 255, 255}));
  EXPECT_TRUE(calls_of(L::open_message_box_b).empty());
}

// --- The value order ---------------------------------------------------

class ValueOrder : public ReleaseHarness<Win> {
 public:
  // The flag is read inside the stub because it is back to 0 once the routine returns.
  std::vector<u8> flag_at_submit;
  ValueOrder() {
    put(L::local_player_side, 3);
    // The two current values differ, so a test can tell which one was compared: 1 outside a link
    // game, 2 inside one.
    put(L::rate_setting_single, 1);
    put(L::production_rate_link, 2);
    put(L::order_code, 9);
    put(L::order_args_x, 0xAAAA);
    put(L::order_args_y, 0xBBBB);
    stub(L::submit_order, {.body = [this](CpuState& c) { flag_at_submit.push_back(recomp::get(c, L::internal_order_flag)); },
                           .kept = kept_registers::none});
  }
  void submit(u32 eax) {
    t.poison_registers();
    t.c.eax = eax;
    const CpuState before = t.c;
    run(L::submit_value_order);
    expect_registers_kept(before);
  }
};

// Only the low byte is compared: 0x0101 matches 1 and 0x0302 matches 2 despite their high bytes.
// The order cells must keep the values set by the constructor.
TEST_F(ValueOrder, TheCurrentValueSubmitsNothing) {
  put(L::link_play_active, 0);
  submit(0x0101);
  put(L::link_play_active, 1);
  submit(0x0302);
  EXPECT_TRUE(t.calls().empty());
  EXPECT_EQ(get(L::order_code), 9);
  EXPECT_EQ(get(L::order_args_x), 0xAAAA);
}

// Each case submits the value that is current in the other mode, so comparing with the wrong cell
// would submit nothing.
TEST_F(ValueOrder, ANewValueBecomesOrder234OfTheLocalPlayer) {
  struct Case {
    u8 linked;
    u32 eax;
  };
  // Outside a link game the link value plays no part, and the other way
  // round.
  for (const Case k : {Case{0, 0x12340002}, Case{1, 0x00000001}}) {
    t.forget_calls();
    flag_at_submit.clear();
    put(L::link_play_active, k.linked);
    // Set again for each case, since the previous one replaced the low byte with player 3.
    put(L::order_args_y, 0xBBBB);
    submit(k.eax);
    ASSERT_EQ(calls_of(L::submit_order).size(), 1u) << int{k.linked};
    EXPECT_EQ(flag_at_submit, (std::vector<u8>{1}));
    EXPECT_EQ(get(L::internal_order_flag), 0);
    EXPECT_EQ(get(L::order_code), 234);
    EXPECT_EQ(get(L::order_args_x), static_cast<u16>(k.eax));
    EXPECT_EQ(get(L::order_args_y), 0xBB03) << "only the low byte takes the player";
  }
}

TEST_F(ValueOrder, TheEntryInsideTheRoutineStops) {
  EXPECT_NE(recomp::testing::panic_message([&] { t.run(Win::submit_value_order_inside.address); })
                .find("inside another routine"),
            std::string::npos);
}

}  // namespace
}  // namespace kolv
