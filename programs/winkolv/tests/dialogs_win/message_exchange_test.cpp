/*
 * Checks how game and control messages are packed, sent, received and traced, using a session
 * object that records sends and hands out queued messages. A game message is a ten-byte header and
 * its payload, a control message just two dwords. Game sends take their number from
 * network_message_counter, and game traffic in both directions notes the latest number per player
 * in network_sequence_table. Tests that expect traffic call with_object() first, since without an
 * object the routines return 0 and call nothing.
 */
#include "network_session_fixture.h"

namespace kolv::testing {
namespace {

// The two headers are six bytes each; payload_pointer receives the address of a payload, not its
// bytes.
constexpr u32 send_header = 0x00575a91, receive_header = 0x00575ab3, payload_pointer = 0x00575a7d;
constexpr u32 payload_source = 0x00706000;

class MessageExchangeTest : public NetworkSessionFixture {
 protected:
  MessageExchangeTest() {
    stub(L::empty_hook, "empty_hook");
    stub(L::test_session_players, "test_session_players", [this](CpuState& c) { c.eax = session_incomplete; });
    stub(L::send_leave_reply_and_end, "send_leave_reply_and_end");
    // The filled high half would push the table index far out of range if the whole dword were
    // used.
    put(t.c, L::link_index, 0xABCD0002);  // player number 2 in the low word
    // Only the type is set here; the send itself fills in length and sender.
    wr16(t.c, send_header, 3);
  }
  u32 send(u32 length) { return call(L::send_network_message, {send_header, 6, payload_source, length, 1}); }
  u32 receive() { return call(L::receive_network_message, {receive_header, 6, payload_pointer}); }
  // Type 3, length 7, sender 2 and sequence 1 give 03 00 07 00 02 00 01 00 00 00, followed by the
  // payload. The length is not tied to the payload's real size, so a test can claim 2000 bytes and
  // supply none.
  static std::vector<u8> game_message(u16 type, u16 length, u16 sender, u32 sequence, std::vector<u8> payload) {
    std::vector<u8> out = {static_cast<u8>(type), static_cast<u8>(type >> 8), static_cast<u8>(length),
                           static_cast<u8>(length >> 8), static_cast<u8>(sender), static_cast<u8>(sender >> 8)};
    for (u32 i = 0; i < 4; ++i) out.push_back(static_cast<u8>(sequence >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  }
  u32 sequence_entry(u32 i) { return rd32(t.c, L::network_sequence_table + 4 * i); }
  u32 session_incomplete = 0;
};

TEST_F(MessageExchangeTest, WithoutAnObjectNothingIsSentOrReceived) {
  put(t.c, L::network_message_counter, 7);
  EXPECT_EQ(call(L::send_network_control_message, {1, 2}), 0u);
  EXPECT_EQ(send(4), 0u);
  u32 out = 0x00707000;
  EXPECT_EQ(call(L::receive_network_control_message, {out}), 0u);
  EXPECT_EQ(receive(), 0u);
  // Not even the session test or the trace hook is reached.
  EXPECT_TRUE(t.calls().empty());
  EXPECT_EQ(get(t.c, L::network_message_counter), 7u);
}

TEST_F(MessageExchangeTest, ControlMessagesAreTwoDwordsSentGuaranteedToAll) {
  with_object();
  method_result = 0x8877001E;
  EXPECT_EQ(call(L::send_network_control_message, {0x11223344, 0x55}), 0x8877001Eu);  // the error goes back
  ASSERT_EQ(sent.size(), 1u);
  // The 0 addresses all players, the 1 asks for guaranteed delivery, and 8 is the size of two
  // dwords.
  EXPECT_EQ(sent[0].arguments,
            (std::vector<u32>{session_test_object, local_player, 0, 1, L::NetworkControlBuffer, 8}));
  EXPECT_EQ(dword_at(sent[0].data, 0), 0x11223344u);
  EXPECT_EQ(dword_at(sent[0].data, 4), 0x55u);
}

TEST_F(MessageExchangeTest, TheSendModeChoosesTheDeliveryOfGameMessages) {
  with_object();
  // Mode 0 gives flags 1, modes 1 and 2 give 0. For 3 and 7 the flags equal the header's address,
  // the first argument of the send.
  const std::pair<u32, u32> modes[] = {{0, 1}, {1, 0}, {2, 0}, {3, send_header}, {7, send_header}};
  for (auto [mode, flags] : modes) {
    SCOPED_TRACE(mode);
    sent.clear();
    put(t.c, L::delivery_mode, mode);
    send(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arguments[3], flags);
  }
}

TEST_F(MessageExchangeTest, GameMessagesCarryTheHeaderAndASequenceNumber) {
  with_object();
  method_result = session_test_failure;  // a failed send is not noticed
  for (u32 i = 0; i < 7; ++i) wr8(t.c, payload_source + i, static_cast<u8>(0xF0 + i));
  // The result is the message's own number, not the object's answer.
  EXPECT_EQ(send(7), 1u);
  wr16(t.c, send_header, 9);
  EXPECT_EQ(send(0), 2u);
  ASSERT_EQ(sent.size(), 2u);
  // The size 17 is the ten-byte header plus seven payload bytes.
  EXPECT_EQ(sent[0].arguments, (std::vector<u32>{session_test_object, local_player, 0, 1, L::NetworkMessageBuffer, 17}));
  EXPECT_EQ(sent[0].data, game_message(3, 7, 2, 1, {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6}));
  EXPECT_EQ(sent[1].data, game_message(9, 0, 2, 2, {}));  // an empty payload: 10 bytes
  // Entry 2 belongs to player 2 and holds the last number sent; the 1 of the first send is
  // overwritten.
  EXPECT_EQ(sequence_entry(2), 2u);
  EXPECT_EQ(get(t.c, L::network_message_counter), 2u);

  // The trace gets the length, the first six payload bytes of a long
  // message (sign-extended) and the number.
  const std::vector<StubCall> traces = calls_to("empty_hook");
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(std::vector<u32>(traces[0].arguments, traces[0].arguments + 9),
            (std::vector<u32>{L::send_trace_long_format, 7, 0xFFFFFFF0, 0xFFFFFFF1, 0xFFFFFFF2, 0xFFFFFFF3, 0xFFFFFFF4,
                              0xFFFFFFF5, 1}));
  EXPECT_EQ(std::vector<u32>(traces[1].arguments, traces[1].arguments + 3),
            (std::vector<u32>{L::send_trace_short_format, 0, 2}));
}

TEST_F(MessageExchangeTest, PayloadsBeyondTheBufferAreRefused) {
  with_object();
  // The two huge lengths are negative as signed numbers, so a signed comparison with 1024 would
  // let them through. A refused send returns 0 and uses up no number.
  const std::pair<u32, bool> lengths[] = {{1024, true}, {1025, false}, {0xFFFFFFFF, false}, {0xFFFF8000, false}};
  for (auto [length, accepted] : lengths) {
    SCOPED_TRACE(length);
    sent.clear();
    const u32 counter = get(t.c, L::network_message_counter);
    EXPECT_EQ(send(length), accepted ? counter + 1 : 0u);
    EXPECT_EQ(sent.size(), accepted ? 1u : 0u);
    EXPECT_EQ(get(t.c, L::network_message_counter), accepted ? counter + 1 : counter);
    if (accepted) {
      EXPECT_EQ(sent[0].arguments[5], 1034u);
    }
  }
  // A player number outside the sequence table is sent but not recorded.
  const std::vector<u8> after = bytes(L::network_sequence_table + 16, 4);
  // The table covers players 0 to 3 at four bytes each, so an entry for player 4 would land at
  // +16, just past its end.
  put(t.c, L::link_index, 4);
  EXPECT_NE(send(1), 0u);
  EXPECT_EQ(bytes(L::network_sequence_table + 16, 4), after);
}

TEST_F(MessageExchangeTest, ReceivesTakeThePlayersMessagesAndDropSystemOnes) {
  with_object();
  // The first value is the sender's id, where 0 marks a system message. The sequence entry is
  // picked by the sender word inside the message instead.
  inbox = {{0, game_message(3, 2, 1, 40, {1, 2})},                 // a system message
           {0x777, game_message(3, 8, 1, 41, {9, 8, 7, 6, 5, 4, 3, 2})},
           {0x777, game_message(3, 2000, 3, 42, {})}};             // claims more than the buffer holds
  // The system message is used up, yet the result is the same 0 as for an empty queue, so 0 does
  // not prove that nothing is waiting.
  EXPECT_EQ(receive(), 0u);
  EXPECT_EQ(receive(), 1u);
  EXPECT_EQ(bytes(receive_header, 6), (std::vector<u8>{3, 0, 8, 0, 1, 0}));
  // The payload stays in the buffer, which sends also use, so it must be read before the next send
  // or receive.
  EXPECT_EQ(rd32(t.c, payload_pointer), L::NetworkMessageBuffer + 10);
  EXPECT_EQ(bytes(L::NetworkMessageBuffer + 10, 2), (std::vector<u8>{9, 8}));
  EXPECT_EQ(sequence_entry(1), 41u);
  EXPECT_EQ(receive(), 1u);
  EXPECT_EQ(rd16(t.c, receive_header + 2), 2000u) << "the length word as it came";
  EXPECT_EQ(sequence_entry(3), 42u);
  EXPECT_EQ(receive(), 0u);  // the queue is empty
  // Every call offers the full buffer of 10 + 1024 bytes, including the one that finds nothing.
  EXPECT_EQ(offered, (std::vector<u32>(4, 1034)));
  EXPECT_EQ(receivers, (std::vector<u32>(4, local_player)));
  const auto receives = object().calls_to(network_object_method::receive);
  // Flag 2 is DirectPlay's DPRECEIVE_TOPLAYER, which limits the receive to messages for the given
  // player.
  EXPECT_EQ(receives[0].argument(3), 2u);
  EXPECT_EQ(receives[0].argument(4), L::NetworkMessageBuffer);

  const std::vector<StubCall> traces = calls_to("empty_hook");
  // The dropped system message and the empty queue leave no trace.
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(traces[0].arguments[0], L::receive_trace_long_format);
  EXPECT_EQ(traces[0].arguments[8], 41u);
  EXPECT_EQ(traces[1].arguments[0], L::receive_trace_long_format);
  EXPECT_EQ(traces[1].arguments[1], 2000u);
}

TEST_F(MessageExchangeTest, AnIncompleteSessionCallsTheLeaveRoutineBeforeEveryReceive) {
  with_object();
  session_incomplete = 1;
  EXPECT_EQ(receive(), 0u);
  inbox = {{0x777, game_message(3, 1, 0, 5, {1})}};
  EXPECT_EQ(receive(), 1u);
  const std::vector<std::string> names = trace();
  // The leave routine does not stop the receive: the object's own method, shown as "?", is still
  // called, and a waiting message is still delivered with 1.
  const std::vector<std::string> expected = {"test_session_players", "send_leave_reply_and_end", "?",
                                             "test_session_players", "send_leave_reply_and_end", "?",
                                             "empty_hook"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(calls_to("empty_hook")[0].arguments[0], L::receive_trace_short_format);

  t.forget_calls();
  session_incomplete = 0;
  EXPECT_EQ(receive(), 0u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"test_session_players", "?"}));
}

TEST_F(MessageExchangeTest, EitherReceiveTakesWhateverMessageIsNext) {
  with_object();
  constexpr u32 out = 0x00707000;
  // These markers show that a dropped system message leaves the output untouched.
  wr32(t.c, out, 0xAAAA);
  wr32(t.c, out + 4, 0xBBBB);
  // A game message taken as a control message gives its first eight bytes.
  inbox = {{0, {1, 0, 0, 0, 2, 0, 0, 0}},
           {0x777, game_message(3, 2, 1, 0x99, {5, 6})},
           {0x777, {0x10, 0, 0, 0, 0x20, 0, 0, 0}}};
  EXPECT_EQ(call(L::receive_network_control_message, {out}), 0u);  // dropped system message
  EXPECT_EQ(rd32(t.c, out), 0xAAAAu);
  EXPECT_EQ(call(L::receive_network_control_message, {out}), 1u);
  // The bytes 03 00 02 00 01 00 99 00 read as two little-endian dwords: type and length, then
  // sender and the low half of the sequence number.
  EXPECT_EQ(rd32(t.c, out), 0x00020003u);
  EXPECT_EQ(rd32(t.c, out + 4), 0x00990001u);
  // This is checked before receive() adds its own 1034 to the list.
  EXPECT_EQ(offered, (std::vector<u32>{1032, 1032}));
  EXPECT_EQ(object().calls_to(network_object_method::receive)[0].argument(4), L::NetworkControlBuffer);
  // A control message taken as a game message gives its first six bytes.
  EXPECT_EQ(receive(), 1u);
  // As a game header this means type 0x10, length 0, sender 0x20. Neither receive checks the kind
  // of message, so the caller has to know which one is due.
  EXPECT_EQ(bytes(receive_header, 6), (std::vector<u8>{0x10, 0, 0, 0, 0x20, 0}));
  EXPECT_EQ(call(L::receive_network_control_message, {out}), 0u);  // nothing waiting
}

TEST_F(MessageExchangeTest, TheDebugTextGoesToTheEmptyHook) {
  // Both values are passed on unchanged behind a fixed format address.
  call(L::log_debug_text, {5, 6});
  call(L::log_debug_text, {7, 8});
  const std::vector<StubCall> traces = calls_to("empty_hook");
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(std::vector<u32>(traces[0].arguments, traces[0].arguments + 3),
            (std::vector<u32>{L::log_debug_format, 5, 6}));
  EXPECT_EQ(traces[1].arguments[2], 8u);
}

}  // namespace
}  // namespace kolv::testing
