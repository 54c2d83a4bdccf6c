// The mouse driver's calls through a stand-in of int 33h: the BIOS mode
// byte around every call, the reset once per shut-down, the ranges, speed
// and event routine, and the driver's interrupt in the IRQ table.
#include "devices_fixture.h"

namespace kolv::testing {
namespace {

// The routines under test run for real against a scripted int 33h. Tests read `driver_calls` for
// what the driver was handed, and guest memory or the stub calls for what the routine did with the
// answers.
class DosMouseTest : public ::testing::Test, public DosDeviceMachine {
 protected:
  struct DriverCall {
    // Registers and mode byte as they stood on entry, so a test sees the request and not the
    // driver's answer.
    u32 eax, ebx, ecx, edx;
    u16 es;
    u8 video_mode;
  };
  std::vector<DriverCall> driver_calls;
  bool driver_present = true;
  // Read when the driver is called, so a test may change it between two runs.
  u8 driver_irq = 12;

  DosMouseTest() {
    t.interrupt(0x33, {.body = [this](CpuState& c) {
                         // Recorded before anything below writes to the registers or the mode
                         // byte.
                         driver_calls.push_back({c.eax, c.ebx, c.ecx, c.edx, c.selectors[recomp::seg_es],
                                                 recomp::get(c, Dos::bios_video_mode)});
                         // A caller that doesn't put the byte back would leave 6Ah behind, and one
                         // that sets mode 3 only once would show 6Ah at its second call.
                         recomp::put(c, Dos::bios_video_mode, 0x6A);  // a driver that changes the mode byte
                         if (recomp::ax(c) == 0x00) {
                           // Reset answers FFFFh in AX when a driver is there and 0 when none is,
                           // with the button count in BX.
                           c.eax = driver_present ? 0xFFFF : 0;
                           c.ebx = 2;
                         } else if (recomp::ax(c) == 0x24) {
                           c.ebx = 0x0626;
                           // CH is the mouse type and CL the interrupt: with the default of 12, CX
                           // is 040Ch, which set-up must split into type 4 and IRQ 12.
                           c.ecx = 0x0400u | driver_irq;
                         }
                       },
                       .kept = dos_device_kept::all & ~dos_device_kept::esi & ~dos_device_kept::edi});
    stub(Dos::report_com_port_types, {.body = {}, .kept = dos_device_kept::none});
    stub(Dos::set_mouse_position, {.body = {}, .kept = dos_device_kept::none});
    stub(Dos::select_next_com_port, {.body = {}, .kept = dos_device_kept::none});
    put(Dos::bios_video_mode, 0x13);
    // Differs from the default driver IRQ of 12, so the COM port moves on only in a test that
    // picks 4.
    put(Dos::com_port_irq, 4);
    // CS and ES start out different, so a test can tell ES loaded from CS for the driver and ES
    // restored afterwards.
    t.c.selectors[recomp::seg_cs] = 0x23;
    t.c.selectors[recomp::seg_es] = 0x2B;
  }
  // The function number is AX alone, so the upper half of EAX is masked off.
  std::vector<u32> functions() const {
    std::vector<u32> out;
    for (const DriverCall& d : driver_calls) out.push_back(d.eax & 0xFFFF);
    return out;
  }
};

TEST_F(DosMouseTest, EveryCallSeesTextModeAndLeavesTheModeByteAsItWas) {
  t.c.eax = 0x0003, t.c.ebx = 0x1111, t.c.ecx = 0x2222, t.c.edx = 0x3333;
  run(Dos::call_mouse_driver);
  ASSERT_EQ(driver_calls.size(), 1u);
  EXPECT_EQ(driver_calls[0].video_mode, 3);
  EXPECT_EQ(driver_calls[0].edx, 0x3333u) << "the caller's EDX reaches the driver";
  EXPECT_EQ(driver_calls[0].ebx, 0x1111u);
  EXPECT_EQ(get(Dos::bios_video_mode), 0x13);
  // EBP is not preserved: it comes back as 400h, the linear address of the BIOS data area.
  EXPECT_EQ(t.c.ebp, 0x400u);
  EXPECT_EQ(t.c.eax, 0x0003u) << "the driver's EAX";
  EXPECT_EQ(t.c.edx, 0x3333u);
}

TEST_F(DosMouseTest, TheFirstSetUpResetsTheDriverAndInstallsTheEventRoutine) {
  // Every state variable starts out nonzero, so the zeros expected at the end prove that set-up
  // cleared them.
  put(Dos::pointer_in_view, 1);
  put(Dos::pixel_mouse_mode, 1);
  put(Dos::pixel_mouse_ready, 1);
  put(Dos::mouse_handler_blocked, 1);
  put(Dos::pointer_restore_address, 0xB8000);
  put(Dos::pointer_restore_word, 0x0720);
  put(Dos::pointer_hidden_flag, 1);
  // Carry is set beforehand because success is reported by clearing it.
  t.c.cf = 1;
  run(Dos::init_mouse_dos);
  EXPECT_EQ(t.c.cf, 0);
  // In order: reset, driver information, hide cursor, horizontal range, vertical range, motion
  // ratio, double-speed threshold, event routine. The indexes into `driver_calls` below rely on
  // this order.
  EXPECT_EQ(functions(), (std::vector<u32>{0x00, 0x24, 0x02, 0x07, 0x08, 0x0F, 0x13, 0x0C}));
  for (const DriverCall& d : driver_calls) EXPECT_EQ(d.video_mode, 3);
  EXPECT_EQ(get(Dos::bios_video_mode), 0x13);
  EXPECT_EQ(driver_calls[0].ebx, 0u);
  EXPECT_EQ(driver_calls[0].ecx, 0u);
  EXPECT_EQ(driver_calls[0].edx, 0u);
  EXPECT_EQ(driver_calls[3].ecx, 0u);
  // 2552 is 8 * 319 and 1592 below is 8 * 199, so the ranges fit a 320 by 200 screen at eight
  // mouse units a pixel.
  EXPECT_EQ(driver_calls[3].edx, 2552u);
  EXPECT_EQ(driver_calls[4].ecx, 0u);
  EXPECT_EQ(driver_calls[4].edx, 1592u);
  EXPECT_EQ(driver_calls[5].ecx, 2u);
  EXPECT_EQ(driver_calls[5].edx, 2u);
  EXPECT_EQ(driver_calls[6].edx, 0x5000u);
  // Mask bits 0 to 6: movement, plus press and release of three buttons.
  EXPECT_EQ(driver_calls[7].ecx, 0x7Fu);
  EXPECT_EQ(driver_calls[7].edx, Dos::text_pointer_event_routine);
  EXPECT_EQ(driver_calls[7].es, 0x23) << "ES = CS";
  EXPECT_EQ(t.c.selectors[recomp::seg_es], 0x2B);
  const auto position = calls_of(Dos::set_mouse_position);
  ASSERT_EQ(position.size(), 1u);
  EXPECT_EQ(position[0].eax, 152u);
  EXPECT_EQ(position[0].ebx, 92u);
  ASSERT_EQ(calls_of(Dos::report_com_port_types).size(), 1u);
  EXPECT_EQ(get(Dos::com_report_enabled), 1);
  EXPECT_EQ(get(Dos::mouse_present), 2);
  EXPECT_EQ(get(Dos::mouse_button_count), 2);
  EXPECT_EQ(get(Dos::mouse_driver_type), 4);
  EXPECT_EQ(get(Dos::mouse_driver_irq), 12);
  // The table has one byte for each IRQ, and FFh marks the mouse's entry as taken.
  EXPECT_EQ(recomp::rd8(t.c, Dos::irq_claimed_table + 12), 0xFF);
  EXPECT_TRUE(calls_of(Dos::select_next_com_port).empty());
  EXPECT_EQ(get(Dos::mouse_handler_installed), 1);
  EXPECT_EQ(get(Dos::pointer_restore_address), 0u);
  EXPECT_EQ(get(Dos::pointer_restore_word), 0);
  EXPECT_EQ(get(Dos::pointer_hidden_flag), 0);
  EXPECT_EQ(get(Dos::pointer_in_view), 0);
  EXPECT_EQ(get(Dos::pixel_mouse_mode), 0);
  EXPECT_EQ(get(Dos::pixel_mouse_ready), 0);
  EXPECT_EQ(get(Dos::mouse_handler_blocked), 0);
}

TEST_F(DosMouseTest, LaterSetUpsSkipTheResetAndTheEventRoutine) {
  run(Dos::init_mouse_dos);
  driver_calls.clear();
  t.forget_calls();
  // Wiped by hand, so that a second claim by the next set-up would show.
  recomp::wr8(t.c, Dos::irq_claimed_table + 12, 0);
  put(Dos::pixel_mouse_ready, 1);
  run(Dos::init_mouse_dos);
  EXPECT_EQ(functions(), (std::vector<u32>{0x02, 0x07, 0x08, 0x0F, 0x13}));
  EXPECT_EQ(recomp::rd8(t.c, Dos::irq_claimed_table + 12), 0) << "the IRQ table is not touched";
  // The port report runs in each successful set-up, even when the reset is skipped; the earlier
  // call was forgotten above.
  EXPECT_EQ(calls_of(Dos::report_com_port_types).size(), 1u);
  EXPECT_EQ(get(Dos::pixel_mouse_ready), 0);

  // After a shut-down the driver is reset and the routine installed again.
  driver_calls.clear();
  run(Dos::shut_down_mouse_dos);
  ASSERT_EQ(driver_calls.size(), 1u);
  // Function 0Ch with an empty event mask in CX stops the driver from calling the routine.
  EXPECT_EQ(driver_calls[0].eax, 0x0Cu);
  EXPECT_EQ(driver_calls[0].ecx, 0u);
  // With this at zero, the next set-up goes through the whole sequence again.
  EXPECT_EQ(get(Dos::mouse_present), 0);
  driver_calls.clear();
  run(Dos::init_mouse_dos);
  EXPECT_EQ(functions(), (std::vector<u32>{0x00, 0x24, 0x02, 0x07, 0x08, 0x0F, 0x13, 0x0C}));
}

TEST_F(DosMouseTest, WithoutADriverOnlyTheResetIsTried) {
  driver_present = false;
  put(Dos::pixel_mouse_ready, 1);
  run(Dos::init_mouse_dos);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(functions(), std::vector<u32>{0x00});
  EXPECT_EQ(get(Dos::bios_video_mode), 0x13);
  EXPECT_EQ(get(Dos::mouse_present), 0);
  EXPECT_TRUE(calls_of(Dos::report_com_port_types).empty());
  // The state is cleared only after a successful reset, so without a driver the old value stays.
  EXPECT_EQ(get(Dos::pixel_mouse_ready), 1);
  driver_calls.clear();
  run(Dos::init_mouse_dos);
  EXPECT_EQ(functions(), std::vector<u32>{0x00}) << "every call tries the reset again";
}

TEST_F(DosMouseTest, TheDriversInterruptClaimsItsIrqAndMovesTheComPortOn) {
  // IRQ 4 equals `com_port_irq`, so it is claimed and also moves the COM port on. 3 and 15 are
  // only claimed. 16 is just past the table, and 84h must not be taken for 4 by dropping its top
  // bit.
  const struct {
    u8 irq;
    bool claimed, moved;
  } cases[] = {{4, true, true}, {3, true, false}, {15, true, false}, {16, false, false}, {0x84, false, false}};
  for (const auto& k : cases) {
    t.forget_calls();
    for (u32 i = 0; i < 16; ++i) recomp::wr8(t.c, Dos::irq_claimed_table + i, 0);
    // A marker in the byte after the sixteen entries, which shows a write past the end of the
    // table.
    recomp::wr8(t.c, Dos::irq_claimed_table + 16, 0x5A);
    recomp::wr8(t.c, Dos::irq_claimed_table + 4, 0);
    // Makes each pass a first set-up; otherwise the driver would not be asked for its IRQ again.
    put(Dos::mouse_present, 0);
    driver_irq = k.irq;
    run(Dos::init_mouse_dos);
    const u32 claimed_at = Dos::irq_claimed_table + (k.irq & 0x7F);
    if (k.claimed) {
      EXPECT_EQ(recomp::rd8(t.c, claimed_at), 0xFF) << int(k.irq);
    }
    EXPECT_EQ(recomp::rd8(t.c, Dos::irq_claimed_table + 16), 0x5A) << int(k.irq);
    EXPECT_EQ(calls_of(Dos::select_next_com_port).size(), k.moved ? 1u : 0u) << int(k.irq);
    // The number is stored as the driver gave it, even when it is out of range for the table.
    EXPECT_EQ(get(Dos::mouse_driver_irq), k.irq);
  }
}

}  // namespace
}  // namespace kolv::testing
