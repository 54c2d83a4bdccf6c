// The saved-game code's file routines, the mouse event routine, and the
// data-file handle slots over a temporary game folder.
#include <filesystem>

#include "dos_files_fixture.h"
#include "host/dos/dos.h"

namespace kolv::testing {
namespace {

namespace fs = std::filesystem;
using recomp::testing::read_host_file;
using recomp::testing::write_host_file;

// Runs the file routines and the mouse event routine as emulated code, the former against real
// files in a temporary folder, and compares registers, variables and file contents. Some routines
// take a handle in a register and return a count or 0xFFFFFFFF. Others work on two handle
// variables, one for reading and one for writing, which are set to 0 after the close. The mouse
// routine stores the event first and then calls the routine that applies it.
class DosFileRoutines : public DosFilesFixture {
 protected:
  DosFileRoutines() { record(); }
};

TEST_F(DosFileRoutines, CreateWriteReadAndClose) {
  write_host_file(game() / "SAVE" / "SLOT1.SAV", "old contents");
  // Number 1 selects the SAVE folder, as the file names checked below show.
  run(Dos::create_data_file_dos, name(0, "SLOT1.SAV"), 1);
  const u32 handle = t.c.eax;
  ASSERT_NE(handle, 0xFFFFFFFFu);
  // The old file stands until the new one is closed.
  EXPECT_EQ(read_host_file(game() / "SAVE" / "SLOT1.SAV"), "old contents");
  text(dos_files_test::buffers, "saved");
  // A marker that the write must leave untouched in ESI.
  t.c.esi = 0x5151;
  run(Dos::write_data_file_dos, handle, dos_files_test::buffers, 5);
  EXPECT_EQ(t.c.eax, 5u);
  EXPECT_EQ(t.c.ebx, 5u);
  EXPECT_EQ(t.c.edx, dos_files_test::buffers);
  EXPECT_EQ(t.c.esi, 0x5151u);
  run(Dos::close_data_file_dos, handle);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(read_host_file(game() / "SAVE" / "SLOT1.SAV"), "saved");

  // Opened directly through the library, because the routines under test include no matching open.
  const i32 again = dos_library::file_calls().open(t.c, name(0, "SLOT1.SAV"), 0x200, 0);
  // 64 bytes are asked for but the file holds 5, so the count returned is 5, and the next read
  // returns 0 instead of an error.
  run(Dos::read_data_file_dos, static_cast<u32>(again), dos_files_test::buffers + 0x100, 64);
  EXPECT_EQ(t.c.eax, 5u);
  run(Dos::read_data_file_dos, static_cast<u32>(again), dos_files_test::buffers + 0x100, 64);
  EXPECT_EQ(t.c.eax, 0u);  // the end of the file
  run(Dos::close_data_file_dos, static_cast<u32>(again));
  run(Dos::read_data_file_dos, 77, dos_files_test::buffers, 4);
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);  // never opened
  // Closing the value that a failed create returns must itself report failure.
  run(Dos::close_data_file_dos, 0xFFFFFFFFu);
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
}

// Number 9 has no folder of its own, so the new file lands in the drive's current folder.
TEST_F(DosFileRoutines, CreateOutsideTheCategoriesUsesTheCurrentFolder) {
  fs::create_directory(game() / "ELSE");
  // Index 2 is drive C, counting from A as 0. The path carries neither a drive letter nor a
  // leading backslash, and KOLV is the game folder itself.
  t.machine.dos_drives.current_folders[2] = "KOLV\\ELSE";
  run(Dos::create_data_file_dos, name(0, "NEW.DAT"), 9);
  ASSERT_NE(t.c.eax, 0xFFFFFFFFu);
  run(Dos::close_data_file_dos, t.c.eax);
  EXPECT_TRUE(fs::exists(game() / "ELSE" / "NEW.DAT"));
}

// ---- The mouse event routine ----

class DosMouseEvents : public DosFilesFixture {
 protected:
  // The driver's far call with AX..DX.
  void event(u32 eax, u32 ebx, u32 ecx, u32 edx) {
    t.c.eax = eax;
    t.c.ebx = ebx;
    t.c.ecx = ecx;
    t.c.edx = edx;
    // Taken before the selector is pushed: the far return pops offset and selector, so ESP must
    // come back to this value.
    const u32 esp = t.c.esp;
    recomp::push32(t.c, 0x23);  // the code selector dword
    ASSERT_TRUE(t.run(Dos::mouse_event_routine_dos.address));
    EXPECT_EQ(t.c.esp, esp);
  }
};

TEST_F(DosMouseEvents, KeepsTheLastEventAndHandsItOn) {
  t.stub(Dos::apply_mouse_event.address, {.body = {}, .kept = recomp::testing::kept_registers::ebp});
  event(0xABCD0001, 0x12340002, 0x00010140, 0xFFFF00C8);
  // The second event replaces all four stored values, yet both events are passed on.
  event(0x00000002, 0x00000001, 0x00000020, 0x00000030);
  EXPECT_EQ(get(t.c, Dos::mouse_event_mask), 2);
  EXPECT_EQ(get(t.c, Dos::mouse_event_buttons), 1);
  EXPECT_EQ(get(t.c, Dos::mouse_event_x), 0x20);
  EXPECT_EQ(get(t.c, Dos::mouse_event_y), 0x30);
  EXPECT_EQ(calls_of(Dos::apply_mouse_event), 2u);
  EXPECT_EQ(t.calls().back().return_address, Dos::mouse_event_routine_dos.address + 1);
}

TEST_F(DosMouseEvents, FirstEventKeepsOnlyTheLowWords) {
  // Checking inside the stub proves that the values are stored before the call. Only the low 16
  // bits count: 0x00010140 gives 0x140 and 0xFFFF00C8 gives 0xC8.
  t.stub(Dos::apply_mouse_event.address, {.body = [](CpuState& c) {
                                            EXPECT_EQ(get(c, Dos::mouse_event_mask), 1);
                                            EXPECT_EQ(get(c, Dos::mouse_event_buttons), 2);
                                            EXPECT_EQ(get(c, Dos::mouse_event_x), 0x140);
                                            EXPECT_EQ(get(c, Dos::mouse_event_y), 0xC8);
                                          }});
  event(0xABCD0001, 0x12340002, 0x00010140, 0xFFFF00C8);
  // If the stub were never called, its checks would pass unnoticed; this count rules that out.
  EXPECT_EQ(calls_of(Dos::apply_mouse_event), 1u);
}

TEST_F(DosMouseEvents, PausedEventsAreDropped) {
  t.stub(Dos::apply_mouse_event.address);
  // An old value that must survive, showing that a paused event is neither stored nor passed on.
  put(t.c, Dos::mouse_event_mask, 0x55);
  put(t.c, Dos::mouse_events_paused, 1);
  event(1, 2, 3, 4);
  EXPECT_EQ(get(t.c, Dos::mouse_event_mask), 0x55);
  EXPECT_EQ(get(t.c, Dos::mouse_event_x), 0);
  EXPECT_EQ(calls_of(Dos::apply_mouse_event), 0u);
}

// ---- The data-file handle slots ----

TEST_F(DosFileRoutines, WholeDataFileIsReadThroughTheReadSlotAndClosed) {
  write_host_file(game() / "PAL.DAT", "palette");
  write_host_file(game() / "EMPTY.DAT", "");
  t.c.ecx = 0xC1C1;
  // Carry starts out set, so the 0 expected later shows that the load clears it on success.
  t.c.cf = 1;
  run(Dos::load_whole_data_file_dos, 0, name(0, "PAL.DAT"), dos_files_test::buffers);
  EXPECT_EQ(t.c.eax, 7u);
  EXPECT_EQ(get(t.c, Dos::last_read_count), 7u);
  EXPECT_EQ(t.c.edx, dos_files_test::buffers);
  EXPECT_EQ(t.c.ecx, 0xC1C1u);
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(text(dos_files_test::buffers), "palette");
  EXPECT_EQ(get(t.c, Dos::data_file_handle), 0);
  EXPECT_EQ(open_files(), 0u);
  t.c.cf = 1;
  // An empty file is a success too: the count is 0, carry is clear and the file is closed.
  run(Dos::load_whole_data_file_dos, 0, name(0, "EMPTY.DAT"), dos_files_test::buffers);
  EXPECT_EQ(get(t.c, Dos::last_read_count), 0u);
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(open_files(), 0u);
}

TEST_F(DosFileRoutines, MissingDataFileLeavesThroughTheMissingFileExit) {
  // The stub returns where the exit is entered, so the run comes to an end and the state can be
  // inspected.
  t.stub(Dos::exit_missing_data_file_dos.address);
  t.c.eax = 0;
  t.c.edx = name(0, "GONE.DAT");
  ASSERT_TRUE(t.run(Dos::load_whole_data_file_dos.address));
  EXPECT_EQ(calls_of(Dos::exit_missing_data_file_dos), 1u);
  // The caller's own return address is on top of the stack, so the exit is reached by a jump and
  // not by a call.
  EXPECT_EQ(t.calls().back().return_address, recomp::testing::sentinel_return_address);
  // The failed open's -1 stays in the 16-bit variable.
  EXPECT_EQ(get(t.c, Dos::data_file_handle), 0xFFFF);
}

TEST_F(DosFileRoutines, SlotsReadWriteAndCloseOnce) {
  write_host_file(game() / "IN.DAT", "0123456789");
  t.machine.dos_drives.current_folders[2] = "KOLV";
  const i32 in = dos_library::file_calls().open(t.c, name(0, "IN.DAT"), 0x200, 0);
  const i32 out = dos_library::file_calls().create(t.c, name(1, "OUT.DAT"), 0x180);
  put(t.c, Dos::data_file_handle, in);
  put(t.c, Dos::write_file_handle, out);
  t.c.eax = 0xA1;
  // The handle comes from the variable and the count from ECX; 0xA1 in EAX is only a marker that
  // must be kept.
  run(Dos::read_open_data_file_dos, 0xA1, dos_files_test::buffers, 0, 4);
  EXPECT_EQ(get(t.c, Dos::last_read_count), 4u);
  EXPECT_EQ(t.c.eax, 0xA1u);
  EXPECT_EQ(t.c.ebx, 0u);
  // Three of the four bytes just read are written, so the output file holds "012".
  run(Dos::write_save_file_dos, 0xA2, dos_files_test::buffers, 0, 3);
  EXPECT_EQ(get(t.c, Dos::last_write_result), 3u);
  EXPECT_EQ(t.c.eax, 0xA2u);
  run(Dos::close_write_handle_dos);
  EXPECT_EQ(read_host_file(game() / "OUT.DAT"), "012");
  EXPECT_EQ(get(t.c, Dos::write_file_handle), 0);

  u32 closes = 0;
  t.interrupt(0x21, {.body = [&](CpuState& c) {
                       // Function 3Eh in AH closes a file. The body counts it and then passes the
                       // call on to the DOS emulation, so the file really is closed.
                       closes += (t.calls().back().eax >> 8 & 0xFF) == 0x3E;
                       recomp::dos_int21(c, static_cast<u8>(t.calls().back().eax >> 8));
                     }});
  run(Dos::close_file_handle_dos);
  // The first call sets the variable to 0, and the second finds no handle and makes no DOS call.
  run(Dos::close_file_handle_dos);
  EXPECT_EQ(closes, 1u);
  EXPECT_EQ(get(t.c, Dos::data_file_handle), 0);
  EXPECT_EQ(open_files(), 0u);
}

TEST_F(DosFileRoutines, WordTableIsSwappedAndShifted) {
  const u32 table = dos_files_test::buffers;
  put(t.c, Dos::word_table_pointer, table);
  // The stub plays the file read: it fills 640 words at EBX and gives the last one a different
  // value.
  t.stub(Dos::open_data_file.address, {.body = [this](CpuState& c) {
                                         const StubCall& call = t.calls().back();
                                         EXPECT_EQ(call.edx, Dos::word_table_file_name);
                                         EXPECT_EQ(call.ebp, 3u);
                                         for (u32 i = 0; i < 640; ++i) recomp::wr16(c, call.ebx + 2 * i, 0x3412);
                                         recomp::wr16(c, call.ebx + 2 * 639, 0xFFFF);
                                       }});
  t.c.ebp = 0xEBEB;
  run(Dos::load_word_table_dos);
  // 0x3412 with its bytes swapped is 0x1234, and shifted right by 5 bits that is 0x91.
  EXPECT_EQ(recomp::rd16(t.c, table), 0x91);
  EXPECT_EQ(recomp::rd16(t.c, table + 2 * 638), 0x91);
  // 0xFFFF becomes 0x7FF, so the shift brings in zeros and not the sign bit.
  EXPECT_EQ(recomp::rd16(t.c, table + 2 * 639), 0x7FF);
  // The word after the 640th must stay 0, which shows where the loop ends.
  EXPECT_EQ(recomp::rd16(t.c, table + 2 * 640), 0);
  EXPECT_EQ(t.c.ebp, 0xEBEBu);
  EXPECT_EQ(t.c.ecx, 0u);
}

}  // namespace
}  // namespace kolv::testing
