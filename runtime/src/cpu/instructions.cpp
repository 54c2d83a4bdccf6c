// Placeholder until the instruction routines are written.
#include "cpu/instructions.h"
#include "sys/panic.h"
namespace recomp {
void raise_guest_fault(CpuState& c, u32 address, std::string_view instruction) { panic("raise_guest_fault isn't built yet"); }
u32 read_io_port(CpuState& c, u16 port, unsigned width) { panic("read_io_port isn't built yet"); }
void write_io_port(CpuState& c, u16 port, unsigned width, u32 value) { panic("write_io_port isn't built yet"); }
void load_segment_register(CpuState& c, unsigned index, u16 selector) { panic("load_segment_register isn't built yet"); }
void raise_software_interrupt(CpuState& c, u8 vector) { panic("raise_software_interrupt isn't built yet"); }
void divide_u32(CpuState& c, u32 divisor) { panic("divide_u32 isn't built yet"); }
void divide_u16(CpuState& c, u32 divisor) { panic("divide_u16 isn't built yet"); }
void divide_u8(CpuState& c, u32 divisor) { panic("divide_u8 isn't built yet"); }
void divide_i32(CpuState& c, u32 divisor) { panic("divide_i32 isn't built yet"); }
void divide_i16(CpuState& c, u32 divisor) { panic("divide_i16 isn't built yet"); }
void divide_i8(CpuState& c, u32 divisor) { panic("divide_i8 isn't built yet"); }
u32 pack_eflags(const CpuState& c) { panic("pack_eflags isn't built yet"); }
void unpack_eflags(CpuState& c, u32 value) { panic("unpack_eflags isn't built yet"); }
void push_all_registers(CpuState& c) { panic("push_all_registers isn't built yet"); }
void pop_all_registers(CpuState& c) { panic("pop_all_registers isn't built yet"); }
void move_string(CpuState& c, unsigned width, unsigned repeat) { panic("move_string isn't built yet"); }
void store_string(CpuState& c, unsigned width, unsigned repeat) { panic("store_string isn't built yet"); }
void load_string(CpuState& c, unsigned width, unsigned repeat) { panic("load_string isn't built yet"); }
void scan_string(CpuState& c, unsigned width, unsigned repeat) { panic("scan_string isn't built yet"); }
void compare_strings(CpuState& c, unsigned width, unsigned repeat) { panic("compare_strings isn't built yet"); }
double load_guest_float(CpuState& c, u32 address) { panic("load_guest_float isn't built yet"); }
double load_guest_double(CpuState& c, u32 address) { panic("load_guest_double isn't built yet"); }
double load_guest_extended(CpuState& c, u32 address) { panic("load_guest_extended isn't built yet"); }
void store_guest_float(CpuState& c, u32 address, double value) { panic("store_guest_float isn't built yet"); }
void store_guest_double(CpuState& c, u32 address, double value) { panic("store_guest_double isn't built yet"); }
void store_guest_extended(CpuState& c, u32 address, double value) { panic("store_guest_extended isn't built yet"); }
double round_by_control_word(const CpuState& c, double value) { panic("round_by_control_word isn't built yet"); }
u32 convert_to_int32_by_control_word(const CpuState& c, double value) { panic("convert_to_int32_by_control_word isn't built yet"); }
u64 convert_to_int64_by_control_word(const CpuState& c, double value) { panic("convert_to_int64_by_control_word isn't built yet"); }
void partial_remainder(CpuState& c) { panic("partial_remainder isn't built yet"); }
void scale_by_power_of_two(CpuState& c) { panic("scale_by_power_of_two isn't built yet"); }
void check_flat_ds(CpuState& c, u32 address) { panic("check_flat_ds isn't built yet"); }
}
