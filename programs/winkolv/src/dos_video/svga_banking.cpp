// The SVGA bank switch: maps the 64 KiB bank B of the linear frame buffer
// into the window at 0xA0000 with the method of the chipset in
// `SvgaChipsetId`, found through the bank-method table in the code. A request
// for the bank already mapped touches no port.
#include "dos_video/svga_banking.h"

#include "dos_video/video_calls.h"

namespace kolv {

using namespace dos_video;
using recomp::return_point;
using recomp::rd8;
using recomp::wr16;

namespace {

// Switches the 64 KiB bank by turning a bank number into the register writes one chipset expects.
// `set_svga_bank` compares the request with `current_svga_bank`, records a new one, looks the
// method up by chipset id and lets `run_method` do the port work through the guest's own register
// routines. The helpers return false when a guest call did not come back to its return point; that
// result passes straight up, and the entry then leaves without restoring registers or flags. The
// pixel format and the port numbers come from shared guest variables, so these must be set before
// a switch.
constexpr recomp::Routine self = L::set_svga_bank;
// Stands for "no bank known". Storing it in `current_svga_bank`, as the mode set does, makes the
// next request reach the hardware; even a request for 0xFFFF itself doesn't count as already
// mapped.
constexpr u16 no_bank_recorded = 0xFFFF;
constexpr u32 chipset_methods = 29;

// The table has 29 entries but only these 25 targets, so several chipset ids can share one.
// `run_method` switches on the address and not on the position, so the order here is free.
constexpr u32 method_labels[] = {
    L::bank_method_25, L::bank_method_18, L::bank_method_19, L::bank_method_24, L::bank_method_13,
    L::bank_method_14, L::bank_method_2,  L::bank_method_3,  L::bank_method_4,  L::bank_method_12,
    L::bank_method_15, L::bank_method_26, L::bank_method_20, L::bank_method_16, L::bank_method_5,
    L::bank_method_28, L::bank_method_23, L::bank_method_9,  L::bank_method_10, L::bank_method_7,
    L::bank_method_8,  L::bank_method_6,  L::bank_method_30, L::bank_method_27, L::bank_method_exit,
};

// The call sites, in the order of the methods' code.
enum Site : u32 {
  write_site = 1,
  modify_site,
  read_site,
  inp_site,
  outp_site,
  second_write_site,
  second_modify_site,
  second_outp_site,
  bios_site,
  second_bios_site,
};

// The site picks the return point the guest call gets. A method that calls the same routine twice
// passes the second site for the later call, so that the two return points differ.
[[nodiscard]] bool write_register(CpuState& c, u32 port, u32 index, u32 value, Site site = write_site) {
  return call_with(c, L::write_vga_register, return_point(self, site), port, index, value);
}
[[nodiscard]] bool modify_register(CpuState& c, u32 port, u32 index, u32 mask, u32 value,
                                   Site site = modify_site) {
  return call_with(c, L::modify_vga_register, return_point(self, site), port, index, mask, value);
}
[[nodiscard]] bool output(CpuState& c, u32 port, u32 value, Site site = outp_site) {
  return call_with(c, L::outp, return_point(self, site), port, value);
}

// Bit `bit` of the bank into the page bit (bit 5) of the misc output register.
[[nodiscard]] bool set_misc_page_bit(CpuState& c, u32 bank, u32 bit) {
  if (!call_with(c, L::inp, return_point(self, inp_site), vga_port::misc_output_read)) return false;
  // Bit 5 is cleared first, so adding 0x20 can't carry into bit 6: a register value of 0xE3
  // becomes 0xC3, and then 0xE3 again if the chosen bank bit is set.
  u32 v = c.eax & 0xDF;
  if ((bank >> bit) & 1) v += 0x20;
  return output(c, vga_port::misc_output_write, v);
}

// The VBE window position: both windows, A first, at (B x 64) / granularity.
[[nodiscard]] bool set_vesa_window(CpuState& c, u32 bank) {
  wr16(c, L::VideoBiosRegs + bios_field::ebx, 0);
  const u32 b = widen16(bank);
  const u32 granularity = widen16(get(c, L::vesa_window_granularity));
  // The position counts in granularity units of that many KiB: bank 3 starts at 192 KiB, which is
  // position 48 with a granularity of 4 and position 3 with 64. A granularity of zero would divide
  // by zero, so the bank number is then used as it is.
  u32 position = b;
  if (granularity != 0) {
    c.eax = b * 64;
    c.edx = (c.eax & 0x80000000u) != 0 ? 0xFFFFFFFFu : 0;
    recomp::divide_i32(c, granularity);
    position = c.eax;
  }
  constexpr u32 vbe_window_control = 0x4F05;
  wr16(c, L::VideoBiosRegs + bios_field::edx, position);
  if (!call_with(c, L::call_video_bios, return_point(self, bios_site), vbe_window_control)) return false;
  // Only BX changes for window B; the position in DX is not stored again. Both windows are moved
  // because a VBE mode may read through one and write through the other.
  wr16(c, L::VideoBiosRegs + bios_field::ebx, 1);
  return call_with(c, L::call_video_bios, return_point(self, second_bios_site), vbe_window_control);
}

// Runs the method at `label`; false when the guest stack went elsewhere.
[[nodiscard]] bool run_method(CpuState& c, u32 label, u32 bank) {
  const u32 crtc = widen16(get(c, L::crtc_index_port));
  const u32 extension = crtc + 2;
  const u32 ati = widen16(get(c, L::ati_extended_port));
  switch (label) {
    case L::bank_method_2:
      return write_register(c, extension, 0x0B, bank);
    case L::bank_method_3:
      return write_register(c, extension, 0x10, bank * 4);
    case L::bank_method_4:
      return write_register(c, extension, 0x10, bank * 16);
    case L::bank_method_5:
      return write_register(c, vga_port::graphics, 0x09, bank * 16);
    case L::bank_method_6:
      // The last step's value is as the code has it: the mask lets only
      // bit 7 through.
      return set_misc_page_bit(c, bank, 1) && modify_register(c, vga_port::sequencer, 0xF9, 0x01, bank) &&
             modify_register(c, vga_port::sequencer, 0xF6, 0x80, (bank >> 2) * 5, second_modify_site);
    case L::bank_method_7:
      // Multiplying by 9 puts the bank into two 3-bit fields, bits 0-2 and 3-5, below the constant
      // bit 6: bank 3 gives 0x5B. The fields stay apart for banks 0 to 7.
      return output(c, 0x3CD, bank * 9 + 0x40);
    case L::bank_method_8:
      return output(c, 0x3CD, bank * 0x11);
    case L::bank_method_9:
    case L::bank_method_exit:
      return true;
    case L::bank_method_10:
      // The value read back from 0x0B is dropped; the read is there for its effect on the chip and
      // belongs between the two other steps. Bit 1 of the bank is stored inverted: bank 0 goes out
      // as 2, bank 3 as 1.
      return write_register(c, vga_port::sequencer, 0x0B, 0x00) &&
             call_with(c, L::read_vga_register, return_point(self, read_site), vga_port::sequencer, 0x0B) &&
             modify_register(c, vga_port::sequencer, 0x0E, 0x0F, bank ^ 2);
    case L::bank_method_12:
      return set_misc_page_bit(c, bank, 1) && modify_register(c, vga_port::sequencer, 0x08, 0x80, bank * 128);
    case L::bank_method_13:
      return modify_register(c, ati, 0xB2, 0x1E, bank * 2);
    case L::bank_method_14:
      // The factor 0x22 places the bank in bits 1-3 and again in bits 5-7, just the bits of the
      // mask: bank 3 gives 0x66.
      return modify_register(c, ati, 0xB2, 0xEE, bank * 0x22);
    case L::bank_method_15:
      return write_register(c, vga_port::sequencer, 0x06, bank * 9 + 0x40);
    case L::bank_method_16:
      return write_register(c, 0x3DE, 0x11, bank * 0x11);
    case L::bank_method_18:
      return write_register(c, vga_port::graphics, 0x0D, bank >> 1) && set_misc_page_bit(c, bank, 0);
    case L::bank_method_19:
      return write_register(c, vga_port::graphics, 0x0D, bank * 0x11);
    case L::bank_method_20:
      // The scaling works on the local copy, so the recorded bank stays in 64 KiB units. Bank 3 is
      // written as 48 for formats up to 10 and as 12 above.
      if (get(c, L::svga_pixel_format) <= 10) bank *= 4;
      return write_register(c, vga_port::sequencer, 0x18, bank * 4);
    case L::bank_method_23: {
      constexpr u32 unlock = 0x48;
      // Register 0x38 is opened before the bank registers change and is set back to zero last, so
      // the steps have to stay in this order.
      if (!write_register(c, crtc, 0x38, unlock)) return false;
      if (!modify_register(c, crtc, 0x31, 0x09, 0x09)) return false;
      if (get(c, L::svga_pixel_format) == 10) bank *= 4;
      return modify_register(c, crtc, 0x35, 0x0F, bank, second_modify_site) &&
             write_register(c, crtc, 0x38, 0x00, second_write_site);
    }
    case L::bank_method_24:
      return output(c, 0x3D7, bank);
    case L::bank_method_25:
      return modify_register(c, vga_port::graphics, 0x09, 0xF0, bank * 16);
    case L::bank_method_26:
      return write_register(c, vga_port::sequencer, 0xC5, bank * 0x11);
    case L::bank_method_27:
      return set_vesa_window(c, bank);
    case L::bank_method_28:
      return output(c, 0x3D6, bank) && output(c, 0x3D7, bank, second_outp_site);
    case L::bank_method_30:
      return write_register(c, vga_port::graphics, 0x09, bank * 16);
    default:
      return true;
  }
}

}  // namespace

void set_svga_bank(CpuState& c) {
  recomp::function_entry(c, self);
  save_registers(c);
  const u32 flags = recomp::pack_eflags(c);
  const u32 bank = c.eax;
  const u16 recorded = get(c, L::current_svga_bank);
  if (static_cast<u16>(bank) == recorded && recorded != no_bank_recorded) {
    c.eax = widen16(recorded);
  } else {
    // Recorded before any port is written, and also for a chipset id without a method.
    put(c, L::current_svga_bank, bank);
    // Ids 2 to 30 become table indexes 0 to 28. Ids 0 and 1 wrap to 254 and 255 in the byte, so
    // the one comparison below turns them away together with the ids above 30.
    const u32 method = static_cast<u8>(rd8(c, L::SvgaChipsetId.address) - 2);
    if (method < chipset_methods) {
      const recomp::SwitchTarget target = recomp::switch_target(c, L::bank_method_table, method, method_labels);
      if (target.label < 0) return recomp::call_guest_address(c, target.address);
      if (!run_method(c, target.address, bank)) return;
    }
  }
  recomp::unpack_eflags(c, flags);
  restore_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
