/*
 * Checks the DOS routine that prints a debug name chosen by an index. The index goes through a
 * table of five code addresses to a print block, and each block sends its own text to the report
 * stream. The tests fill that table themselves and replace the library print with a stub, whose
 * recorded arguments show what was printed. One test enters a block directly, which requires a
 * stack frame built by hand.
 */
#include "map/debug_names.h"

#include <string>
#include <vector>

#include "map_fixture.h"
#include "panic_message.h"

namespace kolv::testing {
namespace {

using D = Dos;

class DebugNames : public MapHarness<Dos> {
 public:
  // Entries of blocks and texts pair up by position: the block at k prints the text at k.
  static constexpr u32 blocks[] = {D::print_debug_name_block_0.address, D::print_debug_name_block_1.address,
                                   D::print_debug_name_block_2.address, D::print_debug_name_block_3.address,
                                   D::print_debug_name_block_4.address};
  static constexpr u32 texts[] = {D::debug_name_text_0, D::debug_name_text_1, D::debug_name_text_2,
                                  D::debug_name_text_3, D::debug_name_text_4};

  DebugNames() {
    // The library's print keeps EBX, EDX and EBP.
    stub(D::print_formatted_to_stream,
         {.body = {}, .kept = kept_registers::ebx | kept_registers::edx | kept_registers::ebp});
    // The table of the game's file, in an order of its own.
    for (u32 k = 0; k < 5; ++k) set_dword(D::debug_name_jumps + 4 * k, blocks[order[k]]);
  }
  // The texts printed, each to the report stream.
  std::vector<u32> printed() {
    // Texts are compared by address, not by their characters.
    std::vector<u32> out;
    for (const StubCall& call : calls_of(D::print_formatted_to_stream)) {
      EXPECT_EQ(call.arguments[0], D::report_stream);
      out.push_back(call.arguments[1]);
    }
    return out;
  }
  // EAX is left out, since it carries the index; the test that prints nothing checks it
  // separately.
  void expect_kept(const CpuState& before) {
    for (auto r : {&CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi, &CpuState::ebp})
      EXPECT_EQ(t.c.*r, before.*r);
  }

  // No entry maps to itself, so code that ignored the table and used the index directly would fail
  // for all five. Index 0, for example, must print text 2.
  static constexpr u32 order[5] = {2, 0, 4, 1, 3};
};

TEST_F(DebugNames, AnIndexPrintsTheTextOfTheBlockItsTableEntryNames) {
  for (u32 index = 0; index < 5; ++index) {
    FreshMachine<DebugNames> f;
    f.t.poison_registers();
    // The index is the low byte alone; the bits above it are filled to show that they are ignored.
    f.t.c.eax = 0xABCDEF00u | index;
    const CpuState before = f.t.c;
    f.run(D::print_debug_name);
    EXPECT_EQ(f.printed(), std::vector<u32>{texts[order[index]]}) << index;
    f.expect_kept(before);
  }
}

TEST_F(DebugNames, AnIndexAboveFourPrintsNothingAndKeepsEveryRegister) {
  // The low bytes are 5, 255 and 128. The last two would be negative as signed bytes, so the limit
  // has to be an unsigned comparison.
  for (const u32 eax : {0x12345605u, 0x000000FFu, 0x00000080u}) {
    FreshMachine<DebugNames> f;
    f.t.poison_registers();
    f.t.c.eax = eax;
    const CpuState before = f.t.c;
    f.run(D::print_debug_name);
    EXPECT_TRUE(f.printed().empty()) << std::hex << eax;
    EXPECT_EQ(f.t.c.eax, eax);
    f.expect_kept(before);
  }
}

TEST_F(DebugNames, APrintBlockFindsTheFrameOfTheRoutinesStart) {
  // The frame as the start leaves it: the caller's return address, the six
  // saved registers and two local slots, the lower of which receives the
  // harness's return address.
  const u32 top = recomp::testing::initial_stack_pointer;
  // Seven dwords lie from here up to top: the saved EBP at the frame itself, five more registers,
  // then the return address.
  const u32 frame = top - 28;
  set_dword(top - 4, recomp::testing::sentinel_return_address);
  // Distinct values in the order EBX, ECX, EDX, ESI, EDI, EBP, so a restore from the wrong slot
  // shows up.
  const u32 saved[6] = {0xB0, 0xC0, 0xD0, 0x51, 0xD1, 0xBB};
  for (u32 k = 0; k < 6; ++k) set_dword(top - 8 - 4 * k, saved[k]);
  t.poison_registers();
  t.c.ebp = frame;
  t.c.esp = frame - 4;
  ASSERT_TRUE(t.run(D::print_debug_name_block_3.address));
  EXPECT_EQ(printed(), std::vector<u32>{texts[3]});
  // The block has unwound the whole frame and consumed the return address at top - 4.
  EXPECT_EQ(t.c.esp, top);
  EXPECT_EQ(t.c.ebx, 0xB0u);
  EXPECT_EQ(t.c.ecx, 0xC0u);
  EXPECT_EQ(t.c.edx, 0xD0u);
  EXPECT_EQ(t.c.esi, 0x51u);
  EXPECT_EQ(t.c.edi, 0xD1u);
  EXPECT_EQ(t.c.ebp, 0xBBu);
}

// The table holds data, so running its address must end in a panic that names it as a table.
TEST_F(DebugNames, TheJumpTableIsNoEntry) {
  const std::string message = recomp::testing::panic_message([this] { t.run(D::debug_name_jumps); });
  EXPECT_NE(message.find("table of code addresses"), std::string::npos) << message;
}

}  // namespace
}  // namespace kolv::testing
