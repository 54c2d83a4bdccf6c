// The computer player's deferred orders: every order of side 1 waits in a
// table of 240 entries (with a shadow copy checked when it falls due) for a
// delay that follows the computer player's reaction rate.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 DEFERRED_ORDER_COUNT = 240;
inline constexpr u32 DEFERRED_ORDER_SIZE = 16;

namespace DeferredOrder {
inline constexpr u32 countdown = 0;  // s32: passes still to wait
inline constexpr u32 group = 4;      // u32: the receiving group's record
inline constexpr u32 point = 8;      // u16 x, u16 y (one dword)
inline constexpr u32 third_word = 12;  // u16
inline constexpr u32 code = 14;      // u8: the order's code, `deferred_order_free` = free
}  // namespace DeferredOrder

inline constexpr u8 deferred_order_free = 255;

// Detail numbers of the consistency stop (game error 16).
namespace deferred_order_error {
inline constexpr u32 orderer_not_side_one = 1;
inline constexpr u32 codes_differ = 2;
inline constexpr u32 groups_differ = 3;
inline constexpr u32 member_not_side_one = 4;
inline constexpr u32 points_differ = 5;
inline constexpr u32 third_words_differ = 6;
}  // namespace deferred_order_error

template <class L> void defer_computer_order(CpuState& c);
template <class L> void claim_deferred_order_entry(CpuState& c);
template <class L> void count_down_deferred_orders(CpuState& c);
template <class L> void issue_deferred_order(CpuState& c);
template <class L> void group_record_of_object(CpuState& c);
template <class L> void release_deferred_order(CpuState& c);
template <class L> void group_has_deferred_order(CpuState& c);
template <class L> void clear_deferred_orders(CpuState& c);
template <class L> void raise_deferred_order_error(CpuState& c);

}  // namespace kolv
