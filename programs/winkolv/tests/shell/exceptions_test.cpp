/*
 * Checks how the guest copies an exception record into saved_exception and how a saved exception
 * becomes a message box. The first test builds an EXCEPTION_POINTERS chain in guest memory and
 * reads the copy back. The fixture after it writes the saved code and address itself, so the
 * report is tested apart from the copy. It also lays out the two lookup tables from which the
 * report picks its text.
 */
#include "shell_fixture.h"

namespace kolv::testing {
namespace {

TEST_F(ShellTest, TheFilterCopiesTheExceptionAndSparesBreakpoints) {
  // The copy leaves out the dword at +8 of the source, so later fields sit four bytes lower: the
  // address moves from +12 to +8 and the parameters from +20 to +16.
  const u32 pointers = 0x100000, record = 0x100100;
  wr32(t.c, pointers, record);
  const auto raise = [&](u32 code, u32 parameters) {
    wr32(t.c, record, code);
    wr32(t.c, record + 4, 1);
    wr32(t.c, record + 12, 0x41c000);
    wr32(t.c, record + 16, parameters);
    for (u32 i = 0; i < 20; ++i) wr32(t.c, record + 20 + 4 * i, 0x100 + i);
    return call(L::record_exception, {pointers});
  };
  put(t.c, L::wait_for_message, 0xCAFE);
  EXPECT_EQ(raise(0xC0000005, 2), 1u);
  EXPECT_EQ(rd32(t.c, L::saved_exception), 0xC0000005u);
  EXPECT_EQ(rd32(t.c, L::saved_exception + 8), 0x41c000u);
  EXPECT_EQ(rd32(t.c, L::saved_exception + 16 + 4), 0x101u);
  EXPECT_EQ(rd32(t.c, L::saved_exception + 16 + 8), 0u);
  // A breakpoint gets -1, which tells Windows to continue execution, where the other codes here
  // get 1, which runs the handler.
  EXPECT_EQ(raise(0x80000003, 0), 0xFFFFFFFFu);
  EXPECT_EQ(rd32(t.c, L::saved_exception + 16 + 4), 0x101u) << "no parameters: the earlier ones stay";
  EXPECT_EQ(raise(0xC0000094, 40), 1u);
  // The count is saved as given, 40, though the copy ends with parameter 14, at 16 + 4 * 14.
  EXPECT_EQ(rd32(t.c, L::saved_exception + 12), 40u);
  EXPECT_EQ(rd32(t.c, L::saved_exception + 16 + 56), 0x10Eu);
  EXPECT_EQ(get(t.c, L::wait_for_message), 0xCAFEu) << "at most 15 parameters";
}

class ReportTest : public ShellTest {
 protected:
  ReportTest() {
    put(t.c, L::main_window, 0x108);
    stub(L::suspend_directx_devices, "suspend_directx_devices");
    stub(L::sprintf, "sprintf");
    answer_import(L::import_MessageBoxA, "MessageBoxA", 4, 1);
    com_object(0x30000000, {{0x28, "FlipToGDISurface", 0}});
    put(t.c, L::direct_draw_object, 0x30000000);
    const u32 blocks[10] = {0x40db8a, 0x40dba3, 0x40dbbd, 0x40dbd7, 0x40dbf0,
                            0x40dc0a, 0x40dc24, 0x40dc3d, 0x40dc57, 0x40dc70};
    for (u32 i = 0; i < 10; ++i) wr32(t.c, L::exception_message_blocks + 4 * i, blocks[i]);
    // The index is the code minus 0xC0000006 and picks the block: 0xC0000094 gives 142, then block
    // 3. Index 247, stack overflow, is the last of the 248; value 9 is the block that shows no
    // box.
    for (u32 i = 0; i < 248; ++i) wr8(t.c, L::exception_message_index + i, 9);
    wr8(t.c, L::exception_message_index + (0xC0000094 - 0xC0000006), 3);  // division by zero
    wr8(t.c, L::exception_message_index + (0xC00000FD - 0xC0000006), 8);  // stack overflow
  }
  // The text of the box shown, or 0 for none.
  u32 report(u32 code) {
    wr32(t.c, L::saved_exception, code);
    wr32(t.c, L::saved_exception + 8, 0x41c123);
    // Calls pile up over a test, so a box counts as shown only if the log grew.
    const std::size_t boxes = calls_to("MessageBoxA").size();
    call(L::report_exception);
    const std::vector<StubCall> shown = calls_to("MessageBoxA");
    if (shown.size() == boxes) return 0;
    EXPECT_EQ(shown.back().arguments[0], 0x108u);
    EXPECT_EQ(shown.back().arguments[2], L::window_class_name);
    EXPECT_EQ(shown.back().arguments[3], 0x40u);
    return shown.back().arguments[1];
  }
};

TEST_F(ReportTest, TheMessageFollowsTheCode) {
  const std::pair<u32, u32> cases[] = {{0xC0000005, L::exception_text},
                                       {0x80000002, L::breakpoint_text},
                                       {0x80000003, L::breakpoint_text},
                                       {0x80000004, L::single_step_text},
                                       {0xC0000094, L::exception_text_4},
                                       {0xC00000FD, L::exception_text_9},
                                       {0xC0000006, 0},
                                       {0x80000001, 0},
                                       {0x12345, 0},
                                       {0xC00000FE, 0}};
  for (const auto& [code, text] : cases) EXPECT_EQ(report(code), text) << std::hex << code;
  const StubCall format = calls_to("sprintf")[0];
  EXPECT_EQ(format.arguments[0], L::exception_text);
  EXPECT_EQ(format.arguments[1], L::access_violation_format);
  EXPECT_EQ(format.arguments[2], 0x41c123u);
  EXPECT_EQ(calls_to("suspend_directx_devices").size(), std::size(cases));
  EXPECT_EQ(calls_to("FlipToGDISurface").size(), std::size(cases));
  // Without a DirectDraw object there is nothing to flip, and the count must stand still.
  put(t.c, L::direct_draw_object, 0);
  report(0x12345);
  EXPECT_EQ(calls_to("FlipToGDISurface").size(), std::size(cases));
}

}  // namespace
}  // namespace kolv::testing
