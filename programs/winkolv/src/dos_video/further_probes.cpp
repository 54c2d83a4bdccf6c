// Chipset probes of the further adapter families. Each returns AL = 1 when it
// recognises its family and then records what it knows of the adapter; a
// probe whose enable byte is 0 touches nothing.
#include "dos_video/further_probes.h"

#include "dos_video/video_calls.h"

namespace kolv {

using namespace dos_video;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

// The register calls of one probe; each returns false when the guest stack
// went elsewhere and leaves the value read or the test's answer in `result`.
struct Probe {
  CpuState& c;
  recomp::Routine self;
  // Advanced before use, so the first guest call of a probe gets return point 1.
  u32 site = 0;
  u32 result = 0;

  u32 at() { return return_point(self, ++site); }
  [[nodiscard]] bool read(u32 port, u32 index) {
    if (!call_with(c, L::read_vga_register, at(), port, index)) return false;
    // All of EAX is kept here, so callers mask the result to the width they need before comparing
    // it.
    result = c.eax;
    return true;
  }
  [[nodiscard]] bool write(u32 port, u32 index, u32 value) {
    return call_with(c, L::write_vga_register, at(), port, index, value);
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
  [[nodiscard]] bool copy(u32 destination, u32 text) { return call_with(c, L::strcpy, at(), destination, text); }
  [[nodiscard]] bool name(u32 text) { return copy(L::AdapterNameText, text); }
  [[nodiscard]] bool append(u32 text) { return call_with(c, L::strcat, at(), L::AdapterNameText, text); }
};

// The enable bytes are indexed by chipset number, so a probe that can report two numbers has two
// bytes to check.
bool probe_enabled(CpuState& c, u32 chipset) { return rd8(c, L::svga_probe_enabled + chipset) != 0; }

// The common way out: AL = the found flag, the saved registers back.
void probe_finish(CpuState& c, u32 found) {
  // EAX is loaded whole with 0 or 1, which gives the caller its answer in AL.
  c.eax = found;
  restore_registers(c);
  recomp::guest_return(c);
}

constexpr recomp::Routine ati_self = L::detect_ati_chipset;

// Steps past the signature of the extended-register model: the display type
// through the probe's own table, the revision through the second, then the
// memory. False when the guest stack went elsewhere or the game jumped out
// of the routine through a table entry.
[[nodiscard]] bool describe_ati_extended(CpuState& c, Probe& p, u32 rom) {
  // The adapter's BIOS holds the port of its extended registers at offset 20h. It is stored in the
  // guest's variable first and the register reads below use the stored value.
  put(c, L::ati_extended_port, rd16(c, rom + 0x20));
  if (!p.name(L::ati_extended_name_text)) return false;
  const u32 port = widen16(get(c, L::ati_extended_port));
  if (!p.read(port, 0xBB)) return false;
  // Four bits allow types up to 15. Types 8 to 15 skip the table and get the same text as type 7's
  // own entry in the list.
  const u32 type = p.result & 0x0F;
  if (type <= 7) {
    static constexpr u32 labels[] = {L::ati_display_type_0, L::ati_display_type_1, L::ati_display_type_2,
                                     L::ati_display_type_3, L::ati_display_type_4, L::ati_display_type_5,
                                     L::ati_display_type_6, L::ati_display_type_7};
    static constexpr u32 texts[] = {L::ega_class_text,           L::ati_display_type_1_text,
                                    L::monochrome_display_text,  L::vga_colour_display_text,
                                    L::alternate_colour_display_text, L::empty_display_text,
                                    L::ati_display_type_6_text,  L::ati_other_display_text};
    // The jump goes through the guest's table rather than straight from the type, so a table entry
    // that was changed is still followed. A negative label means that the entry matches none of
    // the labels listed here.
    const recomp::SwitchTarget target = recomp::switch_target(c, L::ati_display_type_table, type, labels);
    if (target.label < 0) {
      recomp::call_guest_address(c, target.address);
      // Control has been passed to the address from the table, so the caller must not run the
      // common way out as well.
      return false;
    }
    // The text is chosen by the label found, not by the type, so labels and texts must stay in the
    // same order.
    if (!p.copy(L::PrimaryDisplayText, texts[target.label])) return false;
  } else {
    if (!p.copy(L::PrimaryDisplayText, L::ati_other_display_text)) return false;
  }
  // The usual number for this model, set before the revision is known. The first revision label
  // changes it to 13 below.
  wr8(c, L::SvgaChipsetId.address, 14);
  const u32 revision = rd8(c, rom + 0x43);
  // The revision is an ASCII digit, and '1' to '5' become 0 to 4. The mask makes smaller bytes
  // wrap to large values, for example 30h to FFh, so the one comparison rejects both sides.
  const u32 r = (revision - 0x31) & 0xFF;
  if (r <= 4) {
    static constexpr u32 labels[] = {L::ati_revision_0, L::ati_revision_1, L::ati_revision_2, L::ati_revision_3,
                                     L::ati_revision_4};
    static constexpr u32 texts[] = {L::ati_revision_0_text, L::ati_revision_1_text, L::ati_revision_2_text,
                                    L::ati_revision_3_text, L::ati_revision_4_text};
    const recomp::SwitchTarget target = recomp::switch_target(c, L::ati_revision_table, r, labels);
    if (target.label < 0) {
      recomp::call_guest_address(c, target.address);
      return false;
    }
    if (!p.append(texts[target.label])) return false;
    if (target.label == 0) wr8(c, L::SvgaChipsetId.address, 13);
    // The last revision gets a second suffix when bit 7 of the following BIOS byte is set.
    if (target.label == 4 && (rd8(c, rom + 0x44) & 0x80) != 0 && !p.append(L::ati_revision_4_extra_text))
      return false;
  }
  // The memory test goes by the revision byte itself, not by the label found above. Each group of
  // revisions keeps its size in different bits. For the first three a clear bit leaves the
  // recorded size alone, and so does a revision outside '1' to '5'.
  if (revision == 0x31 || revision == 0x32) {
    if (!p.read(port, 0xBB)) return false;
    if ((p.result & 0x20) != 0) put(c, L::video_memory_kb, 512);
  } else if (revision == 0x33) {
    if (!p.read(port, 0xB0)) return false;
    if ((p.result & 0x10) != 0) put(c, L::video_memory_kb, 512);
  } else if (revision == 0x34 || revision == 0x35) {
    if (!p.read(port, 0xB0)) return false;
    // Bits 3 and 4 form the index: 10h gives 2 and so 512 KB, while 08h and 18h both lead to 1024
    // KB. Unlike the branches above, this one stores a size for every value.
    constexpr u16 sizes[4] = {256, 1024, 512, 1024};
    put(c, L::video_memory_kb, sizes[(p.result & 0x18) >> 3]);
  }
  return true;
}

}  // namespace

// Looks for a nine-byte signature in the video BIOS, then lets the model word decide how much to
// record. Either of the enable bytes 13 and 14 is enough to run it, since the extended model may
// turn out to be either number.
void detect_ati_chipset(CpuState& c) {
  recomp::function_entry(c, ati_self);
  save_registers(c);
  u32 found = 0;
  if (probe_enabled(c, 13) || probe_enabled(c, 14)) {
    Probe p{c, ati_self};
    c.ebx = L::ati_signature_text;
    constexpr u32 signature_offset = 0x31, signature_length = 9;
    if (!call_with(c, L::copy_video_bios_bytes, p.at(), signature_offset, signature_length)) return;
    // The preceding call leaves the address of the copied bytes in EAX, which is passed straight
    // on to strcmp. A result of 0 means the signature matches.
    if (!call_with(c, L::strcmp, p.at(), c.eax, L::ati_signature_text)) return;
    if (c.eax == 0) {
      // The signature alone counts as recognition. A model word that matches neither case below
      // still returns 1, but leaves the name, chipset number and memory untouched.
      found = 1;
      const u32 rom = get(c, L::VideoBiosBase);
      // The word is two ASCII characters with the first in the low byte: 3233h is "32" in the BIOS
      // and 3133h is "31".
      const u16 model = rd16(c, rom + 0x80);
      if (model == 0x3233) {
        if (!p.name(L::ati_plain_name_text)) return;
        if (!p.copy(L::AdapterClassText, L::ega_class_text)) return;
        wr8(c, L::SvgaChipsetId.address, 0);
      } else if (model == 0x3133) {
        if (!describe_ati_extended(c, p, rom)) return;
      }
    }
  }
  probe_finish(c, found);
}

// Recognises the family by the lock in CR38h, then names the chip from CR30h and sizes its memory
// from CR41h. A register that takes writes while locked ends the probe with 0.
void detect_s3_chipset(CpuState& c) {
  constexpr recomp::Routine self = L::detect_s3_chipset;
  recomp::function_entry(c, self);
  save_registers(c);
  u32 found = 0;
  if (probe_enabled(c, 23)) {
    Probe p{c, self};
    const u32 crtc = widen16(get(c, L::crtc_index_port));
    // Locked, CR35h must not take writes; unlocked it must.
    if (!p.write(crtc, 0x38, 0x00)) return;
    if (!p.test_bits(crtc, 0x35, 0x0F)) return;
    if (p.result == 0) {
      if (!p.write(crtc, 0x38, 0x48)) return;
      if (!p.test_bits(crtc, 0x35, 0x0F)) return;
      if (p.result != 0) {
        found = 1;
        wr8(c, L::SvgaChipsetId.address, 23);
        if (!p.read(crtc, 0x30)) return;
        // Two values have names of their own. Any other is passed as a number to
        // format_adapter_name, so an unlisted chip still gets a description.
        const u32 model = p.result & 0xFFFF;
        if (model == 0x81) {
          if (!p.name(L::s3_81_name_text)) return;
        } else if (model == 0x82) {
          if (!p.name(L::s3_82_name_text)) return;
        } else {
          if (!call_with(c, L::format_adapter_name, p.at(), L::s3_numbered_name_text, model)) return;
        }
        if (!p.read(crtc, 0x41)) return;
        // One bit decides, so a size is recorded for every recognised chip: 1024 KB with bit 4
        // set, 512 KB with it clear.
        put(c, L::video_memory_kb, (p.result & 0x10) != 0 ? 1024 : 512);
      }
    }
  }
  probe_finish(c, found);
}

// Works through the index port 3DEh and recognises the family when the test of bits 3 to 5 of
// register 0Dh succeeds. The same register later supplies the memory size.
void detect_oak_chipset(CpuState& c) {
  constexpr recomp::Routine self = L::detect_oak_chipset;
  recomp::function_entry(c, self);
  save_registers(c);
  u32 found = 0;
  if (probe_enabled(c, 16)) {
    Probe p{c, self};
    constexpr u32 extension = 0x3DE;
    if (!p.test_bits(extension, 0x0D, 0x38)) return;
    if (p.result != 0) {
      found = 1;
      // A general name, which stands unless register 11h passes its test. In that case a more
      // exact one is copied over it.
      if (!p.name(L::oak_name_text)) return;
      if (!p.test(extension, 0x11)) return;
      if (p.result != 0) {
        if (!p.read(extension, 0x0B)) return;
        if (!p.name((p.result & 0xFF) == 5 ? L::oak_model_5_text : L::oak_other_model_text)) return;
      }
      if (!p.read(extension, 0x0D)) return;
      // The top two bits: 40h gives 1 and C0h gives 3, both 1024 KB, while 80h gives 2 and 512 KB.
      // A value of 0 leaves the recorded size alone.
      const u32 memory = (p.result & 0xFF) >> 6;
      if (memory == 1 || memory == 3) put(c, L::video_memory_kb, 1024);
      if (memory == 2) put(c, L::video_memory_kb, 512);
      wr8(c, L::SvgaChipsetId.address, 16);
    }
  }
  probe_finish(c, found);
}

// A single register test decides, and success records a name only. The chipset number and the
// memory size stay as they were.
void detect_crtc7c_chipset(CpuState& c) {
  constexpr recomp::Routine self = L::detect_crtc7c_chipset;
  recomp::function_entry(c, self);
  save_registers(c);
  u32 found = 0;
  if (probe_enabled(c, 21)) {
    Probe p{c, self};
    // The colour CRTC itself, whatever the adapter's CRTC port.
    constexpr u32 colour_crtc = 0x3D4;
    if (!p.test_bits(colour_crtc, 0x7C, 0x7C)) return;
    if (p.result != 0) {
      found = 1;
      if (!p.name(L::crtc7c_name_text)) return;
    }
  }
  probe_finish(c, found);
}

namespace {

// The sizes of the four memory tables, by index; the last fragment's upper
// two pick between two by the word at EBP-12.
u16 fragment_memory_kb(CpuState& c, ProbeFragment fragment, u32 index) {
  switch (fragment) {
    // This table grows in even steps, so index 2 means 768 KB where the doubling table has 1024.
    case ProbeFragment::cr1f: return static_cast<u16>(256 * (index + 1));
    case ProbeFragment::cr1e:
      if (index >= 2) {
        // A zero word gives 768 and 1024 KB for indexes 2 and 3, any other word 1024 and 2048 KB.
        // Indexes 0 and 1 do not read it and fall through to the doubling table.
        const bool small = rd16(c, c.ebp - 12) == 0;
        return index == 2 ? (small ? 768 : 1024) : (small ? 1024 : 2048);
      }
      [[fallthrough]];
    default: break;
  }
  constexpr u16 doubling[4] = {256, 512, 1024, 2048};
  // The index is not checked here. The instantiations at the end of the file pass 0 to 3, which is
  // the whole table.
  return doubling[index];
}

}  // namespace

// Stands for a place in the middle of a probe, entered by a jump through a memory table. It
// therefore saves no registers itself and relies on EBP still pointing at the probe's frame, from
// which it takes the locals and finishes the probe.
template <const recomp::Routine& self, ProbeFragment fragment, u32 index>
void probe_fragment_target(CpuState& c) {
  recomp::function_entry(c, self);
  put(c, L::video_memory_kb, fragment_memory_kb(c, fragment, index));
  if constexpr (fragment == ProbeFragment::bios_ch) {
    // The low 12 bits of the probe's dword go into the name as its number: 1234h is shown from
    // 234h.
    GUEST_CALL_CDECL(c, L::sprintf, return_point(self, 1), L::AdapterNameText, L::bios_ch_fragment_name_format,
                     recomp::rd32(c, c.ebp - 12) & 0xFFF);
    wr8(c, L::SvgaChipsetId.address, 12);
  }
  // The probe's common epilogue.
  recomp::set_al(c, rd8(c, c.ebp - 8));
  // Drops the probe's locals, so that ESP stands at the saved registers before they are restored.
  // Without this step the locals would be taken for register values.
  c.esp = c.ebp;
  restore_registers(c);
  recomp::guest_return(c);
}

// The header only declares the template, so each target has to be instantiated here for other
// files to link to it. A new fragment or index needs a line in this list.
#define KOLV_PROBE_FRAGMENT(name, fragment, index) \
  template void probe_fragment_target<L::name, ProbeFragment::fragment, index>(CpuState&);
KOLV_PROBE_FRAGMENT(cr1f_fragment_256k, cr1f, 0)
KOLV_PROBE_FRAGMENT(cr1f_fragment_512k, cr1f, 1)
KOLV_PROBE_FRAGMENT(cr1f_fragment_768k, cr1f, 2)
KOLV_PROBE_FRAGMENT(cr1f_fragment_1024k, cr1f, 3)
KOLV_PROBE_FRAGMENT(bios_ch_fragment_256k, bios_ch, 0)
KOLV_PROBE_FRAGMENT(bios_ch_fragment_512k, bios_ch, 1)
KOLV_PROBE_FRAGMENT(bios_ch_fragment_1024k, bios_ch, 2)
KOLV_PROBE_FRAGMENT(bios_ch_fragment_2048k, bios_ch, 3)
KOLV_PROBE_FRAGMENT(chipset24_fragment_256k, chipset24, 0)
KOLV_PROBE_FRAGMENT(chipset24_fragment_512k, chipset24, 1)
KOLV_PROBE_FRAGMENT(chipset24_fragment_1024k, chipset24, 2)
KOLV_PROBE_FRAGMENT(chipset24_fragment_2048k, chipset24, 3)
KOLV_PROBE_FRAGMENT(cr1e_fragment_256k, cr1e, 0)
KOLV_PROBE_FRAGMENT(cr1e_fragment_512k, cr1e, 1)
KOLV_PROBE_FRAGMENT(cr1e_fragment_index_2, cr1e, 2)
KOLV_PROBE_FRAGMENT(cr1e_fragment_index_3, cr1e, 3)
#undef KOLV_PROBE_FRAGMENT

}  // namespace kolv
