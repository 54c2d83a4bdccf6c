// Making a map item: a slot is taken, the item set up for its kind, its
// property bytes copied from a stats record, and a terrain code stamped
// under it; the enclosure flag; and the effect of a drop on blocked ground.
#include "map_items/map_items.h"

#include <initializer_list>
#include <utility>

#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "map_items/map_item_record.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// Creates a map item from a point in AX and BX, a kind in CX and a stats record number in DL.
// create_map_item takes a free slot, has init_map_item fill in the defaults for the kind, lets
// apply_stats_record replace the property bytes, and last saves and stamps the terrain cell. The
// kind also goes into globals that later steps read back, and some kinds take their properties
// from parameter groups that must be filled beforehand. The lost drop effect stands apart and only
// passes parameters to the effect spawner.
constexpr u32 closing_kind = 31;
constexpr u32 snapped_kind = 7;
constexpr u16 snap_mask = 0xFFF0;
constexpr u16 snapped_rise = 14;
constexpr u32 first_unstamped_kind = 71;
constexpr u32 last_unstamped_kind = 77;
constexpr u8 stamped_code = 46;
constexpr u8 small_item_code = 36;
constexpr u8 keep_cell_bit = 0x80;
constexpr u32 terrain_layer_offset = 0x4000;
constexpr u16 lower_stamp_offset = 16;
constexpr u8 frame_base_of_closing_kind = 30;

// Record 2, for example, starts 22000 + 2 * 42 = 22084 bytes into the type data block.
constexpr u32 stats_records_offset = 22000;
constexpr u32 stats_record_size = 42;
constexpr u8 no_stats_record = 255;

constexpr u8 default_property = 50;
constexpr u8 default_property_25 = 8;
constexpr u8 default_owner_side = 4;
constexpr u8 set_up_plain = 1;
constexpr u8 set_up_still = 0;
constexpr u8 set_up_parameter = 15;

constexpr u16 lost_drop_dx = 154;
constexpr u16 lost_drop_dy = 80;
constexpr u8 lost_drop_anim_delay = 0;
constexpr u8 lost_drop_flags = 12;
constexpr u8 lost_drop_last_frame = 5;
constexpr u32 lost_drop_effects = 64;

bool is_kind(u32 kind, std::initializer_list<u32> kinds) {
  for (const u32 k : kinds)
    if (kind == k) return true;
  return false;
}

// The six words of a parameter group into the item's property bytes.
template <class L>
void copy_parameter_words(CpuState& c, u32 item, u32 words) {
  // The first word is divided by 8 to fit a byte: 400 is stored as 50, and from 2048 on the high
  // bits are lost. The other words give only their low byte.
  wr8(c, item + MapItem::property_14, rd16(c, words) >> 3);
  wr8(c, item + MapItem::property_15, rd8(c, words + 2));
  wr8(c, item + MapItem::property_16, rd8(c, words + 4));
  wr8(c, item + MapItem::property_17, rd8(c, words + 6));
  wr8(c, item + MapItem::property_24, rd8(c, words + 8));
  wr8(c, item + MapItem::property_25, rd8(c, words + 10));
}

// The layer-2 cell of the point (AX, BX): a call of the tile cell routine.
template <class L>
[[nodiscard]] bool terrain_cell(CpuState& c, u16 x, u16 y, u32 return_address) {
  // Leaves the cell's address in ESI for the caller, who must return at once on false.
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  GUEST_CALL_OR(c, L::tile_cell_address, return_address, false);
  c.esi += terrain_layer_offset;
  return true;
}

}  // namespace

template <class L>
void create_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::create_map_item;
  recomp::function_entry(c, self);
  put(c, L::creation_kind, recomp::cx(c));
  // init_map_item reads this flag, not its own kind argument, when it picks the frame base.
  put(c, L::creation_kind_flag, recomp::cx(c) == closing_kind ? 1 : 0);
  for (const u32 r : {c.eax, c.ebx, c.ecx, c.edx}) push32(c, r);
  GUEST_CALL(c, L::find_free_map_item, return_point(self, 1));
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  // Carry is still the slot search's answer here and goes back to the caller as the sign that
  // nothing was made.
  if (c.cf) {
    recomp::guest_return(c);
    return;
  }
  const u32 item = c.esi;
  const u16 kind = recomp::cx(c), x = recomp::ax(c), y = recomp::bx(c);
  wr32(c, item + MapItem::region, 0xFFFFFFFFu);
  wr16(c, item + MapItem::x, x);
  wr16(c, item + MapItem::y, y);
  wr8(c, item + MapItem::frame, 0);
  // DL holds the stats record number, but init_map_item takes y in EDX, so the register is put
  // aside and restored for apply_stats_record.
  push32(c, c.edx);
  c.edi = item;
  recomp::set_al(c, kind);
  c.ecx = x;
  c.edx = y;
  GUEST_CALL(c, L::init_map_item, return_point(self, 2));
  c.edx = pop32(c);
  // Must follow init_map_item, which writes six of the same property bytes and would undo the
  // record's values.
  GUEST_CALL(c, L::apply_stats_record, return_point(self, 3));
  const u8 flags = rd8(c, rd32(c, item + MapItem::descriptor) + MapItemDescriptor::flags);
  if (flags & map_item_selectable)
    wr8(c, item + MapItem::flags, rd8(c, item + MapItem::flags) | map_item_selectable_or_stamped);
  if (flags & map_item_stamps_terrain) {
    // The position is read back from the record because init_map_item may have moved it. The lower
    // stamp lands one 16-unit tile further down.
    u16 y = rd16(c, item + MapItem::y);
    if (flags & map_item_stamp_lower) y = static_cast<u16>(y + lower_stamp_offset);
    if (!terrain_cell<L>(c, rd16(c, item + MapItem::x), y, return_point(self, 4))) return;
    const u8 cell = rd8(c, c.esi);
    // The old cell is saved before it is overwritten. A cell of 0x85 becomes 0xAE, as only bit 7
    // survives the stamp.
    wr8(c, item + MapItem::saved_terrain, cell);
    wr8(c, c.esi, (cell & keep_cell_bit) | stamped_code);
    wr8(c, item + MapItem::flags, rd8(c, item + MapItem::flags) | map_item_selectable_or_stamped);
  } else if ((flags & map_item_box_code) <= 1) {
    if (!terrain_cell<L>(c, rd16(c, item + MapItem::x), rd16(c, item + MapItem::y), return_point(self, 5))) return;
    const u8 cell = rd8(c, c.esi);
    wr8(c, item + MapItem::saved_terrain, cell);
    // Kinds 71 to 77 have the cell saved but leave the terrain as it is.
    const u16 made = get(c, L::creation_kind);
    if (made < first_unstamped_kind || made > last_unstamped_kind)
      wr8(c, c.esi, (cell & keep_cell_bit) | small_item_code);
  }
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void init_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::init_map_item;
  recomp::function_entry(c, self);
  const u32 item = c.edi;
  const u32 kind = recomp::al(c);
  recomp::set_si(c, kind);
  // Kind 7 is aligned to the 16-unit grid and then raised: y = 100 becomes 96 - 14 = 82. This
  // comes before the enclosure test, which reads the position from the record.
  if (kind == snapped_kind) {
    wr16(c, item + MapItem::x, rd16(c, item + MapItem::x) & snap_mask);
    wr16(c, item + MapItem::y, (rd16(c, item + MapItem::y) & snap_mask) - snapped_rise);
  }
  wr32(c, item + MapItem::descriptor, map_item_descriptor<L>(kind));
  // The enclosure byte has to be cleared before flag_map_item_if_enclosed, which only adds its
  // bit.
  for (const u32 field : {MapItem::flags, MapItem::enclosure, MapItem::frame, MapItem::frame_base, MapItem::step})
    wr8(c, item + field, 0);
  // Blocks are 128 units square, 16 to a row: x = 300 and y = 600 give column 2, row 4 and block
  // 66. The coordinates are those passed in ECX and EDX, not the aligned ones.
  c.edx = ((c.edx >> 7) & 0x1FF) * 16 + ((c.ecx >> 7) & 0x1FF);
  wr8(c, item + MapItem::block, c.edx);
  GUEST_CALL(c, L::flag_map_item_if_enclosed, return_point(self, 1));
  if (is_kind(kind, {5, 21, 22, 23})) {
    copy_parameter_words<L>(c, item, L::item_params_a);
    wr8(c, item + MapItem::flags, map_item_parameter_group);
    wr8(c, item + MapItem::frame, 0);
    wr8(c, item + MapItem::frame_base, 0);
    wr8(c, item + MapItem::step, 0);
    wr8(c, item + MapItem::set_up, set_up_parameter);
  } else if (is_kind(kind, {8, 31, 24, 33, 37, 35, 26, 29})) {
    wr8(c, item + MapItem::flags, map_item_parameter_group);
    copy_parameter_words<L>(c, item, L::item_params_b);
    wr8(c, item + MapItem::frame, 0);
    // The flag is whatever create_map_item last stored, so a direct call of this routine depends
    // on that earlier value.
    wr8(c, item + MapItem::frame_base, get(c, L::creation_kind_flag) == 1 ? frame_base_of_closing_kind : 0);
    wr8(c, item + MapItem::step, 0);
    wr8(c, item + MapItem::set_up, set_up_parameter);
  } else {
    wr8(c, item + MapItem::flags, map_item_default_kind);
    for (const u32 field : {MapItem::property_14, MapItem::property_15, MapItem::property_16, MapItem::property_17,
                            MapItem::property_24})
      wr8(c, item + field, default_property);
    wr8(c, item + MapItem::property_25, default_property_25);
    wr8(c, item + MapItem::frame, 0);
    wr8(c, item + MapItem::frame_base, 0);
    wr8(c, item + MapItem::step, 0);
    wr8(c, item + MapItem::set_up, set_up_plain);
    // Of the three branches only this one writes the owner side; for the parameter kinds the byte
    // keeps its earlier content.
    wr8(c, item + MapItem::owner_side, default_owner_side);
    // These kinds lose the default flag and get set-up value 0, while 9 and 10 keep the flag and
    // change only the set-up value.
    if (is_kind(kind, {11, 12, 17})) {
      wr8(c, item + MapItem::flags, rd8(c, item + MapItem::flags) & ~map_item_default_kind);
      wr8(c, item + MapItem::set_up, set_up_still);
    } else if (is_kind(kind, {9, 10})) {
      wr8(c, item + MapItem::set_up, set_up_parameter);
    }
  }
  recomp::guest_return(c);
}

template <class L>
void apply_stats_record(CpuState& c) {
  recomp::function_entry(c, L::apply_stats_record);
  const u32 item = c.edi;
  const u8 index = recomp::dl(c);
  // Number 255 means no record: the properties are zeroed, not left at the defaults from
  // init_map_item.
  if (index == no_stats_record) {
    c.eax = 0;
    for (const u32 field : {MapItem::property_14, MapItem::property_15, MapItem::property_16, MapItem::property_17,
                            MapItem::property_24, MapItem::property_25, MapItem::property_30, MapItem::property_27,
                            MapItem::property_28, MapItem::property_29, MapItem::property_39})
      wr8(c, item + field, 0);
    recomp::guest_return(c);
    return;
  }
  c.esi = get(c, L::type_data_block) + stats_records_offset + index * stats_record_size;
  const u32 s = c.esi;
  // Scaled like the first parameter word: the 16-bit value at offset 2 is divided by 8 to fit the
  // byte.
  wr8(c, item + MapItem::property_14, rd16(c, s + 2) >> 3);
  // Byte 5 of the record feeds both property_15 and property_39.
  constexpr std::pair<u32, u32> copies[] = {
      {MapItem::property_15, 5},  {MapItem::property_16, 4},  {MapItem::property_17, 32}, {MapItem::property_24, 34},
      {MapItem::property_25, 35}, {MapItem::property_30, 36}, {MapItem::property_27, 37}, {MapItem::property_28, 38},
      {MapItem::property_29, 39}, {MapItem::property_39, 5}};
  for (const auto& [field, from] : copies) {
    recomp::set_al(c, rd8(c, s + from));
    wr8(c, item + field, recomp::al(c));
  }
  recomp::guest_return(c);
}

template <class L>
void flag_map_item_if_enclosed(CpuState& c) {
  constexpr recomp::Routine self = L::flag_map_item_if_enclosed;
  recomp::function_entry(c, self);
  const u32 item = c.edi;
  recomp::push_all_registers(c);
  recomp::set_ax(c, rd16(c, item + MapItem::x));
  recomp::set_bx(c, rd16(c, item + MapItem::y));
  GUEST_CALL(c, L::test_point_enclosed, return_point(self, 1));
  // The answer is taken from carry before the caller's registers are restored, so EDI and the
  // others come back unchanged.
  const bool enclosed = c.cf;
  recomp::pop_all_registers(c);
  if (enclosed) wr8(c, item + MapItem::enclosure, rd8(c, item + MapItem::enclosure) | map_item_enclosed);
  recomp::guest_return(c);
}

template <class L>
void spawn_lost_drop_effect(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_lost_drop_effect;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // The subtraction is done in 16 bits: 200 gives 46, while an x below 154 wraps to a large value,
  // 100 becoming 65482.
  recomp::set_ax(c, recomp::ax(c) - lost_drop_dx);
  recomp::set_bx(c, recomp::bx(c) - lost_drop_dy);
  put(c, L::effect_point_x, recomp::ax(c));
  put(c, L::effect_point_y, recomp::bx(c));
  put(c, L::effect_param_anim_delay, lost_drop_anim_delay);
  put(c, L::effect_param_flags, lost_drop_flags);
  // EBP must point to an object record on entry, as its side bits become the effect's draw flags.
  put(c, L::effect_param_draw_flags, rd8(c, c.ebp + ObjectRecord::flags98) & side_mask);
  put(c, L::effect_param_last_frame, lost_drop_last_frame);
  put(c, L::effect_param_image, L::lost_drop_effect_image);
  c.ecx = lost_drop_effects;
  GUEST_CALL(c, L::spawn_effects_forced, return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(create_map_item)
KOLV_FOR_BOTH_RELEASES(init_map_item)
KOLV_FOR_BOTH_RELEASES(apply_stats_record)
KOLV_FOR_BOTH_RELEASES(flag_map_item_if_enclosed)
KOLV_FOR_BOTH_RELEASES(spawn_lost_drop_effect)

}  // namespace kolv
