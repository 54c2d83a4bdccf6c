// The start state of the step-sequence tables at each level: a few template
// bytes that depend on whether the level's world type is 3, then the
// templates copied over their working records (bytes 0-66, so every mark a
// side left is undone) and the chosen records marked again.
#include <span>

#include "level_loading/level_data.h"

namespace kolv {

using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 copied_bytes = 67;
constexpr u32 group_stride = 67;
constexpr u32 group_working_records = 4;
constexpr u32 table_stride = 68;
constexpr u8 marked = 255;
constexpr u8 special_world_type = 3;

// The template bytes, by their offset in their template record.
constexpr u32 step_byte_9 = 9;
constexpr u32 step_byte_38 = 38;
constexpr u32 step_byte_39 = 39;
constexpr u32 step_byte_40 = 40;
constexpr u32 step_byte_42 = 42;
constexpr u32 table_2_second_template = 5;

// Per table, the records in the order they are restored, with their
// template record and their marks: up to two of the bytes 62-66, in call
// order (0 = none).
struct Restore {
  u32 record, template_record;
  u8 first, second;
};

constexpr Restore table_1_order[] = {
    {10, 0, 0, 0},   {11, 0, 66, 0},  {12, 0, 63, 66}, {13, 0, 66, 0}, {14, 0, 65, 66},
    {5, 0, 0, 0},    {6, 0, 62, 0},   {7, 0, 0, 0},    {8, 0, 64, 0},  {9, 0, 0, 0},
    {1, 0, 62, 0},   {2, 0, 63, 0},   {3, 0, 64, 0},   {4, 0, 65, 0},
};
constexpr Restore table_2_order[] = {
    {10, 0, 0, 0},   {11, 0, 66, 0},  {12, 0, 63, 66}, {13, 0, 66, 0},  {14, 0, 65, 66},
    {1, 0, 62, 66},  {2, 0, 63, 66},  {3, 0, 64, 66},  {4, 0, 65, 66},
    {6, 5, 62, 66},  {7, 5, 66, 0},   {8, 5, 64, 66},  {9, 5, 66, 0},
};
constexpr Restore table_3_order[] = {
    {10, 0, 66, 0},  {11, 0, 66, 0},  {12, 0, 63, 66}, {13, 0, 66, 0}, {14, 0, 65, 66},
    {5, 0, 0, 0},    {6, 0, 62, 0},   {7, 0, 0, 0},    {8, 0, 64, 0},  {9, 0, 0, 0},
    {1, 0, 62, 0},   {2, 0, 63, 0},   {3, 0, 64, 0},   {4, 0, 65, 0},
};

// A byte string move of the record's 67 bytes, leaving ESI, EDI and ECX as
// the move does.
void copy_record(CpuState& c, u32 from, u32 to) {
  c.esi = from;
  c.edi = to;
  for (u32 i = 0; i < copied_bytes; ++i) wr8(c, c.edi + i, rd8(c, c.esi + i));
  c.esi += copied_bytes;
  c.edi += copied_bytes;
  c.ecx = 0;
}

template <class L>
recomp::Routine mark_routine(u8 byte) {
  switch (byte) {
    case 62: return L::mark_step_byte_62;
    case 63: return L::mark_step_byte_63;
    case 64: return L::mark_step_byte_64;
    case 65: return L::mark_step_byte_65;
    default: return L::mark_step_byte_66;
  }
}

}  // namespace

template <class L>
void prepare_sequence_steps(CpuState& c) {
  constexpr recomp::Routine self = L::prepare_sequence_steps;
  recomp::function_entry(c, self);
  const bool special = rd8(c, current_level_record_address<L>(c) + LevelRecord::world_type) == special_world_type;
  const u8 flag = special ? marked : 0;
  const u32 group_3 = L::step_group_3;
  const u32 table_2_second = L::step_table_2 + table_stride * table_2_second_template;
  wr8(c, group_3 + step_byte_9, flag);
  wr8(c, group_3 + step_byte_38, flag);
  wr8(c, group_3 + step_byte_39, flag);
  wr8(c, group_3 + step_byte_42, flag);
  wr8(c, group_3 + step_byte_40, marked);
  if (special) {
    put(c, L::step_template_byte_b, 12);
    put(c, L::step_template_byte_a, 0xF6);
  } else {
    put(c, L::step_template_byte_a, 0xF6);
    put(c, L::step_template_byte_b, 8);
  }
  put(c, L::step_template_byte_c, special ? 0 : 7);
  put(c, L::step_template_byte_d, special ? 0 : 4);
  put(c, L::step_template_byte_e, special ? 0 : 11);
  put(c, L::step_template_byte_f, special ? 0 : 16);
  wr8(c, L::step_table_2 + step_byte_9, flag);
  wr8(c, L::step_table_2 + step_byte_40, flag);
  wr8(c, table_2_second + step_byte_9, flag);
  wr8(c, table_2_second + step_byte_40, flag);
  GUEST_CALL(c, L::reset_sequence_steps, return_point(self, 1));
  recomp::guest_return(c);
}

template <class L>
void reset_sequence_steps(CpuState& c) {
  constexpr recomp::Routine self = L::reset_sequence_steps;
  recomp::function_entry(c, self);
  for (const u32 group : {L::step_group_1, L::step_group_2, L::step_group_3, L::step_group_4, L::step_group_5})
    for (u32 k = 1; k <= group_working_records; ++k) copy_record(c, group, group + group_stride * k);

  struct Table {
    u32 base;
    std::span<const Restore> order;
  };
  const Table tables[] = {{L::step_table_1, table_1_order},
                          {L::step_table_2, table_2_order},
                          {L::step_table_3, table_3_order}};
  u32 site = 1;
  for (const Table& t : tables) {
    for (const Restore& r : t.order) {
      const u32 record = t.base + table_stride * r.record;
      copy_record(c, t.base + table_stride * r.template_record, record);
      c.edi = record;
      for (const u8 byte : {r.first, r.second}) {
        if (byte == 0) break;
        GUEST_CALL(c, mark_routine<L>(byte), return_point(self, site++));
      }
    }
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(prepare_sequence_steps)
KOLV_FOR_BOTH_RELEASES(reset_sequence_steps)

}  // namespace kolv
