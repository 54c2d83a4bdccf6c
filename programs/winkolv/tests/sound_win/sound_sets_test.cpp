// Sound sets: the samples of a set read from their files into static
// buffers in their slots.
#include <gtest/gtest.h>

#include <map>

#include "sound_fixture.h"

namespace kolv::testing {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
using L = Win;
namespace m = sound_buffer_method;
namespace kept_registers = recomp::testing::kept_registers;

// write_set puts the records of whatever set it is given at this one guest address, so a test that
// writes a second set overwrites the first one's records.
constexpr u32 set_records = 0x20200000;

// A small file layer: sample files by name, streams handed out by
// open_data_file_win, blocks by global_alloc_and_lock.
class WinSoundSets : public SoundTest {
 protected:
  // The cleared flag is set up front so that a load leaves the slot table's contents alone; a test
  // that wants the first clear to happen puts the flag back to 0.
  WinSoundSets() {
    put(c, L::SoundTableCleared, 1);
    use_device();
    t.stub(L::open_data_file_win.address, {.body = [this](CpuState& cpu) {
                                             const auto& k = t.calls().back();
                                             std::string name;
                                             for (u32 a = k.arguments[0]; rd8(cpu, a) != 0; ++a) name += static_cast<char>(rd8(cpu, a));
                                             opened.push_back({name, k.arguments[1]});
                                             // A name that is not in `files` gives stream 0, which
                                             // is how a test makes an open fail. Handed-out
                                             // streams count up from a non-zero base, so they
                                             // cannot be mistaken for that.
                                             cpu.eax = 0;
                                             if (files.contains(name)) {
                                               cpu.eax = next_stream++;
                                               streams[cpu.eax] = name;
                                             }
                                           },
                                           .kept = kept_registers::callee_saved});
    t.stub(L::get_data_file_size.address, {.body = [this](CpuState& cpu) {
                                             cpu.eax = static_cast<u32>(files.at(streams.at(t.calls().back().arguments[0])).size());
                                           },
                                           .kept = kept_registers::callee_saved});
    t.stub(L::global_alloc_and_lock.address, {.body = [this](CpuState& cpu) {
                                                // The requested size is ignored. Blocks lie 0x10000
                                                // bytes apart, so the samples of a test do not
                                                // overlap as long as each is shorter than that.
                                                cpu.eax = next_block;
                                                allocated.push_back(next_block);
                                                next_block += 0x10000;
                                              },
                                              .kept = kept_registers::callee_saved});
    t.stub(L::fread.address, {.body = [this](CpuState& cpu) {
                                const auto& k = t.calls().back();
                                const std::string& bytes = files.at(streams.at(k.arguments[3]));
                                // The stream has no position: a read starts at the file's first
                                // byte every time and is cut at the file's size. EAX gets a byte
                                // count, which equals the item count of the real fread when the
                                // item size is 1.
                                const u32 n = std::min<u32>(k.arguments[1] * k.arguments[2], static_cast<u32>(bytes.size()));
                                for (u32 i = 0; i < n; ++i) wr8(cpu, k.arguments[0] + i, static_cast<u8>(bytes[i]));
                                cpu.eax = n;
                              },
                              .kept = kept_registers::callee_saved});
    for (const Routine r : {L::fclose, L::close_data_file, L::global_unlock_and_free}) t.stub(r.address, {.body = {}, .kept = kept_registers::callee_saved});
    // Lock hands out the buffer's memory in one piece unless `split` says
    // where its first part ends.
    buffer.method(m::lock, 8, [this](CpuState& cpu, const ComCall& k) {
      // The memory address follows from the object's address, so a test can work out where a
      // buffer's bytes went. An object at 0x32000010, for example, has its memory at 0x40010000.
      const u32 memory = 0x40000000 + (k.object() - 0x32000000) * 0x1000;
      const u32 bytes = k.argument(2);
      // With `split` 3, a lock of 8 bytes gives a first part of 3 and a second of 5, placed 0x800
      // past the first. A split at or beyond the locked size gives one piece, with a null second
      // pointer and size 0.
      const u32 first = split != 0 && split < bytes ? split : bytes;
      wr32(cpu, k.argument(3), memory);
      wr32(cpu, k.argument(4), first);
      wr32(cpu, k.argument(5), first < bytes ? memory + 0x800 : 0);
      wr32(cpu, k.argument(6), bytes - first);
      return lock_result;
    });
  }

  // A set of records at set_records as the game's data has it.
  void write_set(u32 set, std::initializer_list<std::pair<u32, std::string>> samples) {
    wr32(c, L::SoundSetTable + 4 * set, set_records);
    u32 r = set_records;
    for (const auto& [slot, name] : samples) {
      // The rate is made from the slot number, so a format can be traced back to its record: slot
      // 12 plays at 8012.
      write_record(r, slot, name, 0, 8000 + slot, 256);
      r += sound_sample_record::size;
    }
    // The end mark stands where the next record's first dword would be. For an empty list that is
    // set_records itself.
    wr32(c, r, 0xffffffff);
  }
  u32 record(u32 n) const { return set_records + sound_sample_record::size * n; }
  // Gives the first argument of each call to `r`, in call order: the block for a free, the stream
  // for a close.
  std::vector<u32> calls_of(Routine r) const {
    std::vector<u32> out;
    for (const auto& k : t.calls())
      if (k.address == r.address) out.push_back(k.arguments[0]);
    return out;
  }

  std::map<std::string, std::string> files;
  std::map<u32, std::string> streams;
  // The name and the second argument of each open, including opens that failed.
  std::vector<std::pair<std::string, u32>> opened;
  std::vector<u32> allocated;
  u32 next_stream = 0x21000000, next_block = 0x22000000;
  u32 split = 0;
  u32 lock_result = 0;
};

TEST_F(WinSoundSets, EverySampleOfTheSetWaitsInItsSlot) {
  files = {{"BANG.RAW", std::string("\x10\x20\x30\x40\x50", 5)}, {"HUM.RAW", "\x7f"}};
  write_set(3, {{12, "BANG.RAW"}, {200, "HUM.RAW"}});
  call(L::load_sound_set_win, {3});
  EXPECT_EQ(get(c, L::CurrentSoundSet), 3u);
  // The 5 is the open call's second argument and not a size: HUM.RAW is one byte long and gets 5
  // as well.
  EXPECT_EQ(opened, (std::vector<std::pair<std::string, u32>>{{"BANG.RAW", 5}, {"HUM.RAW", 5}}));
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(slot_buffer(12), created[0]);
  EXPECT_EQ(slot_buffer(200), created[1]);
  EXPECT_EQ(slot_record(12), record(0));
  EXPECT_EQ(slot_record(200), record(1));
  // The buffer is static, 8-bit mono at the record's rate, the file's size.
  EXPECT_EQ(descriptions[0], (std::vector<u32>{20, 0x100e2, 5, 0}));
  // The second 8012 is the bytes per second, equal to the rate because one mono 8-bit sample takes
  // one byte.
  EXPECT_EQ(formats[0], (std::vector<u32>{1, 1, 8012, 8012, 1, 8, 0}));
  EXPECT_EQ(descriptions[1], (std::vector<u32>{20, 0x100e2, 1, 0}));
  EXPECT_EQ(formats[1].at(2), 8200u);
  // The file's bytes are in the buffer, and the block is freed.
  const u32 memory = 0x40000000 + (created[0] - 0x32000000) * 0x1000;
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(rd8(c, memory + i), 0x10 * (i + 1)) << i;
  // buffer_calls leaves the object out, so index 0 is the offset, 1 the size and 6 the flags, one
  // lower than in the stub's argument().
  EXPECT_EQ(buffer_calls(m::lock).at(0).at(0), 0u);
  EXPECT_EQ(buffer_calls(m::lock).at(0).at(1), 5u);
  EXPECT_EQ(buffer_calls(m::lock).at(0).at(6), 0u);
  EXPECT_EQ(buffer_calls(m::unlock).size(), 2u);
  // Comparing the whole lists checks that each block is freed once and in the order of allocation.
  EXPECT_EQ(calls_of(L::global_unlock_and_free), allocated);
  EXPECT_EQ(calls_of(L::fclose).size(), 2u);
  EXPECT_TRUE(hook_calls.empty());
}

TEST_F(WinSoundSets, ASplitLockTakesTheRestInItsSecondPart) {
  files = {{"A", "abcdefgh"}};
  write_set(0, {{1, "A"}});
  split = 3;
  call(L::load_sound_set, {0});
  const u32 memory = 0x40000000 + (created.at(0) - 0x32000000) * 0x1000;
  std::string first, second;
  for (u32 i = 0; i < 3; ++i) first += static_cast<char>(rd8(c, memory + i));
  for (u32 i = 0; i < 5; ++i) second += static_cast<char>(rd8(c, memory + 0x800 + i));
  EXPECT_EQ(first, "abc");
  EXPECT_EQ(second, "defgh");
  // Unlock must be given both pointers and both sizes as Lock returned them, or the second part
  // would not be accounted for.
  EXPECT_EQ(buffer_calls(m::unlock).at(0), (std::vector<u32>{memory, 3, memory + 0x800, 5}));
}

TEST_F(WinSoundSets, FailedSamplesLeaveTheirSlotsEmptyAndTheOthersLoad) {
  files = {{"EMPTY", ""}, {"GOOD", "xy"}};
  // One sample fails at the open and one after it, on a size of 0. The third shows that the loop
  // goes on past both.
  write_set(1, {{3, "MISSING"}, {4, "EMPTY"}, {5, "GOOD"}});
  wr32(c, L::SoundBufferTable + 4 * 3, 0x1234);  // replaced, even by a failure
  call(L::load_sound_set, {1});
  EXPECT_EQ(slot_buffer(3), 0u);
  EXPECT_EQ(slot_buffer(4), 0u);
  // The good sample owns the first created buffer, so neither failure got as far as creating one.
  EXPECT_EQ(slot_buffer(5), created.at(0));
  // The slot's record is set even though its buffer is not.
  EXPECT_EQ(slot_record(3), record(0));
  EXPECT_EQ(calls_of(L::close_data_file).size(), 1u);  // the empty file's stream
  // The global keeps the size of the last file measured, here the two bytes of "xy".
  EXPECT_EQ(get(c, L::SampleFileSize), 2u);
  ASSERT_EQ(hook_calls.size(), 2u);
  EXPECT_EQ(hook_calls[0][0], L::text_sample_buffer_failed);
  EXPECT_EQ(hook_calls[0][1], record(0) + sound_sample_record::file_name);
  EXPECT_EQ(hook_calls[1][1], record(1) + sound_sample_record::file_name);
  // Playing a slot whose buffer is 0 returns 0xffffffff.
  EXPECT_EQ(call(L::play_sound_effect_win, {4}), 0xffffffffu);
}

TEST_F(WinSoundSets, AFailedCreationOrLockGivesNoBuffer) {
  files = {{"A", "abc"}};
  write_set(0, {{1, "A"}});
  answer(device, direct_sound_method::create_sound_buffer, 0x80004005);
  call(L::load_sound_set, {0});
  EXPECT_EQ(slot_buffer(1), 0u);
  // The file is read into its block before the buffer is created, so a failed creation still has a
  // block to free.
  EXPECT_EQ(calls_of(L::global_unlock_and_free).size(), 1u);

  answer(device, direct_sound_method::create_sound_buffer, 0);
  lock_result = 0x80004005;
  call(L::load_sound_set, {0});
  EXPECT_EQ(slot_buffer(1), 0u);
  ASSERT_EQ(created.size(), 1u);
  // A buffer that cannot be locked is released, since no slot will hold it, and is not unlocked
  // because the lock was not obtained.
  EXPECT_EQ(buffer.calls_to(m::release).size(), 1u);
  EXPECT_EQ(buffer.calls_to(m::release).at(0).object(), created[0]);
  EXPECT_TRUE(buffer.calls_to(m::unlock).empty());
  // The count runs over both loads, one block for each.
  EXPECT_EQ(calls_of(L::global_unlock_and_free).size(), 2u);
}

TEST_F(WinSoundSets, AnEmptySetOrNoDeviceCreatesNothing) {
  fill_slot(9);
  const u32 kept = slot_buffer(9);
  write_set(2, {});
  call(L::load_sound_set, {2});
  // A load replaces the slots its records name, so a set without records leaves a buffer from
  // earlier in place.
  EXPECT_EQ(slot_buffer(9), kept);
  EXPECT_EQ(get(c, L::CurrentSoundSet), 2u);

  files = {{"A", "abc"}};
  write_set(0, {{9, "A"}});
  put(c, L::SoundDevice, 0);
  put(c, L::SoundTableCleared, 0);
  call(L::load_sound_set, {0});
  // The set's number is stored even without a device, while the files are not opened at all.
  EXPECT_EQ(get(c, L::CurrentSoundSet), 0u);
  EXPECT_EQ(slot_buffer(9), 0u);  // the run's first clear
  EXPECT_EQ(get(c, L::SoundTableCleared), 1u);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(created.empty());
}

TEST_F(WinSoundSets, ASetStopsAtItsEndMarkOrAfterOneRecordPerSlot) {
  files = {{"A", "a"}};
  // Slot numbers outside the table name no slot; a set without its end
  // mark stops after 256 records.
  wr32(c, L::SoundSetTable + 4 * 4, set_records);
  // Records 0 to 255 are read and record 1 names slot 256, so 255 samples load. Slots repeat from
  // record 200 on: slot 0 is filled by record 0 and again by record 200, and the later one stays.
  for (u32 n = 0; n < 300; ++n) write_record(record(n), n == 1 ? 256 : n % 200, "A", 0, 8000, 256);
  call(L::load_sound_set, {4});
  EXPECT_EQ(created.size(), 255u);
  EXPECT_EQ(opened.size(), 255u);
  EXPECT_EQ(slot_record(0), record(200));
}

TEST_F(WinSoundSets, ReloadingBuildsTheLastSetAgainWithoutReleasing) {
  files = {{"A", "a"}, {"B", "b"}};
  // 0xffffffff stands for no set loaded, and a reload then returns without calling anything.
  put(c, L::CurrentSoundSet, 0xffffffff);
  call(L::reload_sound_set);
  EXPECT_TRUE(t.calls().empty());

  write_set(1, {{7, "A"}, {8, "B"}});
  call(L::load_sound_set, {1});
  const u32 first = slot_buffer(7);
  call(L::reload_sound_set);
  EXPECT_EQ(get(c, L::CurrentSoundSet), 1u);
  EXPECT_EQ(created.size(), 4u);
  // The reload writes new buffers over the slots. The two earlier ones get neither Stop nor
  // Release, so all four creations remain counted.
  EXPECT_NE(slot_buffer(7), first);
  EXPECT_TRUE(buffer.calls_to(m::release).empty());
  EXPECT_TRUE(buffer.calls_to(m::stop).empty());
}

TEST_F(WinSoundSets, FillingRefusesMissingPieces) {
  const u32 b = make_buffer();
  // The arguments are the buffer, the block and the size. A zero in any of them returns 0 before a
  // method of the buffer is called.
  for (const auto& args : {std::vector<u32>{0, 0x22000000, 4}, {b, 0, 4}, {b, 0x22000000, 0}})
    EXPECT_EQ(call(L::fill_sound_buffer, {args[0], args[1], args[2]}), 0u);
  EXPECT_TRUE(buffer.calls().empty());
  EXPECT_EQ(call(L::fill_sound_buffer, {b, 0x22000000, 4}), 1u);
  put(c, L::SoundDevice, 0);
  // The device is checked before the record's file is opened, so the record need not have been
  // written here.
  EXPECT_EQ(call(L::create_sample_buffer, {record(0)}), 0u);
  EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace kolv::testing
