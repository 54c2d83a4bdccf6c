// The keyboard through DirectInput. A poll fills the key-state table; the
// comparison with the previous table turns newly pressed keys into a
// one-key buffer that read_key takes from.
#include "display_win/keyboard.h"

#include "display_win/directx.h"

namespace kolv {
namespace {

using L = Win;
using recomp::call_com_method;
using recomp::call_guest;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

inline constexpr u32 direct_input_version = 0x500;
inline constexpr u32 non_exclusive_foreground = 6;  // DISCL_NONEXCLUSIVE | DISCL_FOREGROUND
inline constexpr u32 key_count = 256;
inline constexpr u32 guid_size = 16;

// Delete, Down and Up are stored without their extended bit.
u8 folded_key_code(u32 code) {
  return static_cast<u8>(code == 0xD3 || code == 0xD0 || code == 0xC8 ? code & 0x7F : code);
}

// Keys whose byte changed while they were up become the pending key, the
// last of them in ascending code order; the previous table follows the
// current one.
void compare_key_states(CpuState& c) {
  for (u32 code = 0; code < key_count; ++code) {
    const u8 now = rd8(c, L::key_state_table + code);
    const u8 before = rd8(c, L::previous_key_state_table + code);
    if (now == before) continue;
    // Bit 0x80 means down, so only the change from up to down makes a key pending. A byte going
    // 0x00 to 0x80 is reported once; while it stays 0x80 the tables agree and nothing happens, and
    // its return to 0x00 only updates the previous table. An unread key is overwritten by a later
    // one.
    if (!(before & 0x80)) {
      put(c, L::key_pending, 1);
      put(c, L::last_key_code, folded_key_code(code));
    }
    wr8(c, L::previous_key_state_table + code, now);
  }
}

// The steps run in sequence and ok carries the result: after a failure the remaining steps are
// skipped and EAX ends as 0. The data format and cooperative level come before the acquire because
// DirectInput refuses to change them on an acquired device. A false return means that a guest call
// did not go on, and the routine is then left at once.
bool create_keyboard_device_body(CpuState& c, u32 guid) {
  const Routine self = L::create_keyboard_device;
  recomp::move_within_guest(c, guid, L::keyboard_device_guid, guid_size);
  GUEST_GO_ON_OR(hook_trace(c, return_point(self, 1), {L::text_creating_keyboard}), false);
  bool ok;
  GUEST_GO_ON_OR(create_input_device(c, self, 2, guid, L::keyboard_device, L::text_keyboard_device_failed, ok), false);
  // EAX is not written on this path; the caller gets what create_input_device left there.
  if (!ok) return true;
  GUEST_GO_ON_OR(device_set_up_step(c, self, 5, L::keyboard_device, input_device_method::set_data_format,
                                    {L::keyboard_data_format}, L::text_keyboard_format_failed, ok),
                 false);
  if (ok)
    GUEST_GO_ON_OR(
        device_set_up_step(c, self, 8, L::keyboard_device, input_device_method::set_cooperative_level,
                           {get(c, L::main_window), non_exclusive_foreground}, L::text_keyboard_level_failed, ok),
        false);
  if (ok)
    GUEST_GO_ON_OR(device_set_up_step(c, self, 11, L::keyboard_device, input_device_method::acquire, {},
                                      L::text_keyboard_acquire_failed, ok),
                   false);
  c.eax = ok ? 1 : 0;
  return true;
}

}  // namespace

void create_direct_input(CpuState& c) {
  const Routine self = L::create_direct_input;
  recomp::function_entry(c, self);
  GUEST_CALL_IMPORT(c, L::import_direct_input_create, return_point(self, 1), get(c, L::instance_handle),
                    direct_input_version, L::direct_input.address, 0);
  // The HRESULT is turned into the game's own convention here: 0 for failure, 1 for success.
  if (failed(c.eax)) {
    GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 2), L::text_direct_input_failed);
    c.eax = 0;
  } else {
    c.eax = 1;
  }
  recomp::guest_return(c);
}

void release_direct_input(CpuState& c) {
  recomp::function_entry(c, L::release_direct_input);
  if (const u32 object = get(c, L::direct_input); object != 0) {
    GUEST_COM_CALL(c, object, com::release, return_point(L::release_direct_input, 1));
    // Clearing the pointer makes a second release do nothing.
    put(c, L::direct_input, 0);
  }
  recomp::guest_return(c);
}

void create_keyboard_device(CpuState& c) {
  recomp::function_entry(c, L::create_keyboard_device);
  // The GUID copy lives in guest memory, since the body hands its guest address on to the device
  // creation.
  with_guest_locals(c, guid_size, [&](u32 guid) { return create_keyboard_device_body(c, guid); });
}

void release_keyboard_device(CpuState& c) {
  const Routine self = L::release_keyboard_device;
  recomp::function_entry(c, self);
  GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 1), L::text_releasing_keyboard);
  if (get(c, L::keyboard_device) != 0) {
    // The device is unacquired before its reference is given up, and the pointer is cleared last
    // because both calls read it again.
    GUEST_COM_CALL(c, get(c, L::keyboard_device), input_device_method::unacquire, return_point(self, 2));
    GUEST_COM_CALL(c, get(c, L::keyboard_device), com::release, return_point(self, 3));
    put(c, L::keyboard_device, 0);
  }
  recomp::guest_return(c);
}

void set_keyboard_input(CpuState& c) {
  recomp::function_entry(c, L::set_keyboard_input);
  const Routine next = stack_argument(c, 1) != 0 ? L::create_keyboard_device : L::release_keyboard_device;
  // A non-zero argument creates the device and zero releases it. There is no return here: the
  // routine entered takes over the call and returns to the caller itself.
  recomp::enter_guest_function(c, next.address);
}

void poll_keyboard(CpuState& c) {
  recomp::function_entry(c, L::poll_keyboard);
  // Without a device the table keeps its old contents, but the comparison below still runs.
  if (const u32 device = get(c, L::keyboard_device); device != 0)
    GUEST_COM_CALL(c, device, input_device_method::get_device_state, return_point(L::poll_keyboard, 1), key_count,
                   L::key_state_table);
  compare_key_states(c);
  recomp::guest_return(c);
}

void read_key(CpuState& c) {
  const Routine self = L::read_key;
  recomp::function_entry(c, self);
  // The poll must come first, as it is what can set the pending flag that is_key_pending then
  // reports in EAX.
  GUEST_CALL(c, L::poll_keyboard, return_point(self, 1));
  GUEST_CALL(c, L::is_key_pending, return_point(self, 2));
  // A key: EAX cleared (XOR, ZF set) and loaded with the code; none: EAX
  // ORed with -1 (SF set, ZF clear). CF and OF end clear either way.
  if (c.eax != 0) {
    // Taking the key empties the buffer, so one press is returned once; last_key_code itself keeps
    // its value.
    put(c, L::key_pending, 0);
    recomp::set_logic_flags(c, 0, 4);
    c.eax = get(c, L::last_key_code);
  } else {
    c.eax = 0xFFFFFFFFu;
    recomp::set_logic_flags(c, c.eax, 4);
  }
  recomp::guest_return(c);
}

void is_key_pending(CpuState& c) {
  recomp::function_entry(c, L::is_key_pending);
  c.eax = get(c, L::key_pending);
  recomp::guest_return(c);
}

}  // namespace kolv
