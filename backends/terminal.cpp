/*
 * Draws a grid of character cells on a terminal and turns the bytes typed there into input events.
 * Enter switches to raw mode and the alternate screen, Present sends the cells that differ from a
 * shadow copy of the terminal, and NextKey polls, reads and translates. The saved settings and
 * flags are globals, because signal handlers and atexit need them as well, so one backend at a
 * time can hold the terminal.
 */
#include "backends/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "common/failure.h"
#include "common/frame.h"
#include "common/whole_file.h"

namespace quavis {

namespace {

constexpr int kRows = Frame::kRows;
constexpr int kColumns = Frame::kColumns;

// What the signal handlers and atexit need to put the terminal back.
struct termios g_saved;
// Set from a successful Enter until Restore. The destructor, atexit and the signal handlers all
// call Restore, and this lets the first one act and the later ones return.
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_resized = 0;

// Resets the colours, shows the cursor and leaves the alternate screen, so the shell's earlier
// text comes back.
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// A terminal that takes nothing more is left as it is.
void WriteAll(const char* data, size_t size) { quavis::WriteAll(STDOUT_FILENO, {data, size}); }

// Async-signal-safe: write and tcsetattr only.
void Restore() {
  if (!g_active) return;
  g_active = 0;
  WriteAll(kLeave, sizeof kLeave - 1);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

// Raising the signal again under its default action lets the parent process see a death by that
// signal, not a normal exit.
void OnFatalSignal(int sig) {
  Restore();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void OnResize(int) { g_resized = 1; }

// Colours 0-15 as ANSI foreground codes.
constexpr std::array<int, 16> kAnsi = {30, 34, 32, 36, 31, 35, 33, 37,
                                       90, 94, 92, 96, 91, 95, 93, 97};

class TerminalBackend : public Backend {
 public:
  TerminalBackend() : start_(std::chrono::steady_clock::now()) {
    shadow_char_.fill(0);
    shadow_colour_.fill(-1);
  }
  ~TerminalBackend() override { Restore(); }

  bool Enter(std::string* error) {
    if (::tcgetattr(STDIN_FILENO, &g_saved) != 0) {
      *error = std::string("not a terminal: ") + ErrnoText(errno);
      return false;
    }
    struct termios raw = g_saved;
    // Without ICRNL the Enter key arrives as '\r', and without IXON Ctrl-S and Ctrl-Q reach the
    // program as bytes.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    // With ISIG off Ctrl-C is no signal but byte 3, which Translate turns into the end of input.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // A read returns as soon as one byte is there; time limits are left to poll in ReadByte.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW keeps keys typed ahead.
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
      *error = std::string("cannot set the terminal: ") + ErrnoText(errno);
      return false;
    }
    // Set only now: on the failures above there is nothing to put back.
    g_active = 1;
    static bool registered = false;
    // Once per process is enough, since Restore does nothing while no backend is active.
    if (!registered) {
      registered = true;
      std::atexit(Restore);
      for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) std::signal(sig, OnFatalSignal);
      struct sigaction sa;
      std::memset(&sa, 0, sizeof sa);
      sa.sa_handler = OnResize;  // no SA_RESTART: a resize wakes the key wait
      ::sigaction(SIGWINCH, &sa, nullptr);
    }
    out_ = "\x1b[?1049h";
    Flush();
    return true;
  }

  void Present(const Frame& given) override {
    // Kept whole: a resize during a key wait draws the screen again.
    if (&given != &last_) {
      std::copy(given.cells.begin(), given.cells.end(), last_cells_.begin());
      std::copy(given.cell_colours.begin(), given.cell_colours.end(), last_colours_.begin());
      last_ = Frame{{}, last_cells_, last_colours_, given.cursor_row, given.cursor_column};
      has_frame_ = true;
    }
    const Frame& frame = last_;
    int rows = kRows, cols = kColumns;
    struct winsize ws;
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      rows = std::min<int>(ws.ws_row, kRows);
      cols = std::min<int>(ws.ws_col, kColumns);
    }
    // A short terminal shows the rows that end at the cursor.
    const int top = std::max(0, frame.cursor_row - rows);
    // With 10 terminal rows and the cursor on row 15, top is 5 and rows 6 to 15 show. A new size
    // or top moves every cell, so the terminal is cleared and the shadow set to blanks to match,
    // which makes the loop below send only what is not blank.
    if (rows != rows_ || cols != cols_ || top != top_) {
      rows_ = rows;
      cols_ = cols;
      top_ = top;
      out_ += "\x1b[0;40m\x1b[2J";
      colour_ = -1;
      shadow_char_.fill(' ');
      shadow_colour_.fill(-1);
    }
    for (int r = 1; r <= rows_; ++r) {
      const int row = r + top_;
      bool placed = false;
      for (int c = 1; c <= cols_; ++c) {
        char ch = frame.Cell(row, c);
        if (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) > 126) ch = ' ';
        // A blank looks the same in any foreground colour, so it counts as -1 and a change of
        // colour alone sends nothing.
        const int colour = ch == ' ' ? -1 : frame.CellColour(row, c);
        const size_t cell = static_cast<size_t>(row - 1) * kColumns + (c - 1);
        if (shadow_char_[cell] == ch && shadow_colour_[cell] == colour) {
          // Skipping a cell leaves the terminal's cursor behind, so the next changed cell needs a
          // move of its own. If columns 5, 6 and 9 changed, moves go out for 5 and 9, and 6
          // follows 5 by itself.
          placed = false;
          continue;
        }
        shadow_char_[cell] = ch;
        shadow_colour_[cell] = static_cast<int8_t>(colour);
        if (!placed) {
          out_ += "\x1b[" + std::to_string(r) + ";" + std::to_string(c) + "H";
          placed = true;
        }
        // colour_ is the foreground the terminal has now; it carries over between calls, so a code
        // is sent only on a change.
        if (colour >= 0 && colour != colour_) {
          out_ += "\x1b[" + std::to_string(kAnsi[static_cast<size_t>(colour & 15)]) + ";40m";
          colour_ = colour;
        }
        out_ += ch;
      }
    }
    const int cursor_row = std::clamp(frame.cursor_row - top_, 1, rows_);
    const int cursor_col = std::clamp(frame.cursor_column, 1, cols_);
    out_ += "\x1b[" + std::to_string(cursor_row) + ";" + std::to_string(cursor_col) + "H";
    Flush();
  }

  InputEvent NextKey(double timeout_s) override {
    // Fixed before the loop, so an interrupted wait goes on with the time left and does not start
    // afresh.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, timeout_s));
    for (;;) {
      int ms = -1;
      if (timeout_s >= 0) {
        const auto left = deadline - std::chrono::steady_clock::now();
        // Rounded up: 0.4 ms left polls for 1 ms, where 0 would spin until the deadline. Past the
        // deadline it is 0, which still picks up a key already waiting.
        ms = static_cast<int>(
            std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
      }
      const int byte = ReadByte(ms);
      if (byte == kTimeout) return InputEvent::Timeout();
      if (byte == kHungUp) return InputEvent::End(1);
      if (byte == kInterrupted) {
        if (g_resized && has_frame_) {
          g_resized = 0;
          Present(last_);
        }
        continue;
      }
      if (const auto event = Translate(byte)) return *event;
    }
  }

  double Now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  void Tone() override { WriteAll("\a", 1); }

  std::vector<KeyEvent> RemainingKeys() const override { return {}; }
  bool Scripted() const override { return false; }

 private:
  // Negative, so that none of these can be mistaken for a byte, 0 to 255.
  static constexpr int kTimeout = -1;
  static constexpr int kInterrupted = -2;
  static constexpr int kHungUp = -3;  // the terminal went away

  // One byte from the keyboard, waiting at most ms (negative: no limit).
  int ReadByte(int ms) {
    // A byte that Translate read too far comes before anything new from the keyboard.
    if (pending_ >= 0) return std::exchange(pending_, -1);
    struct pollfd pfd = {STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, ms);
    if (ready < 0) {
      if (errno == EINTR) return kInterrupted;
      return kHungUp;
    }
    if (ready == 0) return kTimeout;
    unsigned char b;
    const ssize_t n = ::read(STDIN_FILENO, &b, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return kInterrupted;
    // A read of 0 bytes after poll reported the descriptor ready is end of file, so waiting on
    // would never bring a key.
    if (n <= 0) return kHungUp;
    return b;
  }

  // Gives nothing for a byte that is no key of its own, and NextKey then reads on. A two-byte
  // UTF-8 character such as C3 A9 gives '?' for C3 and nothing for A9.
  std::optional<InputEvent> Translate(int byte) {
    switch (byte) {
      case '\r':
      case '\n':
        return InputEvent::Key({'\r'});
      case 127:
      case 8:
        return InputEvent::Key({'\b'});
      case 3:  // Ctrl-C with signals off: end as an interrupt would
        return InputEvent::End(130);
      case 27: {
        const int next = ReadByte(30);
        if (next == '[' || next == 'O') {
          // A cursor or function key: read to its final byte; it is a key
          // without a character. A lone Esc has nothing after it this soon.
          for (int b; (b = ReadByte(30)) >= 0;) {
            // Parameters lie below 0x40: in Esc [ 3 ~ the 3 is passed over and the ~ ends the key.
            if (b >= 0x40 && b <= 0x7e) break;
          }
          return InputEvent::Key({});
        }
        // Esc followed at once by x, as many terminals send Alt-x, becomes two keys: Esc now and x
        // on the next read.
        if (next >= 0) pending_ = next;
        return InputEvent::Key({'\x1b'});
      }
      default:
        break;
    }
    if (byte >= 0x80) {
      // One mark for a character beyond ASCII; its continuation bytes vanish.
      return byte >= 0xc0 ? std::optional<InputEvent>(InputEvent::Key({'?'})) : std::nullopt;
    }
    return InputEvent::Key({static_cast<char>(byte)});
  }

  void Flush() {
    WriteAll(out_.data(), out_.size());
    out_.clear();
  }

  std::chrono::steady_clock::time_point start_;
  std::string out_;
  std::array<char, kRows * kColumns> shadow_char_;
  std::array<int8_t, kRows * kColumns> shadow_colour_;
  // top is never below 0, so -1 sends the first Present through the clearing branch.
  int rows_ = 0, cols_ = 0, top_ = -1;
  int colour_ = -1;
  int pending_ = -1;
  std::array<char, kRows * kColumns> last_cells_{};
  std::array<uint8_t, kRows * kColumns> last_colours_{};
  Frame last_;
  bool has_frame_ = false;
};

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackend(std::string* error) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    if (error) *error = "stdin and stdout are not a terminal";
    return nullptr;
  }
  // A second Enter would save the raw mode as the settings to go back to.
  if (g_active) {
    if (error) *error = "the terminal is already in use";
    return nullptr;
  }
  auto backend = std::make_unique<TerminalBackend>();
  std::string reason;
  if (!backend->Enter(&reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  return backend;
}

}  // namespace quavis
