// Programs the video BIOS, the mouse driver and the CRT controller for the
// text screen: 80 columns in colour text mode with the 8 x 8 font, a flat
// cursor and the alternate print-screen routine.
#include "dos_startup/text_screen_return.h"

#include "cpu/instructions.h"

namespace kolv {
namespace {

using D = Dos;

constexpr u32 bios_data = 0x400;
constexpr u32 bios_video_control = 0x87;  // byte 0x487
constexpr u32 bios_crtc_port = 0x63;      // word 0x463

constexpr u8 crtc_underline_location = 0x14;

}  // namespace

void set_text_screen_mode(CpuState& c) {
  constexpr recomp::Routine self = D::set_text_screen_mode;
  recomp::function_entry(c, self);
  c.interrupts_disabled = 1;
  c.eax = 0x1F;  // disable the mouse driver
  GUEST_CALL(c, D::call_mouse_driver, recomp::return_point(self, 1));
  recomp::set_ax(c, 0x0003);
  recomp::raise_software_interrupt(c, 0x10);
  c.eax = 0x20;  // enable the mouse driver
  GUEST_CALL(c, D::call_mouse_driver, recomp::return_point(self, 2));
  recomp::set_ax(c, 0x1112);  // the 8 x 8 font into block 0
  recomp::set_low8(c.ebx, 0);
  recomp::raise_software_interrupt(c, 0x10);
  c.ebp = bios_data;
  recomp::wr8(c, c.ebp + bios_video_control, 1);
  recomp::set_ax(c, 0x0100);  // cursor shape: lines 6 to 6
  recomp::set_low16(c.ebx, c.ebx & 0x00FF);
  recomp::set_low16(c.ecx, 0x0606);
  recomp::raise_software_interrupt(c, 0x10);
  recomp::set_low16(c.edx, recomp::rd16(c, c.ebp + bios_crtc_port));
  recomp::set_low8(c.eax, crtc_underline_location);
  recomp::write_io_port(c, static_cast<u16>(c.edx), 1, crtc_underline_location);
  recomp::set_low16(c.edx, c.edx + 1);
  recomp::set_low8(c.eax, 7);
  recomp::write_io_port(c, static_cast<u16>(c.edx), 1, 7);
  recomp::set_ax(c, 0x1200);  // the alternate print-screen routine
  recomp::set_low8(c.ebx, 0x20);
  recomp::raise_software_interrupt(c, 0x10);
  c.interrupts_disabled = 0;
  put(c, D::text_screen_page_bytes, 4000);
  recomp::guest_return(c);
}

}  // namespace kolv
