// A guest machine over a temporary game folder, for the tests of kernel32's
// file functions. The game folder lies in a folder of its own ("outer"), so a
// test can put files beside it and see whether anything reaches them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "guest_harness.h"
#include "temp_game_folder.h"
#include "host/kernel32/files/file_names.h"

namespace recomp::testing {

class FileFunctionsTest : public ::testing::Test {
 protected:
  static constexpr u32 return_address = 0x401234;
  static constexpr u32 buffer = 0x30000;  // scratch guest memory for records and data

  FileFunctionsTest() { h.machine.game_folder = folder.game; }

  // Writes 8-bit text and its zero into guest memory; returns its address.
  u32 text(std::string_view bytes) {
    const u32 at = next_text_;
    for (char ch : bytes) wr8(h.c, next_text_++, static_cast<u8>(ch));
    wr8(h.c, next_text_++, 0);
    return at;
  }

  // Calls a file function by its kernel32 name as the game would: stdcall
  // arguments, a return address; checks that it returns to the caller and
  // removes exactly its arguments. Gives EAX.
  u32 call(std::string_view name, std::initializer_list<u32> arguments) {
    const HostFunction handler = match_kernel32_file_name(name);
    if (!handler) {
      ADD_FAILURE() << "no handler for " << name;
      return 0xDEADDEAD;
    }
    const u32 esp_before = h.c.esp;
    for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) push32(h.c, *it);
    push32(h.c, return_address);
    handler(h.c);
    EXPECT_EQ(h.c.return_check, return_address) << name;
    EXPECT_EQ(h.c.esp, esp_before) << name << " popped the wrong number of arguments";
    h.c.esp = esp_before;
    return h.c.eax;
  }

  // Lets later texts reuse the guest memory of earlier ones.
  void forget_texts() { next_text_ = 0x20000; }

  u32 last_error() const { return h.machine.kernel32.last_error; }
  std::filesystem::path game(std::string_view relative) const { return folder.game / relative; }
  std::string guest_bytes(u32 address, u32 count) {
    return std::string(reinterpret_cast<const char*>(h.c.memory + address), count);
  }

  GuestHarness h;
  TempGameFolder folder;

 private:
  u32 next_text_ = 0x20000;
};

}  // namespace recomp::testing
