#pragma once

// The plain C boundary of the window module, a shared object loaded only
// when a program opens a window. Nothing but these types and functions
// crosses it: no C++ object, no exception.
#include <stddef.h>
#include <stdint.h>

extern "C" {

// The version of this boundary; a module of another version is refused.
#define QUAVIS_WINDOW_ABI 3
// The function the module exports, returning its table.
#define QUAVIS_WINDOW_ENTRY "quavis_window_api"

struct QuavisWindowKey {
  char ch;
  uint8_t modifier_only;  // a lone Shift or Alt press, no character
};

struct QuavisWindowOptions {
  int width, height;  // the screen's pixels
  int scale;
  int fullscreen;
  const char* title;
  const uint32_t* palette;              // 16 colours as 0xRRGGBB
  const QuavisWindowKey* initial_keys;  // delivered first, as if typed
  size_t initial_key_count;
};

enum QuavisWindowInputKind {
  kQuavisWindowKey = 0,
  kQuavisWindowTimeout = 1,
  kQuavisWindowEnd = 2,
  kQuavisWindowPoint = 3,  // a click or tap on the screen
};

struct QuavisWindowInput {
  int kind;  // a QuavisWindowInputKind
  QuavisWindowKey key;
  int status;  // at the end: the exit status the window asks for
  int x, y;    // a point: the pixel of the screen
};

struct QuavisWindow;

struct QuavisWindowApi {
  int abi;  // QUAVIS_WINDOW_ABI
  // A window, or NULL with the reason in error (NUL-terminated, cut to
  // error_size bytes).
  QuavisWindow* (*open)(const QuavisWindowOptions* options, char* error, size_t error_size);
  void (*close)(QuavisWindow* window);
  // width x height colour numbers 0-15, row by row.
  void (*present)(QuavisWindow* window, const uint8_t* pixels);
  // The next input within timeout_s seconds (negative: no limit).
  QuavisWindowInput (*next_key)(QuavisWindow* window, double timeout_s);
  double (*now)(QuavisWindow* window);  // monotonic seconds
  void (*tone)(QuavisWindow* window);
  // The keys not yet delivered: writes at most max of them, returns how many
  // there are.
  size_t (*pending_keys)(const QuavisWindow* window, QuavisWindowKey* out, size_t max);
};

typedef const QuavisWindowApi* (*QuavisWindowEntry)(void);

}  // extern "C"
