// The palette DAC type probe: a plain DAC, or one of the DACs that hide a
// command register behind the pixel mask port (reached after a read of the
// write index port and four reads of the pixel mask). The pixel mask and the
// hidden register are put back as they were found.
#include "dos_video/dac_probe.h"

#include "dos_video/video_calls.h"

namespace kolv {

using namespace dos_video;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr recomp::Routine self = L::detect_dac_type;
// The settling of the pixel mask reads it at most this often.
constexpr u32 settle_reads = 256;
constexpr u32 hidden_answer = 0x8E;

struct DacProbe {
  CpuState& c;
  u32 site = 0;

  u32 at() { return return_point(self, ++site); }
  [[nodiscard]] bool read_mask(u32& value) {
    if (!call_with(c, L::inp, at(), vga_port::pixel_mask)) return false;
    value = c.eax & 0xFFFF;
    return true;
  }
  [[nodiscard]] bool write_mask(u32 value) { return call_with(c, L::outp, at(), vga_port::pixel_mask, widen16(value)); }
  [[nodiscard]] bool open() { return recomp::call_guest(c, L::open_hidden_dac_register, at()); }
  [[nodiscard]] bool reset() { return recomp::call_guest(c, L::reset_hidden_dac_sequence, at()); }
  // The type: a text and the code word k of the driver's seven.
  [[nodiscard]] bool name(u32 text, u32 code) {
    put(c, L::dac_type, rd16(c, L::DacTypeCodes + 4 * code));
    return call_with(c, L::strcpy, at(), L::DacNameText, text);
  }

  [[nodiscard]] bool run() {
    if (rd8(c, L::SvgaChipsetId.address) == 24) return name(L::dac_chipset_24_text, 3);
    if (!name(L::dac_default_text, 1)) return false;
    // Settle the pixel mask: two reads that agree.
    if (!reset()) return false;
    u32 mask = 0;
    if (!read_mask(mask)) return false;
    for (u32 n = 0; n < settle_reads; ++n) {
      const u32 previous = mask;
      if (!read_mask(mask)) return false;
      if (mask == previous) break;
      recomp::service_check(c);
    }
    if (!open()) return false;
    u32 v = get(c, L::hidden_dac_value);
    if (v == hidden_answer) {
      for (u32 countdown = 8; countdown != 0;) {
        if (!read_mask(v)) return false;
        --countdown;
        if (v == hidden_answer) break;
        recomp::service_check(c);
      }
    }
    if (v == hidden_answer) return name(L::dac_hidden_8e_text, 4) && reset();
    // Does the command register take the complement of its value?
    u32 hidden = 0, pixel_mask = 0, back = 0;
    if (!open() || !read_mask(hidden) || !reset() || !read_mask(pixel_mask)) return false;
    v = hidden ^ 0xFF;
    if (!write_mask(v) || !open() || !read_mask(back)) return false;
    if (back != v) {
      if (!restore_hidden_and_mask_from_upper_bits(hidden, back)) return false;
    }
    return reset() && write_mask(pixel_mask);
  }

  // Steps 8 to 11: the upper-bit test, the further tests, and the hidden
  // register written back.
  [[nodiscard]] bool restore_hidden_and_mask_from_upper_bits(u32 hidden, u32 back) {
    u32 v = hidden ^ 0x60;
    if (!open() || !write_mask(v) || !open() || !read_mask(back)) return false;
    if (!name(L::dac_upper_bits_lost_text, 2)) return false;
    if ((v & 0xE0) == (back & 0xE0)) {
      if (!read_mask(v) || !reset()) return false;
      if (!name(L::dac_reads_zero_text, 2)) return false;
      if (!read_mask(v)) return false;
      if (v != 0) {
        if (!name(L::dac_keeps_ff_text, 5)) return false;
        if (!open() || !write_mask(0xFF) || !open() || !read_mask(v)) return false;
        if (v != 0xFF && !name(L::dac_other_text, 6)) return false;
      }
    }
    return open() && write_mask(hidden);
  }
};

}  // namespace

void detect_dac_type(CpuState& c) {
  recomp::function_entry(c, self);
  save_registers(c);
  DacProbe p{c};
  if (!p.run()) return;
  restore_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
