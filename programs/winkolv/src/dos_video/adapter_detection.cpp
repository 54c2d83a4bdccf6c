// The display adapter detection: EGA/VGA BIOS, colour or monochrome, the
// display combination, the video BIOS location and the VBE BIOS. It leaves
// the chipset number 31 (no EGA/VGA BIOS), 0 (EGA class or MCGA), 1 (VGA) or
// 27 (VBE).
#include "dos_video/adapter_detection.h"

#include "dos_video/video_calls.h"

namespace kolv {

using namespace dos_video;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// Finds out what kind of display adapter is present by asking the video BIOS ever more specific
// questions. detect_display_adapter first stores default texts and the "no BIOS" number, then
// overwrites them as each question is answered; a question without an answer ends the probe and
// leaves the last stored class standing. Registers for the BIOS calls, and their answers, pass
// through the shared VideoBiosRegs block, so a later call can change what an earlier one left
// there. locate_video_bios and detect_vesa_bios are steps of the same probe, and the second may
// raise the number to its final value.
constexpr u8 no_ega_bios = 31, ega_class = 0, vga_class = 1, vesa_class = 27;

// A false result means control has left this routine, so the callers return at once and do not
// restore registers. The site number tells the calls of one routine apart.
[[nodiscard]] bool copy_text(CpuState& c, recomp::Routine self, u32 site, u32 destination, u32 source) {
  return call_with(c, L::strcpy, return_point(self, site), destination, source);
}

// The primary display's text by display combination code 1-8; 0 leaves it.
u32 primary_text_of(u8 code) {
  switch (code) {
    case 1: case 5: case 7: return L::monochrome_display_text;
    case 2: case 4: case 6: return L::colour_display_text;
    case 8: return L::vga_colour_display_text;
    default: return 0;
  }
}

}  // namespace

void detect_display_adapter(CpuState& c) {
  static constexpr recomp::Routine self = L::detect_display_adapter;
  recomp::function_entry(c, self);
  save_registers(c);
  put(c, L::dac_type, rd16(c, L::DacTypeCodes));
  if (!copy_text(c, self, 1, L::VesaStatusText, L::no_vesa_text)) return;
  if (!copy_text(c, self, 2, L::PrimaryDisplayText, L::empty_display_text)) return;
  // Stands unless the EGA question below is answered.
  wr8(c, L::SvgaChipsetId.address, no_ega_bios);
  if (!copy_text(c, self, 3, L::SecondaryDisplayText, L::no_vesa_text)) return;
  if (!copy_text(c, self, 4, L::AdapterNameText, L::empty_display_text)) return;
  if (!copy_text(c, self, 5, L::AdapterClassText, L::unknown_class_text)) return;
  // The probe proper; false when the guest stack went elsewhere.
  const auto probe = [&]() -> bool {
    // EGA information.
    wr8(c, L::VideoBiosRegs + bios_field::ah, 0x12);
    // Sets BL to 10h, the subfunction, and BH to 10h as well. An EGA BIOS answers with 0 or 1 in
    // BH; without one BH keeps its 10h, and the test below ends the probe.
    wr16(c, L::VideoBiosRegs + bios_field::ebx, 0x1010);
    constexpr u32 video_interrupt = 0x10;
    if (!call_with(c, L::int386, return_point(self, 6), video_interrupt, L::VideoBiosRegs, L::VideoBiosRegs)) return false;
    if (rd8(c, L::VideoBiosRegs + bios_field::bh) > 1) return true;
    if (!copy_text(c, self, 7, L::AdapterClassText, L::ega_class_text)) return false;
    wr8(c, L::SvgaChipsetId.address, ega_class);
    if (!call_with(c, L::inp, return_point(self, 8), vga_port::misc_output_read)) return false;
    // Bit 0 of the miscellaneous output register tells colour from monochrome addressing, and so
    // where the CRT controller's index port is.
    put(c, L::crtc_index_port, (c.eax & 1) != 0 ? 0x3D4 : 0x3B4);
    put(c, L::video_memory_kb, rd8(c, L::VideoBiosRegs + bios_field::bl));
    // Display combination.
    constexpr u32 display_combination = 0x1A00;
    if (!call_with(c, L::call_video_bios, return_point(self, 9), display_combination)) return false;
    // A BIOS that knows this function returns 1Ah in AL. Otherwise the adapter stays in the EGA
    // class.
    if (rd8(c, L::VideoBiosRegs + bios_field::eax) != 0x1A) return true;
    // BL is the active display's code and BH the alternate's. When only the alternate has a code
    // of 4 or more the two change places: BL 1 and BH 8 make the word 0801h, and afterwards BL is
    // 8 and BH is 1.
    if (rd8(c, L::VideoBiosRegs + bios_field::bl) < 4 && rd8(c, L::VideoBiosRegs + bios_field::bh) > 3) {
      put(c, L::display_code_swap_word, rd16(c, L::VideoBiosRegs + bios_field::ebx));
      const u16 swapped = get(c, L::display_code_swap_word);
      wr8(c, L::VideoBiosRegs + bios_field::bl, swapped >> 8);
      wr8(c, L::VideoBiosRegs + bios_field::bh, swapped);
    }
    if (!copy_text(c, self, 10, L::AdapterClassText, L::display_class_text)) return false;
    const u8 active = rd8(c, L::VideoBiosRegs + bios_field::bl);
    if (active >= 1 && active <= 12) {
      // Codes 9-12 lead where the image's table says: to one of the targets
      // of codes 1, 2, 3 and 8 (three texts, or none).
      u8 code = active;
      // The table entry is a jump target, so it is compared with the targets of the known codes.
      // The first match supplies the code; with no match the code is 0 and the text stays as it
      // was.
      if (code >= 9) {
        const u32 target = rd32(c, L::DisplayCodeJumpTable + 4 * (code - 1));
        code = 0;
        for (u8 known : {u8{1}, u8{2}, u8{3}, u8{8}}) {
          if (rd32(c, L::DisplayCodeJumpTable + 4 * (known - 1)) == target) {
            code = known;
            break;
          }
        }
      }
      if (const u32 text = primary_text_of(code); text != 0) {
        if (!copy_text(c, self, 11, L::PrimaryDisplayText, text)) return false;
      }
    }
    // BH has to be read before locate_video_bios runs, since that routine writes its own values
    // there.
    const u8 alternate = rd8(c, L::VideoBiosRegs + bios_field::bh);
    if (alternate == 1 || alternate == 2) {
      const u32 text = alternate == 1 ? L::monochrome_display_text : L::alternate_colour_display_text;
      if (!copy_text(c, self, 12, L::SecondaryDisplayText, text)) return false;
    }
    if (!recomp::call_guest(c, L::locate_video_bios, return_point(self, 13))) return false;
    const u8 code = rd8(c, L::VideoBiosRegs + bios_field::bl);
    // The MCGA codes end here and keep the class number 0.
    if (code >= 10 && code <= 12) return true;
    if (!copy_text(c, self, 14, L::AdapterClassText, L::vga_class_text)) return false;
    wr8(c, L::SvgaChipsetId.address, vga_class);
    // Replaces the value taken from BL after the EGA question.
    put(c, L::video_memory_kb, 256);
    // Comes after the VGA number is stored, because detect_vesa_bios overwrites that number when
    // it finds a VBE BIOS.
    if (!recomp::call_guest(c, L::detect_vesa_bios, return_point(self, 15))) return false;
    if (recomp::al(c) != 0 && !copy_text(c, self, 16, L::VesaStatusText, L::vesa_present_text)) return false;
    return true;
  };
  // On false the stack is no longer this routine's own, so neither the registers nor the return
  // may be touched.
  if (!probe()) return;
  // Reads the number back from memory, so AL holds whichever class was stored last.
  recomp::set_al(c, rd8(c, L::SvgaChipsetId.address));
  restore_registers(c);
  recomp::guest_return(c);
}

void locate_video_bios(CpuState& c) {
  constexpr recomp::Routine self = L::locate_video_bios;
  recomp::function_entry(c, self);
  save_registers(c);
  constexpr u32 bios_base = 0xC0000, slot_bytes = 0x8000, slots = 7;
  put(c, L::VideoBiosBase, bios_base);
  // The tally of font pointers, one byte per 32 KiB from C0000h (eight
  // bytes of frame: a segment from F800h up reaches the last).
  c.esp -= 8;
  const u32 tally = c.esp;
  for (u32 i = 0; i < slots; ++i) {
    wr8(c, tally + i, 1);
    recomp::service_check(c);
  }
  for (u32 i = 0; i < slots; ++i) {
    // BH chooses which font pointer function 1130h returns; the loop asks for 0 to 6.
    wr8(c, L::VideoBiosRegs + bios_field::bh, i);
    constexpr u32 font_information = 0x1130;
    if (!call_with(c, L::call_video_bios, return_point(self, 1), font_information)) return;
    const u16 segment = rd16(c, L::VideoBiosSegRegs);
    // Pointers below C000h do not lead into the adapter ROM area and are not counted.
    if (segment >= 0xC000) {
      // A slot is 32 KiB, or 800h paragraphs, hence the shift by 11: segment C800h gives slot 1
      // and F800h gives slot 7.
      const u32 slot = tally + ((segment - 0xC000u) >> 11);
      wr8(c, slot, rd8(c, slot) + 1);
    }
    recomp::service_check(c);
  }
  for (i32 i = slots - 1; i >= 0; --i) {
    if (rd8(c, tally + static_cast<u32>(i)) != 0) put(c, L::VideoBiosBase, bios_base + static_cast<u32>(i) * slot_bytes);
    recomp::service_check(c);
  }
  // The tally was taken after save_registers, so it must be given back before restore_registers.
  c.esp += 8;
  restore_registers(c);
  recomp::guest_return(c);
}

void detect_vesa_bios(CpuState& c) {
  constexpr recomp::Routine self = L::detect_vesa_bios;
  recomp::function_entry(c, self);
  save_registers(c);
  u32 found = 0;
  constexpr u32 vesa_probe = 27;
  // The probe can be switched off by entry 27 of this table, the same number that stands for a VBE
  // adapter.
  if (rd8(c, L::svga_probe_enabled + vesa_probe) != 0) {
    constexpr u32 vbe_current_mode = 0x4F03;
    if (!call_with(c, L::call_video_bios, return_point(self, 1), vbe_current_mode)) return;
    // A VBE BIOS returns 4Fh in AL for a function it supports.
    if (rd8(c, L::VideoBiosRegs + bios_field::eax) == 0x4F) {
      found = 1;
      if (!copy_text(c, self, 2, L::AdapterNameText, L::vesa_adapter_name_text)) return;
      wr8(c, L::SvgaChipsetId.address, vesa_class);
      put(c, L::vesa_bios_answered, 1);
    }
  }
  // The caller tests AL after the return, so restore_registers must leave EAX as it is set here.
  c.eax = found;
  restore_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
