// Expands a subsystem's declaration file (*.def) into one release's layout.
// Include between the braces of the release's struct, after defining
// KOLV_COLUMN(dos, windows) to pick the column:
//
//   struct Dos {
//     static constexpr bool is_dos = true;
//   #define KOLV_COLUMN(dos, windows) dos
//   #include "layout/begin.h"
//   #include "core_services/random.def"
//   #include "layout/end.h"
//   };
//
// Lines of a declaration file, both releases side by side, 0 for "none":
//   ROUTINE(name, dos, windows)        a guest routine
//   GLOBAL(type, name, dos, windows)   a guest global of that integer type
//   TABLE(name, dos, windows)          the address of a guest table or record
//   VALUE(name, dos, windows)          a constant that differs between releases
//   ALIAS(name, other)                 another name of a declared item
//   IMPORT(name, "dll!function", slot) a Win32 import of the Windows release: its
//                                      entry name (nullptr when not known) and its
//                                      import slot (0 when not known)
//   GAME_CODE(name, dos, dos_resume, windows, windows_resume)
//                                      a stretch of the game's own code without a
//                                      translation, run from the player's executable
//                                      from its address until it reaches the resume
//                                      address, where translated code takes over
#define ROUTINE(name, dos, windows)                                                            \
  static_assert((dos) == 0 || (dos) >= 0x1000000, #name ": a DOS address lies in the image at 0x1000000 up"); \
  static_assert((windows) < 0x1000000, #name ": a Windows address lies below 0x1000000");       \
  static constexpr ::recomp::Routine name{KOLV_COLUMN(dos, windows)};
#define GLOBAL(type, name, dos, windows) \
  static constexpr ::recomp::Global<::recomp::type> name{KOLV_COLUMN(dos, windows)};
#define TABLE(name, dos, windows) static constexpr ::recomp::u32 name = KOLV_COLUMN(dos, windows);
#define VALUE(name, dos, windows) static constexpr ::recomp::u32 name = KOLV_COLUMN(dos, windows);
#define ALIAS(name, other) static constexpr auto name = other;
#define IMPORT(name, entry, slot) static constexpr ::recomp::Import name{entry, KOLV_COLUMN(0, slot)};
#define GAME_CODE(name, dos, dos_resume, windows, windows_resume)                                              \
  static_assert((dos) == 0 || ((dos) >= 0x1000000 && (dos_resume) >= 0x1000000),                             \
                #name ": DOS addresses lie in the image at 0x1000000 up");                                   \
  static_assert((windows) < 0x1000000 && (windows_resume) < 0x1000000,                                        \
                #name ": Windows addresses lie below 0x1000000");                                            \
  static_assert(((dos) == 0) == ((dos_resume) == 0) && ((windows) == 0) == ((windows_resume) == 0),           \
                #name ": a stretch of the game's code has a resume address, and only then");                  \
  static_assert(((dos) == 0 || (dos) < (dos_resume)) && ((windows) == 0 || (windows) < (windows_resume)),    \
                #name ": a stretch's bytes run from its address up to its resume address");                   \
  static constexpr ::recomp::GameCodeStretch name{#name, KOLV_COLUMN(dos, windows),                           \
                                                  KOLV_COLUMN(dos_resume, windows_resume)};
