// The translated routines of the DOS release's start-up, files and memory.
#include "dos_startup/devices.h"
#include "function_tables.h"

namespace kolv {

// The device layer: text screen, keyboard, key reading, timer and mouse.
static constexpr recomp::FunctionEntry dos_devices_functions[] = {
    {Dos::park_text_cursor.address, &park_text_cursor},
    {Dos::report_com_port_types.address, &report_com_port_types},
    {Dos::print_com_port_line.address, &print_com_port_line},
    {Dos::show_mouse_status_texts.address, &show_mouse_status_texts},
    {Dos::format_debug_words.address, &format_debug_words},
    {Dos::copy_text_screen.address, &copy_text_screen},
    {Dos::show_debug_number.address, &show_debug_number},
    {Dos::keyboard_irq_handler.address, &keyboard_irq_handler},
    {Dos::acknowledge_keyboard_irq.address, &acknowledge_keyboard_irq},
    {Dos::acknowledge_keyboard_irq_copy.address, &acknowledge_keyboard_irq_copy},
    {Dos::read_bios_key_dos.address, &read_bios_key_dos},
    {Dos::take_key_word_dos.address, &take_key_word_dos},
    {Dos::wait_for_key_dos.address, &wait_for_key_dos},
    {Dos::wait_for_input_dos.address, &wait_for_input_dos},
    {Dos::flush_bios_keyboard_dos.address, &flush_bios_keyboard_dos},
    {Dos::translate_key_dos.address, &translate_key_dos},
    {Dos::check_control_hotkeys_dos.address, &check_control_hotkeys_dos},
    {Dos::set_timer_rate_dos.address, &set_timer_rate_dos},
    {Dos::install_timer_handler_dos.address, &install_timer_handler_dos},
    {Dos::restore_timer_handler_dos.address, &restore_timer_handler_dos},
    {Dos::wait_ticks_dos.address, &wait_ticks_dos},
    {Dos::game_tick_dos.address, &game_tick_dos},
    {Dos::timer_irq_handler_dos.address, &timer_irq_handler_dos},
    {Dos::call_mouse_driver.address, &call_mouse_driver},
    {Dos::init_mouse_dos.address, &init_mouse_dos},
    {Dos::shut_down_mouse_dos.address, &shut_down_mouse_dos},
};

const SubsystemFunctions dos_startup_devices_table{
    "dos_startup devices",
    {dos_devices_functions},
    {},
};

}  // namespace kolv
