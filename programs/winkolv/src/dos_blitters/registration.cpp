// The translated routines of the DOS release's sprite blitters and serial
// port.
#include "dos_blitters/serial_port.h"
#include "function_tables.h"

namespace kolv {

// The serial link: the UART driver, its interrupt handler and the modem and
// driver-link connection steps.
static constexpr recomp::FunctionEntry dos_serial_link_routines[] = {
    {Dos::send_link_bytes.address, &send_link_bytes},
    {Dos::disable_transmit_interrupt.address, &disable_transmit_interrupt},
    {Dos::enable_transmit_interrupt.address, &enable_transmit_interrupt},
    {Dos::close_serial_port.address, &close_serial_port},
    {Dos::open_serial_port.address, &open_serial_port},
    {Dos::drop_dtr.address, &drop_dtr},
    {Dos::serial_interrupt_handler.address, &serial_interrupt_handler},
    {Dos::open_driver_link.address, &open_driver_link},
    {Dos::connect_modem.address, &connect_modem},
    {Dos::wait_frame_check_cancel.address, &wait_frame_check_cancel},
    {Dos::send_modem_command.address, &send_modem_command},
    {Dos::enter_modem_command_mode.address, &enter_modem_command_mode},
    {Dos::hang_up_modem.address, &hang_up_modem},
    {Dos::modem_failure_exit_a.address, &modem_failure_exit_a},
    {Dos::modem_failure_exit_b.address, &modem_failure_exit_b},
};

const SubsystemFunctions dos_blitters_serial_table{
    "DOS serial link",
    {dos_serial_link_routines},
    {},
};

}  // namespace kolv
