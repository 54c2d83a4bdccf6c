/*
 * Builds the guest machine the sound tests run on and records what the routines under test ask of
 * it. The constructor installs the function table, then gives the hook, the device and the buffers
 * stub bodies that take their results from one shared map, which answer() fills. A test sets up
 * memory with use_device(), fill_slot() or write_record(), runs a routine through call(), and
 * reads the recorded calls. Results are looked up at the time of the call, so they can be changed
 * between two runs.
 */
#include "sound_fixture.h"

#include "function_tables.h"

namespace kolv::testing {

using recomp::rd16;
using recomp::rd32;
using recomp::wr32;
using recomp::wr8;
namespace kept_registers = recomp::testing::kept_registers;

SoundTest::SoundTest() {
  for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
  t.stub(Win::empty_hook.address, {.body = [this](CpuState& cpu) {
           std::vector<u32> arguments;
           // On entry ESP points at the return address, so the arguments start at ESP + 4. Four
           // dwords are read however many were passed, so a test should look just at those its
           // hook call really has.
           for (u32 i = 1; i <= 4; ++i) arguments.push_back(rd32(cpu, cpu.esp + 4 * i));
           hook_calls.push_back(arguments);
         }});
  device.method(direct_sound_method::release, 1, [this](CpuState&, const ComCall&) {
    return result_for(device, direct_sound_method::release);
  });
  device.method(direct_sound_method::create_sound_buffer, 4, [this](CpuState& cpu, const ComCall& call) {
    const u32 d = call.argument(1);
    // Copied while the call runs, because the guest may reuse the description's memory afterwards.
    // The format pointer is the fifth dword, at offset 16.
    descriptions.push_back({rd32(cpu, d), rd32(cpu, d + 4), rd32(cpu, d + 8), rd32(cpu, d + 12)});
    if (const u32 f = rd32(cpu, d + 16); f != 0)
      formats.push_back({rd16(cpu, f), rd16(cpu, f + 2), rd32(cpu, f + 4), rd32(cpu, f + 8), rd16(cpu, f + 12),
                         rd16(cpu, f + 14), rd16(cpu, f + 16)});
    else
      formats.push_back({});
    const u32 result = result_for(device, direct_sound_method::create_sound_buffer);
    // An HRESULT is a failure when its sign bit is set: 0x8007000e makes no object and leaves the
    // out pointer unwritten.
    if (static_cast<i32>(result) >= 0) {
      const u32 object = make_buffer();
      created.push_back(object);
      wr32(cpu, call.argument(2), object);
    }
    return result;
  });
  device.method(direct_sound_method::set_cooperative_level, 3, [this](CpuState&, const ComCall&) {
    return result_for(device, direct_sound_method::set_cooperative_level);
  });
  // The second number counts the dword arguments with the object included, so play has 4.
  for (const auto& entry : std::initializer_list<std::pair<u32, u32>>{
           {sound_buffer_method::release, 1},
           {sound_buffer_method::lock, 8},
           {sound_buffer_method::play, 4},
           {sound_buffer_method::set_current_position, 2},
           {sound_buffer_method::set_volume, 2},
           {sound_buffer_method::stop, 1},
           {sound_buffer_method::unlock, 5},
           {sound_buffer_method::restore, 1}}) {
    // Copied into a local so that the stub keeps its own offset after the loop has moved on.
    const u32 offset = entry.first;
    buffer.method(offset, entry.second, [this, offset](CpuState&, const ComCall&) { return result_for(buffer, offset); });
  }
}

u32 SoundTest::result_for(const GuestComInterface& interface, u32 offset) const {
  // Keyed by stub address rather than offset, because release has the same offset in both
  // interfaces. A method without an answer returns 0, success.
  const auto it = results_.find(interface.method_address(offset));
  return it == results_.end() ? 0 : it->second;
}

u32 SoundTest::call(Routine routine, std::initializer_list<u32> arguments) {
  recomp::push_arguments(c, arguments);
  const u32 esp = c.esp;
  EXPECT_TRUE(t.run(routine.address)) << std::hex << routine.address << " did not come back";
  // A cdecl routine pops its return address and leaves the arguments, so ESP must be back where it
  // was after the pushes. The next line then drops them.
  EXPECT_EQ(c.esp, esp) << std::hex << routine.address << " left the stack unbalanced";
  c.esp += 4 * static_cast<u32>(arguments.size());
  return c.eax;
}

u32 SoundTest::use_device() {
  const u32 object = device.object(0x32F00000);
  put(c, Win::SoundDevice, object);
  return object;
}

u32 SoundTest::make_buffer() {
  const u32 object = buffer.object(next_object_);
  next_object_ += 16;
  return object;
}

void SoundTest::write_record(u32 address, u32 slot, const std::string& name, u32 loop_mark, u32 rate, u32 volume) {
  wr32(c, address + sound_sample_record::slot, slot);
  // Zeroes the rest of the 17-byte field, so a shorter name from an earlier record leaves nothing
  // behind. A name of up to 16 characters keeps its terminator.
  for (u32 i = 0; i < 17; ++i) wr8(c, address + sound_sample_record::file_name + i, i < name.size() ? name[i] : 0);
  wr32(c, address + sound_sample_record::loop_mark, loop_mark);
  wr32(c, address + sound_sample_record::rate, rate);
  wr32(c, address + sound_sample_record::volume, volume);
}

u32 SoundTest::fill_slot(u32 slot, u32 loop_mark, u32 volume) {
  // Filling a slot again rewrites the same record but gives a new buffer object.
  const u32 record = 0x20100000 + sound_sample_record::size * slot;
  write_record(record, slot, "S" + std::to_string(slot), loop_mark, 11025, volume);
  const u32 object = make_buffer();
  wr32(c, Win::SoundBufferTable + 4 * slot, object);
  wr32(c, Win::SoundSampleTable + 4 * slot, record);
  return object;
}

std::vector<std::vector<u32>> SoundTest::buffer_calls(u32 offset) const {
  std::vector<std::vector<u32>> out;
  for (const ComCall& call : buffer.calls_to(offset)) out.emplace_back(call.arguments.begin() + 1, call.arguments.end());
  return out;
}

}  // namespace kolv::testing
