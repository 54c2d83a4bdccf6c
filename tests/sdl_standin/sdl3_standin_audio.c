/* The audio stream of the SDL3 stand-in: what the sound output opens and
 * pushes, kept in memory for the tests to read back through the standin_audio_
 * functions. */
#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define EXPORTED __attribute__((visibility("default")))

typedef struct SDL_AudioStream {
  int format, channels, freq;
} SDL_AudioStream;

typedef struct SDL_AudioSpec {
  int format;
  int channels;
  int freq;
} SDL_AudioSpec;

static SDL_AudioStream the_stream;
static bool audio_started, stream_open, stream_resumed;
static uint32_t opened_device;
static char failing[64];
static unsigned char* pushed;
static size_t pushed_bytes, pushed_room;
static int pushes;

/* Forgets everything; `fail` names a function that fails from now on. */
EXPORTED void standin_audio_reset(const char* fail) {
  audio_started = stream_open = stream_resumed = false;
  opened_device = 0;
  free(pushed);
  pushed = NULL;
  pushed_bytes = pushed_room = 0;
  pushes = 0;
  strncpy(failing, fail == NULL ? "" : fail, sizeof failing - 1);
  failing[sizeof failing - 1] = '\0';
}

/* The stream's specification and device, and whether it was resumed; false
 * when no stream was opened. */
EXPORTED bool standin_audio_stream(int* format, int* channels, int* freq, uint32_t* device, bool* resumed) {
  if (!stream_open) return false;
  *format = the_stream.format;
  *channels = the_stream.channels;
  *freq = the_stream.freq;
  *device = opened_device;
  *resumed = stream_resumed;
  return true;
}

/* Everything pushed, in order, and the number of pushes. */
EXPORTED const unsigned char* standin_audio_pushed(size_t* bytes, int* count) {
  *bytes = pushed_bytes;
  *count = pushes;
  return pushed;
}

EXPORTED bool SDL_InitSubSystem(uint32_t flags) {
  if (strcmp(failing, "SDL_InitSubSystem") == 0) return false;
  if (flags & 0x10u) audio_started = true;
  return true;
}

EXPORTED SDL_AudioStream* SDL_OpenAudioDeviceStream(uint32_t device, const SDL_AudioSpec* spec, void* callback,
                                                    void* userdata) {
  (void)userdata;
  if (strcmp(failing, "SDL_OpenAudioDeviceStream") == 0 || !audio_started || spec == NULL || callback != NULL)
    return NULL;
  the_stream.format = spec->format;
  the_stream.channels = spec->channels;
  the_stream.freq = spec->freq;
  opened_device = device;
  stream_open = true;
  return &the_stream;
}

EXPORTED bool SDL_ResumeAudioStreamDevice(SDL_AudioStream* stream) {
  if (stream != &the_stream) return false;
  stream_resumed = true;
  return true;
}

EXPORTED bool SDL_PutAudioStreamData(SDL_AudioStream* stream, const void* data, int len) {
  if (stream != &the_stream || len < 0) return false;
  if (pushed_bytes + (size_t)len > pushed_room) {
    size_t room = pushed_room == 0 ? 65536 : pushed_room;
    while (room < pushed_bytes + (size_t)len) room *= 2;
    unsigned char* grown = realloc(pushed, room);
    if (grown == NULL) return false;
    pushed = grown;
    pushed_room = room;
  }
  memcpy(pushed + pushed_bytes, data, (size_t)len);
  pushed_bytes += (size_t)len;
  ++pushes;
  return true;
}
