#include "host/launcher/launcher_bidi.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <optional>
#include <type_traits>

#include "host/launcher/system_font.h"

namespace recomp {

static_assert(std::is_same_v<FriBidiChar, u32>);

VisualLine launcher_visual_line(std::span<const u32> line) {
  VisualLine visual{std::vector<u32>(line.begin(), line.end()), std::vector<std::size_t>(line.size())};
  std::iota(visual.logical.begin(), visual.logical.end(), std::size_t{0});
  if (line.empty() || line.size() > static_cast<std::size_t>(INT_MAX)) return visual;
  const std::size_t n = line.size();
  const auto length = static_cast<FriBidiStrIndex>(n);
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n);
  std::vector<FriBidiArabicProp> joining(n);
  fribidi_get_bidi_types(line.data(), length, types.data());
  fribidi_get_bracket_types(line.data(), length, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_LTR;
  // Zero: out of memory inside fribidi; the line is drawn as stored.
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()) == 0)
    return visual;
  fribidi_get_joining_types(line.data(), length, joining.data());
  fribidi_join_arabic(types.data(), length, levels.data(), joining.data());
  // No ligatures (they would leave a cell empty); combining marks stay where
  // the reversal puts them, each in a cell of its own, read after its letter.
  constexpr FriBidiFlags flags = FRIBIDI_FLAG_SHAPE_MIRRORING | FRIBIDI_FLAG_SHAPE_ARAB_PRES;
  std::vector<u32> shaped = visual.codes;
  fribidi_shape(flags, levels.data(), length, joining.data(), shaped.data());
  std::vector<FriBidiStrIndex> map(n);
  std::iota(map.begin(), map.end(), FriBidiStrIndex{0});
  if (fribidi_reorder_line(flags, types.data(), length, 0, direction, levels.data(), shaped.data(), map.data()) == 0)
    return visual;
  visual.codes = std::move(shaped);
  for (std::size_t i = 0; i < n; ++i) visual.logical[i] = static_cast<std::size_t>(map[i]);
  return visual;
}

namespace {

bool is_arabic_letter(u32 code) {
  return fribidi_get_bidi_type(code) == FRIBIDI_TYPE_AL &&
         hb_unicode_script(hb_unicode_funcs_get_default(), code) == HB_SCRIPT_ARABIC;
}

// What a run of Arabic letters goes on through: the marks on its letters and
// the joiner and non-joiner.
bool goes_on_arabic_run(u32 code) {
  return is_arabic_letter(code) || fribidi_get_bidi_type(code) == FRIBIDI_TYPE_NSM || code == 0x200C ||
         code == 0x200D;
}

}  // namespace

DrawnLine launcher_drawn_line(std::span<const u32> line) {
  VisualLine visual = launcher_visual_line(line);
  const std::size_t n = visual.codes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const u32 was = line[visual.logical[i]];
    if (visual.codes[i] != was && !launcher_font_draws(visual.codes[i])) visual.codes[i] = was;
  }
  DrawnLine drawn{std::move(visual.codes), std::vector<LauncherGlyph>(n)};
  for (std::size_t i = 0; i < n; ++i)
    if (!debug_font_draws(drawn.codes[i])) drawn.glyphs[i] = launcher_glyph(drawn.codes[i]);
  std::vector<std::size_t> cell_of(n);
  for (std::size_t i = 0; i < n; ++i) cell_of[visual.logical[i]] = i;
  for (std::size_t first = 0; first < n;) {
    if (!is_arabic_letter(line[first])) {
      ++first;
      continue;
    }
    std::size_t end = first + 1;
    while (end < n && goes_on_arabic_run(line[end])) ++end;
    // The run's characters stand reversed in the cells from its last one's:
    // so the reordering leaves every run of Arabic letters, which is right to
    // left and has no other direction inside it.
    const std::size_t count = end - first, leftmost = cell_of[end - 1];
    bool reversed_in_place = true;
    for (std::size_t k = 0; k < count; ++k) reversed_in_place &= cell_of[first + k] == leftmost + count - 1 - k;
    if (reversed_in_place) {
      if (const std::optional<std::vector<LauncherGlyph>> cells =
              launcher_system_fonts().shaped_run(line.subspan(first, count)))
        std::copy(cells->begin(), cells->end(), drawn.glyphs.begin() + static_cast<std::ptrdiff_t>(leftmost));
    }
    first = end;
  }
  return drawn;
}

}  // namespace recomp
