// The steps at which a span copy of width w starts, and the width tables
// filled with them as in the game's image: 86 widths of the high tables,
// 43 of the low ones.
#pragma once

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {

template <class L>
struct SpanSteps {
  static constexpr u32 copy_step(bool high, u32 w) {
    if (L::is_dos) return (high ? 0x1023aae : 0x1023bb4) - 6 * (w - 1);
    return (high ? 0x4635f9 : 0x46372a) - 7 * (w - 1);
  }
  static constexpr u32 remapped_step(bool high, u32 w) {
    if (L::is_dos) return (high ? 0x10243a6 : 0x1024659) - 16 * (w - 1);
    return (high ? 0x463f72 : 0x464250) - 17 * (w - 1);
  }

  // Fills the four width tables of fixture `h`.
  template <class H>
  static void fill_tables(H& h) {
    for (u32 w = 1; w <= 86; ++w) {
      h.set_dword(L::span_copy_high_table + 4 * w, copy_step(true, w));
      h.set_dword(L::remapped_span_high_table + 4 * w, remapped_step(true, w));
    }
    for (u32 w = 1; w <= 43; ++w) {
      h.set_dword(L::span_copy_low_table + 4 * w, copy_step(false, w));
      h.set_dword(L::remapped_span_low_table + 4 * w, remapped_step(false, w));
    }
  }
};

}  // namespace kolv::testing
