// The text screen's own routines: the parked cursor, the COM port report
// against the port log, the mouse status lines, the screen's copy as text
// and the debug texts.
#include <string>

#include "devices_fixture.h"

namespace kolv::testing {
namespace {

// Each test sets up guest memory and runs one routine of the text screen; the routines it calls
// are replaced by stubs, whose recorded registers show what was passed and in which order.
class DosTextScreenTest : public ::testing::Test, public DosDeviceMachine {
 protected:
  // The text printer: BX, ECX, ESI and EDI come back changed.
  void stub_printer() {
    // A caller that needs its row or a text address after a printed line has to save it itself,
    // because only EAX, EDX and EBP survive this stub.
    stub(Dos::print_text_at_cell, {.body = {}, .kept = dos_device_kept::eax | dos_device_kept::edx | dos_device_kept::ebp});
  }
  void set_ports(u16 com1, u16 com2, u16 com3, u16 com4) {
    // The bases are four 16-bit words in a row with COM1 first, so COM3's lies at com_port_bases +
    // 4. FFFFh marks a port that is missing.
    const u16 bases[] = {com1, com2, com3, com4};
    for (u32 i = 0; i < 4; ++i) recomp::wr16(t.c, Dos::com_port_bases + 2 * i, bases[i]);
  }
};

TEST_F(DosTextScreenTest, TheCursorIsParkedBelowTheLastRow) {
  t.interrupt(0x10);
  // BX starts as FFFFh so that the 0 expected in BH must come from the routine, while the FFh
  // still in BL shows that only BH was written.
  t.c.ebx = 0x1234FFFF;
  run(Dos::park_text_cursor);
  ASSERT_EQ(calls_of(0x10).size(), 1u);
  const StubCall call = calls_of(0x10)[0];
  // AH = 02h is the video BIOS call that sets the cursor, with the page in BH, the row in DH and
  // the column in DL.
  EXPECT_EQ((call.eax >> 8) & 0xFF, 0x02u);
  EXPECT_EQ((call.ebx >> 8) & 0xFF, 0u);
  EXPECT_EQ(call.ebx & 0xFF, 0xFFu);
  // DX = 5000h means row 80, column 0. The text screen has 50 rows, so the cursor can't be seen
  // there.
  EXPECT_EQ(call.edx & 0xFFFF, 0x5000u);
}

TEST_F(DosTextScreenTest, EachComPortIsAskedForItsFifoAndGetsItsLine) {
  stub_printer();
  put(Dos::com_report_enabled, 1);
  // COM1 missing; COM2 answers FFh; COM3 a working FIFO; COM4 no FIFO.
  set_ports(0xFFFF, 0x2F8, 0x3E8, 0x2E8);
  // The FIFO register is at the port's base + 2, so 2F8h is probed at 2FAh. The scripted byte is
  // what the read after the first write returns.
  t.script_port(0x2FA, {0xFF});
  t.script_port(0x3EA, {0xC1});
  t.script_port(0x2EA, {0x01});
  t.poison_registers();
  run(Dos::report_com_port_types);
  // A probe writes C1h and reads the register back; only a working FIFO gets the second write,
  // C0h, which clears the enable bit again. COM1 has no entry because a missing port must not be
  // touched.
  const std::vector<PortAccess> expected = {
      {0x2FA, 1, true, 0xC1}, {0x2FA, 1, false, 0xFF},
      {0x3EA, 1, true, 0xC1}, {0x3EA, 1, false, 0xC1}, {0x3EA, 1, true, 0xC0},
      {0x2EA, 1, true, 0xC1}, {0x2EA, 1, false, 0x01},
  };
  EXPECT_EQ(port_log(), expected);
  const auto lines = calls_of(Dos::print_text_at_cell);
  ASSERT_EQ(lines.size(), 4u);
  // COM1 and COM2 share a text for different reasons: COM1 has no base, while COM2 was probed and
  // answered FFh.
  const u32 texts[] = {Dos::com_text_no_port, Dos::com_text_no_port, Dos::com_text_working_fifo,
                       Dos::com_text_no_fifo};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].esi, texts[i]) << i;
    // BH is the row and BL the column, so the four lines fill rows 45 to 48.
    EXPECT_EQ((lines[i].ebx >> 8) & 0xFF, 45 + i) << "row of COM" << i + 1;
    EXPECT_EQ(lines[i].ebx & 0xFF, 9u) << "column";
  }
  // The row has moved on once per port, 45 + 4 = 49. As the printer stub spoils BX, this also
  // shows that the routine keeps the row across each call.
  EXPECT_EQ((t.c.ebx >> 8) & 0xFF, 49u);
}

TEST_F(DosTextScreenTest, TheFifoBitsChooseTheText) {
  stub_printer();
  put(Dos::com_report_enabled, 1);
  // The base's low byte alone is moved on to the FIFO register.
  const struct {
    // Bits 7 and 6 of the answer decide: 3Fh has 00 (no FIFO), 80h has 10 (not usable), 41h has 01
    // (undefined) and C0h has 11 (working). FFh has 11 too, so it must be recognised as a missing
    // port before the bits are looked at.
    u8 answer;
    u32 text;
    bool second_write;
  } cases[] = {{0x00, Dos::com_text_no_fifo, false},       {0x3F, Dos::com_text_no_fifo, false},
               {0x80, Dos::com_text_fifo_not_usable, false}, {0xC0, Dos::com_text_working_fifo, true},
               {0x41, Dos::com_text_undefined_fifo, false},  {0xFF, Dos::com_text_no_port, false}};
  for (const auto& k : cases) {
    // The call and port logs grow from run to run, so both are emptied to let index 0 and the
    // sizes below refer to this case alone.
    t.forget_calls();
    t.forget_ports();
    // FFh + 2 wraps to 01h without a carry into the high byte, so the probe goes to 1201h and not
    // to 1301h. The other three ports are missing, which leaves COM1's accesses alone in the log.
    set_ports(0x12FF, 0xFFFF, 0xFFFF, 0xFFFF);
    t.script_port(0x1201, {k.answer});
    run(Dos::report_com_port_types);
    const auto lines = calls_of(Dos::print_text_at_cell);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].esi, k.text) << int(k.answer);
    EXPECT_EQ(port_log().size(), k.second_write ? 3u : 2u) << int(k.answer);
    EXPECT_EQ(port_log()[0], (PortAccess{0x1201, 1, true, 0xC1}));
  }
}

TEST_F(DosTextScreenTest, WithTheReportOffNothingIsPrintedButThePortsAreStillProbed) {
  stub_printer();
  // The flag holds back the printing only. The probe still makes its three accesses for a working
  // FIFO, and the row still ends at 49.
  put(Dos::com_report_enabled, 0);
  set_ports(0x3F8, 0xFFFF, 0xFFFF, 0xFFFF);
  t.script_port(0x3FA, {0xC0});
  run(Dos::report_com_port_types);
  EXPECT_TRUE(calls_of(Dos::print_text_at_cell).empty());
  EXPECT_EQ(port_log().size(), 3u);
  EXPECT_EQ((t.c.ebx >> 8) & 0xFF, 49u);
}

TEST_F(DosTextScreenTest, TheMouseStatusNamesTheButtonsAndTheDriverType) {
  stub_printer();
  const struct {
    // Type 0 prints the button text alone. Any other type adds the label and a type text: 1 to 5
    // have their own, and 6 and FFh share the one for other types.
    u8 present, buttons, type;
    std::vector<u32> texts;
  } cases[] = {
      {0, 0, 0, {Dos::mouse_text_no_driver}},
      {2, 2, 0, {Dos::mouse_text_two_buttons}},
      {3, 3, 1, {Dos::mouse_text_other_buttons, Dos::mouse_text_type_label, Dos::mouse_text_type_1}},
      {2, 2, 2, {Dos::mouse_text_two_buttons, Dos::mouse_text_type_label, Dos::mouse_text_type_2}},
      {2, 2, 3, {Dos::mouse_text_two_buttons, Dos::mouse_text_type_label, Dos::mouse_text_type_3}},
      {2, 2, 4, {Dos::mouse_text_two_buttons, Dos::mouse_text_type_label, Dos::mouse_text_type_4}},
      {2, 2, 5, {Dos::mouse_text_two_buttons, Dos::mouse_text_type_label, Dos::mouse_text_type_5}},
      {2, 2, 6, {Dos::mouse_text_two_buttons, Dos::mouse_text_type_label, Dos::mouse_text_type_other}},
      {2, 2, 0xFF, {Dos::mouse_text_two_buttons, Dos::mouse_text_type_label, Dos::mouse_text_type_other}},
  };
  // Row 2Ch = 44 lies just above the COM lines; the columns are 26 for the driver or button text,
  // 36 for the label and 42 for the type.
  const u16 positions[] = {0x2C1A, 0x2C24, 0x2C2A};
  for (const auto& k : cases) {
    t.forget_calls();
    put(Dos::mouse_present, k.present);
    put(Dos::mouse_button_count, k.buttons);
    put(Dos::mouse_driver_type, k.type);
    run(Dos::show_mouse_status_texts);
    const auto lines = calls_of(Dos::print_text_at_cell);
    // The count has to match before the loop, which uses the index of a printed line to read
    // k.texts.
    ASSERT_EQ(lines.size(), k.texts.size()) << int(k.type);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].esi, k.texts[i]) << int(k.type) << " " << i;
      EXPECT_EQ(lines[i].ebx & 0xFFFF, positions[i]) << i;
    }
  }
}

TEST_F(DosTextScreenTest, TheScreenCopyKeepsPrintableCharactersAndEndsEveryLine) {
  constexpr u32 page = 0xB8000;
  // The page address is the sum of both values, B7F00h + 100h = B8000h, so leaving either out
  // would read from the wrong place.
  put(Dos::text_page_offset, page - 0x100);
  put(Dos::text_screen_base, 0x100);
  stub(Dos::text_cell_offset, {.body = [](CpuState& c) { c.edi = 0; }, .kept = dos_device_kept::all});
  // A cell is two bytes, the character and then its attribute. The 07h attributes must not turn up
  // in the copy.
  for (u32 i = 0; i < 80 * 50; ++i) {
    recomp::wr8(t.c, page + 2 * i, 'a');
    recomp::wr8(t.c, page + 2 * i + 1, 0x07);
  }
  // Of these bytes 21h, 41h and 7Fh are copied as they are, while 00h, 80h and FFh become spaces.
  // 7Fh and 80h test the upper edge.
  const u8 characters[] = {0x7F, 0x80, 0x21, 0x20, 0x00, 0xFF, 0x41};
  const u8 copied[] = {0x7F, 0x20, 0x21, 0x20, 0x20, 0x20, 0x41};
  for (u32 i = 0; i < std::size(characters); ++i) recomp::wr8(t.c, page + 2 * i, characters[i]);
  // The copy is 50 rows of 80 characters and 2 line-end bytes, 50 * 82 = 4100, so this marker sits
  // on the first byte behind it.
  recomp::wr8(t.c, Dos::text_screen_copy + 4100, 0x99);
  run(Dos::copy_text_screen);
  EXPECT_EQ(calls_of(Dos::text_cell_offset)[0].ebx & 0xFFFF, 0u) << "row 0, column 0";
  for (u32 i = 0; i < std::size(characters); ++i) EXPECT_EQ(recomp::rd8(t.c, Dos::text_screen_copy + i), copied[i]) << i;
  for (u32 row = 0; row < 50; ++row) {
    EXPECT_EQ(recomp::rd8(t.c, Dos::text_screen_copy + 82 * row + 79), row == 0 ? 'a' : 'a');
    // The line end is 0Ah and then 0Dh, the reverse of the usual DOS order.
    EXPECT_EQ(recomp::rd8(t.c, Dos::text_screen_copy + 82 * row + 80), 0x0A) << row;
    EXPECT_EQ(recomp::rd8(t.c, Dos::text_screen_copy + 82 * row + 81), 0x0D) << row;
  }
  EXPECT_EQ(recomp::rd8(t.c, Dos::text_screen_copy + 4100), 0x99) << "no zero after the copy";
}

TEST_F(DosTextScreenTest, TheDebugWordsGoToTheirSevenFields) {
  stub(Dos::format_hex_dword, {.body = [](CpuState& c) { c.eax = 0; }, .kept = dos_device_kept::ebp | dos_device_kept::esi});
  // The words are 1111h, 2222h and so on to 7777h, all different, so two exchanged fields would
  // show.
  for (u32 i = 0; i < 7; ++i) recomp::wr16(t.c, Dos::driver_debug_words + 2 * i, static_cast<u16>(0x1111 * (i + 1)));
  run(Dos::format_debug_words);
  const auto calls = calls_of(Dos::format_hex_dword);
  const u32 fields[] = {Dos::debug_word_field_1, Dos::debug_word_field_2, Dos::debug_word_field_3,
                        Dos::debug_word_field_4, Dos::debug_word_field_5, Dos::debug_word_field_6,
                        Dos::debug_word_field_7};
  ASSERT_EQ(calls.size(), 7u);
  for (u32 i = 0; i < 7; ++i) {
    EXPECT_EQ(calls[i].eax, 0x1111u * (i + 1)) << "the upper half 0: " << i;
    EXPECT_EQ(calls[i].edi, fields[i]) << i;
  }
}

TEST_F(DosTextScreenTest, TheDebugNumberIsDrawnOnTheOtherPage) {
  stub(Dos::format_hex_dword, {.body = [](CpuState& c) {
                                 static const char digits[] = "1234ABCD";
                                 for (u32 i = 0; i < 8; ++i) recomp::wr8(c, Dos::number_text + i, static_cast<u8>(digits[i]));
                                 c.eax = 0;
                               },
                               .kept = dos_device_kept::ebp | dos_device_kept::esi});
  // The page is noted during the draw call because the routine changes draw_page_segment only for
  // that call and then puts it back.
  u16 page_at_draw = 0;
  std::string text;
  stub(Dos::draw_text_line_at, {.body = [&](CpuState& c) {
         page_at_draw = recomp::get(c, Dos::draw_page_segment);
         for (u32 a = Dos::number_text; recomp::rd8(c, a) != 0; ++a) text += static_cast<char>(recomp::rd8(c, a));
       }});
  put(Dos::draw_page_segment, 0xA000);
  put(Dos::shown_page_segment, 0xA400);
  // The format stub writes eight digits and no terminator. With 55h behind them, the text ends
  // after "1234ABCD" only if the routine stores the zero itself.
  recomp::wr8(t.c, Dos::number_text + 8, 0x55);
  t.c.eax = 0x1234ABCD;
  // CH starts as 56h, so the FFh expected at the draw call must have been set by the routine.
  t.c.ecx = 0x12345678;
  run(Dos::show_debug_number);
  ASSERT_EQ(calls_of(Dos::format_hex_dword).size(), 1u);
  EXPECT_EQ(calls_of(Dos::format_hex_dword)[0].eax, 0x1234ABCDu);
  EXPECT_EQ(calls_of(Dos::format_hex_dword)[0].edi, Dos::number_text);
  const StubCall draw = calls_of(Dos::draw_text_line_at).at(0);
  EXPECT_EQ(draw.eax & 0xFFFF, 100u);
  EXPECT_EQ(draw.ebx & 0xFFFF, 16u);
  EXPECT_EQ((draw.ecx >> 8) & 0xFF, 0xFFu);
  EXPECT_EQ(draw.esi, Dos::number_text);
  EXPECT_EQ(text, "1234ABCD");
  EXPECT_EQ(page_at_draw, 0xA400);
  EXPECT_EQ(get(Dos::draw_page_segment), 0xA000);
}

}  // namespace
}  // namespace kolv::testing
