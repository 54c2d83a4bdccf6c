// Chipset probes. Each returns AL = 1 when it recognises its family and then
// records the chipset number, the video memory it knows of and a description
// of the adapter; a probe whose enable byte is 0 touches nothing.
#include "dos_video/chipset_probes.h"

#include "dos_video/video_calls.h"

namespace kolv {

using namespace dos_video;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

// Reached through call_with with its two arguments in registers: EAX holds the address of a text
// and EDX a number. Both go to the guest's own sprintf, which writes straight into AdapterNameText
// and replaces the description there. Only the low word of EDX is used.
void format_adapter_name(CpuState& c) {
  constexpr recomp::Routine self = L::format_adapter_name;
  recomp::function_entry(c, self);
  GUEST_CALL_CDECL(c, L::sprintf, return_point(self, 1), L::AdapterNameText, L::adapter_name_format_text, c.eax,
                   widen16(c.edx));
  recomp::guest_return(c);
}

// Asks the video BIOS for its controller information and accepts the family when the function
// number's high byte, 5Fh, comes back in AL. The name, chipset number and memory size are then
// taken from the BL and BH of that same answer.
void detect_ct_chipset(CpuState& c) {
  constexpr recomp::Routine self = L::detect_ct_chipset;
  recomp::function_entry(c, self);
  save_registers(c);
  u32 found = 0;
  constexpr u32 ct_probe = 2;
  if (rd8(c, L::svga_probe_enabled + ct_probe) != 0) {
    constexpr u32 controller_information = 0x5F00;
    // A false result means the guest stack went elsewhere, so the routine leaves at once, without
    // restore_registers or guest_return, which would act on a stack that is no longer this
    // frame's.
    if (!call_with(c, L::call_video_bios, return_point(self, 1), controller_information)) return;
    if (rd8(c, L::VideoBiosRegs + bios_field::eax) == 0x5F) {
      found = 1;
      // The type is the upper half of BL: 31h gives type 3. It can reach 15, beyond the nine
      // names.
      const u32 type = rd8(c, L::VideoBiosRegs + bios_field::bl) >> 4;
      // The chip's name by type; type 4 and the types past the table get
      // the numbered description.
      constexpr u32 names[9] = {L::ct_chip_type_0_text, L::ct_chip_type_1_text, L::ct_chip_type_2_text,
                                L::ct_chip_type_3_text, 0,                      L::ct_chip_type_5_text,
                                L::ct_chip_type_6_text, L::ct_chip_type_7_text, L::ct_chip_type_8_text};
      // The range test has to come first, since it guards the index into the table. The 0 at index
      // 4 marks a type without a name.
      if (type <= 8 && names[type] != 0) {
        if (!call_with(c, L::strcpy, return_point(self, 2), L::AdapterNameText, names[type])) return;
      } else {
        if (!call_with(c, L::format_adapter_name, return_point(self, 3), L::ct_unnamed_type_text, type)) return;
      }
      const u32 reread = rd8(c, L::VideoBiosRegs + bios_field::bl) >> 4;
      // Type 1 becomes chipset 3, type 3 becomes chipset 4 and the remaining types become chipset
      // 2.
      wr8(c, L::SvgaChipsetId.address, reread == 1 ? 3 : reread == 3 ? 4 : 2);
      // Values of BH other than 1 and 2 leave the memory size as it was before the probe.
      const u8 memory = rd8(c, L::VideoBiosRegs + bios_field::bh);
      if (memory == 1) put(c, L::video_memory_kb, 512);
      if (memory == 2) put(c, L::video_memory_kb, 1024);
    }
  }
  c.eax = found;
  restore_registers(c);
  recomp::guest_return(c);
}

namespace {

constexpr recomp::Routine wd_self = L::detect_wd_chipset;

// The probe's register accesses; each returns false when the guest stack
// went elsewhere and leaves the value read or the test's answer in `result`.
struct WdProbe {
  CpuState& c;
  // Counts the guest calls made so far. Numbers are handed out as calls are made, so the first is
  // 1 and a branch not taken uses none.
  u32 site = 0;
  // Overwritten by the next read or test, so a value needed later has to be copied out first, as
  // describe does with the registers it restores.
  u32 result = 0;

  u32 at() { return return_point(wd_self, ++site); }
  [[nodiscard]] bool read(u32 port, u32 index) {
    if (!call_with(c, L::read_vga_register, at(), port, index)) return false;
    // Only the low byte is kept, so callers can compare and shift the value without masking it.
    result = c.eax & 0xFF;
    return true;
  }
  [[nodiscard]] bool write(u32 port, u32 index, u32 value) {
    return call_with(c, L::write_vga_register, at(), port, index, value);
  }
  [[nodiscard]] bool modify(u32 port, u32 index, u32 mask, u32 value) {
    return call_with(c, L::modify_vga_register, at(), port, index, mask, value);
  }
  [[nodiscard]] bool test_bits(u32 port, u32 index, u32 mask) {
    if (!call_with(c, L::test_vga_register_bits, at(), port, index, mask)) return false;
    result = recomp::al(c);
    return true;
  }
  [[nodiscard]] bool test(u32 port, u32 index) {
    if (!call_with(c, L::test_vga_register, at(), port, index)) return false;
    result = recomp::al(c);
    return true;
  }
  [[nodiscard]] bool append(u32 text) { return call_with(c, L::strcat, at(), L::AdapterNameText, text); }

  // Steps 4 to 10, once the extension registers answered; false when the
  // guest stack went elsewhere.
  [[nodiscard]] bool describe() {
    // The CRTC index port is taken from the guest's variable, while the sequencer and graphics
    // ports are constants.
    const u32 crtc = widen16(get(c, L::crtc_index_port));
    const u32 sequencer = vga_port::sequencer, graphics = vga_port::graphics;
    if (!read(crtc, 0x29)) return false;
    // Kept because CR29h is modified below. It is written back near the end, after the last access
    // to the other registers.
    const u32 saved_cr29 = result;
    // This strcpy starts the description afresh. The branches below add to it with strcat, so it
    // has to run before them.
    if (!call_with(c, L::strcpy, at(), L::AdapterNameText, L::wd_family_text)) return false;
    if (!modify(crtc, 0x29, 0x8F, 0x85)) return false;
    if (!test(crtc, 0x2B)) return false;
    // The tests form a ladder: CR2Bh, then SR07h, SR10h and SR14h. The first register that fails
    // its test settles the suffix, except that SR14h leads to a further check on either side.
    if (result == 0) {
      if (!append(L::wd_without_cr2b_text)) return false;
    } else {
      if (!read(sequencer, 0x06)) return false;
      // SR06h is overwritten for the sequencer tests. The single write after the ladder puts it
      // back for the branches that changed it.
      const u32 saved_sr06 = result;
      if (!write(sequencer, 0x06, 0x48)) return false;
      if (!test_bits(sequencer, 0x07, 0xF0)) return false;
      if (result == 0) {
        if (!append(L::wd_without_sr07_text)) return false;
      } else {
        if (!test(sequencer, 0x10)) return false;
        if (result == 0) {
          if (!append(L::wd_without_sr10_text)) return false;
          if (!write(crtc, 0x34, 0xA6)) return false;
          if (!read(crtc, 0x32)) return false;
          if ((result & 0x20) != 0 && !write(crtc, 0x34, 0x00)) return false;
        } else {
          if (!test_bits(sequencer, 0x14, 0x0F)) return false;
          if (result != 0) {
            if (!read(crtc, 0x37)) return false;
            // For a chip with SR14h, the value of CR37h picks between two suffixes: exactly 31h
            // gives one, anything else the other.
            if (!append(result == 0x31 ? L::wd_sr14_cr37_31_text : L::wd_sr14_other_text)) return false;
          } else {
            if (!test_bits(sequencer, 0x10, 0x04)) return false;
            if (!append(result != 0 ? L::wd_sr10_bit2_writable_text : L::wd_sr10_bit2_fixed_text)) return false;
          }
        }
      }
      if (!write(sequencer, 0x06, saved_sr06)) return false;
    }
    if (!read(graphics, 0x0B)) return false;
    // The top two bits of the register give the size: 80h yields 2 and 512 KB, C0h yields 3 and
    // 1024 KB. With 0 or 1 the recorded size stays unchanged.
    const u32 memory = (result >> 6) & 3;
    if (memory == 2) put(c, L::video_memory_kb, 512);
    if (memory == 3) put(c, L::video_memory_kb, 1024);
    if (!write(crtc, 0x29, saved_cr29)) return false;
    wr8(c, L::SvgaChipsetId.address, 5);
    return true;
  }
};

}  // namespace

// Recognises the family by its lock: the bank register is tested locked, then unlocked, and both
// answers must fit. If it already takes writes while locked, the unlock is never tried and the
// result is 0.
void detect_wd_chipset(CpuState& c) {
  recomp::function_entry(c, wd_self);
  save_registers(c);
  u32 found = 0;
  constexpr u32 wd_probe = 5;
  if (rd8(c, L::svga_probe_enabled + wd_probe) != 0) {
    WdProbe p{c};
    const u32 graphics = vga_port::graphics;
    if (!p.read(graphics, 0x0F)) return;
    // The lock register's first value is written back whether or not the family was recognised.
    // That must wait until describe has finished, because describe works while the registers are
    // unlocked.
    const u32 saved_lock = p.result;
    // Locked, the bank register must not take writes; unlocked it must.
    if (!p.modify(graphics, 0x0F, 0x17, 0x00)) return;
    if (!p.test_bits(graphics, 0x09, 0x7F)) return;
    if (p.result == 0) {
      constexpr u32 unlock = 0x05;
      if (!p.write(graphics, 0x0F, unlock)) return;
      if (!p.test_bits(graphics, 0x09, 0x7F)) return;
      if (p.result != 0) {
        found = 1;
        if (!p.describe()) return;
      }
    }
    if (!p.write(graphics, 0x0F, saved_lock)) return;
  }
  c.eax = found;
  restore_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
