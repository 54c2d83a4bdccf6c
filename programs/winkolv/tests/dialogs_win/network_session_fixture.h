// The network session layer and its message exchange run with the Windows
// release's whole table; the network object, the lobby and the three imports
// are recording stubs. The object's Receive hands out the messages queued in
// `inbox`, its Send and Open keep copies of what they were given.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "../shell/shell_fixture.h"
#include "dialogs_win/session_layer.h"

namespace kolv::testing {

inline constexpr u32 session_test_object = 0x00360000;
inline constexpr u32 session_test_lobby = 0x00361000;
inline constexpr u32 session_test_created = 0x00362000;  // the object the creation hands out
// Receive's answer when the inbox is empty.
inline constexpr u32 session_test_no_message = 0x887700BE;
inline constexpr u32 session_test_failure = 0x80004005;

// Places three fake COM objects in the emulated memory. The object that the creation hands out
// answers QueryInterface with session_test_object, so code that creates and then queries ends up
// with the object whose calls are recorded. Tests choose results through the public-looking fields
// and read back the copies the methods made.
class NetworkSessionFixture : public ShellTest {
 protected:
  struct Queued {
    u32 from;
    std::vector<u8> body;
  };
  struct Sent {
    std::vector<u32> arguments;  // object first
    std::vector<u8> data;
  };

  NetworkSessionFixture() {
    // Each method table lies 0x100 above its object, here at 0x00360100, and the code areas are
    // 0x1000 apart so that the three interfaces stay separate.
    object_ = std::make_unique<recomp::testing::GuestComInterface>(
        t, recomp::testing::ComInterfaceLayout{.table = session_test_object + 0x100, .code = 0x00380000});
    created_ = std::make_unique<recomp::testing::GuestComInterface>(
        t, recomp::testing::ComInterfaceLayout{.table = session_test_created + 0x100, .code = 0x00381000});
    lobby_ = std::make_unique<recomp::testing::GuestComInterface>(
        t, recomp::testing::ComInterfaceLayout{.table = session_test_lobby + 0x100, .code = 0x00382000});
    using recomp::testing::ComCall;
    namespace m = network_object_method;
    object_->method(m::release, 1, [this](CpuState&, const ComCall&) { return release_result; });
    object_->method(m::close, 1, [this](CpuState&, const ComCall&) { return method_result; });
    object_->method(m::create_player, 7, [this](CpuState&, const ComCall& call) {
      // Copied during the call, because the caller may reuse the memory of its record afterwards.
      // Argument 0 is the object, so 2 is the second argument proper.
      name_record = bytes(call.argument(2), 16);
      return method_result;
    });
    object_->method(m::destroy_player, 2, [this](CpuState&, const ComCall&) { return method_result; });
    object_->method(m::enum_players, 5, [this](CpuState&, const ComCall&) { return method_result; });
    object_->method(m::enum_sessions, 6, [this](CpuState& c, const ComCall& call) {
      description = bytes(call.argument(1), network_session_description::size);
      return method_result;
    });
    object_->method(m::open, 3, [this](CpuState&, const ComCall& call) {
      description = bytes(call.argument(1), network_session_description::size);
      return method_result;
    });
    object_->method(m::send, 6, [this](CpuState&, const ComCall& call) {
      // Data and size are arguments 4 and 5; the bytes are copied now, as the caller's buffer may
      // change before a test looks at it.
      sent.push_back({call.arguments, bytes(call.argument(4), call.argument(5))});
      return method_result;
    });
    object_->method(m::receive, 6, [this](CpuState& c, const ComCall& call) {
      // The size variable is read first because it is both input and output: it holds the offered
      // buffer size now and the message length later. A body of 3 bytes leaves 3 there.
      offered.push_back(rd32(c, call.argument(5)));
      receivers.push_back(rd32(c, call.argument(2)));
      // Returns before anything is written, so sender, buffer and size keep the caller's values.
      if (inbox.empty()) return session_test_no_message;
      const Queued message = inbox.front();
      inbox.pop_front();
      wr32(c, call.argument(1), message.from);
      // The body is copied whole whatever size was offered, so a test must queue bodies that fit
      // the receiving buffer.
      for (std::size_t i = 0; i < message.body.size(); ++i) wr8(c, call.argument(4) + static_cast<u32>(i), message.body[i]);
      wr32(c, call.argument(5), static_cast<u32>(message.body.size()));
      return 0u;
    });
    created_->method(m::query_interface, 3, [this](CpuState& c, const ComCall& call) {
      // The pointer is stored even when query_result is a failure, so code under test has to go by
      // the result.
      wr32(c, call.argument(2), session_test_object);
      return query_result;
    });
    created_->method(m::release, 1);
    lobby_->method(network_lobby_method::release, 1);
    lobby_->method(network_lobby_method::enum_address_types, 5, [this](CpuState& c, const ComCall& call) {
      // Without a body set by the test the enumeration succeeds and reports nothing.
      return address_types_answer ? address_types_answer(c, call) : 0u;
    });
    object_->object(session_test_object);
    created_->object(session_test_created);
    lobby_->object(session_test_lobby);
    put(t.c, L::local_network_player, local_player);
  }

  // Left to the test, since the constructor does not set the object; a test that skips this keeps
  // the variable as the base fixture left it.
  void with_object() { put(t.c, L::DirectPlayObject, session_test_object); }

  std::vector<u8> bytes(u32 address, u32 count) {
    std::vector<u8> out(count);
    for (u32 i = 0; i < count; ++i) out[i] = rd8(t.c, address + i);
    return out;
  }
  void put_bytes(u32 address, const std::vector<u8>& b) {
    for (std::size_t i = 0; i < b.size(); ++i) wr8(t.c, address + static_cast<u32>(i), b[i]);
  }
  // Puts a little-endian value together: 67 45 23 01 gives 0x01234567. The top byte is widened
  // before its shift, as a byte of 0x80 or more would otherwise reach the sign bit of int.
  static u32 dword_at(const std::vector<u8>& b, u32 offset) {
    return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 | static_cast<u32>(b[offset + 3]) << 24;
  }
  static u16 word_at(const std::vector<u8>& b, u32 offset) { return static_cast<u16>(b[offset] | b[offset + 1] << 8); }

  recomp::testing::GuestComInterface& object() { return *object_; }
  recomp::testing::GuestComInterface& created() { return *created_; }
  recomp::testing::GuestComInterface& lobby() { return *lobby_; }

  static constexpr u32 local_player = 0x1234567;
  // method_result is shared by close, the player and session methods, open and send, so a test
  // that needs two of them to differ must change it between the calls. Receive does not use it.
  u32 method_result = 0, release_result = 0, query_result = 0;
  std::vector<u8> description, name_record;
  std::vector<Sent> sent;
  std::deque<Queued> inbox;
  // What each Receive call found in its size and receiver variables, noted for empty answers too.
  std::vector<u32> offered, receivers;
  recomp::testing::ComMethodBody address_types_answer;

 private:
  std::unique_ptr<recomp::testing::GuestComInterface> object_, created_, lobby_;
};

}  // namespace kolv::testing
