// The translated routines of orders, sides and announcements, by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "orders/order_submission.h"
#include "orders/settings.h"

namespace kolv {
namespace {

template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::run_link_sync.address, &run_link_sync<L>},
    {L::submit_order.address, &submit_order<L>},
    {L::build_order_packet.address, &build_order_packet<L>},
    {L::encode_link_frame.address, &encode_link_frame<L>},
    {L::decode_link_frame.address, &decode_link_frame<L>},
    {L::run_order_schedules.address, &run_order_schedules<L>},
    {L::empty_routine.address, &empty_routine<L::empty_routine>},
    {L::draw_image_at.address, &draw_image_at<L>},
    {L::add_image_offset.address, &add_image_offset<L>},
    {L::set_default_settings.address, &set_default_settings<L>},
    {L::checksum_level_table.address, &checksum_level_table<L>},
    {L::checksum_variable_list.address, &checksum_variable_list<L>},
    {L::checksum_block_25000.address, &checksum_block_25000<L>},
};

}  // namespace

const SubsystemFunctions orders_table{
    "orders, sides and announcements",
    {both_releases<Dos>},
    {both_releases<Win>},
};

}  // namespace kolv
