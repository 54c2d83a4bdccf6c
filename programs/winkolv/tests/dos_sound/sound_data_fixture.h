// The DOS release's table installed, the sound data area at a test address
// and a small set of files behind stand-ins for the category opener and the
// library's stream calls (seek, tell, read, line read, close). The text
// routines, the memory fill and the formatted scan are the library's own.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cpu/guest_strings.h"
#include "dos_sound/sound_data.h"
#include "guest_harness.h"
#include "layout/layout.h"
// After the layout, whose types it uses.
#include "../data_files/release_table.h"

namespace kolv::testing {

namespace sound_data_test {
// Far from the names and the stream numbers, so that none of the three can be taken for another.
inline constexpr u32 area = 0x00800000;
inline constexpr u32 names = 0x00600000;  // test texts, 256 bytes apart
// A stream is this number plus the file's index in `files`. It is only a number: nothing is stored
// at that address.
inline constexpr u32 first_stream = 0x00700000;
namespace kept = recomp::testing::kept_registers;
}  // namespace sound_data_test

class SoundDataFixture : public ::testing::Test {
 public:
  using StubCall = recomp::testing::StubCall;

  // There is one position and one open flag for each file, not for each opening, so two openings
  // of a name share them.
  struct FakeFile {
    std::string name;
    std::string content;
    u32 position = 0;
    bool open = false;
    u32 short_by = 0;  // a read delivers this many bytes fewer
  };

  // The harness and the release table are members and thus set up before this body runs, so the
  // values here go on top of what the table installed. The stubs capture `this` and look the files
  // up when called, which lets a test add files later.
  SoundDataFixture() {
    using namespace sound_data_test;
    put(t.c, Dos::digital_sound_on, 1);
    put(t.c, Dos::sound_data_area_base, area);
    put(t.c, Dos::sound_data_area_size, 1000);
    text(Dos::sound_name_padding_text, " ");
    text(Dos::sound_list_open_mode, "r");
    text(Dos::sound_list_line_format, "%d %s %d %c %d %d %d");
    text(Dos::language_name_prefix_three, "EV_");
    text(Dos::language_name_prefix_four, "EVX_");
    text(Dos::sound_file_open_mode, "rb");
    for (u32 n = 0; n < dos_sound::sound_request::count; ++n)
      recomp::wr32(t.c, dos_sound::sound_request_address(n) + dos_sound::sound_request::data, 0);
    // EDX and EBX are missing from the kept registers, so a caller that needs them after opening
    // has to save them.
    t.stub(Dos::open_file_in_category_dos.address,
           {.body = [this](CpuState& c) { c.eax = open(recomp::read_guest_string(c, t.calls().back().eax)); },
            .kept = kept::ecx | kept::esi | kept::edi | kept::ebp});
    t.stub(Dos::fseek.address, {.body = [this](CpuState& c) {
                                  const StubCall& call = t.calls().back();
                                  FakeFile& f = file(call.eax);
                                  // Origin 2 goes to the end and ignores the offset; with any
                                  // other origin EDX is taken as the position from the start.
                                  f.position = call.ebx == 2 ? static_cast<u32>(f.content.size()) : call.edx;
                                  c.eax = 0;
                                },
                                .kept = kept::none});
    t.stub(Dos::ftell.address, {.body = [this](CpuState& c) { c.eax = file(t.calls().back().eax).position; },
                                .kept = kept::none});
    t.stub(Dos::fread.address, {.body = [this](CpuState& c) {
                                  const StubCall& call = t.calls().back();
                                  FakeFile& f = file(call.ecx);
                                  // EBX is taken as a count of bytes and EDX, the item size, is
                                  // not looked at. The subtraction relies on a position that is
                                  // not past the end.
                                  u32 n = std::min<u32>(call.ebx, static_cast<u32>(f.content.size()) - f.position);
                                  // Taking the smaller of the two keeps the count from wrapping
                                  // below 0: 10 bytes with `short_by` 1 give 9, and 0 bytes stay
                                  // 0.
                                  n -= std::min(n, f.short_by);
                                  for (u32 i = 0; i < n; ++i)
                                    recomp::wr8(c, call.eax + i, static_cast<u8>(f.content[f.position + i]));
                                  f.position += n;
                                  c.eax = n;
                                },
                                .kept = kept::none});
    t.stub(Dos::fgets.address, {.body = [this](CpuState& c) {
                                  const StubCall& call = t.calls().back();
                                  FakeFile& f = file(call.ebx);
                                  std::string line;
                                  // Leaves room for the closing 0: with EDX 4 the text "abcd"
                                  // gives "abc". A line break ends the line and stays part of it.
                                  while (f.position < f.content.size() && line.size() + 1 < call.edx) {
                                    line += f.content[f.position++];
                                    if (line.back() == '\n') break;
                                  }
                                  recomp::write_guest_string(c, call.eax, line);
                                  // With room for at least one character, an empty line means the
                                  // end of the file, since a blank line still holds its line
                                  // break. The buffer has been overwritten with an empty text by
                                  // then.
                                  c.eax = line.empty() ? 0 : call.eax;
                                },
                                .kept = kept::none});
    t.stub(Dos::fclose.address, {.body = [this](CpuState& c) {
                                   // The file stays in the list, so its number remains valid and
                                   // it can be opened again.
                                   file(t.calls().back().eax).open = false;
                                   c.eax = 0;
                                 },
                                 .kept = kept::none});
  }

  recomp::testing::GuestHarness t;
  // Declared after `t` because it is built from it; members are set up in this order.
  InstalledRelease release{t, true};

  void add_file(const std::string& name, const std::string& content, u32 short_by = 0) {
    files.push_back({name, content, 0, false, short_by});
  }
  // Names must match exactly, and the first file of that name wins. Opening always starts again at
  // position 0.
  u32 open(const std::string& name) {
    for (std::size_t i = 0; i < files.size(); ++i)
      if (files[i].name == name) {
        files[i].open = true;
        files[i].position = 0;
        return sound_data_test::first_stream + static_cast<u32>(i);
      }
    // No real stream is 0, as the numbers start at `first_stream`, so 0 can stand for a failure.
    return 0;
  }
  // `at` throws for a number that was never handed out. One below `first_stream` wraps to a huge
  // index and is caught as well.
  FakeFile& file(u32 stream) { return files.at(stream - sound_data_test::first_stream); }
  bool any_open() const {
    for (const FakeFile& f : files)
      if (f.open) return true;
    return false;
  }

  void text(u32 address, const std::string& s) { recomp::write_guest_string(t.c, address, s); }
  std::string text(u32 address) { return recomp::read_guest_string(t.c, address); }
  u32 name(u32 n, const std::string& s) {
    // Each text must fit in 256 bytes with its closing 0, and texts in use at the same time need
    // different `n`.
    const u32 address = sound_data_test::names + 256 * n;
    text(address, s);
    return address;
  }

  // Runs a routine with EAX, EDX, EBX, ECX and dwords pushed on the stack
  // (the first given ends next to the return address) that the routine
  // removes; it must come back with the stack balanced.
  u32 run(recomp::Routine routine, u32 eax = 0, u32 edx = 0, u32 ebx = 0, u32 ecx = 0,
          std::vector<u32> removed = {}) {
    const u32 esp = t.c.esp;
    // Pushed in reverse, so that the first one given is on top when the call adds the return
    // address.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) recomp::push32(t.c, *it);
    t.c.eax = eax;
    t.c.edx = edx;
    t.c.ebx = ebx;
    t.c.ecx = ecx;
    EXPECT_TRUE(t.run(routine.address));
    // Compared with the value from before the pushes: the routine has to take the pushed words off
    // itself.
    EXPECT_EQ(t.c.esp, esp);
    return t.c.eax;
  }

  struct Block {
    u32 address, length;
    bool operator==(const Block&) const = default;
  };
  std::vector<Block> blocks() {
    std::vector<Block> out;
    for (u32 i = 0; i < dos_sound::sound_block_entries; ++i) {
      const u32 a = recomp::rd32(t.c, Dos::sound_block_table + 8 * i);
      const u32 l = recomp::rd32(t.c, Dos::sound_block_table + 8 * i + 4);
      // An entry is left out only if both words are 0, so one that was cleared by half still shows
      // up and fails a comparison.
      if (a != 0 || l != 0) out.push_back({a, l});
    }
    return out;
  }
  void set_blocks(const std::vector<Block>& list) {
    for (u32 i = 0; i < dos_sound::sound_block_entries; ++i) {
      // Entries past the list are zeroed, so nothing of an earlier case survives. The list is
      // written as given, so the test must sort it by address itself.
      const Block b = i < list.size() ? list[i] : Block{0, 0};
      recomp::wr32(t.c, Dos::sound_block_table + 8 * i, b.address);
      recomp::wr32(t.c, Dos::sound_block_table + 8 * i + 4, b.length);
    }
  }
  // Counts the recorded calls of one routine, adding 1 for each record whose address matches.
  std::size_t calls_of(recomp::Routine r) const {
    std::size_t n = 0;
    for (const StubCall& call : t.calls()) n += call.address == r.address;
    return n;
  }

  // The index is the stream's number, so the list must not be cleared or reordered while a stream
  // is in use. Adding at the end keeps the numbers valid, but not references obtained from `file`.
  std::vector<FakeFile> files;
};

}  // namespace kolv::testing
