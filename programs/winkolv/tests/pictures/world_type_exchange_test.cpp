// The DOS link set-up's exchange of the chosen world type: what each machine
// sends, which messages it looks for, and the world type it keeps.
#include <functional>
#include <string>

#include "../core_services/release_harness.h"

namespace kolv::testing {
namespace {

using L = Dos;

class WorldTypeExchange : public ReleaseHarness<Dos> {
 public:
  // What happened in one step, in order: "send W3", "look W0", "look S2",
  // "select".
  std::vector<std::string> events;
  // Decides whether a looked-for message is pending: its record and digit.
  std::function<bool(u32 record, u8 digit)> pending = [](u32, u8) { return false; };

  WorldTypeExchange() {
    stub(L::poll_serial_link, {.body =
                                   [this](CpuState& c) {
                                     const StubCall& call = t.calls().back();
                                     EXPECT_EQ(call.ecx, 9u);
                                     events.push_back("send " + message(c, call.esi));
                                   },
                               .kept = kept_registers::none});
    stub(L::reset_link_message_buffers, {.body =
                                             [this](CpuState& c) {
                                               const u32 record = t.calls().back().esi;
                                               events.push_back("look " + message(c, record));
                                               const bool hit = pending(record, recomp::rd8(c, record + 6));
                                               recomp::put(c, L::link_match_count, hit ? 1 : 0);
                                             },
                                         .kept = kept_registers::none});
    stub(L::select_com_port, {.body = [this](CpuState&) { events.push_back("select"); },
                              .kept = kept_registers::none});
    // The fixed bytes of the two messages.
    for (u32 i = 0; i < 9; ++i) {
      set_byte(L::world_type_link_record + i, 0x40 + i);
      set_byte(L::side_link_record + i, 0x50 + i);
    }
  }

  static std::string message(CpuState& c, u32 record) {
    if (record != L::world_type_link_record && record != L::side_link_record) return "?";
    return std::string(record == L::world_type_link_record ? "W" : "S") +
           static_cast<char>(recomp::rd8(c, record + 6));
  }
  void step() {
    events.clear();
    t.poison_registers();
    run(L::exchange_link_world_type);
  }
  static std::vector<std::string> listening() {
    std::vector<std::string> out;
    for (char d = '0'; d <= '5'; ++d) out.push_back(std::string("look W") + d);
    return out;
  }
};

TEST_F(WorldTypeExchange, OtherMachinesSendTheirSideEveryThirtyStepsOnMessageLinks) {
  struct Case {
    u8 link_kind, countdown;
    bool sends;
    u8 countdown_after;
  };
  const Case cases[] = {
      {2, 1, true, 30}, {3, 1, true, 30}, {2, 5, false, 4}, {2, 0, false, 255},
      // Links below 2 (as signed bytes) carry no side messages.
      {1, 1, false, 1}, {0, 1, false, 1}, {0x80, 1, false, 1}, {0xFF, 1, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.link_kind) << " " << int(k.countdown));
    put(L::local_player_side, 2);
    put(L::link_kind, k.link_kind);
    put(L::link_exchange_countdown, k.countdown);
    step();
    std::vector<std::string> expected;
    if (k.sends) expected.push_back("send S2");
    for (const std::string& e : listening()) expected.push_back(e);
    expected.push_back("select");
    EXPECT_EQ(events, expected);
    EXPECT_EQ(get(L::link_exchange_countdown), k.countdown_after);
    // Only the digit bytes of the messages change.
    EXPECT_EQ(byte(L::side_link_record + 5), 0x55);
    EXPECT_EQ(byte(L::side_link_record + 7), 0x57);
    EXPECT_EQ(byte(L::world_type_link_record + 5), 0x45);
    EXPECT_EQ(byte(L::world_type_link_record + 7), 0x47);
  }
}

TEST_F(WorldTypeExchange, OtherMachinesTakeTheHighestWorldTypeHeard) {
  struct Case {
    std::string heard;  // digits pending, one character per pending message
    u8 world_type;
    std::vector<std::string> looks;
  };
  const auto looks = [](std::string extra) {
    // The six digits in order, a digit heard looked for once more per match.
    std::vector<std::string> out;
    for (char d = '0'; d <= '5'; ++d) {
      out.push_back(std::string("look W") + d);
      for (char e : extra)
        if (e == d) out.push_back(std::string("look W") + d);
    }
    return out;
  };
  const Case cases[] = {
      {"", 9, looks("")},
      {"0", 0, looks("0")},
      {"24", 4, looks("24")},
      {"33", 3, looks("33")},
      {"5", 5, looks("5")},
      {"135", 5, looks("135")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.heard);
    put(L::local_player_side, 1);
    put(L::link_kind, 0);
    put(L::current_world_type, 9);
    std::string left = k.heard;
    pending = [&left](u32 record, u8 digit) {
      if (record != L::world_type_link_record) return false;
      const size_t at = left.find(static_cast<char>(digit));
      if (at == std::string::npos) return false;
      left.erase(at, 1);
      return true;
    };
    step();
    std::vector<std::string> expected = k.looks;
    expected.push_back("select");
    EXPECT_EQ(events, expected);
    EXPECT_EQ(get(L::current_world_type), k.world_type);
    EXPECT_EQ(get(L::link_exchange_countdown), 0);  // not counted on this link
  }
}

TEST_F(WorldTypeExchange, AWorldTypeThatMatchesForEverEndsTheStep) {
  put(L::local_player_side, 3);
  put(L::link_kind, 0);
  pending = [](u32, u8 digit) { return digit == '4'; };
  step();
  EXPECT_EQ(events.back(), "select");
  EXPECT_EQ(events[events.size() - 2], "look W5");
  EXPECT_EQ(get(L::current_world_type), 4);
  EXPECT_LT(events.size(), 600u);
}

TEST_F(WorldTypeExchange, TheFirstMachineSendsItsWorldTypeWhenChangedOrEverySixtySteps) {
  struct Case {
    u8 link_kind, world_type, sent, countdown;
    bool sends;
    u8 countdown_after;
  };
  const Case cases[] = {
      {0, 3, 2, 17, true, 60},   // changed
      {0, 3, 255, 17, true, 60}, // asked for at the next step
      {0, 3, 3, 17, false, 16},  // unchanged
      {0, 3, 3, 1, true, 60},    // unchanged, the countdown runs out
      {1, 0, 0, 0, false, 255},  // unchanged, the countdown wraps
      {2, 5, 1, 30, true, 60},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.world_type) << " " << int(k.sent) << " " << int(k.countdown));
    put(L::local_player_side, 0);
    put(L::link_kind, k.link_kind);
    put(L::side_reply_marks, 0xFFFFFFFFu);
    put(L::current_world_type, k.world_type);
    put(L::world_type_sent, k.sent);
    put(L::link_exchange_countdown, k.countdown);
    step();
    std::vector<std::string> expected;
    if (k.sends) expected.push_back(std::string("send W") + static_cast<char>('0' + k.world_type));
    expected.push_back("select");
    EXPECT_EQ(events, expected);
    EXPECT_EQ(get(L::link_exchange_countdown), k.countdown_after);
    EXPECT_EQ(get(L::world_type_sent), k.sends ? k.world_type : k.sent);
  }
}

TEST_F(WorldTypeExchange, TheFirstMachineMarksTheSidesItHears) {
  struct Case {
    u8 link_kind;
    u32 marks;
    std::string heard;  // sides whose message is pending
    u32 marks_after;
    bool probes, all_heard;
  };
  const Case cases[] = {
      {2, 0x00000000, "13", 0xFF00FF00, true, false},
      // The first machine's own byte is never set here.
      {2, 0x00000000, "123", 0xFFFFFF00, true, false},
      {3, 0x00FF00FF, "13", 0xFFFFFFFF, true, true},
      {2, 0x000000FF, "", 0x000000FF, true, false},
      // All heard: nothing more is looked for.
      {2, 0xFFFFFFFF, "123", 0xFFFFFFFF, false, false},
      // Links below 2 carry no side messages.
      {1, 0x000000FF, "123", 0x000000FF, false, false},
      {0xFE, 0x000000FF, "123", 0x000000FF, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.link_kind) << " " << std::hex << k.marks << " " << k.heard);
    put(L::local_player_side, 0);
    put(L::link_kind, k.link_kind);
    put(L::side_reply_marks, k.marks);
    put(L::current_world_type, 2);
    put(L::world_type_sent, 2);
    put(L::link_exchange_countdown, 10);
    pending = [&k](u32 record, u8 digit) {
      return record == L::side_link_record && k.heard.find(static_cast<char>(digit)) != std::string::npos;
    };
    step();
    std::vector<std::string> expected;
    if (k.probes) expected = {"look S1", "look S2", "look S3"};
    // Once every side is heard, the world type goes out at once.
    if (k.all_heard) expected.push_back("send W2");
    expected.push_back("select");
    EXPECT_EQ(events, expected);
    EXPECT_EQ(get(L::side_reply_marks), k.marks_after);
    EXPECT_EQ(get(L::link_exchange_countdown), k.all_heard ? 60 : 9);
  }
}

}  // namespace
}  // namespace kolv::testing
