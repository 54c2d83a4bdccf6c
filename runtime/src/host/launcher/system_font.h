// Letters the launcher's own font lacks, taken from the fonts installed on the
// machine: fontconfig finds a font that has the letter (sans faces first) and
// FreeType draws its outline into the launcher's 8 x 8 cell, one colour, on
// the launcher's baseline and at its letters' height (capitals seven rows,
// small letters five), so that it stands among the launcher's own letters.
// Each letter takes one cell, as every other letter does: one too wide for it
// is drawn narrower, one too tall smaller. Each glyph is made once. A run of
// Arabic letters is laid out whole by the font's shaping (HarfBuzz) across
// its cells, so that its letters join.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cpu/types.h"
#include "host/launcher/launcher_font.h"

namespace recomp {

class SystemFonts {
 public:
  // The fonts fontconfig knows of on this machine.
  static std::unique_ptr<SystemFonts> installed();
  // The fonts of a fontconfig configuration file of one's own (none when the
  // file can't be read).
  static std::unique_ptr<SystemFonts> from_configuration(const std::string& file);
  // No fonts at all: every letter is left to the box.
  static std::unique_ptr<SystemFonts> none();

  ~SystemFonts();
  SystemFonts(const SystemFonts&) = delete;
  SystemFonts& operator=(const SystemFonts&) = delete;

  // The letter's glyph from the first font that has it; nothing when no font
  // has it. The glyph lives as long as this object.
  const LauncherGlyph* glyph(u32 code);
  // A run of Arabic letters as stored, laid out by the shaping of the first
  // font that has them all (joined to each other, ligatures formed where the
  // font has them, right to left) and drawn across as many cells as the run
  // has characters, at the height of the other letters and narrower where it
  // would be wider than its cells: one glyph a cell, leftmost first. Nothing
  // when no font has every letter.
  std::optional<std::vector<LauncherGlyph>> shaped_run(std::span<const u32> run);
  // The file of the font the letter is drawn from, when one has it.
  std::optional<std::string> font_file(u32 code);

  struct State;

 private:
  explicit SystemFonts(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The fonts the launcher draws from, made on first use from the installed ones.
SystemFonts& launcher_system_fonts();
// Puts other fonts in their place and gives back those it replaced (glyphs
// taken from them before stay valid while the caller keeps them).
std::unique_ptr<SystemFonts> replace_launcher_system_fonts(std::unique_ptr<SystemFonts> fonts);

}  // namespace recomp
