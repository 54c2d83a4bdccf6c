/*
 * Checks the Windows routines that load, read, write and close data files, convert a word table
 * and play movies. The C functions beneath them are replaced by stubs, which log their stack
 * arguments in c_calls and return values the test can set. A test puts registers and guest
 * variables, runs a routine, then compares the order of the C calls, their arguments and the
 * registers handed back. No stub touches a real file or fills the buffer, so data meant to come
 * from a file has to be written there beforehand.
 */
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::wr16;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;

// The stream is just a number for the stubs to hand on and is never read through; the buffer is
// real guest memory in the table test.
constexpr u32 stream = 0x7000;
constexpr u32 buffer = 0x380000;
constexpr u32 name = 0x390000;

// What a shell C function saw: its stack arguments.
struct CCall {
  u32 address;
  std::vector<u32> arguments;
};

template <class L>
class DataFiles : public ReleaseHarness<L> {
 protected:
  DataFiles() {
    // The shell's C functions keep EBX, ESI, EDI and EBP and return in EAX.
    struct CFunction {
      recomp::Routine routine;
      // How many dwords the stub copies from the stack; too small a count would hide arguments
      // from the comparisons.
      u32 arguments;
      // Points at a fixture member and is read when the stub runs, so a test can still change
      // open_result or exists_result after construction.
      u32* result;
    };
    const CFunction functions[] = {
        {L::open_data_file_win, 2, &open_result},   {L::read_whole_data_file, 2, &read_result},
        {L::read_sized_data_file, 4, &read_result}, {L::read_data_file, 3, &read_result},
        {L::close_data_file, 1, &read_result},      {L::data_file_exists_win, 2, &exists_result},
        {L::play_movie, 4, &read_result},
    };
    for (const CFunction& f : functions)
      this->t.stub(f.routine.address, keeping(kept::callee_saved, [this, f](CpuState& c) {
                     CCall call{f.routine.address, {}};
                     // On entry ESP points at the return address, so argument k lies at ESP + 4 +
                     // 4 * k.
                     for (u32 k = 0; k < f.arguments; ++k) call.arguments.push_back(rd32(c, c.esp + 4 + 4 * k));
                     c_calls.push_back(call);
                     c.eax = *f.result;
                   }));
    this->t.stub(L::quit_game_session.address, keeping(kept::none));
    // The shim returns 99, not the 100 bytes the write test asks for, so the stored count must
    // come from its result and not from the request.
    this->t.stub(L::write_shim.address, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 99; }));
    this->t.stub(L::open_data_file.address, keeping(kept::none));
  }
  // The loader takes its arguments in registers: name in EDX, category in EAX, buffer in EBX.
  void load(u32 category = 2) {
    auto& c = this->t.c;
    c.edx = name;
    c.eax = category;
    c.ebx = buffer;
    this->run(L::load_data_file);
  }
  std::vector<u32> c_functions() {
    std::vector<u32> out;
    for (const CCall& call : c_calls) out.push_back(call.address);
    return out;
  }
  std::vector<CCall> c_calls;
  // Closing and playing a movie return read_result too, so 1234 in EAX doesn't tell which function
  // ran last.
  u32 open_result = stream, read_result = 1234, exists_result = 1;
};
TYPED_TEST_SUITE(DataFiles, ::testing::Types<Win>);

TYPED_TEST(DataFiles, ADataFileIsOpenedReadWholeAndClosed) {
  using L = TypeParam;
  auto& c = this->t.c;
  c.esi = 0x5151;
  put(c, L::plain_load_flag, 0);
  this->load(3);
  const std::vector<u32> expected = {L::open_data_file_win.address, L::read_whole_data_file.address,
                                     L::close_data_file.address};
  EXPECT_EQ(this->c_functions(), expected);
  EXPECT_EQ(this->c_calls[0].arguments, (std::vector<u32>{name, 3}));
  EXPECT_EQ(this->c_calls[1].arguments, (std::vector<u32>{stream, buffer}));
  EXPECT_EQ(this->c_calls[2].arguments, std::vector<u32>{stream});
  EXPECT_EQ(get(c, L::data_file_size), 1234u);
  EXPECT_EQ(get(c, L::current_data_file), 0u);
  // The loader hands back other registers than it got: EAX now holds the name that came in EDX,
  // and EDX holds the buffer.
  EXPECT_EQ(c.eax, name);
  EXPECT_EQ(c.edx, buffer);
  EXPECT_EQ(c.ebx, buffer);
  EXPECT_EQ(c.esi, 0x5151u);
  EXPECT_EQ(c.cf, 0);
}

TYPED_TEST(DataFiles, TheSizedFileIsReadWithItsTwoSizesUnlessAPlainLoadIsAsked) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The plain flag lasts for one load: with 1 the same name is read whole, and the flag is 0 again
  // afterwards.
  for (const u8 plain : {0, 1}) {
    this->c_calls.clear();
    put(c, L::plain_load_flag, plain);
    c.edx = L::sized_data_file_name;
    c.eax = 2;
    c.ebx = buffer;
    this->run(L::load_data_file);
    EXPECT_EQ(this->c_calls[1].address, plain ? L::read_whole_data_file.address : L::read_sized_data_file.address);
    if (!plain) {
      EXPECT_EQ(this->c_calls[1].arguments, (std::vector<u32>{stream, buffer, 56433, 98202}));
    }
    EXPECT_EQ(get(c, L::plain_load_flag), 0);
  }
}

TYPED_TEST(DataFiles, AFileThatDoesNotOpenEndsTheSession) {
  using L = TypeParam;
  auto& c = this->t.c;
  // A null stream stops the load before any read or close. The stubbed quit returns here, unlike a
  // real end of the session, so the single logged call also shows that nothing goes on to use the
  // null stream.
  this->open_result = 0;
  put(c, L::current_data_file, 5);
  this->load();
  EXPECT_EQ(get(c, L::quit_reason), 6u);
  EXPECT_EQ(get(c, L::current_data_file), 0u);
  EXPECT_EQ(this->t.called_addresses().back(), L::quit_game_session.address);
  EXPECT_EQ(this->c_functions(), std::vector<u32>{L::open_data_file_win.address});
}

TYPED_TEST(DataFiles, CountedReadsWritesAndCloses) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::current_data_file, stream);
  this->t.poison_registers();
  c.ecx = 100;
  c.edx = buffer;
  const auto before = c;
  this->run(L::read_from_data_file);
  EXPECT_EQ(this->c_calls.back().arguments, (std::vector<u32>{stream, buffer, 100}));
  EXPECT_EQ(get(c, L::data_file_size), 1234u);
  // The C read returns its count in EAX, so the routine has to save the caller's EAX around the
  // call.
  EXPECT_EQ(c.eax, before.eax);
  EXPECT_EQ(c.ecx, before.ecx);

  put(c, L::write_data_file_stream, 0x8000);
  this->run(L::write_to_data_file);
  EXPECT_EQ(this->t.calls().back().ebx, 0x8000u);
  EXPECT_EQ(this->t.calls().back().ecx, 100u);
  EXPECT_EQ(get(c, L::data_file_bytes_written), 99u);
  EXPECT_EQ(c.eax, before.eax);

  // Closing twice: the second close gets the null stream.
  this->run(L::close_current_data_file);
  // The first close sets the variable to 0 but doesn't guard against it, so a second close still
  // reaches the C function; -1 is the value that is skipped.
  this->run(L::close_current_data_file);
  EXPECT_EQ(this->c_calls[this->c_calls.size() - 2].arguments, std::vector<u32>{stream});
  EXPECT_EQ(this->c_calls.back().arguments, std::vector<u32>{0});
  EXPECT_EQ(c.eax, before.eax);
  // -1 is not closed.
  put(c, L::current_data_file, 0xFFFFFFFF);
  const std::size_t closes = this->c_calls.size();
  this->run(L::close_current_data_file);
  EXPECT_EQ(this->c_calls.size(), closes);
}

TYPED_TEST(DataFiles, TheStartWordTableIsConverted) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::start_word_table_buffer, buffer);
  // Each word is read high byte first and shifted right by 5 with its sign: 12 34 is 0x1234,
  // giving 0x0091, and 80 00 is -32768, giving -1024 = 0xFC00.
  const u8 bytes[] = {0x12, 0x34, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x20};
  for (u32 k = 0; k < sizeof bytes; ++k) wr8(c, buffer + k, bytes[k]);
  // 1280 is 640 * 2, the first word after the table, so converting one word too many would show.
  wr16(c, buffer + 1280, 0x1234);
  c.ebp = 0x77;
  this->run(L::load_start_word_table);
  EXPECT_EQ(this->t.calls().back().edx, L::start_word_table_name);
  EXPECT_EQ(this->t.calls().back().ebx, buffer);
  // EBP carries 3 into the call, yet the caller's 0x77 has to be back at the end.
  EXPECT_EQ(this->t.calls().back().ebp, 3u);
  EXPECT_EQ(c.ebp, 0x77u);
  const u16 expected[] = {0x0091, 0xFC00, 0xFFFF, 0x0001};
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(rd16(c, buffer + 2 * k), expected[k]) << k;
  EXPECT_EQ(rd16(c, buffer + 1280), 0x1234);  // 640 words only
}

TYPED_TEST(DataFiles, AMovieIsPlayedOnlyWhenItsFileExists) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const u32 exists : {0u, 1u}) {
    this->c_calls.clear();
    this->exists_result = exists;
    this->t.poison_registers();
    c.eax = name;
    const auto before = c;
    this->run(L::play_movie_if_present);
    EXPECT_EQ(this->c_calls[0].arguments, (std::vector<u32>{name, 6}));
    EXPECT_EQ(this->c_calls.size(), exists ? 2u : 1u);
    if (exists) {
      // The movie function gets the name and then EBX, ECX and EDX as they were on entry, so they
      // must survive the existence check, whose C function may change ECX and EDX.
      EXPECT_EQ(this->c_calls[1].arguments, (std::vector<u32>{name, before.ebx, before.ecx, before.edx}));
    }
    EXPECT_EQ(c.eax, before.eax);
    EXPECT_EQ(c.edx, before.edx);
  }
}

}  // namespace
}  // namespace kolv
