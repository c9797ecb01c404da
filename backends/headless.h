#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/backend.h"

namespace quavis {

// Memory only: keys from a script, a virtual clock, beeps counted. Waiting
// for a key without a time limit once the script is used up is the end of
// input, with status 0.
class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(std::vector<KeyEvent> keys) : keys_(std::move(keys)) {}
  // Parses the key-script notation; throws std::invalid_argument on a bad one.
  explicit HeadlessBackend(std::string_view script);

  // Where the error messages go, one line each after prefix; by default
  // nowhere.
  void SendErrorsTo(std::FILE* stream, std::string prefix) {
    errors_ = stream;
    error_prefix_ = std::move(prefix);
  }

  void Present(const Frame&) override {}
  InputEvent NextKey(double timeout_s) override;
  double Now() override { return clock_; }
  void Tone() override { ++tones_; }
  std::vector<KeyEvent> RemainingKeys() const override;
  bool Scripted() const override { return true; }
  void ErrorMessage(std::string_view line) override;

  size_t KeysLeft() const { return keys_.size() - next_; }
  int tones() const { return tones_; }
  double clock() const { return clock_; }

 private:
  std::vector<KeyEvent> keys_;
  size_t next_ = 0;
  double clock_ = 0;
  int tones_ = 0;
  std::FILE* errors_ = nullptr;
  std::string error_prefix_;
};

}  // namespace quavis
