/*
 * Answers guest file calls from byte vectors held in a map. Each stub body takes its arguments
 * from registers or the guest stack, hands them to the shared open, read, seek, close, exists or
 * load_whole, and turns the result into the form its release expects. An open handle stores just a
 * name and a position, so bytes are looked up again at each read, and a file must stay in the map
 * while a handle to it is in use. Misuse such as reading a closed handle is reported as a test
 * failure, not only as an error to the guest.
 */
#include "fake_files.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kolv::testing {

namespace kept = recomp::testing::kept_registers;
using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

// The text ends before its zero or after 4096 characters, so an address with no terminator nearby
// can't run through all of guest memory.
std::string guest_text(CpuState& c, u32 address) {
  std::string out;
  for (u32 a = address; rd8(c, a) != 0 && out.size() < 4096; ++a) out.push_back(static_cast<char>(rd8(c, a)));
  return out;
}

// Takes size() + 1 bytes at the address: "abc" stores four.
void put_text(CpuState& c, u32 address, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) wr8(c, address + static_cast<u32>(i), static_cast<u8>(text[i]));
  wr8(c, address + static_cast<u32>(text.size()), 0);
}

void put_bytes(CpuState& c, u32 address, const std::vector<u8>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) wr8(c, address + static_cast<u32>(i), bytes[i]);
}

std::vector<u8> guest_bytes(CpuState& c, u32 address, u32 size) {
  std::vector<u8> out(size);
  for (u32 i = 0; i < size; ++i) out[i] = rd8(c, address + i);
  return out;
}

// first_handle() reads dos_, which is declared before next_handle_ and so already has its value.
// The stub bodies capture `this`, so the object must keep its address and outlive every guest run
// that can reach them.
FakeFiles::FakeFiles(GuestHarness& t, bool dos) : t_(t), dos_(dos), next_handle_(first_handle()) {
  if (dos) {
    t.stub(Dos::open_data_file_dos.address,
           {.body =
                [this](CpuState& c) {
                  const recomp::testing::StubCall& call = t_.calls().back();
                  // The name's address comes in EAX and the category in EDX. A failed open leaves
                  // 0xFFFFFFFF in EAX.
                  c.eax = open(c, call.eax, call.edx);
                },
            .kept = kept::ebx | kept::ecx | kept::esi | kept::edi | kept::ebp});
    t.interrupt(0x21, {.body = [this](CpuState& c) { serve_int21(c); }, .kept = kept::all});
  } else {
    t.stub(Win::open_data_file_win.address,
           {.body =
                [this](CpuState& c) {
                  // At entry ESP points to the return address, so the two stack arguments begin 4
                  // bytes above it.
                  const u32 stream = open(c, rd32(c, c.esp + 4), rd32(c, c.esp + 8));
                  // Windows callers get a null stream for a failed open, so the shared failure
                  // value is turned into 0.
                  c.eax = stream == 0xFFFFFFFFu ? 0 : stream;
                },
            .kept = kept::callee_saved});
    t.stub(Win::seek_file_block.address, {.body =
                                              [this](CpuState& c) {
                                                // CX:DX is one signed 32-bit offset. The cast to i32
                                                // before widening keeps the sign: CX = 0xFFFF and DX
                                                // = 0xFFFE give -2, not 4294967294.
                                                const recomp::i64 offset = static_cast<recomp::i32>(
                                                    (u32{recomp::cx(c)} << 16) | recomp::dx(c));
                                                // The result isn't passed on: carry is cleared even
                                                // when the target lies before the file's start.
                                                seek(c.ebx, recomp::al(c), offset);
                                                c.cf = 0;
                                              },
                                          .kept = kept::all});
    t.stub(Win::read_file_block.address,
           {.body =
                [this](CpuState& c) {
                  // A failed read and a read at the file's end both give 0 here, with carry clear.
                  c.eax = read(c, c.ebx, c.ecx, c.edx).value_or(0);
                  c.cf = 0;
                },
            .kept = kept::all & ~kept::eax});
    t.stub(Win::close_file_block.address, {.body =
                                               [this](CpuState& c) {
                                                 // 0 is what a failed open returned, so closing it
                                                 // does nothing; close() would record a test failure
                                                 // for it.
                                                 if (c.ebx != 0) close(c.ebx);
                                                 c.cf = 0;
                                               },
                                           .kept = kept::all});
  }
}

void FakeFiles::serve_loaders() {
  if (dos_) {
    t_.stub(Dos::data_file_exists_dos.address,
            {.body =
                 [this](CpuState& c) {
                   const recomp::testing::StubCall& call = t_.calls().back();
                   // The value only says that the file was found. Nothing is entered in open_, so
                   // the test alone makes no handle that can be read.
                   c.eax = exists(c, call.eax, call.edx) ? first_handle() : 0xFFFFFFFFu;
                 },
             .kept = kept::ebx | kept::ecx | kept::esi | kept::edi | kept::ebp});
    t_.stub(Dos::load_whole_data_file_dos.address,
            {.body =
                 [this](CpuState& c) {
                   const recomp::testing::StubCall& call = t_.calls().back();
                   // The registers are the other way round from the disk test: category in EAX,
                   // name in EDX, and the destination in EBX.
                   load_whole(c, call.eax, call.edx, call.ebx);
                   recomp::wr16(c, Dos::current_data_file_handle, 0);
                 },
             .kept = kept::ecx | kept::esi | kept::edi | kept::ebp});
    t_.stub(Dos::read_open_data_file_dos.address, {.body =
                                                       [this](CpuState& c) {
                                                         // The handle comes from the guest's 16-bit variable,
                                                         // not from a register, so the guest must have stored
                                                         // it there after opening. A failed read records a
                                                         // size of 0.
                                                         const u32 n = read(c, recomp::rd16(c, Dos::current_data_file_handle),
                                                                            c.ecx, c.edx)
                                                                           .value_or(0);
                                                         put(c, Dos::data_file_size, n);
                                                       },
                                                   .kept = kept::all});
  } else {
    t_.stub(Win::data_file_exists_win.address,
            {.body = [this](CpuState& c) { c.eax = exists(c, rd32(c, c.esp + 4), rd32(c, c.esp + 8)) ? 1 : 0; },
             .kept = kept::callee_saved});
    t_.stub(Win::load_whole_data_file_win.address,
            {.body =
                 [this](CpuState& c) {
                   const recomp::testing::StubCall& call = t_.calls().back();
                   load_whole(c, call.eax, call.edx, call.ebx);
                   put(c, Win::loader_one_shot_flag, 0);
                 },
             .kept = kept::esi | kept::edi | kept::ebp});
    t_.stub(Win::read_from_data_file.address,
            {.body =
                 [this](CpuState& c) {
                   // The stream is read as 32 bits, since values from stream_base up don't fit in
                   // 16.
                   const u32 n = read(c, rd32(c, Win::current_data_file_handle), c.ecx, c.edx).value_or(0);
                   put(c, Win::data_file_size, n);
                 },
             .kept = kept::all});
  }
}

void FakeFiles::serve_writers() {
  t_.stub(Dos::write_whole_file_dos.address,
          {.body =
               [this](CpuState& c) {
                 const recomp::testing::StubCall& call = t_.calls().back();
                 const std::string name = guest_text(c, call.eax);
                 writes_.push_back(name + "@" + std::to_string(call.edx));
                 std::vector<u8> bytes(call.ecx);
                 for (u32 i = 0; i < call.ecx; ++i) bytes[i] = rd8(c, call.ebx + i);
                 // A write replaces the whole file and drops any category it had, so later opens
                 // find it under every category.
                 files_[name] = FakeFile{std::move(bytes), std::nullopt};
                 c.eax = call.ecx;
               },
           .kept = kept::ebx | kept::esi | kept::edi | kept::ebp});
  t_.stub(Dos::close_file_handle_dos.address, {.body =
                                                   [this](CpuState& c) {
                                                     const u32 handle = recomp::rd16(c, Dos::current_data_file_handle);
                                                     // A zero handle means that no file is current. It is
                                                     // zeroed again after the close, which makes a second
                                                     // call harmless.
                                                     if (handle != 0) close(handle);
                                                     recomp::wr16(c, Dos::current_data_file_handle, 0);
                                                   },
                                               .kept = kept::all});
  t_.stub(Dos::make_folder_if_missing_dos.address, {.body = nullptr, .kept = kept::none});
}

// Each test is logged, found or not. A file without a category matches any request; one with a
// category needs the same number.
bool FakeFiles::exists(CpuState& c, u32 name_address, u32 category) {
  const std::string name = guest_text(c, name_address);
  disk_tests_.push_back(name + "@" + std::to_string(category));
  const auto it = files_.find(name);
  return it != files_.end() && (!it->second.category || *it->second.category == category);
}

// The category is logged but takes no part in the lookup, unlike in open and exists. A missing
// file fails the test and returns before memory, the size variable or carry is touched.
void FakeFiles::load_whole(CpuState& c, u32 category, u32 name_address, u32 destination) {
  const std::string name = guest_text(c, name_address);
  loads_.push_back(name + "@" + std::to_string(category));
  const auto it = files_.find(name);
  if (it == files_.end()) {
    ADD_FAILURE() << "a whole-file load of a file that isn't there: " << name;
    return;
  }
  const std::vector<u8>& bytes = it->second.bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) wr8(c, destination + static_cast<u32>(i), bytes[i]);
  if (dos_)
    put(c, Dos::data_file_size, static_cast<u32>(bytes.size()));
  else
    put(c, Win::data_file_size, static_cast<u32>(bytes.size()));
  c.cf = 0;
}

void FakeFiles::add(const std::string& name, std::vector<u8> bytes, std::optional<u32> category) {
  files_[name] = FakeFile{std::move(bytes), category};
}

// The pointer leads to the stored bytes themselves, so changes made through it show in later
// reads. It stays valid until the file is removed.
std::vector<u8>* FakeFiles::find(const std::string& name) {
  const auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second.bytes;
}

u32 FakeFiles::open(CpuState& c, u32 name_address, u32 category) {
  const std::string name = guest_text(c, name_address);
  // Logged before the lookup, so opens() lists failed attempts too.
  opens_.push_back(name + "@" + std::to_string(category));
  const auto it = files_.find(name);
  if (it == files_.end() || (it->second.category && *it->second.category != category)) return 0xFFFFFFFFu;
  const u32 handle = next_handle_;
  // Handles count up and aren't reused after a close: 5, 6, 7 for DOS; 0x30000000, 0x30000040 for
  // Windows. A stale handle therefore can't reach a file opened later.
  next_handle_ += dos_ ? 1 : 0x40;
  open_[handle] = Open{name, 0};
  return handle;
}

std::optional<u32> FakeFiles::read(CpuState& c, u32 handle, u32 count, u32 buffer) {
  read_sizes_.push_back(count);
  // -1 means no failure is planned. After fail_read(2) two reads pass as the count falls to 0, the
  // third fails and leaves -1, and later reads work again. The failing read is still in
  // read_sizes_.
  if (failing_read_ >= 0 && failing_read_-- == 0) return std::nullopt;
  const auto it = open_.find(handle);
  if (it == open_.end()) {
    ADD_FAILURE() << "read from a handle that isn't open: " << handle;
    return std::nullopt;
  }
  const std::vector<u8>& bytes = files_.at(it->second.name).bytes;
  const u64 position = it->second.position;
  // A seek may have gone past the end, where the subtraction would wrap, so that case gives 0
  // first. With 10 bytes, position 8 and count 4, two bytes are read.
  const u32 n = position >= bytes.size() ? 0 : static_cast<u32>(std::min<u64>(count, bytes.size() - position));
  for (u32 i = 0; i < n; ++i) wr8(c, buffer + i, bytes[position + i]);
  it->second.position += n;
  return n;
}

std::optional<u64> FakeFiles::seek(u32 handle, u8 origin, recomp::i64 offset) {
  const auto it = open_.find(handle);
  if (it == open_.end()) {
    ADD_FAILURE() << "seek on a handle that isn't open: " << handle;
    return std::nullopt;
  }
  // Origin 0 counts from the start, 1 from the current position, and any other value from the end:
  // offset -2 from the end of 10 bytes gives 8.
  const recomp::i64 base = origin == 0 ? 0
                           : origin == 1 ? static_cast<recomp::i64>(it->second.position)
                                         : static_cast<recomp::i64>(files_.at(it->second.name).bytes.size());
  const recomp::i64 position = base + offset;
  if (position < 0) return std::nullopt;  // before the file's start: the position stays
  it->second.position = static_cast<u64>(position);
  return it->second.position;
}

bool FakeFiles::close(u32 handle) {
  if (open_.erase(handle) == 1) return true;
  ADD_FAILURE() << "close of a handle that isn't open: " << handle;
  return false;
}

// AH selects the function. Success clears carry; failure sets it, and for reads and seeks also
// puts an error code in EAX.
void FakeFiles::serve_int21(CpuState& c) {
  switch (recomp::ah(c)) {
    case 0x3E:
      c.cf = close(c.ebx) ? 0 : 1;
      return;
    case 0x3F:
      if (const std::optional<u32> n = read(c, c.ebx, c.ecx, c.edx)) {
        c.eax = *n;
        c.cf = 0;
      } else {
        c.eax = 5;  // access denied
        c.cf = 1;
      }
      return;
    case 0x42: {
      const recomp::i64 offset = static_cast<recomp::i32>((u32{recomp::cx(c)} << 16) | recomp::dx(c));
      if (const std::optional<u64> at = seek(c.ebx, recomp::al(c), offset)) {
        // The new position goes back in DX:AX: 0x12345 gives AX = 0x2345 and DX = 1.
        recomp::set_ax(c, static_cast<u32>(*at));
        recomp::set_dx(c, static_cast<u32>(*at >> 16));
        c.cf = 0;
      } else {
        c.eax = 0x19;  // seek error
        c.cf = 1;
      }
      return;
    }
    default:
      ADD_FAILURE() << "int 21h function " << std::hex << int{recomp::ah(c)} << " isn't served by the fake files";
  }
}

}  // namespace kolv::testing
