#pragma once

#include <string>

namespace quavis {

// The system's reason for an errno value, in its own words, as every
// message of ours gives it after a colon: "No such file or directory".
std::string ErrnoText(int errno_value);

// Something that could not be done, as a value: its kind, for a caller that
// acts on it, the errno value where a system call failed, and the message
// for the user.
struct Failure {
  enum class Kind {
    kFile,     // a file or directory could not be opened, read or written
    kDisplay,  // no screen to show a program on: no window, no terminal
    kRecord,   // a recording could not be made
  };
  Kind kind = Kind::kFile;
  int errno_value = 0;  // 0: no system call said why
  std::string text;
};

}  // namespace quavis
