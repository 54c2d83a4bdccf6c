/*
 * Checks the DOS routines that time the drawing drivers, turn the timings into a score and a
 * grade, probe the processor and add a line to TIMING.LOG. Tests put timings, processor family and
 * speed count straight into guest memory, or let driver stubs advance the tick count, so that the
 * results are fixed numbers and not measurements. The log tests add a file library and run the
 * same routine either against its files or with its callees stubbed. Stubs and guest memory last
 * for a whole test, and stubbing an address again replaces what it did before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_log.h"
#include "data_files/timing.h"
#include "fake_files.h"
#include "release_table.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::CallLog;
using testing::FakeFiles;
using testing::guest_text;
using testing::LoggedCall;
using testing::put_text;
namespace kept = recomp::testing::kept_registers;

class Timing : public ::testing::Test {
 protected:
  Timing() : log(t) {
    testing::install_release(t, true);
    // write_decimal_digits as its contract says: CX digits, the last at the
    // highest address, the value modulo 10^CX.
    log.stub(L::write_decimal_digits.address, 0, {.body = [](CpuState& c) {
                                                    u32 value = c.edx;
                                                    // The test comes before the decrement, so CX = 0
                                                    // writes nothing and the last pass has i = 0. With
                                                    // CX = 4 and 12345 it writes 5 at EDI + 3, then 4, 3
                                                    // and 2; the leading 1 is lost.
                                                    for (u32 i = recomp::cx(c); i-- > 0;) {
                                                      wr8(c, c.edi + i, '0' + value % 10);
                                                      value /= 10;
                                                    }
                                                  }});
  }
  // Value k goes to byte 2k of the block. The low resolution grading reads the first three words
  // and the high one the next three.
  void timings(std::vector<u16> values) {
    for (u32 k = 0; k < values.size(); ++k) wr16(t.c, L::draw_timing_block + 2 * k, values[k]);
  }
  // Both gradings leave their score in the same timing_score field, so it has to be read before
  // the other one runs. EDX must equal it in all 32 bits.
  u8 grade(bool high = false) {
    EXPECT_TRUE(t.run(high ? L::grade_high_resolution_timings.address : L::grade_low_resolution_timings.address));
    EXPECT_EQ(t.c.edx, get(t.c, L::timing_score));
    return get(t.c, high ? L::high_resolution_grade : L::low_resolution_grade);
  }
  GuestHarness t;
  CallLog log;
};

TEST_F(Timing, GradesRiseAsTheMachineGetsFaster) {
  struct Case {
    u8 family;
    u16 speed, t0, t2, t4;
    u16 score;
    u8 grade;
  };
  // The score is the first timing less the speed count, plus the other two: 50 - 10 + 20 + 20 is
  // 80. Family 4 gets grade 0 from 80, 1 from 40 and 2 below that; family 5 gets 1 from 200, 2
  // from 100 and 3 below. The cases lie on both sides of these limits.
  const Case cases[] = {
      {4, 10, 50, 20, 20, 80, 0},   {4, 10, 49, 20, 20, 79, 1},  {4, 0, 0, 20, 20, 40, 1},
      {4, 0, 0, 19, 20, 39, 2},     {5, 0, 100, 50, 50, 200, 1}, {5, 0, 100, 50, 49, 199, 2},
      {5, 0, 0, 50, 50, 100, 2},    {5, 0, 0, 50, 49, 99, 3},    {3, 0, 0, 0, 0, 0, 2},
      // A first timing below the speed count, or above it by 32768 or
      // more, adds nothing.
      {4, 500, 100, 30, 30, 60, 1}, {4, 0, 40000, 30, 30, 60, 1},
      // A score of 32768 or more compares as negative: the top grade.
      {4, 0, 30000, 3000, 0, 33000, 2}, {5, 0, 30000, 3000, 0, 33000, 3},
      // The family compares as a signed byte.
      {0x85, 0, 100, 50, 50, 200, 0},
  };
  for (const Case& k : cases) {
    put(t.c, L::processor_family, k.family);
    put(t.c, L::processor_speed_count, k.speed);
    // The same three values fill both halves of the block, so the low and the high grading must
    // give the same grade.
    timings({k.t0, k.t2, k.t4, static_cast<u16>(k.t0), k.t2, k.t4});
    // The upper half is filled beforehand because grade() compares the whole of EDX with a 16-bit
    // score; the routine has to clear it.
    t.c.edx = 0xFFFF0000u;
    EXPECT_EQ(grade(), k.grade) << k.t0 << " " << k.t2 << " " << k.t4 << " family " << int{k.family};
    EXPECT_EQ(get(t.c, L::timing_score), k.score);
    EXPECT_EQ(grade(true), k.grade);
  }
}

TEST_F(Timing, BothDriverTablesAreTimedAndTheLevelComesBack) {
  constexpr u32 drivers = 0x1070000;
  // The driver slots: each call advances the tick count by the slot's
  // cost (the timer interrupt in the real machine).
  auto install_table = [&](u32 source, u32 cost) {
    // Slot k of the low table gets the address drivers + k, that of the high table drivers + 0x100
    // + k, so a logged address tells both the table and the slot.
    for (u32 k = 0; k < 40; ++k) wr32(t.c, source + 4 * k, drivers + 0x100 * (source == L::high_resolution_drivers) + k);
    for (u32 k : {0u, 7u, 10u, 18u, 24u}) {
      const u32 address = drivers + 0x100 * (source == L::high_resolution_drivers) + k;
      // Keeping no register makes the caller save its own loop count and offsets around each
      // driver call.
      log.stub(address, 0, {.body = [cost](CpuState& c) { put(c, L::timer_tick_count, get(c, L::timer_tick_count) + cost); },
                            .kept = kept::none});
    }
  };
  install_table(L::low_resolution_drivers, 1);
  install_table(L::high_resolution_drivers, 3);
  // Stands in for the copy of 40 four-byte entries from ESI into the active table, and leaves ESI
  // 160 bytes further on, just past them.
  log.stub(L::install_render_driver_table.address, 0, {.body = [](CpuState& c) {
                                                         for (u32 k = 0; k < 40; ++k)
                                                           wr32(c, L::render_driver_table + 4 * k, rd32(c, c.esi + 4 * k));
                                                         c.esi += 160;
                                                       }});
  for (recomp::Routine r : {L::load_level_data, L::copy_level_texts, L::load_level, L::set_black_palette})
    log.stub(r.address, 0, {.body = nullptr, .kept = kept::none});
  // All four bytes are set, not just the number 3, so that a restore of the low byte alone would
  // be noticed.
  wr32(t.c, L::current_level_number.address, 0x44332203);
  // Replaces the plain stub from the loop above. Since the load overwrites the level number, the
  // old value can only survive if it is put back after the load.
  log.stub(L::load_level.address, 0, {.body = [](CpuState& c) { wr32(c, L::current_level_number.address, 0x99); }});
  put(t.c, L::processor_family, 5);
  put(t.c, L::processor_speed_count, 100);
  put(t.c, L::startup_env_value, 0x00680000);
  // Any value but 0 will do: the check below wants to see it reset.
  put(t.c, L::camera_x, 77);
  for (u8 high : {0, 1}) {
    log.clear();
    put(t.c, L::high_resolution_available, high);
    ASSERT_TRUE(t.run(L::run_with_both_driver_tables.address));
    // Low: 128 + 512 + 128 ticks; 128 - 100 + 512 + 128 = 668: grade 1.
    EXPECT_EQ(get(t.c, L::low_resolution_grade), 1);
    // High: nothing timed scores 0 and takes the family's top grade;
    // timed, 384 - 100 + 1536 + 384.
    EXPECT_EQ(get(t.c, L::high_resolution_grade), high ? 1 : 3);
    // The high grading comes last, so its score is the one left. In the first pass its first
    // timing is 0, and 0 - 100 is negative and adds nothing. The score is then 0, below 100, which
    // is grade 3 for family 5.
    EXPECT_EQ(get(t.c, L::timing_score), high ? 2204 : 0);
    EXPECT_EQ(rd32(t.c, L::current_level_number.address), 0x44332203u);
    EXPECT_EQ(t.c.eax, 0x44332203u);
    EXPECT_EQ(t.c.edi, 0x11cea5cu);
    EXPECT_EQ(t.c.ecx, 0u);
    // The block is cleared at the end, so the grades and the last score are all that remains of a
    // run. It also means that the second pass starts without old timings.
    for (u32 i = 0; i < 64; i += 4) EXPECT_EQ(rd32(t.c, L::draw_timing_block + i), 0u);
    EXPECT_EQ(get(t.c, L::camera_x), 0);
    EXPECT_EQ(get(t.c, L::sprite_draw_word), 128);
    // The one slot-7 call before the timings gets the environment value.
    const LoggedCall first_slot_7 = log.calls_to(drivers + 7).at(0);
    EXPECT_EQ(first_slot_7.esi, 0x00680000u);
    EXPECT_EQ(first_slot_7.ecx, 0xB66u);
    // One call before the timings and 128 timed ones.
    EXPECT_EQ(log.calls_to(drivers + 7).size(), 129u);
    // 512 calls at 3 ticks each make the 1536 in the score; without high resolution the second
    // table is never called through slot 0.
    EXPECT_EQ(log.calls_to(drivers + 0x100 + 0).size(), high ? 512u : 0u);
    EXPECT_EQ(log.calls_to(drivers + 18).size(), 1u);
  }
}

TEST_F(Timing, TimingsAreSixteenBits) {
  constexpr u32 slot = 0x1070000;
  // Table entries take four bytes, so offset 40 is slot 10.
  wr32(t.c, L::render_driver_table + 40, slot);
  log.stub(slot, 0, {.body = [](CpuState& c) { put(c, L::timer_tick_count, get(c, L::timer_tick_count) + 600); }});
  // EAX is the byte offset in the timing block where the result goes, and it must come back
  // unchanged.
  t.c.eax = 6;
  ASSERT_TRUE(t.run(L::time_driver_slot_10.address));
  // 128 calls of 600 ticks are 76800, which is 65536 + 11264. The stored word keeps 11264, while
  // EBX still holds the full count.
  EXPECT_EQ(rd16(t.c, L::draw_timing_block + 6), (128u * 600) & 0xFFFF);
  EXPECT_EQ(t.c.eax, 6u);
  EXPECT_EQ(t.c.ebx, 128u * 600);
  EXPECT_EQ(t.c.ecx, 0u);
}

TEST_F(Timing, FieldsOfTheLogLine) {
  constexpr u32 at = 0x00690000;
  struct Case {
    u32 value;
    const char* written;
  };
  // A timing of 0 is shown as dashes. Others get four digits, filled with zeros on the left, and
  // lose any digit above the thousands.
  for (const Case& k : {Case{0, "----"}, Case{7, "0007"}, Case{12345, "2345"}, Case{65535, "5535"}}) {
    t.c.edx = k.value, t.c.edi = at;
    ASSERT_TRUE(t.run(L::write_timing_field.address));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.c.memory + at), 4), k.written);
  }
  t.c.edx = 3, t.c.edi = at;
  ASSERT_TRUE(t.run(L::write_grade_digit.address));
  EXPECT_EQ(rd8(t.c, at), '3');
  EXPECT_EQ(recomp::cx(t.c), 1);
}

TEST_F(Timing, TheProcessorIsProbed) {
  // Only AL counts as the family; the 0xAB above it must not get into the field.
  log.stub(L::detect_cpu_type.address, 0, {.body = [](CpuState& c) { c.eax = 0xAB04; }});
  // Only the low word is the speed count, so 0x1234 must be dropped.
  log.stub(L::measure_cpu_speed.address, 0, {.body = [](CpuState& c) { c.eax = 0x12340567; }});
  ASSERT_TRUE(t.run(L::probe_processor.address));
  EXPECT_EQ(get(t.c, L::processor_family), 4);
  EXPECT_EQ(get(t.c, L::processor_speed_count), 0x0567);
}

class TimingLog : public Timing {
 protected:
  TimingLog() : files(t, true) {
    files.serve_loaders();
    files.serve_writers();
    put_text(t.c, L::timing_log_file_name, "TIMING.LOG");
    put_text(t.c, L::timing_log_opening, "slot10 image slot7 ..");  // 22 bytes with its zero
    // The template is 126 characters of dots, so a field written at a wrong offset shows up
    // against them.
    line = std::string(126, '.');
    // The label field is 16 characters at 107. The replacement is just as long, so the line keeps
    // its length.
    line.replace(107, 16, "default label  !");
    put_text(t.c, L::timing_log_line, line);
    // Names take four characters each, starting with family 3: family 5 reads the third, and the
    // last serves a family outside the known ones.
    for (u32 k = 0; k < 4; ++k) put_text(t.c, L::processor_names + 4 * k, std::string("386 486 PENT????").substr(4 * k, 4));
    put(t.c, L::processor_family, 5);
    put(t.c, L::processor_speed_count, 0);
  }
  std::string file() {
    const std::vector<u8>* bytes = files.find("TIMING.LOG");
    // A missing file gives "(none)", so that a failed comparison tells it apart from an empty one.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(none)");
  }
  void append() { ASSERT_TRUE(t.run(L::append_timing_log_line.address)); }
  FakeFiles files;
  std::string line;
};

TEST_F(TimingLog, TheFirstRunCreatesTheLogAndAppendsItsLine) {
  timings({12345, 0, 7, 0, 0, 0});
  append();
  // Both writes start at offset 0: the first creates the file with the opening text, the second
  // writes the whole log again with the line added, rather than adding at the file's end.
  EXPECT_EQ(files.writes(), (std::vector<std::string>{"TIMING.LOG@0", "TIMING.LOG@0"}));
  const std::string log_file = file();
  ASSERT_EQ(log_file.substr(0, 21), "slot10 image slot7 ..");
  EXPECT_EQ(log_file[21], '\0') << "the opening text's 22 bytes";
  const std::string written = log_file.substr(22);
  // The line without its terminator and without the character before it.
  ASSERT_EQ(written.size(), line.size() - 1);
  EXPECT_EQ(written.substr(8, 4), "2345");
  EXPECT_EQ(written.substr(21, 4), "----");
  EXPECT_EQ(written.substr(34, 4), "0007");
  EXPECT_EQ(written.substr(47, 4), "----");
  EXPECT_EQ(written.substr(80, 1), "1") << "family 5 with a score of 12352";
  EXPECT_EQ(written.substr(89, 4), "PENT");
  EXPECT_EQ(written.substr(97, 4), "0000") << "a speed count of 0 is written, unlike a timing";
  EXPECT_EQ(written.substr(107, 16), "default label  !") << "no label: the line's own text";
  EXPECT_EQ(files.open_count(), 0u);
}

TEST_F(TimingLog, ASecondRunAppendsWithItsLabel) {
  append();
  const std::size_t first = file().size();
  put_text(t.c, 0x006A0000, "A LABEL OF TWENTY CHARS");
  // The startup value is the address of the label text. It has 23 characters, of which the field
  // takes 16.
  put(t.c, L::startup_env_value, 0x006A0000);
  put(t.c, L::processor_family, 9);
  append();
  const std::string log_file = file();
  ASSERT_EQ(log_file.size(), first + line.size() - 1);
  const std::string second = log_file.substr(first);
  EXPECT_EQ(second.substr(107, 16), "A LABEL OF TWENT");
  EXPECT_EQ(second.substr(89, 4), "????");
  EXPECT_EQ(files.writes().size(), 3u) << "created once, then two appends";
}

TEST_F(TimingLog, ALogThatFillsTheBufferIsLeftAlone) {
  // This is 32642 bytes, as many as the routine asks for in its read. A read that comes back full
  // means that no room is left for the 127 bytes of the line with its zero.
  files.add("TIMING.LOG", std::vector<u8>(32768 - 127 + 1, 'x'));
  // A marker in the first byte past the buffer, to catch a read or a copy that goes too far.
  wr8(t.c, L::timing_log_buffer + 32768, 0x5A);
  append();
  EXPECT_TRUE(files.writes().empty());
  EXPECT_EQ(file().size(), 32768u - 127 + 1);
  EXPECT_EQ(rd8(t.c, L::timing_log_buffer + 32768), 0x5A) << "nothing read past the buffer";
  EXPECT_EQ(files.open_count(), 0u);
  // The largest log that leaves room for the line still gets it.
  files.add("TIMING.LOG", std::vector<u8>(32768 - 127, 'y'));
  append();
  // 32641 bytes and the line with its zero fill the buffer exactly. Of the line, 125 bytes are
  // written out, so the file ends up with 32766.
  EXPECT_EQ(file().size(), 32768u - 127 + line.size() - 1);
  EXPECT_EQ(rd8(t.c, L::timing_log_buffer + 32768), 0x5A);
}

// A read of the old log that fails is a failed load: the game leaves
// through its data-file error with the file closed, and the log keeps its
// earlier lines. The read says so with DOS's carry or with the count -1.
TEST_F(TimingLog, AFailedReadOfTheOldLogStopsTheGameAndKeepsTheLog) {
  const std::string old_log = "slot10 image slot7 ..\nan earlier line\n";
  struct Case {
    const char* what;
    void (*read)(CpuState& c);
  };
  const Case cases[] = {
      {"the read comes back with the carry",
       [](CpuState& c) {
         // The count looks like that of a good read, so the carry alone must be enough to stop the
         // game.
         put(c, L::data_file_size, 5);
         c.cf = 1;
       }},
      {"the read counts -1", [](CpuState& c) { put(c, L::data_file_size, 0xFFFFFFFFu); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    files.add("TIMING.LOG", std::vector<u8>(old_log.begin(), old_log.end()));
    log.stub(L::read_open_data_file_dos.address, 0, {.body = k.read});
    // This stub returns to the routine, where the real one ends the game. What follows it
    // therefore means nothing, so the result of the run is ignored and the abort has to be the
    // last call logged.
    log.stub(L::abort_on_data_file_error.address);
    log.clear();
    (void)t.run(L::append_timing_log_line.address);
    ASSERT_FALSE(log.calls().empty());
    EXPECT_EQ(log.calls().back().address, L::abort_on_data_file_error.address);
    EXPECT_TRUE(files.writes().empty());
    EXPECT_EQ(file(), old_log);
    EXPECT_EQ(files.open_count(), 0u) << "closed before the game stops";
  }
}

// The routine alone, its callees stood in for by what they answer: a handle
// that is no file of the library, a read that brings what the case says.
// Only the read's own answer (its carry and its count) decides.
TEST_F(TimingLog, TheLogIsDecidedByWhatItsCalleesAnswer) {
  // One byte more than the longest log that still leaves room for the line, so that a full read
  // gives away a log that is too long.
  constexpr u32 bounded_read = 32768 - 127 + 1;
  // The length is given because the text holds a zero; without it the string would stop at 21
  // characters.
  const std::string opening("slot10 image slot7 ..\0", 22);
  const std::string earlier = opening + "an earlier line\n";
  struct Case {
    const char* what;
    bool exists;
    std::string old_log;  // what the read brings
    bool carry;
    bool created, rewritten, aborted;
  };
  const Case cases[] = {
      {"first run", false, opening, false, true, true, false},
      {"an existing log", true, earlier, false, false, true, false},
      {"a log the bounded read fills", true, std::string(bounded_read, 'x'), false, false, false, false},
      {"a failed read", true, "", true, false, false, true},
  };
  const auto bytes = [this](u32 address, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += static_cast<char>(rd8(t.c, address + static_cast<u32>(i)));
    return text;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    log.clear();
    log.stub(L::make_folder_if_missing_dos.address);
    // 0xFFFF says that there is no such file; another value counts as found, and the first case
    // depends on this to create the log.
    log.stub(L::data_file_exists_dos.address, 0,
             {.body = [&k](CpuState& c) { c.eax = k.exists ? 0 : 0xFFFF; }, .kept = kept::all & ~kept::eax});
    log.stub(L::write_whole_file_dos.address);
    log.stub(L::open_data_file_dos.address, 0,
             {.body = [](CpuState& c) { c.eax = 0x7FFF; }, .kept = kept::all & ~kept::eax});
    log.stub(L::read_open_data_file_dos.address, 0, {.body = [&k](CpuState& c) {
                                                       // The bytes go to the buffer in EDX before the count
                                                       // and the carry are set. The failed read brings none
                                                       // and a count of 0, so only its carry sets it apart
                                                       // from an empty log.
                                                       for (u32 i = 0; i < k.old_log.size(); ++i)
                                                         wr8(c, c.edx + i, static_cast<u8>(k.old_log[i]));
                                                       put(c, L::data_file_size, static_cast<u32>(k.old_log.size()));
                                                       c.cf = k.carry;
                                                     }});
    // The close clears the carry, so a routine that looked at the read's carry only after closing
    // would miss the failure.
    log.stub(L::close_file_handle_dos.address, 0, {.body = [](CpuState& c) { c.cf = 0; }});
    log.stub(L::abort_on_data_file_error.address);
    (void)t.run(L::append_timing_log_line.address);

    EXPECT_EQ(rd16(t.c, L::current_data_file_handle), 0x7FFF);
    const auto reads = log.calls_to(L::read_open_data_file_dos.address);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].ecx, bounded_read);
    EXPECT_EQ(reads[0].edx, L::timing_log_buffer);
    // The file is closed once in each case, also when the log is left alone or the game stops.
    EXPECT_EQ(log.calls_to(L::close_file_handle_dos.address).size(), 1u);
    EXPECT_EQ(log.calls_to(L::abort_on_data_file_error.address).size(), k.aborted ? 1u : 0u);
    const auto writes = log.calls_to(L::write_whole_file_dos.address);
    ASSERT_EQ(writes.size(), (k.created ? 1u : 0u) + (k.rewritten ? 1u : 0u));
    if (k.created) {
      EXPECT_EQ(writes[0].ebx, L::timing_log_opening);
      EXPECT_EQ(writes[0].ecx, 22u);
    }
    if (k.rewritten) {
      // On a first run this is the second write, after the one that created the file; with an
      // existing log it is the only one.
      const LoggedCall& rewrite = writes.back();
      EXPECT_EQ(rewrite.eax, L::timing_log_file_name);
      EXPECT_EQ(rewrite.ebx, L::timing_log_buffer);
      // An assertion, because the offsets below count on this size. For the first run it is 22 +
      // 125 = 147.
      ASSERT_EQ(rewrite.ecx, k.old_log.size() + line.size() - 1);
      EXPECT_EQ(bytes(L::timing_log_buffer, k.old_log.size()), k.old_log) << "the old log kept";
      // Offset 89 of the line is the processor name, so finding it here shows that the line starts
      // right behind the old log.
      EXPECT_EQ(bytes(L::timing_log_buffer + static_cast<u32>(k.old_log.size()) + 89, 4), "PENT");
    }
  }
}

TEST_F(TimingLog, AnEmptyLogGetsTheLineAlone) {
  // A file that exists but holds nothing is neither a first run nor a failed read: no opening text
  // is written and the game goes on.
  files.add("TIMING.LOG", {});
  log.stub(L::abort_on_data_file_error.address);
  append();
  EXPECT_TRUE(log.calls_to(L::abort_on_data_file_error.address).empty());
  EXPECT_EQ(file().size(), line.size() - 1);
  EXPECT_EQ(file().substr(89, 4), "PENT");
}

TEST_F(TimingLog, ALogThatCannotBeOpenedIsNotWritten) {
  // The file is there but opens only with another path category.
  files.add("TIMING.LOG", {'a'}, 5);
  // An answer other than 0xFFFF makes the log count as present, so it isn't created; the open then
  // fails and no write may follow.
  log.stub(L::data_file_exists_dos.address, 0, {.body = [](CpuState& c) { c.eax = 5; }});
  append();
  EXPECT_TRUE(files.writes().empty());
}

}  // namespace
}  // namespace kolv
