// The stream queries, the music driver's letter, the fatal sound error and
// the sound-on query, against logging stand-ins of the sound library and
// stubs of the run-time library.
#include <string>

#include "dos_sound/sound_start.h"
#include "panic_message.h"
#include "sound_start_fixture.h"

namespace kolv::testing {
namespace {

using dos_sound::SoundLibraryCalls;

// Registers that the routines keep, all but EAX.
struct KeptRegisters {
  // Six different values, so a routine that swaps two registers is caught as well as one that
  // overwrites one. Build this right before the run: the constructor writes straight into the
  // machine's registers, and whatever a test sets in one of the six afterwards would fail the
  // check.
  explicit KeptRegisters(CpuState& c) : c(c) {
    c.ebx = 0x44440001;
    c.ecx = 0x44440002;
    c.edx = 0x44440003;
    c.esi = 0x44440004;
    c.edi = 0x44440005;
    c.ebp = 0x44440006;
  }
  void expect_kept() const {
    EXPECT_EQ(c.ebx, 0x44440001u);
    EXPECT_EQ(c.ecx, 0x44440002u);
    EXPECT_EQ(c.edx, 0x44440003u);
    EXPECT_EQ(c.esi, 0x44440004u);
    EXPECT_EQ(c.edi, 0x44440005u);
    EXPECT_EQ(c.ebp, 0x44440006u);
  }
  // A reference, not a copy: expect_kept has to see the registers as the run left them, and a copy
  // would hold their state from before it.
  CpuState& c;
};

class DosStreamQueryTest : public ::testing::Test, public DosSoundStartMachine {};

TEST_F(DosStreamQueryTest, DoneOnlyWhileTheSampleDoesNotPlay) {
  u32 status = 0;
  stand_in<0>(&SoundLibraryCalls::sample_status, "status", [&status](CpuState&, const u32*) { return status; });
  put(Dos::stream_sample_handle, 0x53000004);
  // Of these answers 4 alone gives 0. The whole dword is compared: 0x104 has 4 in its low byte and
  // still counts as done.
  for (const auto& [answer, done] : {std::pair{4u, 0u}, {2u, 1u}, {8u, 1u}, {0u, 1u}, {0x104u, 1u}}) {
    status = answer;
    events.clear();
    KeptRegisters kept(t.c);
    run(Dos::stream_sample_done_dos);
    EXPECT_EQ(t.c.eax, done) << answer;
    kept.expect_kept();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].arguments[0], 0x53000004u);
  }
}

TEST_F(DosStreamQueryTest, PositionIsTheBaseCountPlusThePlayPositionWrapping) {
  u32 position = 0;
  stand_in<0>(&SoundLibraryCalls::sample_position, "position", [&position](CpuState&, const u32*) { return position; });
  put(Dos::stream_sample_handle, 0x53000001);
  struct Case {
    u32 base, position, result;
  };
  // The position is added to the base count as unsigned 32-bit values: 16384 * 3 + 100 = 49252,
  // and 0xFFFFF000 + 0x2000 drops its carry and leaves 0x1000.
  for (const Case& k : {Case{0, 1234, 1234}, {16384 * 3, 100, 49252}, {0xFFFFF000u, 0x2000, 0x1000}}) {
    put(Dos::stream_base_count, k.base);
    position = k.position;
    events.clear();
    KeptRegisters kept(t.c);
    run(Dos::stream_sample_position_dos);
    EXPECT_EQ(t.c.eax, k.result);
    kept.expect_kept();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].arguments[0], 0x53000001u);
  }
}

TEST_F(DosStreamQueryTest, WithoutAStreamTheHostLibraryAnswersDoneAtTheBaseCount) {
  put(Dos::stream_sample_handle, 0);
  put(Dos::stream_base_count, 32768);
  run(Dos::stream_sample_done_dos);
  EXPECT_EQ(t.c.eax, 1u);
  run(Dos::stream_sample_position_dos);
  EXPECT_EQ(t.c.eax, 32768u);
}

class DosMusicLetterTest : public ::testing::Test, public DosSoundStartMachine {
 protected:
  static constexpr u32 folder_path = Dos::start_folder_path;
  u32 answer = 3;
  u32 filled = 1;
  std::string first_text, second_text;

  DosMusicLetterTest() {
    put(Dos::midi_driver_handle, 0x4D440002);
    stub(Dos::sprintf, "sprintf", [](CpuState&) {}, sound_start_kept::callee_saved);
    stub(Dos::miles_fill_driver_record, "fill record", [this](CpuState& c) {
      const u32 record = t.calls().back().arguments[0];
      // Filling the record with 0xCC first means that the zero which ends each text is one that
      // write_text put there, and that no leftover from an earlier case helps the classifier.
      for (u32 i = 0; i < 280; ++i) recomp::wr8(c, record + i, 0xCC);
      write_text(record, first_text);
      write_text(record + 128, second_text);
      c.eax = filled;
    });
  }
  void write_text(u32 at, const std::string& text) {
    for (std::size_t i = 0; i <= text.size(); ++i) recomp::wr8(t.c, at + static_cast<u32>(i), i < text.size() ? text[i] : 0);
  }
  void answer_with_stand_in() {
    stand_in<0>(&SoundLibraryCalls::report_three, "report", [this](CpuState&, const u32*) { return answer; });
  }
  u32 letter() {
    KeptRegisters kept(t.c);
    run(Dos::music_driver_variant_letter);
    kept.expect_kept();
    return t.c.eax;
  }
};

TEST_F(DosMusicLetterTest, TheHostLibraryGivesFWithoutTheDescriptionFile) {
  EXPECT_EQ(letter(), static_cast<u32>('F'));
  EXPECT_TRUE(events.empty()) << "no file is read";
  EXPECT_TRUE(t.calls().empty()) << "the description record is never asked for";
}

// Were the library to answer 0, the record's own routine fills nothing: the
// classifier finds no kind and the letter is "A".
TEST_F(DosMusicLetterTest, TheRecordFillOfThisLibraryFillsNothing) {
  // This puts the real routine over the constructor's stub, so its call no longer logs an event.
  // That is why the log below ends with sprintf.
  t.install(Dos::miles_fill_driver_record.address, &dos_sound::miles_fill_driver_record);
  answer_with_stand_in();
  answer = 0;
  EXPECT_EQ(letter(), static_cast<u32>('A'));
  EXPECT_EQ(entry_names(), (std::vector<std::string>{"report", "sprintf"}));

  // Alone: EAX = 0, the arguments left for the caller, the record untouched.
  constexpr u32 record = 0x1400000, name = record + 280;
  for (u32 i = 0; i < 280; ++i) recomp::wr8(t.c, record + i, 0xCC);
  recomp::push_arguments(t.c, {record, name});
  // Taken after the push, so an equal value later means that the two arguments are still in place.
  // For the same reason run() doesn't fit here: it expects the stack pointer back at its initial
  // value.
  const u32 esp = t.c.esp;
  t.c.eax = 0x44440000;
  KeptRegisters kept(t.c);
  ASSERT_TRUE(t.run(Dos::miles_fill_driver_record.address));
  kept.expect_kept();
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(t.c.esp, esp);
  for (u32 i = 0; i < 280; ++i) ASSERT_EQ(recomp::rd8(t.c, record + i), 0xCC) << i;
}

TEST_F(DosMusicLetterTest, TheAnswersLowByteChoosesTheLetter) {
  answer_with_stand_in();
  struct Case {
    u32 answer, letter;
  };
  // For these low bytes the letter is 65 plus the byte, except that 3 gives 'F' (65 + 5) and not
  // 'D'. So 0x0107 gives 65 + 7 = 'H', and 0xFF gives 320, a result wider than a byte. The case
  // 0x12345603 shows that the upper bytes of the answer are ignored.
  for (const Case& k : {Case{3, 'F'}, {1, 'B'}, {2, 'C'}, {4, 'E'}, {5, 'F'}, {0xFF, 65 + 255}, {0x12345603, 'F'},
                        {0x0107, 'H'}}) {
    answer = k.answer;
    events.clear();
    EXPECT_EQ(letter(), k.letter) << std::hex << k.answer;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].entry, "report");
    EXPECT_EQ(events[0].arguments[0], 0x4D440002u) << "the MIDI driver's handle";
  }
}

TEST_F(DosMusicLetterTest, AnAnswerOfZeroReadsTheDescriptionFile) {
  answer_with_stand_in();
  answer = 0x100;  // AL = 0
  struct Case {
    const char* first;
    const char* second;
    u32 filled;
    char letter;
  };
  // First letters match in either case. Y gives 'H', E gives 'F', G needs a second letter R ('D')
  // or E ('E'), and R needs a second text that starts with MT ('G'). The other texts here give
  // 'A', as does a fill that answers 0, even over a first text of "Y".
  const Case cases[] = {
      {"cx", "", 1, 'A'},   {"Cx", "", 1, 'A'},  {"yes", "", 1, 'H'}, {"Y", "", 1, 'H'},   {"GR", "", 1, 'D'},
      {"gr", "", 1, 'D'},   {"Ge", "", 1, 'E'},  {"gE", "", 1, 'E'},  {"Gx", "", 1, 'A'},  {"G", "", 1, 'A'},
      {"Ex", "", 1, 'F'},   {"e", "", 1, 'F'},   {"R", "MT", 1, 'G'}, {"r", "mt32", 1, 'G'}, {"R", "MX", 1, 'A'},
      {"R", "XT", 1, 'A'},  {"Zz", "MT", 1, 'A'}, {"", "", 1, 'A'},   {"Y", "", 0, 'A'},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << k.first << "\" \"" << k.second << "\" filled " << k.filled);
    first_text = k.first;
    second_text = k.second;
    filled = k.filled;
    events.clear();
    // Without this the indexes 0 and 1 below would still name the calls of the first case.
    t.forget_calls();
    EXPECT_EQ(letter(), static_cast<u32>(k.letter));
    ASSERT_EQ(entry_names(), (std::vector<std::string>{"report", "sprintf", "fill record"}));
    const StubCall& print = t.calls()[0];
    const StubCall& fill = t.calls()[1];
    EXPECT_EQ(print.arguments[1], Dos::midi_driver_file_format);
    EXPECT_EQ(print.arguments[2], folder_path);
    EXPECT_EQ(fill.arguments[1], print.arguments[0]) << "the record, then the file name just formatted";
    EXPECT_EQ(fill.arguments[0] + 280, fill.arguments[1]);
  }
}

// The classifier alone returns a kind number, not a letter: "Ge" is 4, which the letter routine
// turns into 65 + 4 = 'E'.
TEST_F(DosMusicLetterTest, TheClassifierKeepsRegistersAndBalancesTheStack) {
  first_text = "Ge";
  KeptRegisters kept(t.c);
  run(Dos::classify_midi_driver_file);
  EXPECT_EQ(t.c.eax, 4u);
  kept.expect_kept();
}

// The fatal sound error with the game's table of blocks in place.
class DosFatalSoundErrorTest : public ::testing::Test, public DosSoundStartMachine {
 protected:
  // In the order of the table, which starts at -7: the index is the code plus 7, so -3 is entry 4
  // and -1 is entry 6. Reordering this list would send codes to the wrong blocks.
  static constexpr u32 table_blocks[] = {
      Dos::fatal_sound_error_minus_7.address, Dos::fatal_sound_error_minus_6.address,
      Dos::fatal_sound_error_minus_5.address, Dos::fatal_sound_error_minus_4.address,
      Dos::fatal_sound_error_minus_3.address, Dos::fatal_sound_error_minus_2.address,
      Dos::fatal_sound_error_minus_1.address};
  u32 exit_status = 0;

  DosFatalSoundErrorTest() {
    for (u32 i = 0; i < std::size(table_blocks); ++i)
      recomp::wr32(t.c, Dos::fatal_sound_error_blocks + 4 * i, table_blocks[i]);
    stub(Dos::printf, "printf");
    stub(Dos::shut_down_sound_dos, "shut down");
    // The status is taken from EAX as the call enters. This stub returns, unlike a real exit, so
    // the error routine runs on to its own end and the tests can check its registers and stack.
    stub(Dos::exit, "exit", [this](CpuState&) { exit_status = t.calls().back().eax; });
  }
  // The formats printed, in order.
  std::vector<u32> printed() const {
    std::vector<u32> out;
    for (const SoundStartEvent& e : events)
      if (e.entry == "printf") out.push_back(e.arguments[0]);
    return out;
  }
};

TEST_F(DosFatalSoundErrorTest, EachCodePrintsItsLinesThenShutsDownAndExitsWithOne) {
  struct Case {
    u32 code;
    std::vector<u32> formats;
  };
  // The codes include the edges of the ranges. 0 and 0x7FFFFFFF, the ends of the non-negative
  // range, print the code's line without a heading; -8 and 0x80000000, the ends of the range below
  // the table, print the heading and the general line.
  const Case cases[] = {
      {static_cast<u32>(-8), {Dos::sound_error_heading_format, Dos::sound_error_other_format}},
      {0x80000000u, {Dos::sound_error_heading_format, Dos::sound_error_other_format}},
      {0, {Dos::sound_error_code_format}},
      {0x7FFFFFFF, {Dos::sound_error_code_format}},
      {static_cast<u32>(-1), {Dos::sound_error_heading_format, Dos::sound_error_minus_1_format}},
      {static_cast<u32>(-2), {Dos::sound_error_heading_format, Dos::sound_error_minus_2_format}},
      {static_cast<u32>(-3), {Dos::sound_error_heading_format, Dos::sound_error_minus_3_format}},
      {static_cast<u32>(-4), {Dos::sound_error_heading_format, Dos::sound_error_minus_4_format}},
      {static_cast<u32>(-5), {Dos::sound_error_heading_format, Dos::sound_error_minus_5_format}},
      {static_cast<u32>(-6), {Dos::sound_error_heading_format, Dos::sound_error_minus_6_format}},
      {static_cast<u32>(-7), {Dos::sound_error_heading_format, Dos::sound_error_minus_7_format}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<i32>(k.code));
    events.clear();
    exit_status = 0;
    KeptRegisters kept(t.c);
    t.c.eax = k.code;
    run(Dos::report_fatal_sound_error);
    kept.expect_kept();
    EXPECT_EQ(printed(), k.formats);
    const auto names = entry_names();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "shut down");
    EXPECT_EQ(names.back(), "exit");
    EXPECT_EQ(exit_status, 1u);
    if (k.formats.front() == Dos::sound_error_code_format) {
      EXPECT_EQ(events[0].arguments[1], k.code);
    }
  }
}

TEST_F(DosFatalSoundErrorTest, TheTableIsReadFromTheGamesImage) {
  // Entry -3 pointed at the block of -6, and entry -2 outside the blocks.
  recomp::wr32(t.c, Dos::fatal_sound_error_blocks + 4 * 4, Dos::fatal_sound_error_minus_6.address);
  constexpr u32 elsewhere = 0x1071234;
  // Entry 5 belongs to the code -2, since -2 + 7 = 5.
  recomp::wr32(t.c, Dos::fatal_sound_error_blocks + 4 * 5, elsewhere);
  t.c.eax = static_cast<u32>(-3);
  run(Dos::report_fatal_sound_error);
  EXPECT_EQ(printed(), (std::vector<u32>{Dos::sound_error_heading_format, Dos::sound_error_minus_6_format}));

  events.clear();
  stub(recomp::Routine{elsewhere}, "elsewhere");
  t.c.eax = static_cast<u32>(-2);
  // A jump with the frame still open: the target's return takes the index
  // at EBP-8 for its return address.
  EXPECT_FALSE(t.run(Dos::report_fatal_sound_error.address));
  // The heading is printed before the jump; shut-down and exit come after it, so this target
  // doesn't reach them.
  EXPECT_EQ(entry_names(), (std::vector<std::string>{"printf", "elsewhere"}));
  // 5 is the table index of -2, which the stub found on top of the stack.
  EXPECT_EQ(t.calls().back().return_address, 5u);
}

TEST_F(DosFatalSoundErrorTest, ABlockEnteredDirectlyPrintsItsLineAndClosesTheFrameOfEbp) {
  // The frame the block's end closes, above the stack: six saved registers
  // and the return address its RET takes.
  const u32 frame = recomp::testing::initial_stack_pointer + 16;
  const u32 saved[] = {0x99990006, 0x99990005, 0x99990004, 0x99990003, 0x99990002, 0x99990001};  // EBP..EBX
  for (u32 i = 0; i < 6; ++i) recomp::wr32(t.c, frame + 4 * i, saved[i]);
  recomp::wr32(t.c, frame + 24, recomp::testing::sentinel_return_address);
  t.c.ebp = frame;
  ASSERT_TRUE(t.run(Dos::fatal_sound_error_minus_3.address));
  // Six registers of 4 bytes and the return address: 24 + 4 = 28.
  EXPECT_EQ(t.c.esp, frame + 28);
  // No heading: the block starts behind the point where it is printed.
  EXPECT_EQ(printed(), (std::vector<u32>{Dos::sound_error_minus_3_format}));
  EXPECT_EQ(entry_names().back(), "exit");
  EXPECT_EQ(t.c.ebp, 0x99990006u);
  EXPECT_EQ(t.c.ebx, 0x99990001u);
}

TEST_F(DosFatalSoundErrorTest, TheTableAsCodeStops) {
  EXPECT_NE(recomp::testing::panic_message([&] { (void)t.run(Dos::fatal_sound_error_blocks); })
                .find("a table of code addresses entered as code"),
            std::string::npos);
}

TEST(DosSoundOnQuery, ReturnsTheFlagsWholeDword) {
  DosSoundStartMachine m;
  // A flag of 0x12345678 comes back unchanged, not reduced to 0 or 1.
  for (const u32 flag : {0u, 1u, 0x12345678u, 0xFFFFFFFFu}) {
    m.put(Dos::sound_on_flag, flag);
    KeptRegisters kept(m.t.c);
    m.run(Dos::is_sound_on_dos);
    EXPECT_EQ(m.t.c.eax, flag);
    kept.expect_kept();
  }
}

TEST(DosSoundOnQuery, TheLibrarysKindAnswerIsRegisteredAtItsAddress) {
  DosSoundStartMachine m;
  recomp::push32(m.t.c, 0x4D440002);
  ASSERT_TRUE(m.t.run(Dos::miles_report_three.address));
  m.t.c.esp += 4;
  EXPECT_EQ(m.t.c.eax, 3u);
  EXPECT_EQ(m.t.c.esp, recomp::testing::initial_stack_pointer);
}

}  // namespace
}  // namespace kolv::testing
