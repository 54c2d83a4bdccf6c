/*
 * Runs translated routines on a guest machine and logs their stub calls, interrupts and port
 * accesses. The function table and the machine's hooks hold plain functions, so trampolines lead
 * back to the harness through active_harness. A stub's position in stubs_ is also its trampoline's
 * number, which ties stub(), stub_import() and run_stub() together.
 */
#include "guest_harness.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "base/panic.h"
#include "host/ports/ports.h"

namespace recomp::testing {
namespace {

// The harness constructed last receives the trampolines' calls. Destroying it doesn't reinstate an
// earlier one, so guest code should run under one harness at a time.
GuestHarness* active_harness = nullptr;

constexpr std::size_t max_stubs = 512;

// A HostFunction gets only the CPU state, so the stub's index is built into a separate function
// for each N.
template <std::size_t N>
void stub_trampoline(CpuState& c) {
  active_harness->run_stub(N, c);
}

template <std::size_t... N>
constexpr auto make_trampolines(std::index_sequence<N...>) {
  return std::array<HostFunction, sizeof...(N)>{&stub_trampoline<N>...};
}

constexpr auto trampolines = make_trampolines(std::make_index_sequence<max_stubs>{});

bool interrupt_trampoline(CpuState& c, u8 vector) { return active_harness->serve_interrupt(c, vector); }
u32 port_read_trampoline(CpuState& c, u16 port, unsigned width) { return active_harness->read_port(c, port, width); }
void service_point_trampoline(CpuState& c) { active_harness->visit_service_point(c); }
void port_write_trampoline(CpuState&, u16 port, unsigned width, u32 value) {
  active_harness->watch_port_write(port, width, value);
}

}  // namespace

GuestHarness::GuestHarness() {
  c.memory = reserve_guest_space();
  if (!c.memory) throw std::runtime_error("couldn't reserve a guest address space");
  c.machine = &machine;
  machine.interrupt_stand_in = &interrupt_trampoline;
  machine.port_read_stand_in = &port_read_trampoline;
  machine.port_write_watcher = &port_write_trampoline;
  c.esp = initial_stack_pointer;
  active_harness = this;
}

GuestHarness::~GuestHarness() {
  // service_due lives outside the harness, so a flag left raised would carry over to whatever runs
  // next.
  stop_counting_service_points();
  release_guest_space(c.memory);
  if (active_harness == this) active_harness = nullptr;
}

// Calling this again replaces the callback and restarts the count at 0.
void GuestHarness::count_service_points(std::function<void(CpuState&)> each) {
  at_service_point_ = std::move(each);
  service_points_ = 0;
  machine.service_point_stand_in = &service_point_trampoline;
  service_due.store(1);
}

void GuestHarness::stop_counting_service_points() {
  if (!machine.service_point_stand_in) return;
  machine.service_point_stand_in = nullptr;
  at_service_point_ = nullptr;
  service_due.store(0);
}

void GuestHarness::visit_service_point(CpuState& cpu) {
  ++service_points_;
  if (at_service_point_) at_service_point_(cpu);
}

void GuestHarness::install(u32 address, HostFunction function) { insert_function(c.function_table, address, function); }

void GuestHarness::stub(u32 address, StubOptions options) {
  if (stubs_.size() == max_stubs) throw std::runtime_error("too many stubs in one test");
  // The size before the push is the new stub's index: the first stub gets trampoline 0 and
  // stubs_[0].
  insert_function(c.function_table, address, trampolines[stubs_.size()]);
  stubs_.push_back({address, std::move(options)});
}

void GuestHarness::interrupt(u8 vector, StubOptions options) {
  // A vector has at most one entry; a second call replaces its options.
  for (StubEntry& entry : interrupts_)
    if (entry.address == vector) {
      entry.options = std::move(options);
      return;
    }
  interrupts_.push_back({vector, std::move(options)});
}

void GuestHarness::script_port(u16 port, std::vector<u32> answers) {
  std::deque<u32>& queue = port_scripts_[port];
  // Answers are appended, so a further script for the port follows the ones still waiting.
  queue.insert(queue.end(), answers.begin(), answers.end());
}

u32 GuestHarness::bind_import(Import import, HostFunction handler) {
  // The thunk address encodes the entry's index in c.imports, so it must be computed before the
  // push.
  const u32 thunk = import_thunk_base + static_cast<u32>(c.imports.size());
  char unnamed[32];
  std::snprintf(unnamed, sizeof unnamed, "slot 0x%x", import.slot);
  c.imports.push_back({import.name ? import.name : unnamed, handler});
  if (import.slot != 0) wr32(c, import.slot, thunk);
  return thunk;
}

u32 GuestHarness::stub_import(Import import, StubOptions options) {
  if (stubs_.size() == max_stubs) throw std::runtime_error("too many stubs in one test");
  const u32 thunk = bind_import(import, trampolines[stubs_.size()]);
  stubs_.push_back({thunk, std::move(options)});
  return thunk;
}

bool GuestHarness::run(u32 address) { return call_guest(c, address, sentinel_return_address); }

std::vector<u32> GuestHarness::called_addresses() const {
  std::vector<u32> out;
  for (const StubCall& call : calls_) out.push_back(call.address);
  return out;
}

// ESP, register number 4, is left out so that the stack stays usable.
void GuestHarness::poison_registers() {
  c.eax = 0x11110000, c.ecx = 0x11110001, c.edx = 0x11110002, c.ebx = 0x11110003;
  c.ebp = 0x11110005, c.esi = 0x11110006, c.edi = 0x11110007;
}

// The call is recorded before the clobbering, so it shows the registers as the caller left them.
// Twelve stack dwords are read however few the callee takes; the later ones may belong to the
// caller's frame.
void GuestHarness::enter_stub(const StubEntry& stub, CpuState& cpu, u32 return_address, u32 marker) {
  StubCall call{stub.address, cpu.eax, cpu.ecx, cpu.edx, cpu.ebx, cpu.esp, cpu.ebp, cpu.esi, cpu.edi,
                return_address, cpu.cf, {}};
  for (u32 i = 0; i < std::size(call.arguments); ++i) call.arguments[i] = rd32(cpu, cpu.esp + 4 + 4 * i);
  calls_.push_back(call);
  const unsigned kept = stub.options.kept;
  // The marker's low byte is zero, leaving room for the register number: stub 3 leaves 0xC1000302
  // in EDX, and INT 0x21 leaves 0xC2002102.
  if (!(kept & kept_registers::eax)) cpu.eax = marker | 0;
  if (!(kept & kept_registers::ecx)) cpu.ecx = marker | 1;
  if (!(kept & kept_registers::edx)) cpu.edx = marker | 2;
  if (!(kept & kept_registers::ebx)) cpu.ebx = marker | 3;
  if (!(kept & kept_registers::ebp)) cpu.ebp = marker | 5;
  if (!(kept & kept_registers::esi)) cpu.esi = marker | 6;
  if (!(kept & kept_registers::edi)) cpu.edi = marker | 7;
  // Running last lets the body's results replace the markers.
  if (stub.options.body) stub.options.body(cpu);
}

void GuestHarness::run_stub(std::size_t index, CpuState& cpu) {
  // This refers into stubs_, so a body shouldn't register further stubs: growth could move the
  // entry being run.
  const StubEntry& stub = stubs_[index];
  enter_stub(stub, cpu, rd32(cpu, cpu.esp), 0xC1000000u | static_cast<u32>(index) << 8);
  guest_return(cpu, stub.options.popped_bytes);
}

bool GuestHarness::serve_interrupt(CpuState& cpu, u8 vector) {
  for (const StubEntry& stub : interrupts_)
    if (stub.address == vector) {
      // No return address is popped afterwards, and 0 is recorded in its place.
      enter_stub(stub, cpu, 0, 0xC2000000u | u32{vector} << 8);
      return true;
    }
  return false;
}

u32 GuestHarness::read_port(CpuState& cpu, u16 port, unsigned width) {
  u32 value;
  // A used-up script stays in the map as an empty queue, hence the second test. With answers {8,
  // 0, 1}, the fourth IN reaches the machine.
  if (auto it = port_scripts_.find(port); it != port_scripts_.end() && !it->second.empty()) {
    value = it->second.front();
    it->second.pop_front();
  } else {
    // The qualified name picks the machine's port read; unqualified, it would be this method
    // again.
    value = recomp::read_port(cpu, port, width);
  }
  ports_.push_back({port, width, false, value});
  return value;
}

// Only logs the OUT, in the same list as the INs, which keeps their relative order.
void GuestHarness::watch_port_write(u16 port, unsigned width, u32 value) { ports_.push_back({port, width, true, value}); }

}  // namespace recomp::testing
