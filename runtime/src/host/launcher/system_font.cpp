#include "host/launcher/system_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace recomp {
namespace {

// The launcher's cell: letters stand on the baseline under row 6, capitals
// seven rows high; a letter is at most seven columns wide, so that one column
// is left between neighbours.
constexpr int cell_rows = 8;
constexpr int baseline_row = 7;  // the first row under the baseline
constexpr int capital_rows = 7;
constexpr int widest = 7;
constexpr int smallest_size = 4;
// A pixel of an outline drawn in grey is set from this much of it covered.
constexpr unsigned grey_threshold = 64;

struct Face {
  FT_Face face = nullptr;
  int size = 0;         // the pixel size at which its capitals are seven rows high
  bool hinted = false;  // the font has its own hinting program, made for one-colour pixels
};

struct Made {
  LauncherGlyph glyph{};
  std::string file;
};

// The set pixels of a rendered glyph, relative to the pen on the baseline.
struct Ink {
  std::vector<std::pair<int, int>> pixels;  // (column, rows above the baseline's row)
  int left = 0, right = -1, top = 0, bottom = 0;
  int width() const { return pixels.empty() ? 0 : right - left + 1; }
  int height() const { return pixels.empty() ? 0 : top - bottom + 1; }

  void add(int x, int y) {
    if (pixels.empty()) {
      left = right = x;
      top = bottom = y;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::max(top, y);
    bottom = std::min(bottom, y);
    pixels.emplace_back(x, y);
  }
};

Ink ink_of(const FT_GlyphSlot slot) {
  Ink ink;
  const FT_Bitmap& bitmap = slot->bitmap;
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const bool set = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (line[column / 8] >> (7 - column % 8) & 1) != 0
                                                                 : line[column] >= grey_threshold;
      if (!set) continue;
      // Rows above the baseline's row: the glyph's top row is bitmap_top - 1.
      const int x = slot->bitmap_left + static_cast<int>(column);
      const int y = slot->bitmap_top - 1 - static_cast<int>(row);
      ink.add(x, y);
    }
  }
  return ink;
}

bool render(const Face& face, FT_UInt index, int width, int height, Ink& ink) {
  if (FT_Set_Pixel_Sizes(face.face, static_cast<FT_UInt>(width), static_cast<FT_UInt>(height)) != 0) return false;
  const FT_Int32 target = face.hinted ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL;
  if (FT_Load_Glyph(face.face, index, target | FT_LOAD_NO_BITMAP) != 0) return false;
  if (FT_Render_Glyph(face.face->glyph, face.hinted ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
  ink = ink_of(face.face->glyph);
  return true;
}

// The ink at the face's size, then drawn smaller while it is taller than a
// cell, narrower while it is wider than `widest`; false when `draw` fails.
template <typename Draw>
bool fitted_ink(const Face& face, int widest, Ink& ink, const Draw& draw) {
  int width = face.size, height = face.size;
  for (;;) {
    if (!draw(width, height, ink)) return false;
    if (ink.height() > cell_rows && height > smallest_size) {
      --height;
      width = std::min(width, height);
    } else if (ink.width() > widest && width > smallest_size) {
      --width;
    } else {
      return true;
    }
  }
}

// The ink across `span` columns of cells: moved up or down into the cells'
// rows where it reaches out of them (descenders go up as the launcher's own
// do) and centred across; `set(row, column)` gets each pixel that falls in.
template <typename Set>
void place_ink(const Ink& ink, int span, const Set& set) {
  if (ink.pixels.empty()) return;
  int first_row = baseline_row - 1 - ink.top;  // the cell row of the ink's top
  const int last_row = first_row + ink.height() - 1;
  if (first_row < 0) first_row = 0;
  else if (last_row >= cell_rows) first_row = std::max(cell_rows - ink.height(), 0);
  const int first_column = std::max((span - ink.width()) / 2, 0);
  for (const auto& [x, y] : ink.pixels) {
    const int row = first_row + (ink.top - y), column = first_column + (x - ink.left);
    if (row >= 0 && row < cell_rows && column >= 0 && column < span) set(row, column);
  }
}

// The glyph in the cell, no wider than a letter may be.
std::optional<LauncherGlyph> draw_in_cell(const Face& face, FT_UInt index) {
  Ink ink;
  if (!fitted_ink(face, widest, ink, [&](int width, int height, Ink& out) {
        return render(face, index, width, height, out);
      }))
    return std::nullopt;
  LauncherGlyph glyph{};
  place_ink(ink, 8, [&](int row, int column) { glyph[static_cast<std::size_t>(row)] |= static_cast<u8>(0x80u >> column); });
  return glyph;
}

// The grey of a run's glyphs, summed where they overlap, and the ink it makes.
class RunCoverage {
 public:
  void add(const FT_Bitmap& bitmap, int left, int top) {
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned column = 0; column < bitmap.width; ++column)
        if (line[column] != 0)  // rows above the baseline's row, as ink_of counts them
          grey_[{left + static_cast<int>(column), top - 1 - static_cast<int>(row)}] += line[column];
    }
  }

  Ink ink() const {
    Ink ink;
    for (const auto& [at, value] : grey_) {
      if (value < grey_threshold) continue;
      const auto [x, y] = at;
      ink.add(x, y);
    }
    return ink;
  }

 private:
  std::map<std::pair<int, int>, unsigned> grey_;
};

struct HbFont {
  hb_font_t* font;
  ~HbFont() { hb_font_destroy(font); }
};
struct HbBuffer {
  hb_buffer_t* buffer = hb_buffer_create();
  ~HbBuffer() { hb_buffer_destroy(buffer); }
};

// The pixels of a run of letters laid out by the font's shaping, relative to
// the pen where the run starts on the baseline: the glyphs HarfBuzz picks for
// it (joined forms, ligatures), right to left, each at the position it gives
// (26.6 pixels at the face's size, kept to the fraction), their outlines
// unhinted. The grey of all glyphs is summed before a pixel is judged, so
// that where two joined letters meet, the stroke goes on across the seam.
// False when the font lacks a letter of the run.
bool lay_out_run(const Face& face, std::span<const u32> run, int width, int height, Ink& ink) {
  if (run.size() > static_cast<std::size_t>(INT_MAX / 2)) return false;
  if (FT_Set_Pixel_Sizes(face.face, static_cast<FT_UInt>(width), static_cast<FT_UInt>(height)) != 0) return false;
  // Made after the size is set: HarfBuzz takes its scale from the face's size.
  const HbFont font{hb_ft_font_create_referenced(face.face)};
  const HbBuffer buffer;
  hb_buffer_add_utf32(buffer.buffer, run.data(), static_cast<int>(run.size()), 0, static_cast<int>(run.size()));
  hb_buffer_set_direction(buffer.buffer, HB_DIRECTION_RTL);
  hb_buffer_set_script(buffer.buffer, HB_SCRIPT_ARABIC);
  hb_shape(font.font, buffer.buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer.buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.buffer, &count);
  if (count == 0 && !run.empty()) return false;
  RunCoverage coverage;
  FT_Pos pen = 0;
  const FT_GlyphSlot slot = face.face->glyph;
  for (unsigned i = 0; i < count; ++i) {
    if (glyphs[i].codepoint == 0) return false;  // a letter the font hasn't
    if (FT_Load_Glyph(face.face, glyphs[i].codepoint, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        slot->format != FT_GLYPH_FORMAT_OUTLINE)
      return false;
    FT_Outline_Translate(&slot->outline, pen + positions[i].x_offset, positions[i].y_offset);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
      return false;
    coverage.add(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
    pen += positions[i].x_advance;
  }
  ink = coverage.ink();
  return true;
}

// The run in its cells, one glyph a cell, leftmost first: drawn smaller while
// it is taller than a cell, narrower while it is wider than its cells less
// the column left before the next letter; then placed in the cells' rows as
// one letter is (draw_in_cell) and centred across them.
std::optional<std::vector<LauncherGlyph>> draw_run_in_cells(const Face& face, std::span<const u32> run) {
  const int span = 8 * static_cast<int>(run.size());
  Ink ink;
  if (!fitted_ink(face, span - 1, ink, [&](int width, int height, Ink& out) {
        return lay_out_run(face, run, width, height, out);
      }))
    return std::nullopt;
  std::vector<LauncherGlyph> cells(run.size());
  place_ink(ink, span, [&](int row, int column) {
    cells[static_cast<std::size_t>(column / 8)][static_cast<std::size_t>(row)] |= static_cast<u8>(0x80u >> (column % 8));
  });
  return cells;
}

// The pixel size at which the font's capitals are seven rows high: from the
// height of its "H", or from its ascent and descent when it has none.
int size_for_capitals(FT_Face face) {
  double size = 10;
  const FT_UInt h = FT_Get_Char_Index(face, 'H');
  if (h != 0 && FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE) == 0 && face->glyph->metrics.horiBearingY > 0) {
    size = capital_rows * static_cast<double>(face->units_per_EM) /
           static_cast<double>(face->glyph->metrics.horiBearingY);
  } else if (face->ascender - face->descender > 0) {
    size = cell_rows * static_cast<double>(face->units_per_EM) / static_cast<double>(face->ascender - face->descender);
  }
  return std::clamp(static_cast<int>(std::lround(size)), smallest_size, 4 * cell_rows);
}

bool has_table(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

}  // namespace

struct SystemFonts::State {
  std::mutex mutex;
  FcConfig* config = nullptr;
  FcFontSet* candidates = nullptr;  // the fonts in order of preference, made on first use
  bool sorted = false;
  FT_Library library = nullptr;
  bool library_tried = false;
  std::map<std::pair<std::string, int>, Face> faces;
  std::unordered_map<u32, std::optional<Made>> made;
  static constexpr std::size_t kept_runs = 512;
  std::map<std::vector<u32>, std::optional<std::vector<LauncherGlyph>>> runs;

  ~State() {
    for (auto& [key, face] : faces)
      if (face.face != nullptr) FT_Done_Face(face.face);
    if (library != nullptr) FT_Done_FreeType(library);
    if (candidates != nullptr) FcFontSetDestroy(candidates);
    if (config != nullptr) FcConfigDestroy(config);
  }

  // Every font fontconfig offers, sans faces first, then the ones most like
  // an upright regular sans face.
  FcFontSet* fonts() {
    if (sorted || config == nullptr) return candidates;
    sorted = true;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    candidates = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    return candidates;
  }

  Face* face(const std::string& file, int index) {
    const auto key = std::make_pair(file, index);
    if (const auto found = faces.find(key); found != faces.end()) return found->second.face ? &found->second : nullptr;
    Face& entry = faces[key];
    if (!library_tried) {
      library_tried = true;
      if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    if (library == nullptr || FT_New_Face(library, file.c_str(), index, &entry.face) != 0) {
      entry.face = nullptr;
      return nullptr;
    }
    if (!FT_IS_SCALABLE(entry.face)) {
      FT_Done_Face(entry.face);
      entry.face = nullptr;
      return nullptr;
    }
    entry.size = size_for_capitals(entry.face);
    entry.hinted = has_table(entry.face, TTAG_fpgm) || has_table(entry.face, TTAG_prep);
    return &entry;
  }

  // The face of a font that fontconfig says has every one of the letters,
  // when it is scalable and FreeType loads it.
  Face* face_with(FcPattern* font, std::span<const u32> codes, std::string& file) {
    FcCharSet* characters = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch) return nullptr;
    for (const u32 code : codes)
      if (!FcCharSetHasChar(characters, code)) return nullptr;
    FcBool scalable = FcFalse;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) return nullptr;
    FcChar8* name = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &name) != FcResultMatch || name == nullptr) return nullptr;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    file = reinterpret_cast<const char*>(name);
    return face(file, index);
  }

  std::optional<Made> make(u32 code) {
    FcFontSet* set = fonts();
    if (set == nullptr) return std::nullopt;
    std::string file;
    for (int i = 0; i < set->nfont; ++i) {
      Face* found = face_with(set->fonts[i], std::span(&code, 1), file);
      if (found == nullptr) continue;
      const FT_UInt glyph_index = FT_Get_Char_Index(found->face, code);
      if (glyph_index == 0) continue;
      if (std::optional<LauncherGlyph> glyph = draw_in_cell(*found, glyph_index)) return Made{*glyph, file};
    }
    return std::nullopt;
  }

  // From the first font that has every letter of the run and shapes it
  // without a missing glyph.
  std::optional<std::vector<LauncherGlyph>> make_run(std::span<const u32> run) {
    FcFontSet* set = fonts();
    if (set == nullptr || run.empty()) return std::nullopt;
    std::string file;
    for (int i = 0; i < set->nfont; ++i) {
      Face* found = face_with(set->fonts[i], run, file);
      if (found == nullptr) continue;
      if (std::optional<std::vector<LauncherGlyph>> cells = draw_run_in_cells(*found, run)) return cells;
    }
    return std::nullopt;
  }

  const std::optional<std::vector<LauncherGlyph>>& run_for(std::span<const u32> run) {
    std::vector<u32> key(run.begin(), run.end());
    if (const auto found = runs.find(key); found != runs.end()) return found->second;
    // The launcher shows a few names at a time; a long browse through folders
    // starts the store again rather than keep every name seen.
    if (runs.size() >= kept_runs) runs.clear();
    return runs.emplace(std::move(key), make_run(run)).first->second;
  }

  const std::optional<Made>& made_for(u32 code) {
    if (const auto found = made.find(code); found != made.end()) return found->second;
    return made.emplace(code, make(code)).first->second;
  }
};

SystemFonts::SystemFonts(std::unique_ptr<State> state) : state_(std::move(state)) {}
SystemFonts::~SystemFonts() = default;

std::unique_ptr<SystemFonts> SystemFonts::installed() {
  auto state = std::make_unique<State>();
  state->config = FcInitLoadConfigAndFonts();
  return std::unique_ptr<SystemFonts>(new SystemFonts(std::move(state)));
}

std::unique_ptr<SystemFonts> SystemFonts::from_configuration(const std::string& file) {
  auto state = std::make_unique<State>();
  state->config = FcConfigCreate();
  if (state->config != nullptr &&
      (!FcConfigParseAndLoad(state->config, reinterpret_cast<const FcChar8*>(file.c_str()), FcFalse) ||
       !FcConfigBuildFonts(state->config))) {
    FcConfigDestroy(state->config);
    state->config = nullptr;
  }
  return std::unique_ptr<SystemFonts>(new SystemFonts(std::move(state)));
}

std::unique_ptr<SystemFonts> SystemFonts::none() {
  return std::unique_ptr<SystemFonts>(new SystemFonts(std::make_unique<State>()));
}

const LauncherGlyph* SystemFonts::glyph(u32 code) {
  std::lock_guard lock(state_->mutex);
  const std::optional<Made>& made = state_->made_for(code);
  return made ? &made->glyph : nullptr;
}

std::optional<std::vector<LauncherGlyph>> SystemFonts::shaped_run(std::span<const u32> run) {
  std::lock_guard lock(state_->mutex);
  return state_->run_for(run);
}

std::optional<std::string> SystemFonts::font_file(u32 code) {
  std::lock_guard lock(state_->mutex);
  const std::optional<Made>& made = state_->made_for(code);
  if (!made) return std::nullopt;
  return made->file;
}

namespace {

std::mutex fonts_mutex;
std::unique_ptr<SystemFonts> process_fonts;

}  // namespace

SystemFonts& launcher_system_fonts() {
  std::lock_guard lock(fonts_mutex);
  if (!process_fonts) process_fonts = SystemFonts::installed();
  return *process_fonts;
}

std::unique_ptr<SystemFonts> replace_launcher_system_fonts(std::unique_ptr<SystemFonts> fonts) {
  std::lock_guard lock(fonts_mutex);
  std::swap(process_fonts, fonts);
  return fonts;
}

}  // namespace recomp
