// The DOS run-time library's streams: the one definition of the stream
// record that the stream open and every stream routine use.
//
// A stream is a record of `stream_record_bytes` on the guest heap over a DOS
// handle, with a buffer of `stream_buffer_bytes` on the guest heap of its
// own. The pointer, count, flag word and buffer size lie where the library's
// inline putc reads and writes them; the rest of the record is this
// library's own:
//   +0x00 u32 pointer      the next byte of the buffer
//   +0x04 u32 count        writing: bytes held in the buffer; reading: bytes
//                          of the buffer not yet taken
//   +0x08 u32 base         the buffer's first byte
//   +0x0C u16 flags        (below); 0 = the stream is closed
//   +0x10 u32 handle       the DOS handle
//   +0x14 u32 buffer size
// The buffer holds the file's bytes as they are on disc; a text stream (a
// mode without 'b') drops every carriage return as it reads and puts one in
// front of every line feed it writes. While the flag `stream_modified` is set
// the buffer holds written bytes that are not yet on disc; otherwise it holds
// bytes read ahead, and the handle stands `count` bytes past the stream's
// position.
#pragma once

#include "layout/layout.h"

namespace kolv::dos_library {

inline constexpr u32 stream_record_bytes = 32;
inline constexpr u32 stream_buffer_bytes = 512;

namespace stream_field {
inline constexpr u32 pointer = 0x00, count = 0x04, base = 0x08, flags = 0x0C, handle = 0x10, buffer_size = 0x14;
}  // namespace stream_field

// Flag word bits. `stream_unbuffered` and `stream_modified` are the bits the
// inline putc tests and sets; this library never sets the first.
inline constexpr u16 stream_read = 0x0001;
inline constexpr u16 stream_write = 0x0002;
inline constexpr u16 stream_append = 0x0004;  // every write goes to the end of the file
inline constexpr u16 stream_end_of_file = 0x0010;
inline constexpr u16 stream_error = 0x0020;
inline constexpr u16 stream_binary = 0x0040;
inline constexpr u16 stream_unbuffered = 0x0400;
inline constexpr u16 stream_modified = 0x1000;

// Opens the file named by the zero-ended text at `path` with the mode text at
// `mode` ("r", "w" or "a", then any of 'b', 't', '+'): the stream's guest
// address, or 0 when the mode is not one of these or DOS does not open the
// file. Goes through the handle calls of `file_calls()`.
u32 open_stream(CpuState& c, u32 path, u32 mode);

// The translated stream routines (register arguments in EAX, EDX, EBX, ECX;
// the result in EAX; every other general register kept).
// EAX = stream, EDX = offset, EBX = origin (0 start, 1 current, 2 end): 0, or
// -1 for a stream that is not open or a seek that DOS refuses.
void dos_fseek(CpuState& c);
// EAX = stream: the position, or -1.
void dos_ftell(CpuState& c);
// EAX = destination, EDX = item size, EBX = item count, ECX = stream: the
// number of whole items read.
void dos_fread(CpuState& c);
// EAX = stream: writes what the buffer holds, closes the handle and frees the
// record: 0, or -1 for a stream that is not open (or a failed write).
void dos_fclose(CpuState& c);
// EAX = buffer, EDX = size, EBX = stream: reads up to size - 1 characters,
// to and with the first line feed, and the zero: the buffer, or 0 when the
// end of the file came before any character.
void dos_fgets(CpuState& c);
// EAX = byte, EDX = stream: the byte, or -1.
void dos_fputc(CpuState& c);
// Stack arguments that the caller removes: the stream, the format, the
// values. EAX = the length of the text, or -1 for a stream that is not open
// for writing or a failed write. A stream without a buffer (the standard
// streams of the image's data before anything gave them one) writes the
// text straight to its handle.
void dos_print_formatted_to_stream(CpuState& c);

}  // namespace kolv::dos_library
