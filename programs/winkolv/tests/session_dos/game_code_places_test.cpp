// The DOS session's stretches of the game's own code, entered through the
// DOS table with bytes at their places that are not the game's: each stops
// with a message that names what it met there, and none hangs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"
#include "panic_message.h"

namespace kolv {
namespace {

using recomp::testing::GuestHarness;

constexpr const recomp::GameCodeStretch* places[] = {
    &Dos::quit_in_low_resolution,
    &Dos::front_end_slot_path,
    &Dos::front_end_high_resolution_path,
    &Dos::pause_wait_abort_under_way,
};

TEST(DosGameCodePlaces, BytesThatAreNotTheGamesStopWithAMessageNamingWhatTheyDid) {
  struct Case {
    const char* what;
    std::vector<u8> bytes;
    const char* message;  // a part of the stop's message, which names the place too
  };
  const Case cases[] = {
      {"an x87 instruction", {0xD9, 0xC0}, "has the instruction d9 c0 at 0x"},
      {"a jump to itself", {0xEB, 0xFE}, "ran 256 instructions without reaching its end"},
      // DEC ECX; JNZ back, with ECX = 1000: it ends, but far too late.
      {"a long count", {0x49, 0x75, 0xFD}, "ran 256 instructions without reaching its end"},
      {"a jump far away", {0xE9, 0x00, 0x00, 0x10, 0x00}, "outside its bytes"},
      {"a return", {0xC3}, "returned at 0x"},
  };
  for (const recomp::GameCodeStretch* place : places) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << place->name << ": " << k.what);
      GuestHarness t;
      for (const recomp::FunctionEntry& e : dos_function_table()) t.install(static_cast<u32>(e.address), e.function);
      for (u32 i = 0; i < k.bytes.size(); ++i) recomp::wr8(t.c, place->start + i, k.bytes[i]);
      t.c.ecx = 1000;
      const std::string message = recomp::testing::panic_message([&] { t.run(place->start); });
      EXPECT_NE(message.find(k.message), std::string::npos) << message;
      EXPECT_NE(message.find(place->name), std::string::npos) << message;
      char start[16];
      std::snprintf(start, sizeof start, "0x%08x", place->start);
      EXPECT_NE(message.find(start), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace kolv
