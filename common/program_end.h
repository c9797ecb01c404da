#pragma once

#include <functional>
#include <string>

namespace quavis {

// Thrown to end a program; main writes the requested outputs and exits.
struct ProgramEnd {
  int status = 0;
};

// Thrown by RunProgram once the host has found the other program; the
// runner hands over to it through the host once this one has unwound.
struct ProgramReplace {
  std::string program;  // as the host's Find gave it
};

// How a program body ran out.
struct ProgramOutcome {
  enum class Kind {
    kReturned,  // the body returned
    kEnded,     // the program ended (the end of input, a quit), with status
    kReplaced,  // it hands over to next
  };
  Kind kind = Kind::kReturned;
  int status = 0;
  std::string next;  // kReplaced: the program, as the host's Find gave it
};

// Runs a program body to its end and gives the end as a value: the one
// place the console's ProgramEnd and ProgramReplace are caught.
ProgramOutcome RunToEnd(const std::function<void()>& body);

}  // namespace quavis
