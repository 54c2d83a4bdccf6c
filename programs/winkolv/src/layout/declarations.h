// Every item the declaration files name, both releases side by side (0 for
// "none"), as one list for the checks that look over all of them: which
// addresses two names share, which routines have code, where the image's
// routines and globals lie. Values and aliases name no address of their own
// and are left out; an import carries its slot in the Windows column.
#pragma once

#include "cpu/types.h"

namespace kolv::layout {

enum class Kind { routine, global, table, import };

struct Declaration {
  Kind kind;
  const char* name;
  recomp::u32 dos;
  recomp::u32 windows;
};

inline constexpr Declaration declarations[] = {
#define ROUTINE(name, dos, windows) {Kind::routine, #name, dos, windows},
#define GLOBAL(type, name, dos, windows) {Kind::global, #name, dos, windows},
#define TABLE(name, dos, windows) {Kind::table, #name, dos, windows},
#define VALUE(name, dos, windows)
#define ALIAS(name, other)
#define IMPORT(name, entry, slot) {Kind::import, #name, 0, slot},
#include "layout/all.def"
#undef ROUTINE
#undef GLOBAL
#undef TABLE
#undef VALUE
#undef ALIAS
#undef IMPORT
};

}  // namespace kolv::layout
