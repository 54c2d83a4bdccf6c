// The per-release layouts of the game: every guest address and every
// constant that differs between the releases, declared once by name in the
// declaration files of the subsystems (listed in layout/all.def).
//
// Translated routines are templates over the layout, `template <class L>`,
// instantiated for `kolv::Dos` and `kolv::Win`.
#pragma once

#include "cpu/translated.h"

namespace kolv {

using recomp::CpuState;
using recomp::i16;
using recomp::i32;
using recomp::i8;
using recomp::u16;
using recomp::u32;
using recomp::u8;
using recomp::u64;
using recomp::i8;
using recomp::i16;
using recomp::i32;

struct Dos {
  static constexpr bool is_dos = true;
#define KOLV_COLUMN(dos, windows) dos
#include "layout/begin.h"
#include "layout/all.def"
#include "layout/end.h"
};

struct Win {
  static constexpr bool is_dos = false;
#define KOLV_COLUMN(dos, windows) windows
#include "layout/begin.h"
#include "layout/all.def"
#include "layout/end.h"
};

}  // namespace kolv

// The explicit instantiations of a routine template for both releases, at the
// end of its .cpp: KOLV_FOR_BOTH_RELEASES(current_object_record)
#define KOLV_FOR_BOTH_RELEASES(routine)            \
  template void routine<::kolv::Dos>(::recomp::CpuState&); \
  template void routine<::kolv::Win>(::recomp::CpuState&);
