#include "host/launcher/launcher_bidi.h"

#include <fribidi.h>

#include <climits>
#include <numeric>
#include <type_traits>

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

}  // namespace recomp
