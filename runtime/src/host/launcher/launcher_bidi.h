// The order in which a line of the launcher's text is drawn. Text is kept,
// measured, cut and fitted in its logical order, the order it is stored in;
// each line drawn is then put in display order by the Unicode bidirectional
// algorithm (the distribution's fribidi), as a left-to-right paragraph: the
// texts are mostly paths, left to right, with right-to-left names among their
// components. A run of right-to-left letters is reversed where it stands
// (brackets in it mirrored), the Latin parts around it and the "/" that part
// them from it stay in their places (a "/" between two right-to-left names is
// part of their run, the first name rightmost), and Arabic letters take the
// forms that join them to their neighbours. Each character keeps its one
// cell: the joined forms are Unicode's presentation forms, one for one,
// without ligatures. A line is its own paragraph: a name cut over two lines
// is reordered on each.
//
// As drawn, a run of Arabic letters is laid out whole by the shaping of the
// font that has them (system_font.h) across the cells of its characters, so
// that the letters touch and form the font's ligatures; every other letter
// is drawn alone in its cell.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "cpu/types.h"
#include "host/launcher/launcher_font.h"

namespace recomp {

struct VisualLine {
  std::vector<u32> codes;            // the characters, left to right
  std::vector<std::size_t> logical;  // for each, the index of the character it shows in the line as stored
};

// The line's characters in display order. Left-to-right text comes back as
// it was.
VisualLine launcher_visual_line(std::span<const u32> line);

struct DrawnLine {
  // The character of each cell, left to right, in display order, with each
  // joined form of an Arabic letter (or mirrored bracket) that no font draws
  // put back to the character as it was.
  std::vector<u32> codes;
  // Each cell's glyph where SDL's debug text doesn't draw its character: its
  // part of a shaped Arabic run, or the character's own (launcher_font.h).
  std::vector<LauncherGlyph> glyphs;
};

DrawnLine launcher_drawn_line(std::span<const u32> line);

}  // namespace recomp
