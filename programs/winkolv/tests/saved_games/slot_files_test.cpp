// The save-slot files of both releases over the runtime's own file layer: the
// DOS copies reach it through the int 21h file functions, the Windows copies
// through the guest file handles, each behind recording stubs of the
// platform routines they call.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "cpu/guest_strings.h"
#include "host/dos/dos.h"
#include "host/kernel32/files/guest_paths.h"
#include "host/kernel32/files/host_file.h"
#include "saved_games/slot_files.h"
#include "temp_game_folder.h"

namespace kolv::testing {
namespace {

namespace fs = std::filesystem;
using recomp::testing::TempGameFolder;
namespace kept = kept_registers;

constexpr u32 names_area = 0x00600000;      // the slot names' texts
constexpr u32 description_at = 0x00610000;  // the 40-byte buffer at ESI
constexpr u32 level_marker = 0x7A;          // the byte after the empty-slot marker

std::string slot_file(int list, int slot) { return "SLOT" + std::to_string(list) + std::to_string(slot) + ".SAV"; }

std::string host_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

template <class L>
class SlotFiles : public ReleaseHarness<L> {
 public:
  using ReleaseHarness<L>::t;
  using ReleaseHarness<L>::stub;

  SlotFiles() {
    t.machine.game_folder = folder.game;
    t.machine.dos_drives.program_running = L::is_dos;
    // Slots 0-15 of both lists: the second list's slots 10-15 lie past its
    // ten pointers, as the game reads them.
    for (int list = 0; list < 2; ++list)
      for (int slot = 0; slot < 16; ++slot) set_name(list, slot, slot_file(list, slot));
    recomp::wr8(t.c, L::empty_slot_marker, 0xFF);
    recomp::wr8(t.c, L::empty_slot_marker + 1, level_marker);
    put(t.c, L::slot_header_format, 0x11);
    put(t.c, L::slot_header_level, 0x2222);
    if constexpr (L::is_dos) serve_dos(); else serve_windows();
  }

  void set_name(int list, int slot, const std::string& name) {
    const u32 text = names_area + static_cast<u32>(list * 16 + slot) * 64;
    recomp::write_guest_string(t.c, text, name);
    recomp::wr32(t.c, (list ? L::second_slot_names : L::save_slot_names) + 4 * static_cast<u32>(slot), text);
  }

  // Runs a routine with AL = slot (EAX's upper bytes set) and ESI = the buffer.
  bool call(recomp::Routine r, u32 slot) {
    t.c.eax = 0xABCDEF00u | slot;
    t.c.esi = description_at;
    this->run(r);
    return t.c.cf != 0;
  }

  std::string description() {
    std::string text(40, '\0');
    for (u32 i = 0; i < 40; ++i) text[i] = static_cast<char>(recomp::rd8(t.c, description_at + i));
    return text;
  }
  void set_description(const std::string& text) {
    for (u32 i = 0; i < 40; ++i) recomp::wr8(t.c, description_at + i, i < text.size() ? text[i] : ' ');
  }

  fs::path host(const std::string& name) { return folder.game / name; }

  // The platform routines the slot code calls, in the releases' names.
  recomp::Routine exists_test() const { return L::is_dos ? L::data_file_exists_dos : L::data_file_exists_win; }
  recomp::Routine opener() const { return L::is_dos ? L::open_data_file_dos : L::open_data_file_win; }
  recomp::Routine closer() const { return L::is_dos ? L::close_file_dos : L::close_data_file; }
  recomp::Routine creator() const { return L::is_dos ? L::create_file_dos : L::create_data_file_win; }
  recomp::Routine writer() const { return L::is_dos ? L::write_open_file_dos : L::write_to_data_file; }

  // The name a call of the exists test, open or create was given.
  std::string name_of(const StubCall& call) {
    return recomp::read_guest_string(t.c, L::is_dos ? call.eax : call.arguments[0]);
  }

  bool fail_closes = false;  // every close reports an error
  u16 last_dos_error = 0;    // AX of the last int 21h call that failed

  TempGameFolder folder;

 private:
  // One int 21h file function with the given registers; false with
  // `last_dos_error` on carry.
  bool int21(u8 function, u32 ebx, u32 ecx, u32 edx, u8 al = 0) {
    CpuState& c = t.c;
    c.eax = u32{function} << 8 | al;
    c.ebx = ebx;
    c.ecx = ecx;
    c.edx = edx;
    c.cf = 0;
    EXPECT_TRUE(recomp::dos_int21(c, function));
    if (c.cf) last_dos_error = static_cast<u16>(c.eax);
    return !c.cf;
  }

  void serve_dos() {
    // The exists test and the open are called with every register saved.
    stub(L::data_file_exists_dos, {.body = [this](CpuState& c) {
                                     const u32 name = t.calls().back().eax;
                                     if (!int21(0x3D, 0, 0, name)) return void(c.eax = 0xFFFFFFFFu);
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
                                        put(c, L::bytes_read, read ? c.eax : 0xFFFFFFFFu);
                                        restore(c, call);
                                      }});
    stub(L::create_file_dos, {.body = [this](CpuState& c) {
                                const StubCall call = t.calls().back();
                                c.eax = int21(0x3C, 0, 0, call.eax) ? c.eax & 0xFFFF : 0xFFFFFFFFu;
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
                               const bool closed = int21(0x3E, call.eax, 0, 0);
                               c.eax = closed && !fail_closes ? 0 : 1;
                               restore_kept(c, call);
                             },
                             .kept = kept::callee_saved | kept::ecx});
  }

  void serve_windows() {
    const auto name = [this] { return recomp::read_guest_string(t.c, t.calls().back().arguments[0]); };
    stub(L::data_file_exists_win, {.body = [this, name](CpuState& c) {
                                     const u32 handle = recomp::open_guest_file(c, name(), 0x80000000u, 3);
                                     if (handle != recomp::invalid_handle_value) recomp::close_guest_file(t.machine, handle);
                                     c.eax = handle != recomp::invalid_handle_value;
                                   },
                                   .kept = kept::callee_saved});
    stub(L::open_data_file_win, {.body = [name](CpuState& c) {
                                   const u32 handle = recomp::open_guest_file(c, name(), 0x80000000u, 3);
                                   c.eax = handle == recomp::invalid_handle_value ? 0 : handle;
                                 },
                                 .kept = kept::callee_saved});
    stub(L::read_from_data_file, {.body = [this](CpuState& c) {
                                    const StubCall call = t.calls().back();
                                    put(c, L::bytes_read,
                                        recomp::read_guest_file(c, get(c, L::current_data_file), call.edx, call.ecx));
                                  }});
    stub(L::create_data_file_win, {.body = [name](CpuState& c) {
                                     const u32 handle = recomp::open_guest_file(c, name(), 0xC0000000u, 2);
                                     c.eax = handle == recomp::invalid_handle_value ? 0 : handle;
                                   },
                                   .kept = kept::callee_saved});
    stub(L::write_to_data_file, {.body = [this](CpuState& c) {
                                   const StubCall call = t.calls().back();
                                   const auto file = t.machine.file_table.find(get(c, L::current_write_stream));
                                   ASSERT_NE(file, t.machine.file_table.end());
                                   const recomp::WriteOutcome outcome =
                                       recomp::host_file_write(file->second, {c.memory + call.edx, call.ecx});
                                   put(c, L::bytes_written, static_cast<u32>(outcome.written));
                                 }});
    stub(L::close_data_file, {.body = [this](CpuState& c) {
                                const u32 stream = t.calls().back().arguments[0];
                                const bool closed = stream == 0 || recomp::close_guest_file(t.machine, stream);
                                c.eax = closed && !fail_closes ? 0 : 1;
                              },
                              .kept = kept::callee_saved});
  }

  static void restore(CpuState& c, const StubCall& call) {
    c.eax = call.eax;
    restore_kept(c, call);
    c.edx = call.edx;
  }
  static void restore_kept(CpuState& c, const StubCall& call) {
    c.ebx = call.ebx;
    c.ecx = call.ecx;
  }
};

TYPED_TEST_SUITE(SlotFiles, Releases);

// A slot file's header comes back whole from 43 bytes or more; a shorter file
// fails, what its reads brought stays (one byte of the level word from 42
// bytes) and what they had not reached keeps its old value.
TYPED_TEST(SlotFiles, HeadersReadBackOrFailWhereTheFileEnds) {
  using L = TypeParam;
  const std::string description(40, 'd');
  const std::string header = std::string("\x05", 1) + description + "\x34\x12";
  struct Case {
    std::size_t length;
    bool fails;
    u8 format;
    u16 level;
    bool description_read;
  } cases[] = {
      {43, false, 0x05, 0x1234, true}, {60, false, 0x05, 0x1234, true}, {42, true, 0x05, 0x2234, true},
      {41, true, 0x05, 0x2222, true},  {30, true, 0x05, 0x2222, false}, {1, true, 0x05, 0x2222, false},
      {0, true, 0x11, 0x2222, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.length);
    put(this->t.c, L::slot_header_format, 0x11);
    put(this->t.c, L::slot_header_level, 0x2222);
    this->set_description("untouched");
    std::string content = header + std::string(20, 'x');
    content.resize(k.length);
    recomp::testing::write_host_file(this->host(slot_file(0, 3)), content);
    this->t.forget_calls();

    EXPECT_EQ(this->call(L::read_save_slot_header, 3), k.fails);
    EXPECT_EQ(get(this->t.c, L::slot_header_format), k.format);
    EXPECT_EQ(get(this->t.c, L::slot_header_level), k.level);
    if (k.description_read) {
      EXPECT_EQ(this->description(), description);
    } else if (k.length <= 1) {
      EXPECT_EQ(this->description().substr(0, 9), "untouched");
    }
    // One open, one close, whatever the outcome; nothing stays open.
    EXPECT_EQ(this->calls_of(this->opener()).size(), 1u);
    ASSERT_EQ(this->calls_of(this->closer()).size(), 1u);
    EXPECT_TRUE(this->t.machine.file_table.empty());
    EXPECT_EQ(this->t.machine.dos.dos_handles.size(), 0u);
    if constexpr (L::is_dos) {
      EXPECT_EQ(this->calls_of(this->closer())[0].eax, get(this->t.c, L::slot_file_handle));
    } else {
      EXPECT_EQ(this->calls_of(this->closer())[0].arguments[0], get(this->t.c, L::slot_file_handle));
      EXPECT_EQ(get(this->t.c, L::current_data_file), get(this->t.c, L::slot_file_handle));
    }
  }
}

// Each list takes its own names, with the slot number as an unsigned byte:
// the second list's slots 10-15 read the pointers after its ten. A missing
// file fails before anything is opened or closed, and a read of the second
// list after one of the first closes nothing of the first's.
TYPED_TEST(SlotFiles, EachListReadsItsOwnNames) {
  using L = TypeParam;
  const std::string header = std::string("\x07", 1) + std::string(40, 'e') + std::string("\x09\x00", 2);
  struct Case {
    recomp::Routine routine;
    int list;
    u32 slot;
  } cases[] = {{L::read_save_slot_header, 0, 0},   {L::read_save_slot_header, 0, 9},
               {L::read_second_slot_header, 1, 0}, {L::read_second_slot_header, 1, 9},
               {L::read_second_slot_header, 1, 12}, {L::read_second_slot_header, 1, 15}};
  for (const Case& k : cases) {
    SCOPED_TRACE(slot_file(k.list, static_cast<int>(k.slot)));
    const std::string name = slot_file(k.list, static_cast<int>(k.slot));
    fs::remove(this->host(name));
    this->t.forget_calls();
    EXPECT_TRUE(this->call(k.routine, k.slot));
    ASSERT_EQ(this->calls_of(this->exists_test()).size(), 1u);
    EXPECT_EQ(this->name_of(this->calls_of(this->exists_test())[0]), name);
    EXPECT_TRUE(this->calls_of(this->opener()).empty());
    EXPECT_TRUE(this->calls_of(this->closer()).empty());
    EXPECT_EQ(get(this->t.c, L::slot_header_format), 0x11);

    recomp::testing::write_host_file(this->host(name), header);
    this->t.forget_calls();
    EXPECT_FALSE(this->call(k.routine, k.slot));
    EXPECT_EQ(this->name_of(this->calls_of(this->opener()).at(0)), name);
    EXPECT_EQ(get(this->t.c, L::slot_header_format), 0x07);
    EXPECT_EQ(get(this->t.c, L::slot_header_level), 9);
    put(this->t.c, L::slot_header_format, 0x11);
  }
  // The path category of both calls.
  const StubCall exists = this->calls_of(this->exists_test()).at(0);
  const StubCall open = this->calls_of(this->opener()).at(0);
  if constexpr (L::is_dos) {
    EXPECT_EQ(exists.edx, 0u);
    EXPECT_EQ(open.edx, 0u);
  } else {
    EXPECT_EQ(exists.arguments[1], 9u);
    EXPECT_EQ(open.arguments[1], 9u);
  }

  // The first list's file read, then a missing second-list file: no close.
  this->t.forget_calls();
  EXPECT_FALSE(this->call(L::read_save_slot_header, 9));
  fs::remove(this->host(slot_file(1, 2)));
  EXPECT_TRUE(this->call(L::read_second_slot_header, 2));
  EXPECT_EQ(this->calls_of(this->closer()).size(), 1u);
  EXPECT_EQ(get(this->t.c, L::slot_file_handle), 0xFFFFFFFFu);
}

// An empty slot is the marker byte, the 40 description bytes and the marker
// with the byte after it; it reads back as a slot of that format.
TYPED_TEST(SlotFiles, AnEmptySlotIsTheHeaderAloneAndReadsBack) {
  using L = TypeParam;
  recomp::testing::write_host_file(this->host(slot_file(0, 4)), std::string(600, 'g'));  // an old saved game
  this->set_description("Empty Slot");
  EXPECT_FALSE(this->call(L::write_empty_save_slot, 4));
  const std::string expected = std::string("\xFF", 1) + "Empty Slot" + std::string(30, ' ') + "\xFF\x7A";
  EXPECT_EQ(host_bytes(this->host(slot_file(0, 4))), expected);
  EXPECT_EQ(folder_names(this->folder.game), std::vector<std::string>{slot_file(0, 4)});
  EXPECT_EQ(this->name_of(this->calls_of(this->creator()).at(0)), slot_file(0, 4));
  const auto writes = this->calls_of(this->writer());
  ASSERT_EQ(writes.size(), 3u);
  const u32 counts[] = {1, 40, 2};
  const u32 sources[] = {L::empty_slot_marker, description_at, L::empty_slot_marker};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(writes[i].ecx, counts[i]);
    EXPECT_EQ(writes[i].edx, sources[i]);
  }
  EXPECT_EQ(this->calls_of(this->closer()).size(), 1u);

  this->set_description("");
  EXPECT_FALSE(this->call(L::read_save_slot_header, 4));
  EXPECT_EQ(get(this->t.c, L::slot_header_format), 0xFF);
  EXPECT_EQ(get(this->t.c, L::slot_header_level), 0x7AFF);
  EXPECT_EQ(this->description(), "Empty Slot" + std::string(30, ' '));
}

// A close that reports an error fails the write, and is not repeated.
TYPED_TEST(SlotFiles, AFailedCloseFailsTheWriteOnce) {
  using L = TypeParam;
  this->fail_closes = true;
  EXPECT_TRUE(this->call(L::write_empty_save_slot, 1));
  EXPECT_EQ(this->calls_of(this->closer()).size(), 1u);
  EXPECT_EQ(fs::file_size(this->host(slot_file(0, 1))), 43u);
}

// The disk fills up while an empty slot is written over a saved game: the
// write fails and the saved game is still there, whole, with nothing beside.
TYPED_TEST(SlotFiles, AFullDiskLeavesTheOldSlotFile) {
  using L = TypeParam;
  const std::string old_game = std::string("\x32", 1) + std::string(40, 'o') + "\x05\x00" + std::string(100, 'b');
  recomp::testing::write_host_file(this->host(slot_file(0, 6)), old_game);

  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto old_signal = signal(SIGXFSZ, SIG_IGN);
  const rlimit small{20, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool failed = this->call(L::write_empty_save_slot, 6);
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, old_signal);

  EXPECT_TRUE(failed);
  // The description's write fell short and the failure path closed the file.
  EXPECT_EQ(this->calls_of(this->writer()).size(), 2u);
  EXPECT_EQ(get(this->t.c, L::bytes_written), 19u);
  EXPECT_EQ(this->calls_of(this->closer()).size(), 1u);
  EXPECT_EQ(host_bytes(this->host(slot_file(0, 6))), old_game);
  EXPECT_EQ(folder_names(this->folder.game), std::vector<std::string>{slot_file(0, 6)});
  EXPECT_TRUE(this->t.machine.file_table.empty());
  EXPECT_FALSE(this->t.machine.replace_created_files);

  // With room again the same slot is replaced.
  EXPECT_FALSE(this->call(L::write_empty_save_slot, 6));
  EXPECT_EQ(fs::file_size(this->host(slot_file(0, 6))), 43u);
  EXPECT_EQ(folder_names(this->folder.game), std::vector<std::string>{slot_file(0, 6)});
}

using DosSlotFiles = SlotFiles<Dos>;

// The DOS slot digit is (slot AND 15) OR 0x30: slots 10-15 give ':' to '?',
// which DOS takes in no file name. The DOS file functions refuse such names
// with "path not found", and no host file is made of them.
TEST_F(DosSlotFiles, SlotDigitsPastNineAreNamesDosRefuses) {
  for (u32 slot = 0; slot < 16; ++slot) {
    const char digit = static_cast<char>((slot & 0x0F) | 0x30);
    const std::string name = std::string("SAVE") + digit + ".SAV";
    SCOPED_TRACE(name);
    set_name(0, 0, name);
    t.forget_calls();
    last_dos_error = 0;
    const bool failed = call(Dos::write_empty_save_slot, 0);
    EXPECT_EQ(failed, slot >= 10);
    if (slot < 10) {
      EXPECT_EQ(fs::file_size(host(name)), 43u);
      continue;
    }
    EXPECT_EQ(last_dos_error, 3);
    EXPECT_TRUE(calls_of(Dos::write_open_file_dos).empty());
    EXPECT_TRUE(calls_of(Dos::close_file_dos).empty());
    EXPECT_TRUE(call(Dos::read_save_slot_header, 0));
    // Open, delete, attributes and folders refuse it too.
    const u32 text = names_area;
    for (const u8 function : {0x3D, 0x41, 0x43, 0x39, 0x3A, 0x3B}) {
      t.c.eax = u32{function} << 8;
      t.c.edx = text;
      t.c.cf = 0;
      EXPECT_TRUE(recomp::dos_int21(t.c, function));
      EXPECT_EQ(t.c.cf, 1) << std::hex << int{function};
      EXPECT_EQ(t.c.eax & 0xFFFF, 3u) << std::hex << int{function};
    }
  }
  // Ten files of digits 0-9, nothing else.
  EXPECT_EQ(folder_names(folder.game).size(), 10u);
}

// A name longer than DOS takes (its path from the drive's root, "C:\" and
// the terminator with it, past 260 bytes) is refused before any host path is
// made; a shorter one reaches the host, which may refuse it in turn.
TEST_F(DosSlotFiles, OverlongSlotNamesAreRefused) {
  struct Case {
    std::size_t length;
    bool refused;
  } cases[] = {{8, false}, {255, false}, {256, false}, {257, true}, {259, true}, {260, true}, {400, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.length);
    const u32 text = 0x00620000;
    std::string name(k.length, 'N');
    recomp::write_guest_string(t.c, text, name);
    recomp::wr32(t.c, Dos::save_slot_names + 4 * 5, text);
    last_dos_error = 0;
    const bool failed = call(Dos::write_empty_save_slot, 5);
    if (k.refused) {
      EXPECT_TRUE(failed);
      EXPECT_EQ(last_dos_error, 3);
    } else {
      // Refused or not by the host, the DOS layer asked it.
      EXPECT_NE(last_dos_error, 3);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
