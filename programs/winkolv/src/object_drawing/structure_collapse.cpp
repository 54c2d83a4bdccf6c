// When a structure is demolished its pieces fly apart: each piece is an
// effect thrown from a point of the structure. A builder of the structure's
// class sets up one of the four object draw lists and throws its pieces,
// whose effects then record their paths into the list, one row of entries
// per recorded frame. A fifth builder throws four pieces that record
// nothing.
#include "object_drawing/structure_collapse.h"

#include <span>

#include "object_drawing/object_draw_list.h"
#include "object_drawing/structure_fields.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::wr16;
using recomp::wr32;

namespace {

namespace SR = StructureRecord;
namespace DL = ObjectDrawList;

constexpr u16 effect_origin_x = 160;  // map point less this is the effect's point
constexpr u16 effect_origin_y = 92;
constexpr u8 piece_spawn_flags = 12;
constexpr u8 records_path = 4;  // the piece effect's "record the path" bit

// One piece: its offset from the structure's corner, its effect attribute
// and its image in each release.
struct Piece {
  u16 dx, dy;
  u8 attribute;
  u16 dos_image, win_image;
};

constexpr Piece list_1_pieces[] = {
    {13, 29, 0, 2875, 2886},  {38, 55, 0, 2897, 2908},  {14, 47, 0, 2121, 2132},  {10, 14, 7, 2091, 2102},
    {16, 64, 0, 2107, 2118},  {26, 84, 0, 2123, 2134},  {23, 84, 0, 2123, 2134},  {20, 84, 0, 2123, 2134},
    {17, 84, 0, 2123, 2134},  {14, 84, 0, 2123, 2134},  {11, 84, 0, 2123, 2134},  {34, 30, 0, 2903, 2914},
    {38, 30, 0, 2903, 2914},  {42, 30, 0, 2903, 2914},  {46, 30, 0, 2903, 2914},  {50, 30, 0, 2903, 2914},
    {54, 30, 0, 2903, 2914},  {0, 16, 11, 1210, 1219},  {16, 48, 11, 1222, 1231}, {0, 16, 11, 1222, 1231},
    {0, 16, 11, 1210, 1219},  {24, 56, 11, 1210, 1219}, {0, 48, 11, 1222, 1231},
};
constexpr Piece list_2_pieces[] = {
    {16, 64, 0, 2119, 2130}, {14, 48, 0, 2110, 2121}, {13, 63, 0, 2115, 2126}, {12, 70, 0, 2117, 2128},
    {22, 55, 0, 2113, 2124}, {10, 15, 7, 2099, 2110}, {0, 16, 11, 1210, 1219}, {8, 32, 11, 1222, 1231},
    {0, 16, 11, 1210, 1219}, {0, 16, 11, 1222, 1231}, {0, 64, 11, 1210, 1219}, {0, 48, 11, 1222, 1231},
};
constexpr Piece list_3_pieces[] = {
    {61, 16, 0, 2884, 2895},  {61, 32, 0, 2885, 2896},  {18, 5, 0, 2905, 2916},   {16, 32, 0, 2907, 2918},
    {6, 16, 0, 2910, 2921},   {32, 0, 11, 1210, 1219},  {16, 0, 11, 1222, 1231},  {16, 32, 11, 1222, 1231},
    {0, 16, 11, 1222, 1231},  {32, 32, 11, 1210, 1219},
};
constexpr Piece list_4_pieces[] = {
    {18, 14, 0, 2875, 2886}, {16, 18, 0, 1488, 1499}, {41, 0, 0, 2891, 2902},  {16, 22, 0, 2914, 2925},
    {32, 0, 11, 1222, 1231}, {16, 0, 11, 1210, 1219}, {16, 32, 11, 1222, 1231}, {0, 16, 11, 1210, 1219},
};

template <class L>
constexpr u16 image_of(const Piece& p) {
  return L::is_dos ? p.dos_image : p.win_image;
}

template <class L>
void set_piece_parameters(CpuState& c, u8 records) {
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, piece_spawn_flags);
  put(c, L::effect_param_draw_flags, records);
}

// A list builder: the list's header from the structure's corner, then one
// recorded piece per entry of `pieces`, thrown whatever the effect setting.
template <class L>
void build_collapse_list(CpuState& c, recomp::Routine self, u32 list, std::span<const Piece> pieces) {
  c.eax = get(c, L::effects_off_flag);
  push32(c, c.eax);
  put(c, L::effects_off_flag, 0);
  const u32 record = c.ebp;
  const u16 x = rd16(c, record + SR::x);
  const u16 y = rd16(c, record + SR::y);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  put(c, L::working_point_x, x);
  put(c, L::working_point_y, y);
  set_piece_parameters<L>(c, records_path);
  c.edi = list;
  wr32(c, record + SR::linked_record, list);
  wr16(c, list + DL::corner_x_again, x);
  wr16(c, list + DL::corner_y_again, y);
  wr16(c, list + DL::corner_x, x);
  wr16(c, list + DL::corner_y, y);
  wr16(c, list + DL::parts, static_cast<u16>(pieces.size()));
  put(c, L::collapse_list_pointer, list);
  c.edi = list + OBJECT_DRAW_LIST_HEADER_SIZE;
  put(c, L::collapse_row_parts, static_cast<u8>(pieces.size()));
  put(c, L::collapse_entry_pointer, c.edi);
  u32 site = 1;
  for (const Piece& p : pieces) {
    recomp::set_ax(c, get(c, L::working_point_x) + p.dx);
    recomp::set_bx(c, get(c, L::working_point_y) + p.dy);
    put(c, L::part_attribute, p.attribute);
    put(c, L::part_image, image_of<L>(p));
    GUEST_CALL(c, L::record_draw_list_part, recomp::return_point(self, site++));
  }
  c.eax = pop32(c);
  put(c, L::effects_off_flag, recomp::al(c));
  recomp::guest_return(c);
}

// Four pieces that record nothing, each thrown from the last one's point;
// with effects off none starts, and the entry pointer of whatever list was
// set up last moves on all the same.
template <class L>
void throw_debris(CpuState& c, recomp::Routine self) {
  struct Throw {
    i16 dx, dy;
    u16 dos_image, win_image;
  };
  static constexpr Throw throws[] = {{20, 20, 1692, 1703}, {30, 0, 1704, 1715}, {0, 30, 1716, 1727}, {-25, -4, 1728, 1739}};
  set_piece_parameters<L>(c, 0);
  put(c, L::part_image, L::is_dos ? throws[0].dos_image : throws[0].win_image);
  put(c, L::part_attribute, 11);
  recomp::set_ax(c, rd16(c, c.ebp + SR::x));
  recomp::set_bx(c, rd16(c, c.ebp + SR::y));
  u32 site = 1;
  for (const Throw& t : throws) {
    recomp::set_ax(c, recomp::ax(c) + t.dx);
    recomp::set_bx(c, recomp::bx(c) + t.dy);
    put(c, L::part_image, L::is_dos ? t.dos_image : t.win_image);
    GUEST_CALL(c, L::record_draw_list_part, recomp::return_point(self, site++));
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void record_draw_list_part(CpuState& c) {
  constexpr recomp::Routine self = L::record_draw_list_part;
  recomp::function_entry(c, self);
  push32(c, c.eax);
  push32(c, c.ebx);
  c.ecx = 1;
  c.eax -= effect_origin_x;
  c.ebx -= effect_origin_y;
  put(c, L::effect_start_x, recomp::ax(c));
  put(c, L::effect_start_y, recomp::bx(c));
  GUEST_CALL(c, L::spawn_part_effects, recomp::return_point(self, 1));
  c.ebx = pop32(c);
  c.eax = pop32(c);
  put(c, L::collapse_entry_pointer, get(c, L::collapse_entry_pointer) + OBJECT_DRAW_LIST_ENTRY_SIZE);
  recomp::guest_return(c);
}

template <class L>
void build_collapse_list_1(CpuState& c) {
  recomp::function_entry(c, L::build_collapse_list_1);
  build_collapse_list<L>(c, L::build_collapse_list_1, L::object_draw_list_1, list_1_pieces);
}
template <class L>
void build_collapse_list_2(CpuState& c) {
  recomp::function_entry(c, L::build_collapse_list_2);
  build_collapse_list<L>(c, L::build_collapse_list_2, L::object_draw_list_2, list_2_pieces);
}
template <class L>
void build_collapse_list_3(CpuState& c) {
  recomp::function_entry(c, L::build_collapse_list_3);
  build_collapse_list<L>(c, L::build_collapse_list_3, L::object_draw_list_3, list_3_pieces);
}
template <class L>
void build_collapse_list_4(CpuState& c) {
  recomp::function_entry(c, L::build_collapse_list_4);
  build_collapse_list<L>(c, L::build_collapse_list_4, L::object_draw_list_4, list_4_pieces);
}

template <class L>
void spawn_collapse_debris(CpuState& c) {
  recomp::function_entry(c, L::spawn_collapse_debris);
  throw_debris<L>(c, L::spawn_collapse_debris);
}

void spawn_collapse_debris_copy(CpuState& c) {
  recomp::function_entry(c, Dos::spawn_collapse_debris_copy);
  throw_debris<Dos>(c, Dos::spawn_collapse_debris_copy);
}

KOLV_FOR_BOTH_RELEASES(record_draw_list_part)
KOLV_FOR_BOTH_RELEASES(build_collapse_list_1)
KOLV_FOR_BOTH_RELEASES(build_collapse_list_2)
KOLV_FOR_BOTH_RELEASES(build_collapse_list_3)
KOLV_FOR_BOTH_RELEASES(build_collapse_list_4)
KOLV_FOR_BOTH_RELEASES(spawn_collapse_debris)

}  // namespace kolv
