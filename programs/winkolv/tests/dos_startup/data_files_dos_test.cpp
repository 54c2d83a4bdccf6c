// Data files by category over a temporary game folder: the priority folder
// first, the category's own folder next, the disc prompt after critical
// errors, the name buffer; the whole-file transfer and the numbered names.
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <iterator>
#include <string>

#include "dos_files_fixture.h"
#include "dos_library/program_calls.h"

namespace kolv::testing {
namespace {

namespace fs = std::filesystem;
using recomp::testing::read_host_file;
using recomp::testing::write_host_file;

// Runs the guest's data-file routines against real files in a temporary folder, passing names and
// categories in registers and reading handles, byte counts or minus one from EAX. Tests plant host
// files, run a routine, then check the contents, the current folder and the number of handles left
// open. Where a failure or a call count matters, a slot of the shared file calls is replaced
// first; the fixture's destructor restores those slots, but other shared tables must be put back
// by the test itself.
class DosDataFiles : public DosFilesFixture {
 protected:
  // The game folder is recorded here, while KOLV is still the current folder and before a test
  // moves to another one.
  DosDataFiles() { record(); }

  // The bytes of an open handle, read through the DOS services.
  std::string contents(u32 handle) {
    // At most 64 bytes are read, from the handle's present position, and they overwrite the start
    // of the shared buffer area.
    const u32 count = static_cast<u32>(
        dos_library::file_calls().read(t.c, static_cast<i32>(handle), dos_files_test::buffers, 64));
    std::string s;
    for (u32 i = 0; i < count; ++i) s += static_cast<char>(recomp::rd8(t.c, dos_files_test::buffers + i));
    return s;
  }
};

TEST_F(DosDataFiles, PriorityFolderComesFirstFromCategoryThreeOn) {
  write_host_file(game() / "PRIORITY" / "MAP.DAT", "priority");
  write_host_file(game() / "MAP.DAT", "own");
  write_host_file(game() / "LEVEL3" / "MAP.DAT", "level");
  // The level number is formatted into the folder name, so 3 leads category 4 to LEVEL3.
  put(t.c, Dos::current_level, 3);
  struct Case {
    u32 category;
    const char* contents;
  };
  // An empty text stands for a file that must not be found: categories 1 and 2 look neither in
  // PRIORITY nor in the game's root, although both hold MAP.DAT.
  for (const Case& k : {Case{3, "priority"}, Case{4, "priority"}, Case{0, "own"}, Case{1, ""}, Case{2, ""}}) {
    t.c.ebx = 0xB0B0;
    t.c.ebp = 0xE0E0;
    run(Dos::open_data_file_dos, name(0, "MAP.DAT"), k.category);
    EXPECT_EQ(t.c.ebx, 0xB0B0u);
    EXPECT_EQ(t.c.ebp, 0xE0E0u);
    if (*k.contents == 0) {
      EXPECT_EQ(t.c.eax, 0xFFFFFFFFu) << k.category;
      continue;
    }
    ASSERT_NE(t.c.eax, 0xFFFFFFFFu) << k.category;
    EXPECT_EQ(contents(t.c.eax), k.contents) << k.category;
    dos_library::file_calls().close(t.c, static_cast<i32>(t.c.eax));
  }
  // With the priority copy gone, the same name in category 4 must fall through to LEVEL3.
  fs::remove(game() / "PRIORITY" / "MAP.DAT");
  run(Dos::open_data_file_dos, name(0, "MAP.DAT"), 4);
  EXPECT_EQ(contents(t.c.eax), "level");
  EXPECT_EQ(text(Dos::data_file_name_buffer), "MAP.DAT");
  // The misses in categories 1 and 2 raised no critical error, so they must not ask for the disc.
  EXPECT_EQ(calls_of(Dos::prompt_for_game_cd), 0u);
}

TEST_F(DosDataFiles, MissingFileIsLookedForOnceInEachFolder) {
  fs::create_directory(game() / "PRIORITY");
  // The slot holds a plain function pointer, so the lambda can't capture; the counter is static
  // and is reset before each count.
  static u32 opens;
  opens = 0;
  scripted().open = [](CpuState& c, u32 path, u32 flags, u32 permission) {
    ++opens;
    return dos_library::default_file_calls().open(c, path, flags, permission);
  };
  run(Dos::open_data_file_dos, name(0, "NONE.DAT"), 3);
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
  // One open in PRIORITY and one in the category's own folder; a third would mean a plain miss is
  // being retried.
  EXPECT_EQ(opens, 2u);
  opens = 0;
  run(Dos::data_file_exists_dos, name(0, "NONE.DAT"), 3);
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(opens, 2u);
  EXPECT_EQ(calls_of(Dos::prompt_for_game_cd), 0u);
}

TEST_F(DosDataFiles, ExistenceTestsLeaveNoFileOpen) {
  write_host_file(game() / "SAVE" / "GAME.SAV", "x");
  run(Dos::data_file_exists_dos, name(0, "GAME.SAV"), 1);
  // A found file gives a number from 0 to 0xFFFF, which callers can tell from minus one, but the
  // handle behind it is already closed.
  EXPECT_LT(static_cast<i32>(t.c.eax), 0x10000);
  EXPECT_GE(static_cast<i32>(t.c.eax), 0);
  EXPECT_EQ(open_files(), 0u);
  run(Dos::data_file_exists_in_category_dos, name(0, "GAME.SAV"), 1);
  EXPECT_GE(static_cast<i32>(t.c.eax), 0);
  EXPECT_EQ(open_files(), 0u);
  // Only the category's own folder: not the priority folder.
  write_host_file(game() / "PRIORITY" / "ONLY.DAT", "x");
  // The same file and category give opposite answers from the two existence tests, because only
  // the second one looks in PRIORITY.
  run(Dos::data_file_exists_in_category_dos, name(0, "ONLY.DAT"), 3);
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
  run(Dos::data_file_exists_dos, name(0, "ONLY.DAT"), 3);
  EXPECT_GE(static_cast<i32>(t.c.eax), 0);
  EXPECT_EQ(open_files(), 0u);
}

TEST_F(DosDataFiles, CategoryOutsideTheTableLooksInTheCurrentFolderOnly) {
  write_host_file(game() / "PICS" / "HERE.DAT", "pics");
  // The category is minus one, so no folder change is due: the file is found in PICS because that
  // is already current, and PICS must still be current afterwards.
  t.machine.dos_drives.current_folders[2] = "KOLV\\PICS";
  run(Dos::open_data_file_dos, name(0, "HERE.DAT"), 0xFFFFFFFFu);
  ASSERT_NE(t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(contents(t.c.eax), "pics");
  EXPECT_EQ(current_folder(), "KOLV\\PICS");
}

// Kept outside the function because it is installed as a plain pointer; a test resets the counter
// before each run.
u32 open_attempts = 0;
std::string opened_in;
i32 open_with_critical_error(CpuState& c, u32, u32, u32) {
  ++open_attempts;
  opened_in = c.machine->dos_drives.current_folders[2];
  // The flag is raised on each attempt, even the third, which succeeds. That lets the test see
  // whether the flag or the handle decides about the prompt.
  put(c, Dos::critical_error_flag, 1);
  return open_attempts >= 3 ? 9 : -1;
}

TEST_F(DosDataFiles, CriticalErrorAsksForTheDiscAndRetriesInTheSameFolder) {
  open_attempts = 0;
  scripted().open = &open_with_critical_error;
  // An answer of 0 gives up: one open, one prompt, and minus one as the result.
  prompt_answers = {0};
  run(Dos::open_data_file_dos, name(0, "DISC.DAT"), 0);
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(open_attempts, 1u);
  EXPECT_EQ(calls_of(Dos::prompt_for_game_cd), 1u);

  open_attempts = 0;
  // Answers of 1 retry, so attempts one and two fail and are repeated. The third returns handle 9
  // with the flag still raised, so a third prompt follows; the answers have run out, which counts
  // as 0, and the handle is returned.
  prompt_answers = {1, 1};
  run(Dos::open_data_file_dos, name(0, "DISC.DAT"), 1);
  EXPECT_EQ(t.c.eax, 9u);
  EXPECT_EQ(open_attempts, 3u);
  EXPECT_EQ(opened_in, "KOLV\\SAVE");
  EXPECT_EQ(calls_of(Dos::prompt_for_game_cd), 3u);
}

TEST_F(DosDataFiles, StreamOpenTriesThePriorityFolderFirst) {
  fs::create_directory(game() / "PRIORITY");
  static std::vector<std::string> folders;
  folders.clear();
  scripted().stream_open = [](CpuState& c, u32 path, u32 mode) -> u32 {
    EXPECT_EQ(recomp::read_guest_string(c, mode), "rb");
    folders.push_back(c.machine->dos_drives.current_folders[2] + "|" + recomp::read_guest_string(c, path));
    // The first open yields zero, meaning no stream, and the second a made-up stream address, so
    // the search must go on after PRIORITY and stop at SOUND.
    return folders.size() == 2 ? 0x4000u : 0u;
  };
  t.c.ecx = 0xC0C0;
  run(Dos::open_data_stream_dos, name(0, "SFX.RAW"), name(1, "rb"), 5);
  EXPECT_EQ(t.c.eax, 0x4000u);
  EXPECT_EQ(t.c.ecx, 0xC0C0u);
  EXPECT_EQ(folders, (std::vector<std::string>{"KOLV\\PRIORITY|SFX.RAW", "KOLV\\SOUND|SFX.RAW"}));
  EXPECT_EQ(text(Dos::data_file_name_buffer), "");  // the stream opener doesn't record the name
}

TEST_F(DosDataFiles, LongNameIsCutToTheNameBuffer) {
  text(Dos::saved_data_file_name_buffer, "kept");
  run(Dos::data_file_exists_dos, name(0, std::string(200, 'N')), 0);
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
  // 127 letters and the closing zero fill 128 bytes. The saved copy is checked too, since an uncut
  // name could run on into other guest data.
  EXPECT_EQ(text(Dos::data_file_name_buffer), std::string(127, 'N'));
  EXPECT_EQ(text(Dos::saved_data_file_name_buffer), "kept");
}

TEST_F(DosDataFiles, NameBufferIsSavedAndRestored) {
  text(Dos::data_file_name_buffer, "FIRST.DAT");
  t.c.edx = 0xD0D0;
  run(Dos::save_name_buffer, 0, 0xD0D0);
  // Both routines return the address they copied to: the saved buffer here, the live one after the
  // restore.
  EXPECT_EQ(t.c.eax, Dos::saved_data_file_name_buffer);
  EXPECT_EQ(t.c.edx, 0xD0D0u);
  text(Dos::data_file_name_buffer, "OTHER");
  run(Dos::restore_name_buffer);
  EXPECT_EQ(t.c.eax, Dos::data_file_name_buffer);
  EXPECT_EQ(text(Dos::data_file_name_buffer), "FIRST.DAT");
}

// ---- Whole files ----

// A rewrite of the level records' size stopped by the file-size limit leaves
// the old file whole with nothing beside it.
TEST_F(DosDataFiles, AWholeFileStoppedByTheSizeLimitLeavesTheOldFile) {
  const std::string old_records(360, 'o');
  write_host_file(game() / "PICS" / "LEVELS.DAT", old_records);
  for (u32 i = 0; i < 360; ++i) recomp::wr8(t.c, dos_files_test::buffers + i, 'n');
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // Going over the limit raises SIGXFSZ, whose default action ends the process; ignored, it lets
  // the write fail with an error instead.
  const auto old_signal = signal(SIGXFSZ, SIG_IGN);
  // Half of the 360 bytes fit. The hard limit is left as it was, so the soft one can be raised
  // again afterwards.
  const rlimit small{180, before.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  run(Dos::write_whole_file_dos, name(0, "LEVELS.DAT"), 2, dos_files_test::buffers, 360);
  // The limit holds for the whole test process, so it is lifted before anything else is written.
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, old_signal);
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(read_host_file(game() / "PICS" / "LEVELS.DAT"), old_records);
  // One entry in the folder means that no partial or temporary file stayed behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(game() / "PICS"), {}), 1);
  EXPECT_EQ(open_files(), 0u);
}

TEST_F(DosDataFiles, WholeFileWriteReplacesTheFileInTheCategoryFolder) {
  write_host_file(game() / "PICS" / "SHOT.PCX", "a much longer old file");
  for (u32 i = 0; i < 5; ++i) recomp::wr8(t.c, dos_files_test::buffers + i, static_cast<u8>('a' + i));
  run(Dos::write_whole_file_dos, name(0, "SHOT.PCX"), 2, dos_files_test::buffers, 5);
  // The new text is shorter than the old one, so a file that wasn't emptied or replaced would show
  // the old tail.
  EXPECT_EQ(t.c.eax, 5u);
  EXPECT_EQ(read_host_file(game() / "PICS" / "SHOT.PCX"), "abcde");
  run(Dos::write_whole_file_dos, name(0, "EMPTY.PCX"), 2, dos_files_test::buffers, 0);
  // Zero bytes is a success with a count of 0, distinct from minus one, and it still creates the
  // file.
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_TRUE(fs::exists(game() / "PICS" / "EMPTY.PCX"));
  EXPECT_EQ(fs::file_size(game() / "PICS" / "EMPTY.PCX"), 0u);
  EXPECT_EQ(open_files(), 0u);
  scripted().open = [](CpuState&, u32, u32 flags, u32 permission) {
    EXPECT_EQ(flags, 0x261u);
    EXPECT_EQ(permission, 0x1B0u);
    return -1;
  };
  run(Dos::write_whole_file_dos, name(0, "NO.PCX"), 1, dos_files_test::buffers, 5);
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
  // The routine moves to the category's folder before opening and stays there even when the open
  // fails.
  EXPECT_EQ(current_folder(), "KOLV\\SAVE");
}

// A write that fails or comes short, and a close that fails, are reported as
// a file that can't be created is; the handle is closed all the same.
TEST_F(DosDataFiles, AWholeFileWriteThatFailsIsReported) {
  struct Case {
    const char* what;
    i32 (*write)(CpuState& c, i32 handle, u32 buffer, u32 count);
    i32 (*close)(CpuState& c, i32 handle);
  };
  const dos_library::FileCalls& library = dos_library::default_file_calls();
  // The count reported must equal the count asked for: 40 of 64 is a failure although the write
  // itself returned no error.
  const Case cases[] = {
      {"40 of 64 bytes written",
       [](CpuState& c, i32 handle, u32 buffer, u32) { return dos_library::default_file_calls().write(c, handle, buffer, 40); },
       library.close},
      {"the write fails", [](CpuState&, i32, u32, u32) { return -1; }, library.close},
      {"the close fails", library.write,
       [](CpuState& c, i32 handle) {
         // The handle is really closed before the failure is reported, so the open-file check
         // below still counts correctly.
         dos_library::default_file_calls().close(c, handle);
         return -1;
       }},
  };
  for (u32 i = 0; i < 64; ++i) recomp::wr8(t.c, dos_files_test::buffers + i, static_cast<u8>('a' + i % 26));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Both slots are set in each round, so a replacement from the previous case can't linger.
    scripted().write = k.write;
    scripted().close = k.close;
    t.c.esi = 0x5151, t.c.edi = 0xD1D1, t.c.ebp = 0xB0B0;
    run(Dos::write_whole_file_dos, name(0, "SHOT.PCX"), 2, dos_files_test::buffers, 64);
    EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
    EXPECT_EQ(open_files(), 0u);
    EXPECT_EQ(t.c.esi, 0x5151u);
    EXPECT_EQ(t.c.edi, 0xD1D1u);
    EXPECT_EQ(t.c.ebp, 0xB0B0u);
  }
}

// The same through the disk: a file-size limit cuts the write short, or
// leaves no room for any of it.
TEST_F(DosDataFiles, AWholeFileWritePastTheSizeLimitIsReported) {
  for (u32 i = 0; i < 64; ++i) recomp::wr8(t.c, dos_files_test::buffers + i, static_cast<u8>('a' + i % 26));
  for (const rlim_t limit : {rlim_t{40}, rlim_t{0}}) {
    SCOPED_TRACE(limit);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto old_signal = signal(SIGXFSZ, SIG_IGN);
    const rlimit small{limit, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    t.c.eax = name(0, "LIMIT.PCX"), t.c.edx = 2, t.c.ebx = dos_files_test::buffers, t.c.ecx = 64;
    // The outcome is kept and asserted later, because a fatal assertion here would leave the test
    // with the limit and the ignored signal still in force.
    const bool came_back = t.run(Dos::write_whole_file_dos.address);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, old_signal);
    ASSERT_TRUE(came_back);
    EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
    EXPECT_EQ(open_files(), 0u);
  }
  // With room again the whole file is written.
  run(Dos::write_whole_file_dos, name(0, "LIMIT.PCX"), 2, dos_files_test::buffers, 64);
  EXPECT_EQ(t.c.eax, 64u);
  EXPECT_EQ(fs::file_size(game() / "PICS" / "LIMIT.PCX"), 64u);
}

TEST_F(DosDataFiles, WholeOpenFileReadGivesWhatIsLeft) {
  write_host_file(game() / "E.DAT", "");
  write_host_file(game() / "F.DAT", "0123456789");
  t.machine.dos_drives.current_folders[2] = "KOLV";
  const i32 empty = dos_library::file_calls().open(t.c, name(0, "E.DAT"), 0x200, 0);
  run(Dos::read_whole_open_file_dos, static_cast<u32>(empty), dos_files_test::buffers);
  EXPECT_EQ(t.c.eax, 0u);
  const i32 full = dos_library::file_calls().open(t.c, name(0, "F.DAT"), 0x200, 0);
  // Taking four bytes first moves the position, so 10 - 4 = 6 bytes remain for the routine, which
  // must not rewind.
  dos_library::file_calls().read(t.c, full, dos_files_test::buffers, 4);
  run(Dos::read_whole_open_file_dos, static_cast<u32>(full), dos_files_test::buffers + 0x100);
  EXPECT_EQ(t.c.eax, 6u);
  // Only six characters are compared, so the test doesn't rely on a closing zero after them.
  EXPECT_EQ(text(dos_files_test::buffers + 0x100).substr(0, 6), "456789");
}

TEST_F(DosDataFiles, NumberedNameIsTheFirstFreeOne) {
  t.machine.dos_drives.current_folders[2] = "KOLV";
  run(Dos::find_free_numbered_name);
  EXPECT_EQ(t.c.eax, Dos::numbered_name_text);
  EXPECT_EQ(text(Dos::numbered_name_text), "SHOT0.PCX");
  // SHOT0 to SHOT4 are taken, so 5 is the first number without a file.
  for (int i = 0; i < 5; ++i) write_host_file(game() / ("SHOT" + std::to_string(i) + ".PCX"), "x");
  run(Dos::find_free_numbered_name);
  EXPECT_EQ(text(Dos::numbered_name_text), "SHOT5.PCX");
}

TEST_F(DosDataFiles, NumberedNameSearchStopsAtOneHundredThousand) {
  static u32 looks;
  looks = 0;
  scripted().find_first = [](CpuState&, u32, u32 attributes, u32) {
    EXPECT_EQ(attributes, 0u);
    ++looks;
    // Zero reports a match, so each name looks taken and only the routine's own bound can end the
    // search.
    return 0;
  };
  run(Dos::find_free_numbered_name);
  EXPECT_EQ(looks, 100000u);
  // Numbers 0 to 99999 make 100000 looks; the last name tried stays in the text even though it was
  // reported as taken.
  EXPECT_EQ(text(Dos::numbered_name_text), "SHOT99999.PCX");
}

TEST_F(DosDataFiles, ClockGoesToEdxAndBreakRaisesSignalSeven) {
  scripted().clock = [](CpuState&) { return 123456u; };
  t.c.ebx = 0xBBBB;
  // EAX goes in as a mark and must survive, since the clock value comes back in EDX alone.
  run(Dos::read_clock_into_edx, 0xAAAA);
  EXPECT_EQ(t.c.edx, 123456u);
  EXPECT_EQ(t.c.eax, 0xAAAAu);
  EXPECT_EQ(t.c.ebx, 0xBBBBu);
  static u32 raised;
  dos_library::ProgramCalls& calls = dos_library::program_calls();
  // The fixture restores the file calls but not this table, so the test keeps a copy and puts it
  // back before checking.
  const dos_library::ProgramCalls saved = calls;
  calls.raise = [](CpuState& c, u32) {
    // The signal number is read from the guest's EAX, which shows what the routine itself loaded
    // for the call.
    raised = c.eax;
    c.eax = 0;
    return true;
  };
  run(Dos::raise_break_signal);
  calls = saved;
  EXPECT_EQ(raised, 7u);
}

}  // namespace
}  // namespace kolv::testing
