/* A stand-in for SDL3 in tests: the functions the runtime looks up, each
 * answering as SDL3 documents.
 *
 * Calls are recorded one line each: in memory (standin_calls) and, when
 * SDL_STANDIN_CALLS names a file, appended to it. The queries that run at
 * every presentation (event polling, sizes, the display mode, entry-point
 * lookups) are not recorded.
 *
 * Windows have a memory framebuffer; the 2D renderer draws into it (or into
 * a surface) with nearest-pixel sampling, SDL's letterbox presentation and
 * render scale, and SDL_RenderPresent makes the drawn picture the shown one,
 * which tests read back. Debug text is drawn as a pattern of pixels that
 * each character's code decides. Events come from a queue that tests fill,
 * or, in a program run by a test, from the file SDL_STANDIN_EVENTS names
 * (read at SDL_Init, one event a line). File and folder dialogs answer at
 * once, from a thread of their own, with the answer tests set; or, when told
 * to run a chooser program (standin_run_chooser, SDL_STANDIN_CHOOSER), they
 * run it as the real SDL3 runs zenity: a child process with the arguments
 * "zenity --file-selection ..." (the dialog's title among them), read from a
 * thread of its own that answers when the child ends, while the dialog call
 * has returned at once. Message boxes answer at once, or, when told to
 * (standin_show_boxes, SDL_STANDIN_BOX), are shown as the real SDL3 shows
 * them: in a process of their own that stays until it is ended (the player
 * closing the box), "fork" a copy of the program as under X11, any other
 * value a program run as zenity is under Wayland ("zenity --question
 * --switch ... --title <title> --text <message>"); the call records the
 * process and returns once it has ended. Property groups hold what SDL3's
 * property calls set; SDL_ShowFileDialogWithProperties records the
 * properties it reads. OpenGL contexts are real ones from EGL's surfaceless
 * platform with a pbuffer of the window's size, when the stand-in is built
 * with EGL.
 *
 * Where the real SDL3 behaves in ways that tests must be able to meet,
 * SDL_STANDIN_AS_REAL lists them, separated by spaces:
 *   modifiers  SDL_GetModState gives no modifiers while no window of the
 *              stand-in's is open (the real SDL3 on X11 learns them from the
 *              key events of a focused window of its own);
 *   signals    SDL_Init installs handlers for SIGINT and SIGTERM that turn
 *              them into a quit event, unless SDL_HINT_NO_SIGNAL_HANDLERS
 *              (set, or in the environment) is "1".
 *
 * Built without SDL_ShowSimpleMessageBox when STANDIN_WITHOUT_MESSAGE_BOX is
 * defined, and without the file dialogs when STANDIN_WITHOUT_DIALOGS is. */
#include <errno.h>
#include <math.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifdef STANDIN_WITH_EGL
#include <EGL/egl.h>
#include <EGL/eglext.h>
#endif

#define EXPORTED __attribute__((visibility("default")))

typedef void (*SDL_FunctionPointer)(void);

typedef struct SDL_Surface {
  uint32_t flags;
  uint32_t format;
  int w;
  int h;
  int pitch;
  void* pixels;
  int refcount;
  void* reserved;
} SDL_Surface;

typedef struct SDL_DisplayMode {
  uint32_t display_id;
  uint32_t format;
  int w;
  int h;
  float pixel_density;
  float refresh_rate;
  int refresh_rate_numerator;
  int refresh_rate_denominator;
  void* internal;
} SDL_DisplayMode;

typedef struct SDL_FRect {
  float x, y, w, h;
} SDL_FRect;

typedef struct SDL_Rect {
  int x, y, w, h;
} SDL_Rect;

#define PIXELFORMAT_RGB565 0x15151002u
#define PIXELFORMAT_ABGR8888 0x16762004u
#define PIXELFORMAT_XRGB8888 0x16161804u
#define PIXELFORMAT_ARGB8888 0x16362004u
#define PIXELFORMAT_RGB24 0x17101803u
#define SURFACE_PREALLOCATED 0x1u
#define LOGICAL_LETTERBOX 2
#define BLEND_NONE 0u
#define BLEND_BLEND 1u
#define EVENT_QUIT 0x100u
#define EVENT_KEY_DOWN 0x300u
#define EVENT_MOUSE_MOTION 0x400u
#define EVENT_MOUSE_BUTTON_DOWN 0x401u
#define EVENT_MOUSE_BUTTON_UP 0x402u
#define EVENT_GAMEPAD_BUTTON_DOWN 0x651u
#define EVENT_GAMEPAD_ADDED 0x653u
#define EVENT_DROP_FILE 0x1000u
/* A queued event of this type is no event: it ends one draining of the
 * queue (SDL_PollEvent answers false once), so that what follows comes in a
 * later pass of the caller's loop. */
#define STANDIN_FRAME_BREAK 0x7F000000u
/* The same, after waiting (up to ten seconds) for the choosers that run to
 * end and their dialogs to answer: the player deals with the chooser first. */
#define STANDIN_CHOOSERS_ANSWERED 0x7F000001u

typedef struct SDL_Window {
  int w, h;
  uint64_t flags;
  uint32_t* back;   /* 0xAARRGGBB, drawn into */
  uint32_t* shown;  /* what the last SDL_RenderPresent showed */
#ifdef STANDIN_WITH_EGL
  EGLSurface gl_surface;
#endif
} SDL_Window;

typedef struct SDL_Renderer {
  SDL_Window* window;    /* a window's renderer, or */
  SDL_Surface* surface;  /* a software renderer's surface (bytes R, G, B, A) */
  int logical_w, logical_h, logical_mode;
  float scale_x, scale_y;
  uint8_t r, g, b, a;
  uint32_t blend;
} SDL_Renderer;

typedef struct SDL_Texture {
  uint32_t format;
  int w, h;
  uint8_t* pixels;
  int bytes_per_pixel;
  uint32_t blend;
} SDL_Texture;

typedef struct SDL_Gamepad {
  uint32_t id;
} SDL_Gamepad;

/* ---- Objects ----
 * Nothing the runtime makes is ever destroyed (the game window lives as long
 * as the process), so every object stays listed here for the leak checker. */

static void** objects;
static size_t object_count, object_capacity;

static void* kept(void* object) {
  if (object == NULL) return NULL;
  if (object_count == object_capacity) {
    const size_t capacity = object_capacity ? 2 * object_capacity : 64;
    void** grown = realloc(objects, capacity * sizeof *grown);
    if (grown == NULL) return object;
    objects = grown;
    object_capacity = capacity;
  }
  objects[object_count++] = object;
  return object;
}

/* ---- Recording ---- */

static char* calls;
static size_t calls_length, calls_capacity;

static void append(const char* text, size_t length) {
  if (calls_length + length + 1 > calls_capacity) {
    size_t capacity = calls_capacity ? calls_capacity : 4096;
    while (calls_length + length + 1 > capacity) capacity *= 2;
    char* grown = realloc(calls, capacity);
    if (grown == NULL) return;
    calls = grown;
    calls_capacity = capacity;
  }
  memcpy(calls + calls_length, text, length);
  calls_length += length;
  calls[calls_length] = '\0';
}

/* One recorded line, printf-style. */
static void record(const char* format, ...) {
  char line[1024];
  va_list arguments;
  va_start(arguments, format);
  int length = vsnprintf(line, sizeof line - 1, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  if (length > (int)sizeof line - 2) length = (int)sizeof line - 2;
  line[length++] = '\n';
  append(line, (size_t)length);
  const char* path = getenv("SDL_STANDIN_CALLS");
  if (path != NULL) {
    FILE* file = fopen(path, "a");
    if (file != NULL) {
      fwrite(line, 1, (size_t)length, file);
      fclose(file);
    }
  }
}

/* The text with "\\" and line feeds escaped, so each call stays one line. */
static const char* escaped(const char* text, char* buffer, size_t size) {
  if (text == NULL) return "(null)";
  size_t out = 0;
  for (; *text != '\0' && out + 3 < size; ++text) {
    if (*text == '\n') {
      buffer[out++] = '\\';
      buffer[out++] = 'n';
    } else if (*text == '\\') {
      buffer[out++] = '\\';
      buffer[out++] = '\\';
    } else {
      buffer[out++] = *text;
    }
  }
  buffer[out] = '\0';
  return buffer;
}

/* ---- What tests control ---- */

#define MAX_FAILING 16
static char failing_names[MAX_FAILING][64];
static int failing_count;

static char error_text[256] = "";

/* Whether the named function is to fail; a failure is SDL_GetError's text. */
static bool failing(const char* name) {
  for (int i = 0; i < failing_count; ++i) {
    if (strcmp(failing_names[i], name) == 0) {
      snprintf(error_text, sizeof error_text, "the stand-in was told to fail %s", name);
      return true;
    }
  }
  return false;
}

#define EVENT_QUEUE 256
static uint8_t events[EVENT_QUEUE][128];
static int event_first, event_count;

static SDL_Window* last_window;
/* The last frame the last destroyed window showed, for tests that look at a
   screen after the program closed its window. */
static uint32_t* closed_shown;
static int closed_w, closed_h;
static int open_windows;
static float refresh_rate = 60.0f;

/* The usable area of the primary display. */
static int usable_w = 1920, usable_h = 1040;
static uint16_t mod_state;
static unsigned delay_count;
/* After this many SDL_Delay calls in a row with no event between them, a
 * quit event is queued, so that a loop waiting for input ends. */
#define IDLE_QUIT_DELAYS 60u
static unsigned idle_delays;

/* What the file and folder dialogs answer: a path, a cancel, an error. */
enum { ANSWER_PATH = 0, ANSWER_CANCEL = 1, ANSWER_ERROR = 2 };
static int dialog_answer = ANSWER_CANCEL;
static char dialog_path[4096];

/* The chooser program the dialogs run, when set; the last one's process and
 * how many run now. */
static char chooser_program[4096];
/* How message boxes are shown: "" at once, "fork", or the program to run. */
static char box_program[4096];
static volatile pid_t chooser_pid;
static int choosers_running;
static pthread_mutex_t chooser_mutex = PTHREAD_MUTEX_INITIALIZER;

static void clear_all_properties(void);

EXPORTED void standin_reset(void) {
  clear_all_properties();
  calls_length = 0;
  if (calls != NULL) calls[0] = '\0';
  failing_count = 0;
  error_text[0] = '\0';
  event_first = event_count = 0;
  refresh_rate = 60.0f;
  usable_w = 1920;
  usable_h = 1040;
  mod_state = 0;
  open_windows = 0;
  delay_count = idle_delays = 0;
  dialog_answer = ANSWER_CANCEL;
  dialog_path[0] = '\0';
  chooser_program[0] = '\0';
  chooser_pid = 0;
  box_program[0] = '\0';
  free(closed_shown);
  closed_shown = NULL;
  closed_w = closed_h = 0;
}

EXPORTED const char* standin_calls(void) { return calls != NULL ? calls : ""; }

EXPORTED void standin_clear_calls(void) {
  calls_length = 0;
  if (calls != NULL) calls[0] = '\0';
}

/* Makes the named function fail from now on. */
EXPORTED void standin_fail(const char* name) {
  if (failing_count < MAX_FAILING) {
    snprintf(failing_names[failing_count], sizeof failing_names[0], "%s", name);
    ++failing_count;
  }
}

EXPORTED void standin_push_event(const void* event) {
  if (event_count == EVENT_QUEUE) return;
  memcpy(events[(event_first + event_count) % EVENT_QUEUE], event, 128);
  ++event_count;
}

EXPORTED void standin_set_refresh_rate(float hz) { refresh_rate = hz; }

/* The primary display's usable area; 0 x 0 makes the query fail. */
EXPORTED void standin_set_usable_bounds(int w, int h) {
  usable_w = w;
  usable_h = h;
}

EXPORTED void standin_set_mod_state(uint16_t mod) { mod_state = mod; }

EXPORTED unsigned standin_delay_count(void) { return delay_count; }

/* The next dialogs' answer: 0 the path, 1 cancelled, 2 an error (SDL3
 * without a file chooser: SDL_GetError gives the reason). */
EXPORTED void standin_answer_dialogs(int kind, const char* path) {
  dialog_answer = kind;
  snprintf(dialog_path, sizeof dialog_path, "%s", path != NULL ? path : "");
}

/* From now on dialogs run this program as their chooser; NULL or "" goes
 * back to answering at once. */
EXPORTED void standin_run_chooser(const char* program) {
  snprintf(chooser_program, sizeof chooser_program, "%s", program != NULL ? program : "");
}

/* From now on message boxes are shown so: NULL or "" at once, "fork" in a
 * copy of the program, otherwise in this program run as zenity. */
EXPORTED void standin_show_boxes(const char* how) {
  snprintf(box_program, sizeof box_program, "%s", how != NULL ? how : "");
}

/* The process of the chooser started last (0: none), and how many run. */
EXPORTED int standin_chooser_pid(void) { return chooser_pid; }

EXPORTED int standin_choosers_running(void) {
  pthread_mutex_lock(&chooser_mutex);
  const int running = choosers_running;
  pthread_mutex_unlock(&chooser_mutex);
  return running;
}

/* The picture the last window showed: 0xAARRGGBB pixels, rows top first. */
EXPORTED const uint32_t* standin_closed_window_pixels(int* w, int* h) {
  *w = closed_w;
  *h = closed_h;
  return closed_shown;
}

EXPORTED const uint32_t* standin_window_pixels(int* w, int* h) {
  if (last_window == NULL) return NULL;
  *w = last_window->w;
  *h = last_window->h;
  return last_window->shown;
}

/* ---- OpenGL through EGL ---- */

static int gl_major = 2, gl_minor = 1, gl_profile;

#ifdef STANDIN_WITH_EGL
static EGLDisplay gl_display = EGL_NO_DISPLAY;
static EGLConfig gl_config;
static EGLContext gl_context = EGL_NO_CONTEXT;

static bool open_gl_display(void) {
  if (gl_display != EGL_NO_DISPLAY) return true;
  PFNEGLGETPLATFORMDISPLAYEXTPROC get_display =
      (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
  if (get_display == NULL) return false;
  EGLDisplay display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, NULL, NULL)) return false;
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  EGLint found = 0;
  if (!eglBindAPI(EGL_OPENGL_API) || !eglChooseConfig(display, attributes, &gl_config, 1, &found) || found < 1) {
    eglTerminate(display);
    return false;
  }
  gl_display = display;
  return true;
}

/* A pbuffer of the window's size (at least 1 x 1), made current. */
static void make_window_surface(SDL_Window* window) {
  if (window->gl_surface != EGL_NO_SURFACE) eglDestroySurface(gl_display, window->gl_surface);
  const EGLint attributes[] = {EGL_WIDTH, window->w > 0 ? window->w : 1, EGL_HEIGHT, window->h > 0 ? window->h : 1,
                               EGL_NONE};
  window->gl_surface = eglCreatePbufferSurface(gl_display, gl_config, attributes);
  eglMakeCurrent(gl_display, window->gl_surface, window->gl_surface, gl_context);
}
#endif

EXPORTED bool SDL_GL_SetAttribute(int attribute, int value) {
  record("SDL_GL_SetAttribute %d %d", attribute, value);
  if (attribute == 17) gl_major = value;
  if (attribute == 18) gl_minor = value;
  if (attribute == 20) gl_profile = value;
  return !failing("SDL_GL_SetAttribute");
}

EXPORTED void* SDL_GL_CreateContext(SDL_Window* window) {
  record("SDL_GL_CreateContext");
  if (failing("SDL_GL_CreateContext")) return NULL;
#ifdef STANDIN_WITH_EGL
  if (!open_gl_display()) return NULL;
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, gl_major, EGL_CONTEXT_MINOR_VERSION, gl_minor,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               gl_profile == 1 ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT
                                               : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                               EGL_NONE};
  gl_context = eglCreateContext(gl_display, gl_config, EGL_NO_CONTEXT, attributes);
  if (gl_context == EGL_NO_CONTEXT) return NULL;
  make_window_surface(window);
  return gl_context;
#else
  (void)window;
  return NULL;
#endif
}

EXPORTED bool SDL_GL_DestroyContext(void* context) {
  record("SDL_GL_DestroyContext");
#ifdef STANDIN_WITH_EGL
  eglMakeCurrent(gl_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(gl_display, (EGLContext)context);
  if (gl_context == context) gl_context = EGL_NO_CONTEXT;
#else
  (void)context;
#endif
  return true;
}

EXPORTED SDL_FunctionPointer SDL_GL_GetProcAddress(const char* name) {
#ifdef STANDIN_WITH_EGL
  char failing_name[96];
  snprintf(failing_name, sizeof failing_name, "gl:%s", name);
  if (failing(failing_name)) return NULL;
  return (SDL_FunctionPointer)eglGetProcAddress(name);
#else
  (void)name;
  return NULL;
#endif
}

EXPORTED bool SDL_GL_SetSwapInterval(int interval) {
  record("SDL_GL_SetSwapInterval %d", interval);
  return !failing("SDL_GL_SetSwapInterval");
}

EXPORTED bool SDL_GL_SwapWindow(SDL_Window* window) {
  (void)window;
  record("SDL_GL_SwapWindow");
  return true;
}

/* ---- Windows ---- */

static void size_window(SDL_Window* window, int w, int h) {
  window->w = w;
  window->h = h;
  free(window->back);
  free(window->shown);
  const size_t count = (size_t)(w > 0 ? w : 0) * (size_t)(h > 0 ? h : 0);
  window->back = kept(calloc(count ? count : 1, sizeof(uint32_t)));
  window->shown = kept(calloc(count ? count : 1, sizeof(uint32_t)));
}

/* Resizes the last window; its OpenGL pbuffer follows. */
EXPORTED void standin_set_window_size(int w, int h) {
  if (last_window == NULL) return;
  size_window(last_window, w, h);
#ifdef STANDIN_WITH_EGL
  if (last_window->gl_surface != EGL_NO_SURFACE && w > 0 && h > 0) make_window_surface(last_window);
#endif
}

static void load_event_file(void);

static void install_signal_handlers_as_real(void);

EXPORTED bool SDL_Init(uint32_t flags) {
  record("SDL_Init 0x%x", (unsigned)flags);
  load_event_file();
  if (failing("SDL_Init")) return false;
  install_signal_handlers_as_real();
  return true;
}

EXPORTED const char* SDL_GetError(void) { return error_text; }

EXPORTED uint32_t SDL_GetPrimaryDisplay(void) { return 1; }

EXPORTED bool SDL_GetDisplayUsableBounds(uint32_t display, SDL_Rect* rect) {
  record("SDL_GetDisplayUsableBounds %u", (unsigned)display);
  if (display != 1 || failing("SDL_GetDisplayUsableBounds") || usable_w <= 0 || usable_h <= 0) return false;
  rect->x = 0;
  rect->y = 0;
  rect->w = usable_w;
  rect->h = usable_h;
  return true;
}

/* SDL_HINT_NO_SIGNAL_HANDLERS is kept, not recorded: every program sets it
 * as it loads SDL3. */
static bool no_signal_handlers_hint;

EXPORTED bool SDL_SetHint(const char* name, const char* value) {
  if (name != NULL && strcmp(name, "SDL_NO_SIGNAL_HANDLERS") == 0) {
    no_signal_handlers_hint = value != NULL && strcmp(value, "1") == 0;
    return true;
  }
  record("SDL_SetHint %s %s", name, value);
  return true;
}

/* Whether SDL_STANDIN_AS_REAL lists the word. */
static bool as_real(const char* word) {
  const char* list = getenv("SDL_STANDIN_AS_REAL");
  const size_t length = strlen(word);
  for (const char* at = list; at != NULL && (at = strstr(at, word)) != NULL; at += length) {
    const bool starts = at == list || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

/* The real SDL3's signal handlers: the signal becomes a quit event. */
static volatile sig_atomic_t quit_signalled;

static void on_quit_signal(int signal) {
  (void)signal;
  quit_signalled = 1;
}

static void install_signal_handlers_as_real(void) {
  static bool installed;
  if (installed || !as_real("signals") || no_signal_handlers_hint) return;
  const char* from_environment = getenv("SDL_NO_SIGNAL_HANDLERS");
  if (from_environment != NULL && strcmp(from_environment, "1") == 0) return;
  installed = true;
  record("signal handlers installed");
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, NULL);
  sigaction(SIGTERM, &action, NULL);
}

EXPORTED SDL_Window* SDL_CreateWindow(const char* title, int w, int h, uint64_t flags) {
  char buffer[256];
  record("SDL_CreateWindow %s %dx%d 0x%llx", escaped(title, buffer, sizeof buffer), w, h, (unsigned long long)flags);
  if (failing("SDL_CreateWindow")) return NULL;
  SDL_Window* window = kept(calloc(1, sizeof *window));
  window->flags = flags;
  size_window(window, w, h);
#ifdef STANDIN_WITH_EGL
  window->gl_surface = EGL_NO_SURFACE;
#endif
  last_window = window;
  ++open_windows;
  return window;
}

EXPORTED void SDL_DestroyWindow(SDL_Window* window) {
  record("SDL_DestroyWindow");
  if (open_windows > 0) --open_windows;
#ifdef STANDIN_WITH_EGL
  if (window->gl_surface != EGL_NO_SURFACE) eglDestroySurface(gl_display, window->gl_surface);
#endif
  if (last_window == window) last_window = NULL;
  free(window->back);
  free(closed_shown);
  closed_shown = window->shown;
  closed_w = window->w;
  closed_h = window->h;
  free(window);
}

EXPORTED bool SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
  *w = window->w;
  *h = window->h;
  return true;
}

EXPORTED bool SDL_GetWindowSizeInPixels(SDL_Window* window, int* w, int* h) {
  *w = window->w;
  *h = window->h;
  return true;
}

EXPORTED bool SDL_SetWindowIcon(SDL_Window* window, SDL_Surface* icon) {
  (void)window;
  const uint8_t* pixels = icon->pixels;
  record("SDL_SetWindowIcon %dx%d first pixel %02x%02x%02x%02x", icon->w, icon->h, pixels[0], pixels[1], pixels[2],
         pixels[3]);
  return true;
}

EXPORTED bool SDL_SetWindowFullscreen(SDL_Window* window, bool fullscreen) {
  (void)window;
  record("SDL_SetWindowFullscreen %d", fullscreen);
  return !failing("SDL_SetWindowFullscreen");
}

EXPORTED bool SDL_SetWindowRelativeMouseMode(SDL_Window* window, bool enabled) {
  (void)window;
  record("SDL_SetWindowRelativeMouseMode %d", enabled);
  return true;
}

EXPORTED void SDL_WarpMouseInWindow(SDL_Window* window, float x, float y) {
  (void)window;
  record("SDL_WarpMouseInWindow %g %g", x, y);
}

EXPORTED uint32_t SDL_GetDisplayForWindow(SDL_Window* window) {
  (void)window;
  return 1;
}

EXPORTED const SDL_DisplayMode* SDL_GetCurrentDisplayMode(uint32_t display) {
  static SDL_DisplayMode mode;
  if (display != 1 || failing("SDL_GetCurrentDisplayMode")) return NULL;
  mode.display_id = 1;
  mode.w = 1920;
  mode.h = 1080;
  mode.pixel_density = 1.0f;
  mode.refresh_rate = refresh_rate;
  return &mode;
}

EXPORTED bool SDL_ShowCursor(void) {
  record("SDL_ShowCursor");
  return true;
}

EXPORTED bool SDL_HideCursor(void) {
  record("SDL_HideCursor");
  return true;
}

EXPORTED SDL_Gamepad* SDL_OpenGamepad(uint32_t id) {
  record("SDL_OpenGamepad %u", (unsigned)id);
  SDL_Gamepad* pad = kept(calloc(1, sizeof *pad));
  pad->id = id;
  return pad;
}

/* ---- Surfaces ---- */

EXPORTED SDL_Surface* SDL_CreateSurface(int w, int h, uint32_t format) {
  record("SDL_CreateSurface %dx%d 0x%x", w, h, (unsigned)format);
  if (failing("SDL_CreateSurface")) return NULL;
  SDL_Surface* surface = kept(calloc(1, sizeof *surface));
  surface->format = format;
  surface->w = w;
  surface->h = h;
  surface->pitch = w * 4;
  surface->pixels = kept(calloc((size_t)w * (size_t)h, 4));
  surface->refcount = 1;
  return surface;
}

EXPORTED SDL_Surface* SDL_CreateSurfaceFrom(int w, int h, uint32_t format, void* pixels, int pitch) {
  record("SDL_CreateSurfaceFrom %dx%d 0x%x pitch %d", w, h, (unsigned)format, pitch);
  SDL_Surface* surface = kept(calloc(1, sizeof *surface));
  surface->flags = SURFACE_PREALLOCATED;
  surface->format = format;
  surface->w = w;
  surface->h = h;
  surface->pitch = pitch;
  surface->pixels = pixels;
  surface->refcount = 1;
  return surface;
}

/* ---- The 2D renderer ---- */

static int target_width(const SDL_Renderer* r) { return r->window ? r->window->w : r->surface->w; }
static int target_height(const SDL_Renderer* r) { return r->window ? r->window->h : r->surface->h; }

static void put_pixel(SDL_Renderer* r, int x, int y, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha,
                      uint32_t blend) {
  if (x < 0 || y < 0 || x >= target_width(r) || y >= target_height(r)) return;
  uint8_t* bytes;
  uint32_t* argb = NULL;
  uint8_t old[4];
  if (r->window) {
    argb = &r->window->back[(size_t)y * (size_t)r->window->w + (size_t)x];
    old[0] = (uint8_t)(*argb >> 16);
    old[1] = (uint8_t)(*argb >> 8);
    old[2] = (uint8_t)*argb;
    old[3] = (uint8_t)(*argb >> 24);
    bytes = old;
  } else {
    bytes = (uint8_t*)r->surface->pixels + (size_t)y * (size_t)r->surface->pitch + 4 * (size_t)x;
  }
  uint8_t out[4] = {red, green, blue, alpha};
  if (blend == BLEND_BLEND) {
    for (int i = 0; i < 3; ++i) out[i] = (uint8_t)((out[i] * alpha + bytes[i] * (255 - alpha) + 127) / 255);
    out[3] = (uint8_t)(alpha + (bytes[3] * (255 - alpha) + 127) / 255);
  }
  if (argb) {
    *argb = (uint32_t)out[3] << 24 | (uint32_t)out[0] << 16 | (uint32_t)out[1] << 8 | out[2];
  } else {
    memcpy(bytes, out, 4);
  }
}

/* Where the renderer's coordinates land on its target: the letterbox area
 * of a logical presentation, or the render scale. */
static void view(const SDL_Renderer* r, float* x0, float* y0, float* sx, float* sy) {
  if (r->logical_mode == LOGICAL_LETTERBOX && r->logical_w > 0 && r->logical_h > 0) {
    const long long w = target_width(r) > 0 ? target_width(r) : 1, h = target_height(r) > 0 ? target_height(r) : 1;
    long long area_w, area_h;
    if (w * r->logical_h >= h * r->logical_w) {
      area_w = h * r->logical_w / r->logical_h;
      area_h = h;
    } else {
      area_w = w;
      area_h = w * r->logical_h / r->logical_w;
    }
    *x0 = (float)((target_width(r) - area_w) / 2);
    *y0 = (float)((target_height(r) - area_h) / 2);
    *sx = (float)area_w / (float)r->logical_w * r->scale_x;  /* the render scale applies first */
    *sy = (float)area_h / (float)r->logical_h * r->scale_y;
  } else {
    *x0 = *y0 = 0.0f;
    *sx = r->scale_x;
    *sy = r->scale_y;
  }
}

static SDL_Renderer* new_renderer(SDL_Window* window, SDL_Surface* surface) {
  SDL_Renderer* r = kept(calloc(1, sizeof *r));
  r->window = window;
  r->surface = surface;
  r->scale_x = r->scale_y = 1.0f;
  r->a = 255;
  return r;
}

EXPORTED SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, const char* name) {
  record("SDL_CreateRenderer %s", name ? name : "(default)");
  if (failing("SDL_CreateRenderer")) return NULL;
  return new_renderer(window, NULL);
}

EXPORTED SDL_Renderer* SDL_CreateSoftwareRenderer(SDL_Surface* surface) {
  record("SDL_CreateSoftwareRenderer %dx%d", surface->w, surface->h);
  if (failing("SDL_CreateSoftwareRenderer")) return NULL;
  return new_renderer(NULL, surface);
}

EXPORTED bool SDL_SetRenderVSync(SDL_Renderer* r, int vsync) {
  (void)r;
  record("SDL_SetRenderVSync %d", vsync);
  return !failing("SDL_SetRenderVSync");
}

EXPORTED bool SDL_SetRenderLogicalPresentation(SDL_Renderer* r, int w, int h, int mode) {
  record("SDL_SetRenderLogicalPresentation %dx%d %d", w, h, mode);
  r->logical_w = w;
  r->logical_h = h;
  r->logical_mode = mode;
  return true;
}

EXPORTED bool SDL_SetRenderScale(SDL_Renderer* r, float sx, float sy) {
  record("SDL_SetRenderScale %g %g", sx, sy);
  r->scale_x = sx;
  r->scale_y = sy;
  return true;
}

EXPORTED bool SDL_SetRenderDrawColor(SDL_Renderer* r, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  r->r = red;
  r->g = green;
  r->b = blue;
  r->a = alpha;
  return true;
}

EXPORTED bool SDL_GetRenderDrawColor(SDL_Renderer* r, uint8_t* red, uint8_t* green, uint8_t* blue, uint8_t* alpha) {
  *red = r->r;
  *green = r->g;
  *blue = r->b;
  *alpha = r->a;
  return true;
}

EXPORTED bool SDL_SetRenderDrawBlendMode(SDL_Renderer* r, uint32_t mode) {
  r->blend = mode;
  return true;
}

EXPORTED bool SDL_RenderClear(SDL_Renderer* r) {
  record("SDL_RenderClear %u %u %u %u", r->r, r->g, r->b, r->a);
  for (int y = 0; y < target_height(r); ++y)
    for (int x = 0; x < target_width(r); ++x) put_pixel(r, x, y, r->r, r->g, r->b, r->a, BLEND_NONE);
  return true;
}

static void fill(SDL_Renderer* r, float left, float top, float right, float bottom) {
  for (int y = (int)floorf(top); y < (int)floorf(bottom); ++y)
    for (int x = (int)floorf(left); x < (int)floorf(right); ++x) put_pixel(r, x, y, r->r, r->g, r->b, r->a, r->blend);
}

EXPORTED bool SDL_RenderFillRect(SDL_Renderer* r, const SDL_FRect* rect) {
  float x0, y0, sx, sy;
  view(r, &x0, &y0, &sx, &sy);
  if (rect == NULL) {
    fill(r, 0, 0, (float)target_width(r), (float)target_height(r));
  } else {
    record("SDL_RenderFillRect %g %g %g %g", rect->x, rect->y, rect->w, rect->h);
    fill(r, x0 + rect->x * sx, y0 + rect->y * sy, x0 + (rect->x + rect->w) * sx, y0 + (rect->y + rect->h) * sy);
  }
  return true;
}

EXPORTED bool SDL_RenderLine(SDL_Renderer* r, float x1, float y1, float x2, float y2) {
  float x0, y0, sx, sy;
  view(r, &x0, &y0, &sx, &sy);
  const float ax = x0 + x1 * sx, ay = y0 + y1 * sy, bx = x0 + x2 * sx, by = y0 + y2 * sy;
  const float dx = bx - ax, dy = by - ay;
  const int steps = (int)fmaxf(fabsf(dx), fabsf(dy)) + 1;
  for (int i = 0; i <= steps; ++i) {
    const float t = (float)i / (float)steps;
    put_pixel(r, (int)floorf(ax + dx * t), (int)floorf(ay + dy * t), r->r, r->g, r->b, r->a, r->blend);
  }
  return true;
}

/* Each character other than a space is an 8 x 8 cell whose rows 1 to 6
 * hold a pattern of its code, so that different texts give different
 * pixels. */
EXPORTED bool SDL_RenderDebugText(SDL_Renderer* r, float x, float y, const char* text) {
  char buffer[256];
  record("SDL_RenderDebugText %g %g %s", x, y, escaped(text, buffer, sizeof buffer));
  float x0, y0, sx, sy;
  view(r, &x0, &y0, &sx, &sy);
  for (size_t i = 0; text[i] != '\0'; ++i) {
    const unsigned code = (unsigned char)text[i];
    if (code == ' ') continue;
    const uint32_t hash = code * 2654435761u;
    for (int row = 1; row <= 6; ++row) {
      const unsigned bits = ((hash >> (row * 4)) | 0x18u) & 0x7Eu;
      for (int bit = 1; bit <= 6; ++bit) {
        if ((bits >> bit & 1u) == 0) continue;
        const float left = x + 8.0f * (float)i + (float)bit, top = y + (float)row;
        fill(r, x0 + left * sx, y0 + top * sy, x0 + (left + 1) * sx, y0 + (top + 1) * sy);
      }
    }
  }
  return true;
}

/* An outline one unit wide, inside the rectangle. */
EXPORTED bool SDL_RenderRect(SDL_Renderer* r, const SDL_FRect* rect) {
  record("SDL_RenderRect %g %g %g %g", rect->x, rect->y, rect->w, rect->h);
  float x0, y0, sx, sy;
  view(r, &x0, &y0, &sx, &sy);
  const float left = rect->x, top = rect->y, right = rect->x + rect->w, bottom = rect->y + rect->h;
  const float edges[4][4] = {{left, top, right, top + 1},
                             {left, bottom - 1, right, bottom},
                             {left, top, left + 1, bottom},
                             {right - 1, top, right, bottom}};
  for (int i = 0; i < 4; ++i)
    fill(r, x0 + edges[i][0] * sx, y0 + edges[i][1] * sy, x0 + edges[i][2] * sx, y0 + edges[i][3] * sy);
  return true;
}

/* What has been drawn since the last presentation, as a new surface of
 * 0xAARRGGBB pixels the size of the window in pixels. */
EXPORTED SDL_Surface* SDL_RenderReadPixels(SDL_Renderer* r, const SDL_Rect* rect) {
  record("SDL_RenderReadPixels %s", rect == NULL ? "whole" : "part");
  if (failing("SDL_RenderReadPixels") || r->window == NULL || rect != NULL) return NULL;
  SDL_Surface* surface = calloc(1, sizeof *surface);
  surface->format = PIXELFORMAT_ARGB8888;
  surface->w = r->window->w;
  surface->h = r->window->h;
  surface->pitch = surface->w * 4;
  const size_t count = (size_t)surface->w * (size_t)surface->h;
  surface->pixels = malloc(count ? count * 4 : 1);
  if (count) memcpy(surface->pixels, r->window->back, count * 4);
  surface->refcount = 1;
  return surface;
}

/* 0xAARRGGBB to bytes R, G, B only. Rows are padded by four bytes beyond
 * the next multiple of four, which readers must skip. */
EXPORTED SDL_Surface* SDL_ConvertSurface(SDL_Surface* from, uint32_t format) {
  record("SDL_ConvertSurface 0x%x", (unsigned)format);
  if (failing("SDL_ConvertSurface") || from->format != PIXELFORMAT_ARGB8888 || format != PIXELFORMAT_RGB24)
    return NULL;
  SDL_Surface* surface = calloc(1, sizeof *surface);
  surface->format = format;
  surface->w = from->w;
  surface->h = from->h;
  surface->pitch = (from->w * 3 + 3) / 4 * 4 + 4;
  uint8_t* bytes = calloc((size_t)surface->pitch * (size_t)(from->h > 0 ? from->h : 1), 1);
  for (int y = 0; y < from->h; ++y) {
    for (int x = 0; x < from->w; ++x) {
      uint32_t pixel;
      memcpy(&pixel, (const uint8_t*)from->pixels + (size_t)y * (size_t)from->pitch + 4 * (size_t)x, 4);
      uint8_t* out = bytes + (size_t)y * (size_t)surface->pitch + 3 * (size_t)x;
      out[0] = (uint8_t)(pixel >> 16);
      out[1] = (uint8_t)(pixel >> 8);
      out[2] = (uint8_t)pixel;
    }
  }
  surface->pixels = bytes;
  surface->refcount = 1;
  return surface;
}

EXPORTED void SDL_DestroySurface(SDL_Surface* surface) {
  record("SDL_DestroySurface");
  if (surface == NULL) return;
  if ((surface->flags & SURFACE_PREALLOCATED) == 0) free(surface->pixels);
  free(surface);
}

EXPORTED void SDL_DestroyRenderer(SDL_Renderer* r) {
  record("SDL_DestroyRenderer");
  free(r);
}

EXPORTED bool SDL_FlushRenderer(SDL_Renderer* r) {
  (void)r;
  return true;
}

EXPORTED bool SDL_RenderPresent(SDL_Renderer* r) {
  record("SDL_RenderPresent");
  if (r->window != NULL) {
    const size_t count = (size_t)(r->window->w > 0 ? r->window->w : 0) * (size_t)(r->window->h > 0 ? r->window->h : 0);
    memcpy(r->window->shown, r->window->back, count * sizeof(uint32_t));
  }
  return true;
}

EXPORTED SDL_Texture* SDL_CreateTexture(SDL_Renderer* r, uint32_t format, int access, int w, int h) {
  (void)r;
  record("SDL_CreateTexture 0x%x %d %dx%d", (unsigned)format, access, w, h);
  if (failing("SDL_CreateTexture")) return NULL;
  SDL_Texture* texture = kept(calloc(1, sizeof *texture));
  texture->format = format;
  texture->w = w;
  texture->h = h;
  texture->bytes_per_pixel = format == PIXELFORMAT_RGB565 ? 2 : 4;
  texture->pixels = kept(calloc((size_t)w * (size_t)h, (size_t)texture->bytes_per_pixel));
  return texture;
}

EXPORTED bool SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
  const int x = rect ? rect->x : 0, y = rect ? rect->y : 0;
  const int w = rect ? rect->w : texture->w, h = rect ? rect->h : texture->h;
  const size_t row = (size_t)w * (size_t)texture->bytes_per_pixel;
  for (int i = 0; i < h; ++i)
    memcpy(texture->pixels + ((size_t)(y + i) * (size_t)texture->w + (size_t)x) * (size_t)texture->bytes_per_pixel,
           (const uint8_t*)pixels + (size_t)i * (size_t)pitch, row);
  return true;
}

EXPORTED bool SDL_SetTextureBlendMode(SDL_Texture* texture, uint32_t mode) {
  texture->blend = mode;
  return true;
}

EXPORTED bool SDL_SetTextureColorMod(SDL_Texture* texture, uint8_t red, uint8_t green, uint8_t blue) {
  (void)texture;
  (void)red;
  (void)green;
  (void)blue;
  return true;
}

EXPORTED bool SDL_SetTextureScaleMode(SDL_Texture* texture, int mode) {
  (void)texture;
  (void)mode;
  return true;
}

/* A texel as bytes R, G, B, A: a 5-6-5 pixel widened as graphics hardware
 * does, rounding to nearest; an XRGB8888 one (bytes B, G, R, unused) opaque. */
static void texel(const SDL_Texture* texture, int x, int y, uint8_t out[4]) {
  const uint8_t* at = texture->pixels + ((size_t)y * (size_t)texture->w + (size_t)x) * (size_t)texture->bytes_per_pixel;
  if (texture->format == PIXELFORMAT_RGB565) {
    const unsigned p = (unsigned)at[0] | (unsigned)at[1] << 8;
    out[0] = (uint8_t)(((p >> 11) * 255 + 15) / 31);
    out[1] = (uint8_t)((((p >> 5) & 0x3F) * 255 + 31) / 63);
    out[2] = (uint8_t)(((p & 0x1F) * 255 + 15) / 31);
    out[3] = 255;
  } else if (texture->format == PIXELFORMAT_XRGB8888) {
    out[0] = at[2];
    out[1] = at[1];
    out[2] = at[0];
    out[3] = 255;
  } else {
    memcpy(out, at, 4);
  }
}

EXPORTED bool SDL_RenderTexture(SDL_Renderer* r, SDL_Texture* texture, const SDL_FRect* source,
                                const SDL_FRect* destination) {
  record("SDL_RenderTexture");
  float x0, y0, sx, sy;
  view(r, &x0, &y0, &sx, &sy);
  const SDL_FRect whole_texture = {0, 0, (float)texture->w, (float)texture->h};
  const SDL_FRect whole_view = {0, 0, r->logical_mode ? (float)r->logical_w : (float)target_width(r) / sx,
                                r->logical_mode ? (float)r->logical_h : (float)target_height(r) / sy};
  const SDL_FRect* from = source ? source : &whole_texture;
  const SDL_FRect* to = destination ? destination : &whole_view;
  const float left = x0 + to->x * sx, top = y0 + to->y * sy;
  const float width = to->w * sx, height = to->h * sy;
  for (int y = (int)floorf(top); y < (int)floorf(top + height); ++y) {
    for (int x = (int)floorf(left); x < (int)floorf(left + width); ++x) {
      const int u = (int)floorf(from->x + ((float)x + 0.5f - left) / width * from->w);
      const int v = (int)floorf(from->y + ((float)y + 0.5f - top) / height * from->h);
      if (u < 0 || v < 0 || u >= texture->w || v >= texture->h) continue;
      uint8_t colour[4];
      texel(texture, u, v, colour);
      put_pixel(r, x, y, colour[0], colour[1], colour[2], colour[3], texture->blend);
    }
  }
  return true;
}

EXPORTED bool SDL_RenderCoordinatesToWindow(SDL_Renderer* r, float x, float y, float* window_x, float* window_y) {
  float x0, y0, sx, sy;
  view(r, &x0, &y0, &sx, &sy);
  *window_x = x0 + x * sx;
  *window_y = y0 + y * sy;
  return true;
}

/* ---- Events ---- */

EXPORTED bool SDL_PollEvent(void* event) {
  if (quit_signalled) {
    quit_signalled = 0;
    memset(event, 0, 128);
    const uint32_t quit = EVENT_QUIT;
    memcpy(event, &quit, 4);
    return true;
  }
  if (event_count == 0) return false;
  uint32_t type;
  memcpy(&type, events[event_first], 4);
  const bool no_event = type == STANDIN_FRAME_BREAK || type == STANDIN_CHOOSERS_ANSWERED;
  if (!no_event) memcpy(event, events[event_first], 128);
  event_first = (event_first + 1) % EVENT_QUEUE;
  --event_count;
  idle_delays = 0;
  if (type == STANDIN_CHOOSERS_ANSWERED) {
    const struct timespec step = {0, 5 * 1000000L};
    for (int waited = 0; standin_choosers_running() > 0 && waited < 2000; ++waited) nanosleep(&step, NULL);
  }
  return !no_event;
}

EXPORTED void SDL_PumpEvents(void) { record("SDL_PumpEvents"); }

EXPORTED uint16_t SDL_GetModState(void) {
  record("SDL_GetModState");
  if (as_real("modifiers") && open_windows == 0) return 0;
  return mod_state;
}

/* Never sleeps, the calls are counted; but while a chooser runs, the delay
 * is a real one and no quit is queued for being idle: the program waits for
 * the player, as with a real dialog open. */
EXPORTED void SDL_Delay(uint32_t ms) {
  ++delay_count;
  if (standin_choosers_running() > 0) {
    const struct timespec wait = {0, (long)(ms > 100 ? 100 : ms) * 1000000L};
    nanosleep(&wait, NULL);
    return;
  }
  if (event_count == 0 && ++idle_delays == IDLE_QUIT_DELAYS) {
    record("idle: quit queued");
    uint8_t quit[128] = {0};
    const uint32_t type = EVENT_QUIT;
    memcpy(quit, &type, 4);
    standin_push_event(quit);
  }
}

/* SDL's names of a few keys without a short settings name; "" for others. */
EXPORTED const char* SDL_GetKeyName(uint32_t key) {
  record("SDL_GetKeyName 0x%x", (unsigned)key);
  switch (key) {
    case 0x40000048u: return "Pause";
    case 0x40000059u: return "Keypad 1";
    case 0x400000E1u: return "Left Shift";
    case 0x09u: return "Tab";
    default: return "";
  }
}

/* SDL_STANDIN_FAIL names a function that is to fail, as standin_fail.
 * Events from the file SDL_STANDIN_EVENTS, one a line: "key <keycode>",
 * "quit", "frame" (the end of one draining), "pad <button>", "padadded <id>", "motion <x> <y>" and "click <x>
 * <y>" (window pixels; the left button), "drop <path>"; and settings that
 * are no events: "answer <path>" (what dialogs answer), "shift" (Shift is
 * held).
 * SDL_STANDIN_USABLE_BOUNDS gives the display's usable area as "<w>x<h>";
 * SDL_STANDIN_CHOOSER the chooser program dialogs run, SDL_STANDIN_BOX how
 * message boxes are shown (standin_show_boxes). */
static void load_event_file(void) {
  static bool loaded;
  if (loaded) return;
  loaded = true;
  const char* bounds = getenv("SDL_STANDIN_USABLE_BOUNDS");
  if (bounds != NULL) sscanf(bounds, "%dx%d", &usable_w, &usable_h);
  const char* fail = getenv("SDL_STANDIN_FAIL");
  if (fail != NULL) standin_fail(fail);
  const char* chooser = getenv("SDL_STANDIN_CHOOSER");
  if (chooser != NULL) standin_run_chooser(chooser);
  const char* box = getenv("SDL_STANDIN_BOX");
  if (box != NULL) standin_show_boxes(box);
  const char* path = getenv("SDL_STANDIN_EVENTS");
  FILE* file = path != NULL ? fopen(path, "r") : NULL;
  if (file == NULL) return;
  char line[4200];
  while (fgets(line, sizeof line, file) != NULL) {
    line[strcspn(line, "\r\n")] = '\0';
    uint8_t event[128] = {0};
    uint32_t type = 0;
    unsigned number;
    float x, y;
    const uint8_t down = 1;
    if (sscanf(line, "key %u", &number) == 1) {
      type = EVENT_KEY_DOWN;
      memcpy(event + 28, &number, 4);
      memcpy(event + 36, &down, 1);
    } else if (strcmp(line, "quit") == 0) {
      type = EVENT_QUIT;
    } else if (strcmp(line, "frame") == 0) {
      type = STANDIN_FRAME_BREAK;
    } else if (sscanf(line, "padadded %u", &number) == 1) {
      type = EVENT_GAMEPAD_ADDED;
      memcpy(event + 16, &number, 4);
    } else if (sscanf(line, "pad %u", &number) == 1) {
      type = EVENT_GAMEPAD_BUTTON_DOWN;
      event[20] = (uint8_t)number;
      event[21] = down;
    } else if (sscanf(line, "motion %f %f", &x, &y) == 2) {
      type = EVENT_MOUSE_MOTION;
      memcpy(event + 28, &x, 4);
      memcpy(event + 32, &y, 4);
    } else if (sscanf(line, "click %f %f", &x, &y) == 2) {
      type = EVENT_MOUSE_BUTTON_DOWN;
      event[24] = 1;
      event[25] = down;
      event[26] = 1;
      memcpy(event + 28, &x, 4);
      memcpy(event + 32, &y, 4);
    } else if (strncmp(line, "drop ", 5) == 0) {
      type = EVENT_DROP_FILE;
      const char* name = kept(strdup(line + 5));
      memcpy(event + 40, &name, sizeof name);
    } else if (strncmp(line, "answer ", 7) == 0) {
      standin_answer_dialogs(ANSWER_PATH, line + 7);
    } else if (strcmp(line, "shift") == 0) {
      mod_state = 1;
    }
    if (type == 0) continue;
    memcpy(event, &type, 4);
    standin_push_event(event);
  }
  fclose(file);
}

/* ---- Properties ---- */

/* Groups of named properties: a group's id is its place in the table plus
 * one; 0 is no group. Strings are copied, as SDL3 copies them. */
#define PROPERTY_GROUPS 32
#define PROPERTIES_A_GROUP 16
enum { PROPERTY_STRING, PROPERTY_POINTER, PROPERTY_BOOLEAN };

typedef struct StandinProperty {
  char name[64];
  int kind;
  char* text;
  void* pointer;
  bool flag;
} StandinProperty;

typedef struct PropertyGroup {
  bool used;
  int count;
  StandinProperty items[PROPERTIES_A_GROUP];
} PropertyGroup;

static PropertyGroup property_groups[PROPERTY_GROUPS];
static pthread_mutex_t properties_mutex = PTHREAD_MUTEX_INITIALIZER;

static PropertyGroup* property_group(uint32_t props) {
  if (props == 0 || props > PROPERTY_GROUPS || !property_groups[props - 1].used) return NULL;
  return &property_groups[props - 1];
}

static void clear_property_group(PropertyGroup* group) {
  for (int i = 0; i < group->count; ++i) free(group->items[i].text);
  memset(group, 0, sizeof *group);
}

/* The group's property of that name, made when `make` is set; NULL otherwise. */
static StandinProperty* find_property(uint32_t props, const char* name, bool make) {
  PropertyGroup* group = property_group(props);
  if (group == NULL || name == NULL) return NULL;
  for (int i = 0; i < group->count; ++i)
    if (strcmp(group->items[i].name, name) == 0) return &group->items[i];
  if (!make || group->count == PROPERTIES_A_GROUP) return NULL;
  StandinProperty* property = &group->items[group->count++];
  snprintf(property->name, sizeof property->name, "%s", name);
  return property;
}

EXPORTED uint32_t SDL_CreateProperties(void) {
  if (failing("SDL_CreateProperties")) return 0;
  pthread_mutex_lock(&properties_mutex);
  uint32_t id = 0;
  for (uint32_t i = 0; i < PROPERTY_GROUPS && id == 0; ++i) {
    if (!property_groups[i].used) {
      property_groups[i].used = true;
      id = i + 1;
    }
  }
  pthread_mutex_unlock(&properties_mutex);
  return id;
}

EXPORTED void SDL_DestroyProperties(uint32_t props) {
  pthread_mutex_lock(&properties_mutex);
  PropertyGroup* group = property_group(props);
  if (group != NULL) clear_property_group(group);
  pthread_mutex_unlock(&properties_mutex);
}

static bool set_property(uint32_t props, const char* name, int kind, const char* text, void* pointer, bool flag) {
  pthread_mutex_lock(&properties_mutex);
  StandinProperty* property = find_property(props, name, true);
  if (property != NULL) {
    free(property->text);
    property->kind = kind;
    property->text = text != NULL ? strdup(text) : NULL;
    property->pointer = pointer;
    property->flag = flag;
  }
  pthread_mutex_unlock(&properties_mutex);
  return property != NULL;
}

EXPORTED bool SDL_SetStringProperty(uint32_t props, const char* name, const char* value) {
  return set_property(props, name, PROPERTY_STRING, value, NULL, false);
}

EXPORTED bool SDL_SetPointerProperty(uint32_t props, const char* name, void* value) {
  return set_property(props, name, PROPERTY_POINTER, NULL, value, false);
}

EXPORTED bool SDL_SetBooleanProperty(uint32_t props, const char* name, bool value) {
  return set_property(props, name, PROPERTY_BOOLEAN, NULL, NULL, value);
}

#ifndef STANDIN_WITHOUT_DIALOGS  /* read only by the file dialogs */
/* What a property of that kind holds; NULL (false) when it isn't set as one.
 * A string stays the group's: only the caller of the call reading it uses it. */
static const char* property_string(uint32_t props, const char* name) {
  pthread_mutex_lock(&properties_mutex);
  const StandinProperty* property = find_property(props, name, false);
  const char* text = property != NULL && property->kind == PROPERTY_STRING ? property->text : NULL;
  pthread_mutex_unlock(&properties_mutex);
  return text;
}

static void* property_pointer(uint32_t props, const char* name) {
  pthread_mutex_lock(&properties_mutex);
  const StandinProperty* property = find_property(props, name, false);
  void* pointer = property != NULL && property->kind == PROPERTY_POINTER ? property->pointer : NULL;
  pthread_mutex_unlock(&properties_mutex);
  return pointer;
}

static bool property_flag(uint32_t props, const char* name) {
  pthread_mutex_lock(&properties_mutex);
  const StandinProperty* property = find_property(props, name, false);
  const bool flag = property != NULL && property->kind == PROPERTY_BOOLEAN && property->flag;
  pthread_mutex_unlock(&properties_mutex);
  return flag;
}
#endif

static void clear_all_properties(void) {
  pthread_mutex_lock(&properties_mutex);
  for (int i = 0; i < PROPERTY_GROUPS; ++i)
    if (property_groups[i].used) clear_property_group(&property_groups[i]);
  pthread_mutex_unlock(&properties_mutex);
}

/* How many property groups exist now. */
EXPORTED int standin_property_groups(void) {
  pthread_mutex_lock(&properties_mutex);
  int count = 0;
  for (int i = 0; i < PROPERTY_GROUPS; ++i) count += property_groups[i].used;
  pthread_mutex_unlock(&properties_mutex);
  return count;
}

/* ---- File and folder dialogs ---- */

#ifndef STANDIN_WITHOUT_DIALOGS

typedef void (*SDL_DialogFileCallback)(void* userdata, const char* const* filelist, int filter);

typedef struct DialogCall {
  SDL_DialogFileCallback callback;
  void* userdata;
} DialogCall;

static void* answer_dialog(void* argument) {
  const DialogCall* call = argument;
  const char* chosen[2] = {dialog_path, NULL};
  const char* none[1] = {NULL};
  if (dialog_answer == ANSWER_PATH) {
    call->callback(call->userdata, chosen, -1);
  } else if (dialog_answer == ANSWER_CANCEL) {
    call->callback(call->userdata, none, -1);
  } else {
    /* As SDL3 on a desktop with no file chooser: the reason, then no list. */
    snprintf(error_text, sizeof error_text,
             "File dialog driver unsupported (supported values for SDL_HINT_FILE_DIALOG_DRIVER are 'zenity' and "
             "'portal')");
    call->callback(call->userdata, NULL, -1);
  }
  return NULL;
}

/* A dialog that runs the chooser program. */
typedef struct ChooserRun {
  SDL_DialogFileCallback callback;
  void* userdata;
  int output;  /* the read end of the child's standard output */
  pid_t pid;
} ChooserRun;

/* As the real SDL3 waits for zenity: its output to the end, then its
 * status; exit 0 (chosen) and 1 (cancelled, or closed by the window's close
 * button) answer with the lines printed, so a cancel that printed nothing is
 * one empty path; anything else (a signal among them) failed. */
static void* wait_for_chooser(void* argument) {
  ChooserRun* run = argument;
  char text[4096];
  size_t length = 0;
  for (;;) {
    const ssize_t got = read(run->output, text + length, sizeof text - 1 - length);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    length += (size_t)got;
    if (length == sizeof text - 1) break;
  }
  text[length] = '\0';
  close(run->output);
  int status = 0;
  while (waitpid(run->pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (length > 0 && text[length - 1] == '\n') text[length - 1] = '\0';
  const char* printed[2] = {text, NULL};
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1)) {
    run->callback(run->userdata, printed, -1);
  } else {
    snprintf(error_text, sizeof error_text, "Could not run zenity: exit code %d", status);
    run->callback(run->userdata, NULL, -1);
  }
  pthread_mutex_lock(&chooser_mutex);
  --choosers_running;
  pthread_mutex_unlock(&chooser_mutex);
  free(run);
  return NULL;
}

static bool run_chooser(SDL_DialogFileCallback callback, void* userdata, bool folder, const char* location,
                        const char* title) {
  if (chooser_program[0] == '\0') return false;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return false;
  const char* arguments[10] = {"zenity", "--file-selection", "--separator=\n"};
  int count = 3;
  if (folder) arguments[count++] = "--directory";
  if (location != NULL) {
    arguments[count++] = "--filename";
    arguments[count++] = location;
  }
  if (title != NULL) {
    arguments[count++] = "--title";
    arguments[count++] = title;
  }
  arguments[count] = NULL;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    execv(chooser_program, (char* const*)arguments);
    _exit(127);
  }
  close(pipe_ends[1]);
  ChooserRun* run = malloc(sizeof *run);
  run->callback = callback;
  run->userdata = userdata;
  run->output = pipe_ends[0];
  run->pid = pid;
  chooser_pid = pid;
  char command[2048] = "", part[1024];
  for (int i = 0; i < count; ++i) {
    const size_t used = strlen(command);
    snprintf(command + used, sizeof command - used, "%s%s", i == 0 ? "" : " ", escaped(arguments[i], part, sizeof part));
  }
  record("chooser started: %s", command);
  pthread_mutex_lock(&chooser_mutex);
  ++choosers_running;
  pthread_mutex_unlock(&chooser_mutex);
  pthread_t thread;
  pthread_create(&thread, NULL, wait_for_chooser, run);
  pthread_detach(thread);
  return true;
}

/* Answers from a thread of its own, as SDL may, and returns once it has. */
static void answer_from_thread(SDL_DialogFileCallback callback, void* userdata) {
  DialogCall call = {callback, userdata};
  pthread_t thread;
  if (pthread_create(&thread, NULL, answer_dialog, &call) != 0) {
    answer_dialog(&call);
    return;
  }
  pthread_join(thread, NULL);
}

typedef struct SDL_DialogFileFilter {
  const char* name;
  const char* pattern;
} SDL_DialogFileFilter;

EXPORTED void SDL_ShowOpenFileDialog(SDL_DialogFileCallback callback, void* userdata, SDL_Window* window,
                                     const SDL_DialogFileFilter* filters, int nfilters, const char* default_location,
                                     bool allow_many) {
  char buffer[1024];
  record("SDL_ShowOpenFileDialog window=%s filters=%d location=%s many=%d", window == NULL ? "none" : "some",
         filters == NULL ? 0 : nfilters, escaped(default_location, buffer, sizeof buffer), allow_many);
  if (dialog_answer != ANSWER_ERROR && run_chooser(callback, userdata, false, default_location, NULL)) return;
  answer_from_thread(callback, userdata);
}

EXPORTED void SDL_ShowOpenFolderDialog(SDL_DialogFileCallback callback, void* userdata, SDL_Window* window,
                                       const char* default_location, bool allow_many) {
  char buffer[1024];
  record("SDL_ShowOpenFolderDialog window=%s location=%s many=%d", window == NULL ? "none" : "some",
         escaped(default_location, buffer, sizeof buffer), allow_many);
  if (dialog_answer != ANSWER_ERROR && run_chooser(callback, userdata, true, default_location, NULL)) return;
  answer_from_thread(callback, userdata);
}

/* SDL_FileDialogType */
enum { FILEDIALOG_OPENFILE = 0, FILEDIALOG_SAVEFILE = 1, FILEDIALOG_OPENFOLDER = 2 };

EXPORTED void SDL_ShowFileDialogWithProperties(int type, SDL_DialogFileCallback callback, void* userdata,
                                               uint32_t props) {
  const char* location = property_string(props, "SDL.filedialog.location");
  const char* title = property_string(props, "SDL.filedialog.title");
  char location_text[1024], title_text[512];
  record("SDL_ShowFileDialogWithProperties type=%s window=%s location=%s many=%d title=%s",
         type == FILEDIALOG_OPENFOLDER ? "folder" : type == FILEDIALOG_SAVEFILE ? "save" : "file",
         property_pointer(props, "SDL.filedialog.window") == NULL ? "none" : "some",
         escaped(location, location_text, sizeof location_text), property_flag(props, "SDL.filedialog.many"),
         escaped(title, title_text, sizeof title_text));
  if (dialog_answer != ANSWER_ERROR &&
      run_chooser(callback, userdata, type == FILEDIALOG_OPENFOLDER, location, title))
    return;
  answer_from_thread(callback, userdata);
}
#endif

EXPORTED bool SDL_ConvertEventToRenderCoordinates(SDL_Renderer* r, void* event) {
  uint32_t type;
  memcpy(&type, event, 4);
  if (type != EVENT_MOUSE_MOTION && type != EVENT_MOUSE_BUTTON_DOWN && type != EVENT_MOUSE_BUTTON_UP) return true;
  float x0, y0, sx, sy;
  view(r, &x0, &y0, &sx, &sy);
  float values[4];
  memcpy(values, (uint8_t*)event + 28, sizeof values);  /* x, y, and for motion xrel, yrel */
  values[0] = (values[0] - x0) / sx;
  values[1] = (values[1] - y0) / sy;
  values[2] /= sx;
  values[3] /= sy;
  memcpy((uint8_t*)event + 28, values, type == EVENT_MOUSE_MOTION ? 16 : 8);
  return true;
}

/* ---- Message boxes and the preference folder ---- */

#ifndef STANDIN_WITHOUT_MESSAGE_BOX
EXPORTED bool SDL_ShowSimpleMessageBox(uint32_t flags, const char* title, const char* message, SDL_Window* window) {
  char title_text[512], message_text[4096];
  record("SDL_ShowSimpleMessageBox flags=0x%x window=%s title=%s message=%s", (unsigned)flags,
         window == NULL ? "none" : "some", escaped(title, title_text, sizeof title_text),
         escaped(message, message_text, sizeof message_text));
  if (box_program[0] == '\0') return true;
  const bool forked = strcmp(box_program, "fork") == 0;
  const char* arguments[] = {"zenity",      "--question", "--switch", "--no-wrap", "--no-markup", "--icon",
                             "dialog-error", "--title",   title,      "--text",    message,       NULL};
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (!forked) {
      execv(box_program, (char* const*)arguments);
      _exit(127);
    }
    /* The box, until the player closes it; gone after 30 seconds, so that a
     * test that fails leaves nothing behind for long. */
    alarm(30);
    for (;;) pause();
  }
  record("message box process %d", (int)pid);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) < 128) return true;
  snprintf(error_text, sizeof error_text, "msgbox child process failed");
  return false;
}
#endif

/* "<working folder>/pref/<org>/<app>/", created as needed, ending with "/". */
EXPORTED char* SDL_GetPrefPath(const char* org, const char* app) {
  char org_text[256], app_text[256];
  record("SDL_GetPrefPath org=%s app=%s", escaped(org, org_text, sizeof org_text),
         escaped(app, app_text, sizeof app_text));
  if (org == NULL || app == NULL) return NULL;
  char here[4096];
  if (getcwd(here, sizeof here) == NULL) return NULL;
  size_t size = strlen(here) + strlen(org) + strlen(app) + 16;
  char* path = malloc(size);
  if (path == NULL) return NULL;
  snprintf(path, size, "%s/pref", here);
  mkdir(path, 0777);
  snprintf(path, size, "%s/pref/%s", here, org);
  mkdir(path, 0777);
  snprintf(path, size, "%s/pref/%s/%s/", here, org, app);
  if (mkdir(path, 0777) != 0 && access(path, W_OK) != 0) {
    free(path);
    return NULL;
  }
  return path;
}

EXPORTED void SDL_free(void* mem) {
  record(mem == NULL ? "SDL_free null" : "SDL_free pointer");
  free(mem);
}
