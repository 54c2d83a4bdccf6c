// Every item the declaration files name, both releases side by side (0 for
// "none"), as one list for the checks that look over all of them: which
// addresses two names share, which routines have code, where the image's
// routines and globals lie. Values and aliases name no address of their own
// and are left out; an import carries its slot in the Windows column; a
// stretch of the game's own code is listed at its start, and once more with
// its resume addresses in `game_code_places`.
#pragma once

#include "cpu/types.h"

namespace kolv::layout {

enum class Kind { routine, global, table, import, game_code };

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
#define GAME_CODE(name, dos, dos_resume, windows, windows_resume) {Kind::game_code, #name, dos, windows},
#include "layout/all.def"
#include "layout/end.h"
};

// A stretch of the game's own code: where it starts and where the translated
// code takes over, per release.
struct GameCodePlace {
  const char* name;
  recomp::u32 dos;
  recomp::u32 dos_resume;
  recomp::u32 windows;
  recomp::u32 windows_resume;
};

inline constexpr GameCodePlace game_code_places[] = {
#define ROUTINE(name, dos, windows)
#define GLOBAL(type, name, dos, windows)
#define TABLE(name, dos, windows)
#define VALUE(name, dos, windows)
#define ALIAS(name, other)
#define IMPORT(name, entry, slot)
#define GAME_CODE(name, dos, dos_resume, windows, windows_resume) {#name, dos, dos_resume, windows, windows_resume},
#include "layout/all.def"
#include "layout/end.h"
};

}  // namespace kolv::layout
