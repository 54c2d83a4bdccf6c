// A temporary game folder behind the DOS services, the DOS release's table
// installed, the game's folder texts in guest memory, and stand-ins for the
// known-address library routines (text copy, length, formatted print) and
// the disc prompt. Tests put their own functions in slots of the library's
// file calls through `scripted`, which the fixture puts back at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cpu/guest_strings.h"
#include "dos_library/file_calls.h"
#include "guest_harness.h"
#include "layout/layout.h"
#include "temp_game_folder.h"
// After the layout, whose types it uses.
#include "../data_files/release_table.h"

namespace kolv::testing {

namespace dos_files_test {
inline constexpr u32 names = 0x00600000;  // test texts, 256 bytes apart
inline constexpr u32 buffers = 0x00680000;
inline constexpr u32 all_but_eax = recomp::testing::kept_registers::all & ~recomp::testing::kept_registers::eax;
}  // namespace dos_files_test

class DosFilesFixture : public ::testing::Test {
 protected:
  using StubCall = recomp::testing::StubCall;

  DosFilesFixture() {
    using namespace dos_files_test;
    t.machine.game_folder = folder.game;
    t.machine.dos_drives.program_running = true;
    std::filesystem::create_directory(folder.game / "KOLV");
    t.machine.dos_drives.current_folders[2] = "KOLV";
    text(Dos::root_folder_text, "\\");
    text(Dos::category1_subfolder_text, "\\SAVE");
    text(Dos::category2_subfolder_text, "\\PICS");
    text(Dos::category5_subfolder_text, "\\SOUND");
    text(Dos::priority_subfolder_text, "\\PRIORITY");
    text(Dos::level_folder_number_format, "\\LEVEL%d");
    text(Dos::numbered_name_format, "SHOT%d.PCX");
    text(Dos::disc_folder_text, "D:\\KOLV");
    text(Dos::disc_test_path, "X:\\KOLV\\DISC.ID");
    const u32 labels[] = {Dos::data_folder_label_0, Dos::data_folder_label_1, Dos::data_folder_label_2,
                          Dos::data_folder_label_3, Dos::data_folder_label_4, Dos::data_folder_label_5,
                          Dos::data_folder_label_6, Dos::data_folder_label_7, Dos::data_folder_label_8};
    for (u32 i = 0; i < 9; ++i) recomp::wr32(t.c, Dos::data_folder_jump_table + 4 * i, labels[i]);
    stub_library();
    t.stub(Dos::prompt_for_game_cd.address, {.body = [this](CpuState& c) {
                                               c.eax = prompt_answers.empty() ? 0 : prompt_answers.front();
                                               if (!prompt_answers.empty()) prompt_answers.erase(prompt_answers.begin());
                                             },
                                             .kept = all_but_eax});
  }
  ~DosFilesFixture() override { dos_library::file_calls() = dos_library::default_file_calls(); }

  dos_library::FileCalls& scripted() { return dos_library::file_calls(); }

  void text(u32 address, const std::string& s) { recomp::write_guest_string(t.c, address, s); }
  std::string text(u32 address) { return recomp::read_guest_string(t.c, address); }
  // A test text at slot n of the names area.
  u32 name(u32 n, const std::string& s) {
    const u32 address = dos_files_test::names + 256 * n;
    text(address, s);
    return address;
  }

  std::filesystem::path game() { return folder.game / "KOLV"; }
  std::string current_folder() { return t.machine.dos_drives.current_folders[t.machine.dos_drives.current_drive]; }
  std::size_t open_files() { return t.machine.dos.dos_handles.size(); }

  // Runs a routine with its register arguments (EAX, EDX, EBX, ECX in this
  // order, as many as given); it must come back with the stack balanced.
  template <class... Arguments>
  void run(recomp::Routine r, Arguments... arguments) {
    u32* const registers[] = {&t.c.eax, &t.c.edx, &t.c.ebx, &t.c.ecx};
    const u32 values[] = {static_cast<u32>(arguments)..., 0};
    static_assert(sizeof...(Arguments) <= 4);
    for (std::size_t i = 0; i < sizeof...(Arguments); ++i) *registers[i] = values[i];
    const u32 esp = t.c.esp;
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, esp);
  }
  // The game folder recorded from the current folder.
  void record() { run(Dos::record_game_folder); }

  std::size_t calls_of(recomp::Routine r) const {
    std::size_t n = 0;
    for (const StubCall& call : t.calls()) n += call.address == r.address;
    return n;
  }

  recomp::testing::GuestHarness t;
  InstalledRelease release{t, true};
  recomp::testing::TempGameFolder folder;
  std::vector<u32> prompt_answers;

 private:
  void stub_library() {
    using namespace dos_files_test;
    t.stub(Dos::strcpy.address, {.body = [this](CpuState& c) {
                                   const StubCall& call = t.calls().back();
                                   u32 i = 0;
                                   for (; recomp::rd8(c, call.edx + i) != 0; ++i)
                                     recomp::wr8(c, call.eax + i, recomp::rd8(c, call.edx + i));
                                   recomp::wr8(c, call.eax + i, 0);
                                   c.eax = call.eax;
                                 },
                                 .kept = all_but_eax});
    t.stub(Dos::strlen.address, {.body = [this](CpuState& c) {
                                   c.eax = static_cast<u32>(text(t.calls().back().eax).size());
                                 },
                                 .kept = all_but_eax});
    t.stub(Dos::sprintf.address, {.body = [this](CpuState& c) {
                                    const StubCall& call = t.calls().back();
                                    char out[256];
                                    std::snprintf(out, sizeof out, text(call.arguments[1]).c_str(), call.arguments[2]);
                                    text(call.arguments[0], out);
                                    c.eax = static_cast<u32>(std::string(out).size());
                                  },
                                  .kept = all_but_eax});
  }
};

}  // namespace kolv::testing
