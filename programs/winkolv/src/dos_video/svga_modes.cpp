// The SVGA mode set (the chipset's own sequence, then the bank cache reset
// and the video memory cleared bank by bank), the display start address and
// the measurement of the video memory through the bank window.
#include "dos_video/svga_modes.h"

#include "dos_video/video_calls.h"

namespace kolv {

using namespace dos_video;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// Sets an SVGA mode, moves the display start and measures the video memory, all through guest
// calls to the BIOS, register and bank routines. `set_svga_mode` runs the sequence for the chipset
// in `SvgaChipsetId` and then a tail common to all of them. The probe stores `video_memory_kb`,
// from which the tail takes the number of banks to clear and the display start the address bits it
// may use, so that value must be in place before either runs. A false from a helper means that the
// guest's control went elsewhere, and the caller returns at once.
constexpr u32 bank_window = 0xA0000;
constexpr u32 bank_bytes = 0x10000;

// The divide takes its dividend from EDX:EAX, so EDX must carry the sign. It leaves the quotient
// in EAX and the remainder in EDX, overwriting both; 1024 by 64 gives 16, and a dividend of -1
// gives 0.
i32 signed_quotient(CpuState& c, i32 dividend, u32 divisor) {
  c.eax = static_cast<u32>(dividend);
  c.edx = dividend < 0 ? 0xFFFFFFFFu : 0;
  recomp::divide_i32(c, divisor);
  return static_cast<i32>(c.eax);
}

// ---------------------------------------------------------------------------
// set_svga_mode

constexpr recomp::Routine mode_self = L::set_svga_mode;

enum ModeSite : u32 {
  bios_set_site = 1,
  bios_site,
  vendor_site,
  real_mode_site,
  vesa_info_site,
  inp_site,
  outp_site,
  second_inp_site,
  second_outp_site,
  third_outp_site,
  write_site,
  modify_site,
  dac_open_site,
  dac_reset_site,
  vendor_bank_site,
  vendor_clear_site,
  tail_bank_site,
  tail_clear_site,
  tail_modify_site,
};

struct ModeSet {
  CpuState& c;
  u32 mode;
  // Holds the result for the guest while the calls in between overwrite EAX. It is apart from the
  // bool the methods return: a refused mode sets this to 0 but still returns true, because the
  // guest code goes on.
  u8 success = 1;

  u32 at(u32 site) const { return return_point(mode_self, site); }
  u32 extension_port() { return widen16(get(c, L::crtc_index_port)) + 2; }
  u32 crtc_port() { return widen16(get(c, L::crtc_index_port)); }

  [[nodiscard]] bool bios_set() {
    if (!call_with(c, L::set_bios_video_mode, at(bios_set_site), mode)) return false;
    // Takes over AL whole, while `vendor` below can only turn the result to 0.
    success = recomp::al(c);
    return true;
  }
  [[nodiscard]] bool bios(u32 function) { return call_with(c, L::call_video_bios, at(bios_site), function); }
  [[nodiscard]] bool write(u32 port, u32 index, u32 value) {
    return call_with(c, L::write_vga_register, at(write_site), port, index, value);
  }
  [[nodiscard]] bool modify(u32 port, u32 index, u32 mask, u32 value) {
    return call_with(c, L::modify_vga_register, at(modify_site), port, index, mask, value);
  }
  [[nodiscard]] bool vendor(u32 function, u32 bx) {
    if (!call_with(c, L::call_video_bios_ax_bx, at(vendor_site), function, bx)) return false;
    if (recomp::al(c) == 0) success = 0;
    return true;
  }

  // Chipsets 2-4: the setup-mode toggle through ports 46E8h and 103h, then
  // the extension registers.
  [[nodiscard]] bool chips_setup() {
    constexpr u32 setup_port = 0x46E8, option_port = 0x103;
    if (!call_with(c, L::inp, at(inp_site), setup_port)) return false;
    // Kept because the later calls replace EAX, and the last write to 46E8h must start from this
    // value and not from what port 103h gave. With 0x08 read, the port gets 0x18, port 103h is
    // changed while bit 4 is set, and then the port gets 0x08 back.
    const u32 v = c.eax;
    if (!call_with(c, L::outp, at(outp_site), setup_port, v | 0x10)) return false;
    if (!call_with(c, L::inp, at(second_inp_site), option_port)) return false;
    if (!call_with(c, L::outp, at(second_outp_site), option_port, c.eax | 0x80)) return false;
    if (!call_with(c, L::outp, at(third_outp_site), setup_port, v & 0xEF)) return false;
    return modify(extension_port(), 0x04, 0x04, 0x04) && modify(extension_port(), 0x0B, 0x03, 0x01);
  }

  // Goes through `set_svga_bank`, so the last bank cleared stays mapped and recorded: a count of
  // 16 covers 1 MiB and ends with bank 15 in the window. A count of zero does nothing.
  [[nodiscard]] bool clear_banks(u32 count, u32 bank_site, u32 clear_site) {
    for (u32 bank = 0; bank < count; ++bank) {
      if (!call_with(c, L::set_svga_bank, at(bank_site), bank)) return false;
      if (!call_with(c, L::memset, at(clear_site), bank_window, 0, bank_bytes)) return false;
      recomp::service_check(c);
    }
    return true;
  }

  // Chipset 8: the sub-function in the mode's high byte, through the code's
  // own five-entry table.
  [[nodiscard]] bool by_high_byte() {
    // Mode 0x0262 gives high byte 2 and low byte 0x62. A high byte above 4 has no table entry; no
    // BIOS call is made and the result stays as it was.
    const u32 high = (mode & 0xFFFF) >> 8;
    if (high > 4) return true;
    // The case numbers below are positions in this list, so the two must be changed together.
    static constexpr u32 labels[] = {L::mode_high_byte_bios_set, L::mode_high_byte_vendor_e0,
                                     L::mode_high_byte_vendor_f0_mono, L::mode_high_byte_vendor_f0,
                                     L::mode_high_byte_vendor_f0_dac};
    const recomp::SwitchTarget target = recomp::switch_target(c, L::mode_high_byte_table, high, labels);
    const u32 low = mode & 0xFF;
    switch (target.label) {
      case 0:
        return bios_set();
      case 1:
        if (!vendor(0x10E0, low)) return false;
        // A refused mode skips the clearing but returns true, so that the common tail still runs.
        // The 16 banks are fixed here and don't depend on the measured memory.
        return success == 0 || clear_banks(16, vendor_bank_site, vendor_clear_site);
      case 2: {
        // This call wants the mode in the high byte of BX with 0xFF below it: low byte 0x62
        // becomes 0x62FF.
        if (!vendor(0x10F0, low * 256 + 0xFF)) return false;
        if (success == 0) return true;
        if (!call_with(c, L::outp, at(outp_site), 0x3BF, 0x03)) return false;
        if (!call_with(c, L::outp, at(second_outp_site), crtc_port() + 4, 0xA0)) return false;
        return write(crtc_port(), 0x13, 0x00) && modify(crtc_port(), 0x3F, 0x80, 0x80);
      }
      case 3:
        return vendor(0x10F0, low);
      case 4: {
        if (!vendor(0x10F0, low)) return false;
        if (success == 0) return true;
        // After the opening sequence the pixel mask port leads to the DAC's hidden command
        // register. The read and the write of bit 6 must therefore lie between the opening and the
        // reset, which returns the port to its normal use.
        if (!recomp::call_guest(c, L::open_hidden_dac_register, at(dac_open_site))) return false;
        if (!call_with(c, L::inp, at(inp_site), vga_port::pixel_mask)) return false;
        if (!call_with(c, L::outp, at(outp_site), vga_port::pixel_mask, c.eax | 0x40)) return false;
        return recomp::call_guest(c, L::reset_hidden_dac_sequence, at(dac_reset_site));
      }
      default:
        // Not one of the routine's labels: the jump goes where the table says.
        recomp::call_guest_address(c, target.address);
        return false;
    }
  }

  // Chipsets 13 and 14: the BIOS's mode-table query in real mode decides.
  [[nodiscard]] bool by_mode_table() {
    constexpr u32 not_answered = 0xFFFF;
    // Mode 0x62 gives AX = 0x1262. BP goes in as 0xFFFF, and if it comes back unchanged the BIOS
    // has not answered for this mode: the result becomes 0 and the mode call is skipped.
    wr32(c, L::RealModeCallRegs + real_mode_field::eax, widen16(mode) + 0x1200);
    wr32(c, L::RealModeCallRegs + real_mode_field::ebx, 0x5506);
    wr32(c, L::RealModeCallRegs + real_mode_field::ebp, not_answered);
    wr32(c, L::RealModeCallRegs + real_mode_field::esi, 0);
    if (!recomp::call_guest(c, L::call_real_mode_video_bios, at(real_mode_site))) return false;
    if (rd16(c, L::RealModeCallRegs + real_mode_field::ebp) == not_answered) {
      success = 0;
      return true;
    }
    return bios(mode);
  }

  [[nodiscard]] bool vbe_set() {
    wr16(c, L::VideoBiosRegs + bios_field::ebx, mode);
    constexpr u32 vbe_set_mode = 0x4F02;
    return bios(vbe_set_mode);
  }
  // AL = 4Fh says that the function exists and AH = 0 that it succeeded. This reads the block the
  // last BIOS call left, so it must come before the next one.
  bool vbe_accepted() { return rd16(c, L::VideoBiosRegs + bios_field::eax) == 0x004F; }

  [[nodiscard]] bool run_sequence(u8 chipset) {
    const u32 sequencer = vga_port::sequencer, graphics = vga_port::graphics;
    switch (chipset) {
      case 2:
        return bios_set() && chips_setup();
      case 3:
      case 4:
        return bios_set() && chips_setup() && write(extension_port(), 0x0C, 0x00);
      case 5:
        return bios_set() && modify(graphics, 0x0F, 0x17, 0x05) && write(crtc_port(), 0x29, 0x85) &&
               modify(graphics, 0x0B, 0x08, 0x00) && modify(crtc_port(), 0x2F, 0x62, 0x00);
      case 6:
        wr8(c, L::VideoBiosRegs + bios_field::bl, mode);
        return bios(0x6F05);
      case 7:
        return bios(mode) && modify(sequencer, 0x04, 0x02, 0x02);
      case 8:
        return by_high_byte();
      case 12:
        wr8(c, L::VideoBiosRegs + bios_field::bl, mode);
        return bios(0x0070);
      case 13:
      case 14:
        return by_mode_table();
      case 20:
        return bios_set() && write(sequencer, 0x05, 0x05) && write(sequencer, 0x18, 0x00) &&
               write(sequencer, 0x19, 0x00) && write(sequencer, 0x1A, 0x00) && write(sequencer, 0x1B, 0x00) &&
               modify(sequencer, 0x1E, 0x1C, 0x18);
      case 23: {
        const i32 signed_mode = static_cast<i16>(mode);
        if (signed_mode < 256) return bios_set();
        if (!vbe_set()) return false;
        if (!vbe_accepted()) return true;
        if (signed_mode >= 512) {
          success = 0;
          return true;
        }
        return call_with(c, L::read_vesa_mode_info, at(vesa_info_site), mode);
      }
      case 25:
        return bios(mode) && write(sequencer, 0x06, 0x12);
      case 26:
        return bios_set() && write(sequencer, 0xA7, 0x87);
      case 27:
        if (!vbe_set()) return false;
        if (!vbe_accepted()) {
          success = 0;
          return true;
        }
        if (!call_with(c, L::read_vesa_mode_info, at(vesa_info_site), mode)) return false;
        // Puts the id back to the value this case was chosen by, so that the bank switches of the
        // tail look up their method with it.
        wr8(c, L::SvgaChipsetId.address, 27);
        return true;
      case 29:
        if (!bios_set()) return false;
        if (get(c, L::svga_pixel_format) != 14) return true;
        if (!recomp::call_guest(c, L::open_hidden_dac_register, at(dac_open_site))) return false;
        return call_with(c, L::outp, at(outp_site), vga_port::pixel_mask, 0xC0);
      default:
        return bios_set();
    }
  }

  [[nodiscard]] bool common_tail() {
    // The mode change may have moved the bank behind the record's back. Without this reset, a
    // recorded bank 0 would let the first step of the clearing loop pass without mapping anything.
    put(c, L::current_svga_bank, 0xFFFF);
    const u8 format = get(c, L::svga_pixel_format);
    put(c, L::svga_format_factor, format == 4 || format == 8 ? 2 : format == 10 ? 4 : 1);
    // 512 KiB gives 8 banks. The size is read as a signed word, so zero or a negative value clears
    // nothing.
    const i32 banks = signed_quotient(c, static_cast<i16>(get(c, L::video_memory_kb)), 64);
    if (banks > 0 && !clear_banks(static_cast<u32>(banks), tail_bank_site, tail_clear_site)) return false;
    return call_with(c, L::modify_vga_register, at(tail_modify_site), vga_port::sequencer, 0x04, 0x02, 0x02);
  }
};

// ---------------------------------------------------------------------------
// set_svga_display_start

constexpr recomp::Routine start_self = L::set_svga_display_start;

// Each call takes the next return point from a running counter, so the numbers follow the order of
// calls along the path taken. In the register path, CRTC 0x0D uses 1, 0x0C uses 2 and the high
// part starts at 3. A call added or moved shifts the numbers of those after it.
struct DisplayStart {
  CpuState& c;
  u32 site = 0;

  u32 at() { return return_point(start_self, ++site); }
  [[nodiscard]] bool write(u32 port, u32 index, u32 value) {
    return call_with(c, L::write_vga_register, at(), port, index, value);
  }
  [[nodiscard]] bool modify(u32 port, u32 index, u32 mask, u32 value) {
    return call_with(c, L::modify_vga_register, at(), port, index, mask, value);
  }

  // The start's bits above the CRTC's 16, by chipset.
  [[nodiscard]] bool write_high_part(u8 chipset, i32 h) {
    const u32 high = static_cast<u32>(h);
    const u32 crtc = widen16(get(c, L::crtc_index_port));
    const u32 ati = widen16(get(c, L::ati_extended_port));
    const u32 sequencer = vga_port::sequencer, graphics = vga_port::graphics;
    constexpr u32 chips_extension = 0x3D6;
    switch (chipset) {
      case 3:
      case 4:
        return write(chips_extension, 0x0C, high) && modify(chips_extension, 0x04, 0x04, 0x04);
      case 5:
        return modify(graphics, 0x0D, 0x18, high * 8);
      case 6:
        // The mask is wider than the value: bits 4 and 5 take the two address bits, while bit 6 is
        // cleared each time.
        return modify(sequencer, 0xF6, 0x70, (high * 16) & 0x30);
      case 7:
        return modify(crtc, 0x23, 0x02, high * 2);
      case 8:
        return modify(crtc, 0x33, 0x03, high);
      case 10:
        return modify(crtc, 0x1E, 0x20, high * 32);
      // The high part is split over two registers. For 3, the CRTC value is 0xE0, of which the
      // mask passes 0xA0, that is address bit 0 in bit 5 and the constant bit 7; address bit 1
      // goes into bit 0 of sequencer register 0x0E.
      case 11:
        return modify(crtc, 0x1E, 0xA0, high * 32 + 0x80) && write(sequencer, 0x0B, 0x00) &&
               modify(sequencer, 0x0E, 0x01, static_cast<u32>(h >> 1));
      case 13:
        return modify(ati, 0xB0, 0x40, high * 64);
      case 14:
        return modify(ati, 0xB0, 0xC0, high * 64);
      case 19:
        return modify(graphics, 0x1C, 0x03, high);
      case 20:
        return modify(crtc, 0x31, 0x0F, high);
      case 23:
        return write(crtc, 0x38, 0x48) && modify(crtc, 0x31, 0x30, high * 16) && write(crtc, 0x38, 0x00);
      case 29:
        return modify(graphics, 0x21, 0x07, high);
      case 30:
        // The two address bits belong in bits 0 and 2, with bit 1 outside the mask. Adding 2 from
        // 2 on moves the upper one over: 2 becomes 4 and 3 becomes 5, while 0 and 1 stay.
        return modify(crtc, 0x1B, 0x05, h >= 2 ? high + 2 : high);
      default:
        return true;
    }
  }
};

}  // namespace

void set_svga_mode(CpuState& c) {
  recomp::function_entry(c, mode_self);
  save_registers(c);
  ModeSet m{c, c.eax};
  put(c, L::svga_mode_number, m.mode);
  if (!m.run_sequence(rd8(c, L::SvgaChipsetId.address))) return;
  // Runs after a refused mode as well, so the bank record is reset and the memory cleared whatever
  // the result is.
  if (!m.common_tail()) return;
  c.eax = m.success;
  restore_registers(c);
  recomp::guest_return(c);
}

void set_svga_display_start(CpuState& c) {
  recomp::function_entry(c, start_self);
  save_registers(c);
  DisplayStart d{c};
  const i32 start = static_cast<i32>(c.eax);
  const u8 chipset = rd8(c, L::SvgaChipsetId.address);
  constexpr u8 vesa_chipset = 27;
  if (chipset == vesa_chipset) {
    // The VBE display start: line and pixel of the 640-byte lines.
    constexpr u32 line_bytes = 640;
    c.eax = static_cast<u32>(start);
    c.edx = start < 0 ? 0xFFFFFFFFu : 0;
    // The quotient is the line and the remainder the pixel within it: a start of 1290 gives DX = 2
    // and CX = 10.
    recomp::divide_i32(c, line_bytes);
    wr16(c, L::VideoBiosRegs + bios_field::ebx, 0);
    wr16(c, L::VideoBiosRegs + bios_field::ecx, c.edx);
    wr16(c, L::VideoBiosRegs + bios_field::edx, c.eax);
    constexpr u32 vbe_display_start = 0x4F07;
    if (!call_with(c, L::call_video_bios, d.at(), vbe_display_start)) return;
  } else {
    // The CRTC counts in units of four bytes. Start 0x90000 is unit 0x24000: register 0x0D gets
    // 0x00, 0x0C gets 0x40, and the high part is 2.
    const i32 words = start >> 2;
    // Limits the high part to addresses the memory has: 1024 KiB gives mask 3 and 512 KiB mask 1,
    // so a high part of 2 stays 2 with the first and becomes 0 with the second.
    const i32 memory_mask = (static_cast<i16>(get(c, L::video_memory_kb)) - 1) >> 8;
    const i32 high = (start >> 18) & memory_mask;
    const u32 crtc = widen16(get(c, L::crtc_index_port));
    if (!d.write(crtc, 0x0D, static_cast<u32>(words) & 0xFF)) return;
    if (!d.write(crtc, 0x0C, (static_cast<u32>(words) >> 8) & 0xFF)) return;
    if (!d.write_high_part(chipset, high)) return;
  }
  restore_registers(c);
  recomp::guest_return(c);
}

void probe_video_memory_size(CpuState& c) {
  constexpr recomp::Routine self = L::probe_video_memory_size;
  recomp::function_entry(c, self);
  save_registers(c);
  constexpr u32 tested_bytes = 100;
  // The buffer lies on the guest stack, where the guest's memcpy can reach it. ESP is moved below
  // it so that the calls in the loop push under the saved bytes and not over them.
  c.esp -= tested_bytes;
  const u32 saved = c.esp;
  // With format 12, bank methods 20 and 23 leave out their extra factor of four. The format keeps
  // this value after the return.
  put(c, L::svga_pixel_format, 12);
  u32 candidate = c.eax;
  const auto halve = [&] { candidate = (candidate & 0xFFFF0000u) | ((candidate & 0xFFFF) >> 1); };
  bool failed = true;
  // The candidate is a count of 64 KiB banks, tried from the caller's value downwards by halves. A
  // candidate passes when its last bank holds what was written and is not a mirror of a lower one.
  // Starting at 16, bank 15 is tested first, then 7, 3 and 1.
  while (failed && static_cast<i16>(candidate) >= 2) {
    const u32 top_bank = candidate - 1;
    if (!call_with(c, L::set_svga_bank, return_point(self, 1), top_bank)) return;
    if (!call_with(c, L::memcpy, return_point(self, 2), saved, bank_window, tested_bytes)) return;
    for (u32 i = 0; i < tested_bytes; ++i) wr8(c, bank_window + i, rd8(c, saved + i) ^ 0xAA);
    if (!call_with(c, L::set_svga_bank, return_point(self, 3), top_bank)) return;
    failed = false;
    for (u32 i = 0; i < tested_bytes; ++i) {
      if (rd8(c, bank_window + i) != (rd8(c, saved + i) ^ 0xAA)) failed = true;
    }
    if (!call_with(c, L::memcpy, return_point(self, 4), bank_window, saved, tested_bytes)) return;
    if (!failed) {
      // A mirror of the bank half as far up shows what is written there.
      const u32 mirror_bank = ((candidate & 0xFFFF) >> 1) - 1;
      if (!call_with(c, L::set_svga_bank, return_point(self, 5), mirror_bank)) return;
      for (u32 i = 0; i < tested_bytes; ++i) wr8(c, bank_window + i, rd8(c, saved + i) ^ 0x55);
      if (!call_with(c, L::set_svga_bank, return_point(self, 6), top_bank)) return;
      // The sense turns round here: the candidate counts as failed unless at least one byte
      // differs from the pattern just written through the lower bank. If all 100 bytes match, both
      // numbers reach the same memory and the candidate is too large.
      failed = true;
      for (u32 i = 0; i < tested_bytes; ++i) {
        if (rd8(c, bank_window + i) != (rd8(c, saved + i) ^ 0x55)) failed = false;
      }
      if (!call_with(c, L::memcpy, return_point(self, 7), bank_window, saved, tested_bytes)) return;
    }
    halve();
    recomp::service_check(c);
  }
  // The loop halves the candidate after a pass too, so a unit here is 128 KiB: when 16 banks pass,
  // 8 is left and gives 1024. If 2 banks fail as well, 1 is left and 128 is reported without a
  // test of its own.
  const u32 kilobytes = candidate * 128;
  put(c, L::video_memory_kb, kilobytes);
  c.esp += tested_bytes;
  restore_registers(c);
  c.eax = kilobytes;
  recomp::guest_return(c);
}

}  // namespace kolv
