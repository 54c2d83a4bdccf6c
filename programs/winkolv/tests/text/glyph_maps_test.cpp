// The glyph maps: every code of every map in both releases against the
// fonts' tables, and the family's contract (CF, ECX kept on a miss, the two
// globals always written, nothing else changed).
#include <map>
#include <set>

#include "text_fixture.h"

namespace kolv {
namespace {

using testing::TextTest;

// Runs the seven glyph-mapping routines over all 256 byte codes in each release and compares the
// registers and two globals with tables built here. The constant rows hold the DOS numbers; the
// table functions turn them into a map from code to expected glyph, adding a shift per font for
// Windows and then the codes and exceptions that only Windows has. A code absent from the finished
// table is an expected miss. Further tests hold the tables themselves against counts and literal
// numbers, so a slip in a shift shows up apart from the routines.
struct StringFontRow {
  u8 code;
  int font2;
  u32 font1;
  u8 raise, advance;
  u32 alternate;
  u8 alternate_raise, alternate_advance;
};
struct FrontendRow {
  u8 code;
  u32 variant0, variant84;
  u8 raise, advance;
};
// The glyph numbers are signed because -1 marks a code that one font has and the other lacks: 38
// is missing from the medium font, and 135 from the large one in the DOS rows.
struct CapitalsRow {
  u8 code;
  int large;
  u8 large_raise, large_advance;
  int medium;
  u8 medium_raise, medium_advance;
};

// code, font 2 glyph (-1: none), font 1 glyph, raise, advance, alternate glyph, raise, advance
constexpr StringFontRow string_font_rows_dos[] = {
    {2, -1, 5151, 1, 8, 7095, 1, 9},     {35, -1, 5152, 1, 6, 7096, 1, 7},    {36, -1, 5153, 1, 6, 7097, 1, 7},
    {38, -1, 5155, 1, 8, 7099, 1, 9},    {92, -1, 5158, 1, 7, 7102, 1, 8},    {94, -1, 5157, 1, 6, 7101, 1, 7},
    {95, -1, 5154, 1, 6, 7098, 1, 7},    {124, -1, 5159, 1, 2, 7103, 1, 3},   {126, -1, 5156, 1, 7, 7100, 1, 8},
    {128, 5112, 4835, 1, 5, 7173, 1, 6}, {129, 5108, 4831, 1, 4, 7169, 1, 5}, {130, 5125, 4848, 1, 5, 7186, 1, 5},
    {131, 5123, 4846, 1, 4, 7184, 1, 5}, {132, 5106, 4829, 1, 4, 7167, 1, 5}, {133, 5122, 4845, 1, 4, 7183, 1, 5},
    {135, 5124, 4847, 1, 4, 7185, 1, 5}, {136, 5127, 4850, 1, 5, 7188, 1, 5}, {138, 5126, 4849, 1, 5, 7187, 1, 5},
    {139, 5128, 4851, 1, 4, 7189, 1, 5}, {140, 5129, 4852, 1, 4, 7190, 1, 5}, {142, 5103, 4826, 1, 5, 7164, 1, 5},
    {145, 5133, 4856, 1, 5, 7182, 1, 7}, {146, 5121, 4844, 1, 6, 7194, 1, 7}, {147, 5130, 4853, 1, 4, 7191, 1, 5},
    {148, 5107, 4830, 1, 4, 7168, 1, 5}, {149, 5147, 4870, 1, 4, 7208, 1, 5}, {150, 5131, 4854, 1, 4, 7192, 1, 5},
    {151, 5148, 4871, 1, 4, 7209, 1, 5}, {153, 5104, 4827, 1, 5, 7165, 1, 5}, {154, 5105, 4828, 1, 5, 7166, 1, 5},
    {156, -1, 5160, 1, 8, 7104, 1, 9},   {160, 5140, 4863, 1, 4, 7201, 1, 5}, {161, 5141, 4864, 1, 3, 7202, 1, 4},
    {162, 5142, 4865, 1, 4, 7203, 1, 5}, {163, 5132, 4855, 1, 4, 7193, 1, 5}, {164, -1, 5150, 3, 4, 7094, 0, 4},
    {165, -1, 5149, 2, 5, 7093, 0, 5},   {168, 5143, 4866, 1, 5, 7204, 1, 6}, {173, 5144, 4867, 1, 2, 7205, 1, 3},
    {174, 5135, 4858, 1, 6, 7196, 1, 8}, {175, 5136, 4859, 1, 6, 7197, 1, 8}, {225, 5109, 4832, 1, 7, 7170, 1, 8},
    {248, 5134, 4857, 1, 3, 7195, 1, 5},
};
// These are final Windows numbers and must not be shifted again. None of the six codes occurs in
// the DOS rows, so adding them can't replace an entry.
constexpr StringFontRow string_font_rows_windows_only[] = {
    {127, 5125, 4844, 1, 5, 7262, 1, 6}, {143, 5152, 4871, 1, 5, 7289, 1, 6}, {198, 5177, 4886, 3, 4, 7303, 1, 6},
    {199, 5176, 4885, 3, 5, 7301, 1, 6}, {228, 5179, 4888, 3, 4, 7304, 1, 6}, {229, 5178, 4887, 3, 5, 7302, 1, 6},
};
// code, variant 0 glyph, variant 84 glyph, raise, advance (DOS; exceptions below)
constexpr FrontendRow frontend_rows_dos[] = {
    {35, 1096, 1108, 0, 6},  {36, 1097, 1109, 0, 6},  {38, 1099, 1111, 0, 8},  {64, 1095, 1107, 0, 8},
    {92, 1102, 1114, 0, 7},  {94, 1101, 1113, 0, 6},  {95, 1098, 1110, 0, 6},  {124, 1103, 1115, 0, 2},
    {126, 1100, 1112, 0, 7}, {128, 1010, 1056, 1, 5}, {129, 1006, 1052, 1, 4}, {130, 1023, 1069, 1, 5},
    {131, 1021, 1067, 1, 4}, {132, 1004, 1050, 1, 4}, {133, 1020, 1066, 1, 4}, {135, 1022, 1068, 1, 4},
    {136, 1025, 1071, 1, 5}, {138, 1024, 1070, 1, 5}, {139, 1026, 1072, 1, 4}, {140, 1027, 1073, 1, 4},
    {142, 1001, 1047, 1, 5}, {145, 1031, 1077, 1, 5}, {146, 1019, 1065, 1, 6}, {147, 1028, 1074, 1, 4},
    {148, 1005, 1051, 1, 4}, {149, 1045, 1091, 1, 4}, {150, 1029, 1075, 1, 4}, {151, 1046, 1092, 1, 4},
    {153, 1002, 1048, 1, 5}, {154, 1003, 1049, 1, 5}, {156, 1104, 1116, 0, 8}, {160, 1038, 1084, 1, 4},
    {161, 1039, 1085, 1, 3}, {162, 1040, 1086, 1, 4}, {163, 1030, 1076, 1, 4}, {164, 1094, 1106, 3, 4},
    {165, 1093, 1105, 3, 4}, {168, 1041, 1087, 1, 5}, {173, 1042, 1088, 1, 2}, {174, 1033, 1079, 1, 6},
    {175, 1034, 1080, 1, 6}, {225, 1007, 1053, 1, 3}, {248, 1032, 1078, 1, 7},
};
// Final numbers too, without the step of 1 that the DOS rows get on Windows. The raise holds for
// both variants except at code 198, which frontend_table lowers to 3 for variant 84.
constexpr FrontendRow frontend_rows_windows_only[] = {
    {127, 1009, 1055, 1, 5}, {143, 1036, 1082, 1, 5}, {198, 1120, 1124, 4, 4},
    {199, 1119, 1123, 4, 5}, {228, 1122, 1126, 4, 4}, {229, 1121, 1125, 4, 5},
};
// code, large glyph (-1: none), raise, advance, medium glyph, raise, advance (DOS; exceptions below)
constexpr CapitalsRow capitals_rows_dos[] = {
    {38, 6421, 0, 22, -1, 0, 0},     {128, 6417, 5, 19, 6488, 1, 14}, {129, 6404, 5, 23, 6475, 4, 15},
    {130, 6407, 5, 18, 6478, 4, 14}, {131, 6418, 5, 21, 6489, 4, 16}, {132, 6402, 5, 22, 6473, 4, 16},
    {133, 6405, 5, 22, 6476, 4, 16}, {135, -1, 5, 19, 6488, 4, 14},   {136, 6408, 5, 17, 6479, 4, 14},
    {138, 6406, 5, 18, 6477, 4, 14}, {139, 6409, 5, 17, 6480, 4, 11}, {140, 6419, 5, 13, 6490, 4, 10},
    {142, 6402, 5, 22, 6473, 4, 16}, {147, 6414, 5, 20, 6485, 4, 15}, {148, 6403, 5, 21, 6474, 4, 14},
    {149, 6411, 5, 21, 6482, 4, 15}, {150, 6413, 5, 23, 6484, 4, 15}, {151, 6420, 5, 23, 6491, 4, 15},
    {153, 6403, 5, 21, 6474, 4, 14}, {154, 6404, 5, 23, 6475, 4, 15}, {160, 6416, 5, 22, 6487, 4, 16},
    {161, 6410, 5, 12, 6481, 4, 10}, {162, 6415, 5, 21, 6486, 4, 15}, {163, 6412, 5, 22, 6483, 4, 15},
};
// Final Windows numbers with no -1 among them. Codes 198 and 199 share a glyph in each font, and
// so do 228 and 229.
constexpr CapitalsRow capitals_rows_windows_only[] = {
    {127, 6493, 5, 22, 6566, 4, 16}, {143, 6504, 5, 22, 6577, 4, 16}, {198, 6510, 5, 22, 6581, 3, 16},
    {199, 6510, 5, 22, 6581, 3, 16}, {228, 6511, 5, 22, 6582, 1, 16}, {229, 6511, 5, 22, 6582, 1, 16},
};

// What a map must report for a matched code: the number in ECX, the raise and the advance in the
// two globals.
struct Glyph {
  u32 number;
  u8 raise, advance;
};
using Table = std::map<u8, Glyph>;

enum class Map { font2, font1, font1_alternate, frontend, frontend_alternate, large, medium };

struct MapUnderTest {
  const char* name;
  Map map;
  u32 start;  // the advance a map reports on no match
};
// The advance on a miss differs by map, so it can't be one constant in the test: 1 for the font 1
// alternate, 3 for the two capitals fonts, 0 for the others.
constexpr MapUnderTest all_maps[] = {
    {"font 2", Map::font2, 0},
    {"font 1", Map::font1, 0},
    {"font 1 alternate", Map::font1_alternate, 1},
    {"front-end", Map::frontend, 0},
    {"front-end alternate", Map::frontend_alternate, 0},
    {"large", Map::large, 3},
    {"medium", Map::medium, 3},
};

// The routines are members of the release type, so the release is a template argument while the
// map is picked at run time. That lets one loop cover all the maps.
template <class L>
recomp::Routine routine_of(Map map) {
  switch (map) {
    case Map::font2:
      return L::map_font2_glyph;
    case Map::font1:
      return L::map_font1_glyph;
    case Map::font1_alternate:
      return L::map_font1_alt_glyph;
    case Map::frontend:
      return L::map_frontend_glyph;
    case Map::frontend_alternate:
      return L::map_frontend_alt_glyph;
    case Map::large:
      return L::map_large_font_glyph;
    case Map::medium:
      return L::map_medium_font_glyph;
  }
  return {};
}

// The string fonts' Windows glyphs: font 2 +15, font 1 +15 for the signs
// below 128 and 156, 164, 165 and +11 for the letters, the alternate +91.
Table string_font_table(Map map, bool dos) {
  Table table;
  // Adds one row for the map asked for. windows_numbers marks a row whose numbers are final, which
  // keeps its shift at 0.
  const auto add = [&](const StringFontRow& r, bool windows_numbers) {
    // Font 1 needs two shifts: code 35 goes from 5152 to 5167 (+15), code 132 from 4829 to 4840
    // (+11).
    const u32 font1_shift = (r.code < 128 || r.code == 156 || r.code == 164 || r.code == 165) ? 15 : 11;
    const u32 shift = windows_numbers ? 0 : dos ? 0 : map == Map::font2 ? 15 : map == Map::font1 ? font1_shift : 91;
    // The test for -1 comes before the cast, which would turn it into a huge glyph number. A code
    // skipped here is then expected to miss in font 2.
    if (map == Map::font2 && r.font2 >= 0) table[r.code] = {static_cast<u32>(r.font2) + shift, r.raise, r.advance};
    if (map == Map::font1) table[r.code] = {r.font1 + shift, r.raise, r.advance};
    if (map == Map::font1_alternate) table[r.code] = {r.alternate + shift, r.alternate_raise, r.alternate_advance};
  };
  for (const StringFontRow& r : string_font_rows_dos) add(r, false);
  if (!dos)
    for (const StringFontRow& r : string_font_rows_windows_only) add(r, true);
  return table;
}

Table frontend_table(bool variant84, bool dos) {
  Table table;
  // Both variants are one higher on Windows: code 132 in variant 0 is 1004 on DOS and 1005 on
  // Windows.
  for (const FrontendRow& r : frontend_rows_dos)
    table[r.code] = {(variant84 ? r.variant84 : r.variant0) + (dos ? 0 : 1), r.raise, r.advance};
  if (!dos) {
    // Code 164 has raise 3 on DOS but 0 on Windows, in both variants; 165 keeps its 3.
    table[164].raise = 0;
    for (const FrontendRow& r : frontend_rows_windows_only)
      table[r.code] = {variant84 ? r.variant84 : r.variant0, r.raise, r.advance};
    // Must follow the loop above, which stores the row's raise of 4 and would overwrite a 3 set
    // earlier.
    if (variant84) table[198].raise = 3;
  }
  // Holds in both releases: code 145 advances by 4 in variant 84 and by 5 in variant 0.
  if (variant84) table[145].advance = 4;
  return table;
}

Table capitals_table(bool large, bool dos) {
  Table table;
  // Code 132 shows both shifts: 6402 + 88 = 6490 in the large font, 6473 + 90 = 6563 in the medium
  // one.
  const u32 shift = dos ? 0 : large ? 88 : 90;
  for (const CapitalsRow& r : capitals_rows_dos) {
    const int glyph = large ? r.large : r.medium;
    if (glyph >= 0)
      table[r.code] = {static_cast<u32>(glyph) + shift, large ? r.large_raise : r.medium_raise,
                       large ? r.large_advance : r.medium_advance};
  }
  if (!dos) {
    // The DOS rows give the large font no code 135, so this adds an entry. 6505 is 6417 + 88, the
    // shifted glyph of code 128.
    if (large) table[135] = {6505, 5, 19};
    // The DOS row has raise 1 for this code; the other medium letters that come from the DOS rows
    // have 4 already.
    if (!large) table[128].raise = 4;
    // The Windows medium map must miss on 151, so the entry taken from the DOS row has to go.
    if (!large) table.erase(151);
    for (const CapitalsRow& r : capitals_rows_windows_only)
      table[r.code] = {static_cast<u32>(large ? r.large : r.medium), large ? r.large_raise : r.medium_raise,
                       large ? r.large_advance : r.medium_advance};
  }
  return table;
}

// Builds the table afresh on each call, so a caller that looks up many codes should keep the
// result, as the 256-code loop does.
Table expected_table(Map map, bool dos) {
  switch (map) {
    case Map::font2:
    case Map::font1:
    case Map::font1_alternate:
      return string_font_table(map, dos);
    case Map::frontend:
      return frontend_table(false, dos);
    case Map::frontend_alternate:
      return frontend_table(true, dos);
    case Map::large:
      return capitals_table(true, dos);
    case Map::medium:
      return capitals_table(false, dos);
  }
  return {};
}

template <class L>
using GlyphMaps = TextTest<L>;
TYPED_TEST_SUITE(GlyphMaps, testing::Releases);

TYPED_TEST(GlyphMaps, EveryCodeOfEveryMapFollowsItsTable) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const MapUnderTest& m : all_maps) {
    const Table table = expected_table(m.map, L::is_dos);
    // The counter is wider than a byte: a u8 would wrap from 255 to 0 and the loop would never
    // end.
    for (u32 code = 0; code < 256; ++code) {
      SCOPED_TRACE(::testing::Message() << m.name << " code " << code);
      // Poisoning comes first because it overwrites the input registers as well; the inputs are
      // set after it.
      this->t.poison_registers();
      // The code is in DL. The bits above it are junk that must neither affect the match nor
      // change.
      c.edx = 0xABCDEF00u | code;
      c.ecx = 0x5EC0DE00u;
      // CF enters as the code's lowest bit, so a map that leaves it alone is caught: 132 enters
      // with 0 and must leave with 1, 137 enters with 1 and must leave with 0.
      c.cf = static_cast<u8>(code & 1);
      // No row holds this value, so a map that skips writing either global fails, on a match or on
      // a miss.
      this->put(L::glyph_map_raise, 0x77777777);
      this->put(L::glyph_map_advance, 0x77777777);
      this->run(routine_of<L>(m.map));
      EXPECT_EQ(c.eax, 0x11110000u);
      EXPECT_EQ(c.edx, 0xABCDEF00u | code);
      EXPECT_EQ(c.ebx, 0x11110003u);
      EXPECT_EQ(c.ebp, 0x11110005u);
      EXPECT_EQ(c.esi, 0x11110006u);
      EXPECT_EQ(c.edi, 0x11110007u);
      const auto row = table.find(static_cast<u8>(code));
      if (row == table.end()) {
        EXPECT_EQ(c.cf, 0);
        EXPECT_EQ(c.ecx, 0x5EC0DE00u);
        EXPECT_EQ(this->get(L::glyph_map_raise), 0);
        EXPECT_EQ(this->get(L::glyph_map_advance), static_cast<i32>(m.start));
      } else {
        EXPECT_EQ(c.cf, 1);
        // The whole register is compared, so the upper half of the marker put in ECX must be gone
        // after a match.
        EXPECT_EQ(c.ecx, row->second.number);
        EXPECT_EQ(this->get(L::glyph_map_raise), row->second.raise);
        EXPECT_EQ(this->get(L::glyph_map_advance), row->second.advance);
      }
    }
  }
}

TYPED_TEST(GlyphMaps, TheStringFontsMatchTheirCountsOfCodes) {
  using L = TypeParam;
  // All 43 DOS rows have a font 1 glyph and 12 of them have no font 2 glyph, which leaves 31. The
  // six Windows-only rows make these 49 and 37.
  const std::pair<Map, std::size_t> counts[] = {{Map::font2, L::is_dos ? 31 : 37},
                                                {Map::font1, L::is_dos ? 43 : 49},
                                                {Map::font1_alternate, L::is_dos ? 43 : 49}};
  for (const auto& [map, count] : counts) EXPECT_EQ(expected_table(map, L::is_dos).size(), count);
  // The two front-end maps match the same codes in each release.
  std::set<u8> variant0, variant84;
  // Only the codes are collected, since the glyph numbers differ between the variants.
  for (const auto& [code, glyph] : expected_table(Map::frontend, L::is_dos)) variant0.insert(code);
  for (const auto& [code, glyph] : expected_table(Map::frontend_alternate, L::is_dos)) variant84.insert(code);
  EXPECT_EQ(variant0, variant84);
}

// A few rows as the fonts' descriptions give them, against the tables above.
TEST(GlyphMapTables, AgreeWithTheDescribedExamples) {
  // Literal numbers check the shifts independently: 5106 + 15 = 5121, 4829 + 11 = 4840, 5151 + 15
  // = 5166, 7167 + 91 = 7258.
  EXPECT_EQ(expected_table(Map::font2, true).at(132).number, 5106u);
  EXPECT_EQ(expected_table(Map::font2, false).at(132).number, 5121u);
  EXPECT_EQ(expected_table(Map::font1, false).at(132).number, 4840u);
  EXPECT_EQ(expected_table(Map::font1, false).at(2).number, 5166u);
  EXPECT_EQ(expected_table(Map::font1_alternate, false).at(132).number, 7258u);
  EXPECT_EQ(expected_table(Map::font1, false).at(35).number, 5167u);
  EXPECT_EQ(expected_table(Map::frontend, false).at(164).raise, 0);
  EXPECT_EQ(expected_table(Map::frontend, true).at(164).raise, 3);
  // The capitals-only fonts give upper and lower case one glyph.
  for (const bool dos : {true, false})
    for (const Map map : {Map::large, Map::medium}) {
      const Table t = expected_table(map, dos);
      EXPECT_EQ(t.at(142).number, t.at(132).number);
      EXPECT_EQ(t.at(153).number, t.at(148).number);
      EXPECT_EQ(t.at(154).number, t.at(129).number);
    }
  // These join a shifted DOS row to a number written out for Windows. For code 127 that is 6493,
  // equal to 6405 + 88 from code 133; for 143 it is 6577, equal to 6487 + 90 from code 160.
  EXPECT_EQ(expected_table(Map::large, false).at(135).number, expected_table(Map::large, false).at(128).number);
  EXPECT_EQ(expected_table(Map::large, false).at(127).number, expected_table(Map::large, false).at(133).number);
  EXPECT_EQ(expected_table(Map::medium, false).at(143).number, expected_table(Map::medium, false).at(160).number);
}

// A map called after another overwrites both globals.
TYPED_TEST(GlyphMaps, AMissAfterAMatchClearsTheGlobals) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Code 35 is in font 1, with raise 1 and advance 6, but not in font 2, so the same input gives a
  // match and then a miss.
  c.edx = 35;
  this->run(L::map_font1_glyph);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(this->get(L::glyph_map_advance), 6);
  // EDX isn't loaded again: this call relies on the first map having kept it.
  this->run(L::map_font2_glyph);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(this->get(L::glyph_map_raise), 0);
  EXPECT_EQ(this->get(L::glyph_map_advance), 0);
}

}  // namespace
}  // namespace kolv
