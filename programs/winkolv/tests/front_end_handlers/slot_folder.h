// A game folder of slot files behind the platform file routines that the
// saved-game module's slot readers and writer call, over the runtime's own
// file layer (int 21h for the DOS copies, the guest file handles for the
// Windows copies), with the front end's slot tables set up in guest memory.
#pragma once

#include <filesystem>
#include <string>

#include "../core_services/release_harness.h"
#include "cpu/guest_strings.h"
#include "host/dos/dos.h"
#include "host/kernel32/files/guest_paths.h"
#include "host/kernel32/files/host_file.h"
#include "temp_game_folder.h"

namespace kolv::testing {

namespace slot_folder {
inline constexpr u32 names_area = 0x00600000;    // the slot files' names
// Ten buffers of 64 bytes end at 0x00610280, well short of the second set's area.
inline constexpr u32 buffers = 0x00610000;       // description buffers, 64 bytes apart
inline constexpr u32 alt_buffers = 0x00611000;   // those of the second set
inline constexpr u32 empty_text = 0x00612000;    // the empty-slot text
// A fresh file holds the first byte as its format and then both bytes as its level word, low byte
// first: 0x7AFF. The low byte 0xFF is the level that the slot list shows as a slot without a game.
inline constexpr u8 fresh_format = 0xFF, fresh_level = 0x7A;
// Longer than the 40-byte description field, so a fresh file takes only its first 40 characters.
inline const std::string empty_label = "- empty slot --------------------------+++";
}  // namespace slot_folder

// The constructor lays out names, buffers and pointer tables in guest memory and stubs the
// platform file routines of the release under test. A stub body takes its arguments from the
// recorded call, works on a real file in the temporary folder, and hands its result back in eax or
// in the guest global that the release uses for it.
template <class L>
class SlotFolder : public ReleaseHarness<L> {
 public:
  using ReleaseHarness<L>::t;
  using ReleaseHarness<L>::stub;

  SlotFolder() {
    using namespace slot_folder;
    t.machine.game_folder = folder.game;
    t.machine.dos_drives.program_running = L::is_dos;
    for (u32 set = 0; set < 2; ++set) {
      for (u32 slot = 0; slot < 10; ++slot) {
        // Names are 32 bytes apart and the second set starts 16 names on: set 1, slot 3 lies at
        // 0x00600000 + 19 * 32 = 0x00600260.
        const u32 name = names_area + (set * 16 + slot) * 32;
        recomp::write_guest_string(t.c, name, file_name(set, slot));
        recomp::wr32(t.c, (set ? L::second_slot_names : L::save_slot_names) + 4 * slot, name);
        recomp::wr32(t.c, (set ? L::alt_slot_description_ptrs : L::slot_description_ptrs) + 4 * slot,
                     buffer(set, slot));
      }
    }
    recomp::write_guest_string(t.c, empty_text, empty_label);
    // The guest reaches the text through a pointer variable, so the address is stored here and not
    // the characters.
    recomp::wr32(t.c, L::empty_slot_text_ptr.address, empty_text);
    recomp::wr8(t.c, L::fresh_slot_header, fresh_format);
    recomp::wr8(t.c, L::fresh_slot_header + 1, fresh_level);
    if constexpr (L::is_dos) serve_dos(); else serve_windows();
  }

  static std::string file_name(u32 set, u32 slot) { return (set ? "ALT" : "SLOT") + std::to_string(slot) + ".SAV"; }
  // Set 1, slot 3 gives 0x00611000 + 192 = 0x006110C0.
  static u32 buffer(u32 set, u32 slot) { return (set ? slot_folder::alt_buffers : slot_folder::buffers) + 64 * slot; }

  std::filesystem::path host(u32 set, u32 slot) { return folder.game / file_name(set, slot); }

  // A slot file: format byte, 40-byte description, level word, cut to
  // `length` bytes.
  void write_slot(u32 set, u32 slot, u8 format, const std::string& description, u16 level, std::size_t length = 43) {
    std::string bytes(1, static_cast<char>(format));
    // Padding before the cut makes the field exactly 40 bytes for a short or a long description,
    // which keeps the level word at offset 41.
    bytes += (description + std::string(40, ' ')).substr(0, 40);
    bytes += static_cast<char>(level & 0xFF);
    bytes += static_cast<char>(level >> 8);
    // The whole file is 1 + 40 + 2 = 43 bytes. A length of 42 drops the high byte of the level, so
    // 0x0999 leaves only 0x99; a length above 43 changes nothing.
    recomp::testing::write_host_file(host(set, slot), bytes.substr(0, length));
  }
  std::string file(u32 set, u32 slot) { return recomp::testing::read_host_file(host(set, slot)); }

  // Reads exactly `length` bytes and does not stop at a zero, so padded descriptions can be
  // compared whole.
  std::string text(u32 address, u32 length) {
    std::string s(length, '\0');
    for (u32 i = 0; i < length; ++i) s[i] = static_cast<char>(this->byte(address + i));
    return s;
  }
  // Writes no closing zero; the bytes after the text stay as they were.
  void set_text(u32 address, const std::string& s) {
    for (u32 i = 0; i < s.size(); ++i) this->set_byte(address + i, static_cast<u8>(s[i]));
  }

  recomp::testing::TempGameFolder folder;

 private:
  // Loads the registers as a DOS program would, with the function in AH: 0x3D with al 0 gives eax
  // 0x3D00. True means carry came back clear and eax holds the result. It overwrites eax, ebx, ecx
  // and edx, so a stub that must keep any of these puts them back afterwards.
  bool int21(u8 function, u32 ebx, u32 ecx, u32 edx, u8 al = 0) {
    CpuState& c = t.c;
    c.eax = u32{function} << 8 | al;
    c.ebx = ebx;
    c.ecx = ecx;
    c.edx = edx;
    // Cleared first, so that a carry seen after the call is the call's own.
    c.cf = 0;
    EXPECT_TRUE(recomp::dos_int21(c, function));
    return !c.cf;
  }

  void serve_dos() {
    namespace kept = kept_registers;
    stub(L::data_file_exists_dos, {.body = [this](CpuState& c) {
                                     // The guest address of the name comes in eax, while DOS wants
                                     // it in edx.
                                     const u32 name = t.calls().back().eax;
                                     if (!int21(0x3D, 0, 0, name)) return void(c.eax = 0xFFFFFFFFu);
                                     // Saved before the close, which overwrites eax. The caller
                                     // gets the number of a handle already closed, as a mere sign
                                     // that the file exists; -1 means it does not.
                                     const u32 handle = c.eax & 0xFFFF;
                                     int21(0x3E, handle, 0, 0);
                                     c.eax = handle;
                                   },
                                   .kept = kept::none});
    stub(L::open_data_file_dos, {.body = [this](CpuState& c) {
                                   const u32 name = t.calls().back().eax;
                                   c.eax = int21(0x3D, 0, 0, name) ? c.eax & 0xFFFF : 0xFFFFFFFFu;
                                 },
                                 .kept = kept::none});
    stub(L::read_open_data_file_dos, {.body = [this](CpuState& c) {
                                        const StubCall call = t.calls().back();
                                        const bool read = int21(0x3F, get(c, L::dos_read_handle), call.ecx, call.edx);
                                        // A short read is no failure: the count tells the guest
                                        // how much came. Only a DOS error gives -1.
                                        put(c, L::bytes_read, read ? c.eax : 0xFFFFFFFFu);
                                        restore(c, call);
                                      }});
    stub(L::create_file_dos, {.body = [this](CpuState& c) {
                                const StubCall call = t.calls().back();
                                // With `create_fails` set, DOS is not called at all, so no file
                                // appears. Otherwise function 3Ch creates the file or empties an
                                // existing one, so nothing of a cut-short slot file survives.
                                c.eax = !create_fails && int21(0x3C, 0, 0, call.eax) ? c.eax & 0xFFFF : 0xFFFFFFFFu;
                                restore_kept(c, call);
                              },
                              .kept = kept::callee_saved | kept::ecx});
    stub(L::write_open_file_dos, {.body = [this](CpuState& c) {
                                    const StubCall call = t.calls().back();
                                    int21(0x40, get(c, L::dos_write_handle), call.ecx, call.edx);
                                    put(c, L::bytes_written, c.eax);
                                    restore(c, call);
                                  }});
    stub(L::close_file_dos, {.body = [this](CpuState& c) {
                               const StubCall call = t.calls().back();
                               // Zero reports success here, one a failure.
                               c.eax = int21(0x3E, call.eax, 0, 0) ? 0 : 1;
                               restore_kept(c, call);
                             },
                             .kept = kept::callee_saved | kept::ecx});
  }

  void serve_windows() {
    namespace kept = kept_registers;
    // Looks at the latest recorded call, so it has to run inside a stub body; the Windows routines
    // take the name as their first stack argument.
    const auto name = [this] { return recomp::read_guest_string(t.c, t.calls().back().arguments[0]); };
    stub(L::data_file_exists_win, {.body = [this, name](CpuState& c) {
                                     // Generic read access with OPEN_EXISTING, so that asking for
                                     // a missing file does not create it.
                                     const u32 handle = recomp::open_guest_file(c, name(), 0x80000000u, 3);
                                     if (handle != recomp::invalid_handle_value) recomp::close_guest_file(t.machine, handle);
                                     // One or zero, unlike the DOS routine's handle or -1.
                                     c.eax = handle != recomp::invalid_handle_value;
                                   },
                                   .kept = kept::callee_saved});
    stub(L::open_data_file_win, {.body = [name](CpuState& c) {
                                   const u32 handle = recomp::open_guest_file(c, name(), 0x80000000u, 3);
                                   // The guest routine reports failure as 0, the file layer as the
                                   // invalid handle value.
                                   c.eax = handle == recomp::invalid_handle_value ? 0 : handle;
                                 },
                                 .kept = kept::callee_saved});
    stub(L::read_from_data_file, {.body = [this](CpuState& c) {
                                    const StubCall call = t.calls().back();
                                    put(c, L::bytes_read,
                                        recomp::read_guest_file(c, get(c, L::current_data_file), call.edx, call.ecx));
                                  }});
    stub(L::create_data_file_win, {.body = [this, name](CpuState& c) {
                                     // Read and write access with CREATE_ALWAYS, which empties an
                                     // existing file just as the DOS create does.
                                     const u32 handle =
                                         create_fails ? recomp::invalid_handle_value
                                                      : recomp::open_guest_file(c, name(), 0xC0000000u, 2);
                                     c.eax = handle == recomp::invalid_handle_value ? 0 : handle;
                                   },
                                   .kept = kept::callee_saved});
    stub(L::write_to_data_file, {.body = [this](CpuState& c) {
                                   const StubCall call = t.calls().back();
                                   const auto file = t.machine.file_table.find(get(c, L::current_write_stream));
                                   // Leaves the stub body on an unknown handle, before the
                                   // iterator is dereferenced.
                                   ASSERT_NE(file, t.machine.file_table.end());
                                   const recomp::WriteOutcome outcome =
                                       recomp::host_file_write(file->second, {c.memory + call.edx, call.ecx});
                                   put(c, L::bytes_written, static_cast<u32>(outcome.written));
                                 }});
    stub(L::close_data_file, {.body = [this](CpuState& c) {
                                const u32 stream = t.calls().back().arguments[0];
                                // Stream 0, which a failed open or create returns, counts as
                                // closed without reaching the file layer.
                                c.eax = stream == 0 || recomp::close_guest_file(t.machine, stream) ? 0 : 1;
                              },
                              .kept = kept::callee_saved});
  }

  // For routines that answer through a guest global: all four registers that `int21` loads go back
  // to their values at the call.
  static void restore(CpuState& c, const StubCall& call) {
    c.eax = call.eax;
    restore_kept(c, call);
    c.edx = call.edx;
  }
  // Leaves eax alone because it carries the result, and edx because the stubs using this do not
  // list it as kept.
  static void restore_kept(CpuState& c, const StubCall& call) {
    c.ebx = call.ebx;
    c.ecx = call.ecx;
  }

 public:
  // Read at each call, so a test can set it after construction; opening and reading existing files
  // still work.
  bool create_fails = false;  // every create of a slot file fails
};

}  // namespace kolv::testing
