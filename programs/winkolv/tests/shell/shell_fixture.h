// The application shell's routines run on a fresh guest machine with the
// Windows release's whole table installed; callees, imports and COM methods
// are recording stubs, named so that call orders read as names.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cpu/guest_strings.h"
#include "function_tables.h"
#include "guest_com_stub.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv::testing {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using recomp::testing::StubCall;
namespace kept = recomp::testing::kept_registers;

using L = Win;

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
  }

  // A stub for a routine of the game (cdecl: the caller removes arguments).
  void stub(recomp::Routine r, const std::string& name, std::function<void(CpuState&)> body = {},
            unsigned kept_registers = kept::callee_saved) {
    names_[r.address] = name;
    t.stub(r.address, {.body = std::move(body), .kept = kept_registers});
  }
  // A stub for a stdcall routine or an import, which removes `arguments`
  // dwords.
  void stub_stdcall(recomp::Routine r, const std::string& name, unsigned arguments,
                    std::function<void(CpuState&)> body = {}) {
    names_[r.address] = name;
    t.stub(r.address, {.body = std::move(body), .kept = kept::callee_saved, .popped_bytes = 4 * arguments});
  }
  u32 stub_import(recomp::Import i, const std::string& name, unsigned arguments,
                  std::function<void(CpuState&)> body = {}) {
    const u32 thunk =
        t.stub_import(i, {.body = std::move(body), .kept = kept::callee_saved, .popped_bytes = 4 * arguments});
    names_[thunk] = name;
    return thunk;
  }
  // An import that answers with a fixed value.
  u32 answer_import(recomp::Import i, const std::string& name, unsigned arguments, u32 result) {
    return stub_import(i, name, arguments, [result](CpuState& c) { c.eax = result; });
  }
  // A COM object whose methods are stubs: (offset, name, argument count
  // without the object, result). Its method table lies 0x100 bytes above it.
  struct Method {
    u32 offset;
    std::string name;
    unsigned arguments;
    u32 result = 0;
  };
  u32 com_object(u32 object, std::initializer_list<Method> methods) {
    recomp::testing::GuestComInterface& interface = *interfaces_.emplace_back(
        std::make_unique<recomp::testing::GuestComInterface>(t, recomp::testing::ComInterfaceLayout{
                                                                    .table = object + 0x100,
                                                                    .code = next_method_address_,
                                                                    .slots = com_slots,
                                                                }));
    next_method_address_ += 4 * com_slots;
    for (const Method& m : methods) {
      interface.method(m.offset, m.arguments + 1,
                       [result = m.result](CpuState&, const recomp::testing::ComCall&) { return result; });
      names_[interface.method_address(m.offset)] = m.name;
    }
    return interface.object(object);
  }

  // The names of the stubs called, in order.
  std::vector<std::string> trace() const {
    std::vector<std::string> out;
    for (const StubCall& call : t.calls()) out.push_back(name_of(call.address));
    return out;
  }
  std::string name_of(u32 address) const {
    const auto it = names_.find(address);
    return it == names_.end() ? "?" : it->second;
  }
  // The calls of one stub, by name.
  std::vector<StubCall> calls_to(const std::string& name) const {
    std::vector<StubCall> out;
    for (const StubCall& call : t.calls())
      if (name_of(call.address) == name) out.push_back(call);
    return out;
  }

  // Runs a routine with cdecl arguments and removes them; checks that it
  // came back with the stack as it was.
  u32 call(recomp::Routine r, std::initializer_list<u32> arguments = {}) {
    const u32 esp = t.c.esp;
    recomp::push_arguments(t.c, arguments);
    EXPECT_TRUE(t.run(r.address));
    t.c.esp += 4 * static_cast<u32>(arguments.size());
    EXPECT_EQ(t.c.esp, esp);
    return t.c.eax;
  }
  // Runs a stdcall routine, which removes its own arguments.
  u32 call_stdcall(recomp::Routine r, std::initializer_list<u32> arguments) {
    const u32 esp = t.c.esp;
    recomp::push_arguments(t.c, arguments);
    EXPECT_TRUE(t.run(r.address));
    EXPECT_EQ(t.c.esp, esp);
    return t.c.eax;
  }

  void text(u32 address, const std::string& s) { recomp::write_guest_string(t.c, address, s); }
  std::string text(u32 address) { return recomp::read_guest_string(t.c, address); }

  GuestHarness t;

 private:
  static constexpr u32 com_slots = 64;
  std::map<u32, std::string> names_;
  std::vector<std::unique_ptr<recomp::testing::GuestComInterface>> interfaces_;
  u32 next_method_address_ = 0x00380000;
};

}  // namespace kolv::testing
