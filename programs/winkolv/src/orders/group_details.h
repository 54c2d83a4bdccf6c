// Group sets: the group detail records, their building from the selection,
// the spreading of an order point over a set, and the passing of an order to
// the other groups of a set.
#pragma once

#include "layout/layout.h"

namespace kolv {

// A group detail record: the leading group, then 240 member groups (255 =
// free or empty), then three bytes nothing uses.
inline constexpr u32 GROUP_DETAIL_COUNT = 240;
inline constexpr u32 GROUP_DETAIL_SIZE = 244;
inline constexpr u32 GROUP_DETAIL_MEMBERS = 240;
inline constexpr u8 NO_GROUP_ENTRY = 255;
// The spots an order point may move to.
inline constexpr u32 ORDER_SPOT_COUNT = 240;
inline constexpr u32 ORDER_SPOT_ATTEMPTS = 1200;

template <class L> void clear_group_detail_table(CpuState& c);
template <class L> void find_group_detail_record(CpuState& c);
template <class L> void remove_id_from_list(CpuState& c);
template <class L> void dissolve_group_detail_record(CpuState& c);
template <class L> void find_group_detail_record_of_object(CpuState& c);

template <class L> void update_group_set_on_select(CpuState& c);
template <class L> void add_object_group_to_set(CpuState& c);
template <class L> void handle_group_already_in_set(CpuState& c);

template <class L> void spread_order_point(CpuState& c);
template <class L> void clear_order_spots(CpuState& c);
template <class L> void check_order_spot(CpuState& c);

template <class L> void pass_order_to_group_set(CpuState& c);
template <class L> void prepare_group_order(CpuState& c);
template <class L> void prepare_group_order_structure_case(CpuState& c);
template <class L> void prepare_group_order_image_case(CpuState& c);
template <class L> void prepare_group_order_group_case(CpuState& c);
template <class L> void prepare_group_order_point_case(CpuState& c);
template <class L> void prepare_group_order_member_case(CpuState& c);

}  // namespace kolv
