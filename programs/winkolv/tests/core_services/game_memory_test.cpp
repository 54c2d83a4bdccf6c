/*
 * Checks how the Windows release obtains, divides and gives back its memory. Setting up first
 * picks a display budget that fits beside the level reserve, then requests the main block and
 * passes its address to the layout routine. The fixture's allocator stub hands out one constant
 * address, notes the requested sizes and can be made to fail through `fail`. Exits that would not
 * return are stubbed too, and where the caller has values on the stack the stub must drop them, or
 * the run would not get back to the test. The recorded calls accumulate, so later checks remember
 * where they began.
 */
#include "core_services/game_memory.h"

#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::wr32;
namespace kept = recomp::testing::kept_registers;

constexpr u32 block = 0x900000;

template <class L>
class GameMemory : public ReleaseHarness<L> {
 protected:
  GameMemory() {
    // The platform's allocator: BX:CX = size in, address out; SI:DI = handle.
    this->t.stub(L::alloc_memory_shim.address, keeping(kept::eax | kept::edx | kept::ebp, [this](CpuState& c) {
                   const auto& entry = this->t.calls().back();
                   // Size and address travel as two 16-bit halves, so they are joined and split
                   // here. The low handle word is 7 plus the number of requests so far, which
                   // makes the first one 8.
                   requested.push_back((entry.ebx & 0xFFFF) << 16 | (entry.ecx & 0xFFFF));
                   c.cf = fail;
                   recomp::set_bx(c, block >> 16);
                   recomp::set_cx(c, block & 0xFFFF);
                   recomp::set_si(c, 0);
                   recomp::set_di(c, 7 + static_cast<u32>(requested.size()));
                 }));
    for (const auto r : {L::out_of_memory_exit, L::restore_video_mode, L::quit_game_session,
                         L::show_dollar_terminated_message, L::forward_to_shared_routine, L::layout_main_block,
                         L::free_memory_shim, L::free_paragraphs_shim, L::fatal_error_report})
      this->t.stub(r.address, keeping(kept::none));
  }
  std::vector<u32> called() { return this->t.called_addresses(); }
  std::vector<u32> requested;
  u8 fail = 0;
};
TYPED_TEST_SUITE(GameMemory, ::testing::Types<Win>);

TYPED_TEST(GameMemory, TheTemporaryBlockIsClearedAndCounted) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The request is one paragraph of 16 bytes, yet 32 bytes are filled: the first four dwords must
  // be cleared and the fifth must survive.
  for (u32 k = 0; k < 8; ++k) wr32(c, block + 4 * k, 0xFFFFFFFF);
  put(c, L::largest_temp_request, 5);
  put(c, L::memory_block_count, 1);
  this->t.poison_registers();
  c.ebx = 1;
  const auto before = c;
  this->run(L::allocate_temp_block);
  EXPECT_EQ(this->requested, std::vector<u32>{16});
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(rd32(c, block + 4 * k), 0u);
  EXPECT_EQ(rd32(c, block + 16), 0xFFFFFFFFu);
  EXPECT_EQ(get(c, L::temp_block_address), block);
  EXPECT_EQ(get(c, L::temp_block_size), 16u);
  EXPECT_EQ(get(c, L::memory_block_handle_low), 8);
  EXPECT_EQ(get(c, L::temp_block_locked), 0);
  EXPECT_EQ(get(c, L::memory_block_count), 2u);
  EXPECT_EQ(get(c, L::largest_temp_request), 5u);  // not raised by a smaller request
  // The results are left in game variables; the caller gets its registers back unchanged,
  // including the size in EBX.
  for (const auto r :
       {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi, &CpuState::ebp})
    EXPECT_EQ(c.*r, before.*r);
  // The largest request is kept in paragraphs, so 9 replaces the earlier 5.
  c.ebx = 9;
  this->run(L::allocate_temp_block);
  EXPECT_EQ(get(c, L::largest_temp_request), 9u);
}

TYPED_TEST(GameMemory, AFailedAllocationTakesTheOutOfMemoryExit) {
  using L = TypeParam;
  // The exit never returns; this one drops what the routine had saved and
  // returns to the routine's caller.
  this->t.stub(L::out_of_memory_exit.address, keeping(kept::none, [](CpuState& c) { c.esp += 32; }));
  this->fail = 1;
  this->t.c.ebx = 4;
  this->run(L::allocate_temp_block);
  EXPECT_EQ(this->called().back(), L::out_of_memory_exit.address);
  // This exit simply returns into the routine. The allocator stub supplies an address even when it
  // reports failure, so a main block address of 0 shows that the carry flag was obeyed.
  this->t.stub(L::out_of_memory_exit.address, keeping(kept::none));
  this->t.c.ebx = 4;
  this->run(L::allocate_main_block);
  EXPECT_EQ(this->called().back(), L::out_of_memory_exit.address);
  EXPECT_EQ(get(this->t.c, L::main_block_address), 0u);
}

TYPED_TEST(GameMemory, TheLayoutIsMadeFor640x480WhenItsBudgetFits) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u32 level_kb;
    u8 chosen;
    u8 available;
    u32 second_cache_kb;
    u32 paragraphs;
  };
  // The paragraphs are a fixed part plus 64 for each KB of the caches. Without a reserve the 640 x
  // 480 budget fits whatever display was chosen. At 4800 KB the smaller budget is used and its
  // second cache still has the full 1414 KB; at 4805 KB it has to give up 1 KB.
  const Case cases[] = {
      {0, 0, 1, 1414, 21332 + 64 * (1193 + 1500 + 1414)},
      {0, 1, 1, 1414, 21332 + 64 * (1193 + 1500 + 1414)},
      {4800, 1, 0, 1414, 13140 + 64 * (0 + 1500 + 1414)},
      {4805, 0, 0, 1413, 13140 + 64 * (0 + 1500 + 1413)},
  };
  for (const Case& k : cases) {
    this->requested.clear();
    put(c, L::level_reserve_kb, k.level_kb);
    put(c, L::high_resolution_flag, k.chosen);
    // The two display variables start out different, so the result tells whether the saved choice
    // was copied back. That happens when 640 x 480 is unavailable, and the resolution flag is then
    // forced to 0 as well.
    put(c, L::saved_display_choice, 0x5A);
    put(c, L::display_choice, 0);
    const std::size_t first = this->t.calls().size();
    this->run(L::set_up_game_memory);
    EXPECT_EQ(get(c, L::high_resolution_available), k.available) << k.level_kb;
    EXPECT_EQ(get(c, L::second_cache_kb), k.second_cache_kb) << k.level_kb;
    EXPECT_EQ(this->requested, std::vector<u32>{k.paragraphs * 16}) << k.level_kb;
    EXPECT_EQ(get(c, L::high_resolution_flag), k.available ? k.chosen : 0);
    EXPECT_EQ(get(c, L::display_choice), k.available ? 0 : 0x5A);
    EXPECT_EQ(get(c, L::main_block_address), block);
    EXPECT_EQ(get(c, L::free_memory_kb_copy), 8192u);
    // The allocation is the first call of the run and the layout the second, with the new block's
    // address in EAX.
    EXPECT_EQ(this->t.calls()[first + 1].address, L::layout_main_block.address);
    EXPECT_EQ(this->t.calls()[first + 1].eax, block);
  }
}

TYPED_TEST(GameMemory, WhenNeitherBudgetFitsTheSessionQuits) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::level_reserve_kb, 6000);  // 8674 needed at 320 x 200
  // The session's exit reloads the stack; this one drops the saved display
  // flag and returns to the routine's caller.
  this->t.stub(L::quit_game_session.address, keeping(kept::none, [](CpuState& c) { c.esp += 4; }));
  this->run(L::set_up_game_memory);
  // The shortfall is kept in bytes: 8674 - 8192 = 482 KB. The allocator does not appear among the
  // calls, because the budget is checked before anything is requested.
  EXPECT_EQ(get(c, L::memory_shortfall), 482u * 1024);
  const std::vector<u32> expected = {L::restore_video_mode.address, L::quit_game_session.address};
  EXPECT_EQ(this->called(), expected);
}

TYPED_TEST(GameMemory, TheMessageFlagCutsTheSetUpShort) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The allocation succeeds but raises the message flag on its way. The set-up must notice this
  // afterwards and show the text instead of going on to the layout.
  this->t.stub(L::alloc_memory_shim.address, keeping(kept::none, [](CpuState& c) {
                 c.cf = 0;
                 put(c, L::memory_message_flag, 1);
               }));
  put(c, L::memory_message_text, 0x5000);
  this->run(L::set_up_game_memory);
  const std::vector<u32> expected = {L::alloc_memory_shim.address, L::show_dollar_terminated_message.address,
                                     L::forward_to_shared_routine.address};
  EXPECT_EQ(this->called(), expected);
  EXPECT_EQ(this->t.calls()[1].edx, 0x5000u);
}

TYPED_TEST(GameMemory, TheDisplayBlock) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.stub(L::alloc_paragraphs_shim.address, keeping(kept::none, [](CpuState& c) {
                 c.cf = 0;
                 c.eax = 0xC00000;
               }));
  // The end address is the block's start plus its full size: 13877 * 16 = 222032 = 0x36350.
  this->t.stub(L::layout_display_buffers.address, keeping(kept::none, [](CpuState& c) { c.eax = 0xC36350; }));
  this->run(L::allocate_display_block);
  EXPECT_EQ(this->t.calls()[0].ebx, 13877u);
  EXPECT_EQ(this->t.calls()[1].eax, 0xC00000u);
  EXPECT_EQ(get(c, L::display_block_size), 13877u * 16);
  EXPECT_EQ(get(c, L::display_block_address), 0xC00000u);
  EXPECT_EQ(get(c, L::display_layout_end), 0xC36350u);
  EXPECT_EQ(c.eax, 0xC36350u);

  // A failure shows its message and leaves the session from its stack mark.
  this->t.stub(L::alloc_paragraphs_shim.address, keeping(kept::none, [](CpuState& c) { c.cf = 1; }));
  recomp::push32(c, recomp::testing::sentinel_return_address);
  // Builds the frame that a push of all registers leaves, EAX first and EDI last, above a return
  // address. Restoring from the mark therefore gives 0x100 in EAX and 0x107 in EDI.
  for (u32 r = 0; r < 8; ++r) recomp::push32(c, 0x100 + r);
  put(c, L::session_stack_pointer, c.esp);
  recomp::push32(c, 0x402000);  // a call of the routine from deeper down
  // Entered directly because the test lays out the stack itself. The return address 0x402000 must
  // be abandoned: control goes to the address below the saved registers, and the stack ends where
  // it began.
  recomp::enter_guest_function(c, L::allocate_display_block.address);
  EXPECT_EQ(c.return_check, recomp::testing::sentinel_return_address);
  EXPECT_EQ(c.esp, recomp::testing::initial_stack_pointer);
  EXPECT_EQ(c.edi, 0x107u);
  EXPECT_EQ(c.eax, 0x100u);
  EXPECT_EQ(this->called().back(), L::show_dollar_terminated_message.address);
}

TYPED_TEST(GameMemory, ReleasingTheBlocksAndTheOutOfMemoryExit) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::main_block_handle_low, 3);
  // A handle of 0 means there is no extra block, and it must not be freed. Otherwise the extra
  // block goes first, then the main block, then the display paragraphs.
  for (const u16 extra : {0, 9}) {
    put(c, L::extra_block_handle_low, extra);
    const std::size_t first = this->t.calls().size();
    this->run(L::release_game_memory);
    std::vector<u32> frees;
    for (std::size_t i = first; i < this->t.calls().size(); ++i) {
      const auto& call = this->t.calls()[i];
      // Block releases are noted by their handle in DI and other calls by their address, so one
      // list shows both what was freed and in which order.
      frees.push_back(call.address == L::free_memory_shim.address ? (call.edi & 0xFFFF) : call.address);
    }
    std::vector<u32> expected;
    if (extra) expected.push_back(9);
    expected.push_back(3);
    expected.push_back(L::free_paragraphs_shim.address);
    EXPECT_EQ(frees, expected);
  }
  // The fixture stubbed this routine for the other tests; here the real one is put in its place.
  this->t.install(L::out_of_memory_exit.address, &out_of_memory_exit);
  const std::size_t first = this->t.calls().size();
  this->run(L::out_of_memory_exit);  // the report stub returns in place of the session
  std::vector<u32> exit_calls;
  for (std::size_t i = first; i < this->t.calls().size(); ++i) exit_calls.push_back(this->t.calls()[i].address);
  const std::vector<u32> expected = {L::restore_video_mode.address, L::show_dollar_terminated_message.address,
                                     L::forward_to_shared_routine.address, L::fatal_error_report.address};
  EXPECT_EQ(exit_calls, expected);
  EXPECT_EQ(this->t.calls()[first + 1].edx, L::out_of_memory_message);
}

}  // namespace
}  // namespace kolv
