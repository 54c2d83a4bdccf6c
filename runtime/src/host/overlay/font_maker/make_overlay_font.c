/* Makes overlay_font_data.cpp, the overlay font's coverage atlas and glyph
 * table, from a TrueType face. Not part of the build; run it by hand when the
 * face or the packing changes:
 *
 *   cc -O2 make_overlay_font.c $(pkg-config --cflags --libs freetype2) -o make_overlay_font
 *   ./make_overlay_font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf > ../overlay_font_data.cpp
 *
 * The atlas is 42 rows high, three times the drawn size; every glyph sits on
 * the baseline at row 33 with one clear column on each side, so that linear
 * filtering never takes a neighbour's coverage. The coverage bytes are
 * written run-length coded: 0 n and 255 n stand for n bytes of 0 or 255
 * (n 1 to 255); any other byte stands for itself. */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { rows = 42, baseline = 33, pixel_size = 35, glyph_count = 191 };

struct glyph {
  unsigned code, x, width;
  int offset;
  unsigned advance;
};

static unsigned code_of(int i) { return i < 95 ? 32u + (unsigned)i : 160u + (unsigned)(i - 95); }

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_overlay_font <face.ttf>\n");
    return 2;
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) ||
      FT_Set_Pixel_Sizes(face, 0, pixel_size)) {
    fprintf(stderr, "can't open %s\n", argv[1]);
    return 1;
  }
  static struct glyph glyphs[glyph_count];
  static unsigned char* bitmaps[glyph_count];
  static int tops[glyph_count], heights[glyph_count], pitches[glyph_count];
  unsigned width = 0;
  for (int i = 0; i < glyph_count; ++i) {
    const unsigned code = code_of(i);
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) {
      fprintf(stderr, "no glyph for %u\n", code);
      return 1;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap* b = &slot->bitmap;
    glyphs[i].code = code;
    glyphs[i].x = width;
    glyphs[i].width = b->width + 2;
    glyphs[i].offset = slot->bitmap_left - 1;
    glyphs[i].advance = (unsigned)((slot->advance.x + 32) >> 6);
    tops[i] = baseline - slot->bitmap_top;
    heights[i] = (int)b->rows;
    pitches[i] = b->pitch;
    bitmaps[i] = malloc((size_t)b->rows * (size_t)abs(b->pitch) + 1);
    memcpy(bitmaps[i], b->buffer, (size_t)b->rows * (size_t)abs(b->pitch));
    width += glyphs[i].width;
  }
  unsigned char* atlas = calloc((size_t)width * rows, 1);
  for (int i = 0; i < glyph_count; ++i)
    for (int y = 0; y < heights[i]; ++y) {
      const int row = tops[i] + y;
      if (row < 0 || row >= rows) continue;
      for (unsigned x = 0; x + 2 < glyphs[i].width; ++x)
        atlas[(size_t)row * width + glyphs[i].x + 1 + x] = bitmaps[i][(size_t)y * (size_t)pitches[i] + x];
    }

  printf("// Made by font_maker/make_overlay_font.c from %s; don't edit.\n",
         strrchr(argv[1], '/') ? strrchr(argv[1], '/') + 1 : argv[1]);
  printf("#include \"host/overlay/overlay_font.h\"\n\nnamespace recomp {\n\n");
  printf("const u32 overlay_atlas_width = %u;\n\n", width);
  printf("const OverlayGlyph overlay_glyphs[overlay_glyph_count] = {\n");
  for (int i = 0; i < glyph_count; ++i)
    printf("    {%u, %u, %u, %d, %u},\n", glyphs[i].code, glyphs[i].x, glyphs[i].width, glyphs[i].offset,
           glyphs[i].advance);
  printf("};\n\nconst u8 overlay_atlas_runs[] = {\n");
  size_t n = (size_t)width * rows, i = 0, column = 0, count = 0;
  while (i < n) {
    const unsigned char v = atlas[i];
    char token[16];
    if (v == 0 || v == 255) {
      size_t run = 1;
      while (i + run < n && atlas[i + run] == v && run < 255) ++run;
      snprintf(token, sizeof token, "%u,%zu,", v, run);
      i += run;
      count += 2;
    } else {
      snprintf(token, sizeof token, "%u,", v);
      ++i;
      ++count;
    }
    if (column + strlen(token) > 116) {
      printf("\n");
      column = 0;
    }
    if (column == 0) {
      printf("    ");
      column = 4;
    }
    printf("%s", token);
    column += strlen(token);
  }
  printf("\n};\n\nconst std::size_t overlay_atlas_runs_size = sizeof overlay_atlas_runs;\n\n}  // namespace recomp\n");
  fprintf(stderr, "atlas %u x %d, %zu coded bytes\n", width, rows, count);
  return 0;
}
