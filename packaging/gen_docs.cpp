// Fills a man page or a completion template from the programs' option rows,
// so that neither can leave out an option that --help shows.
//
//   gen_docs PROGRAM VERSION DATE TEMPLATE OUT
//
// In the template, a line "@OPTIONS quavis@" (or seisin, import) becomes the
// tagged paragraphs of that option list; @WORDS@ the option names PROGRAM
// takes, @VALUES@ bash case arms for their values; @PROGRAM@, @VERSION@ and
// @DATE@ themselves.
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/option_text.h"
#include "runner/options.h"

namespace {

using quavis::OptionText;

// "import" stands for seisin's import run, a program's name for its screen run.
std::vector<OptionText> OptionSet(const std::string& name) {
  if (name == "import") return quavis::OptionTexts("seisin", quavis::OptionRun::kImport);
  return quavis::OptionTexts(name, quavis::OptionRun::kScreen);
}

std::vector<OptionText> AllOptions(const std::string& program) {
  return quavis::OptionTexts(program, quavis::OptionRun::kAny);
}

std::string Words(const std::string& program) {
  std::set<std::string_view> seen;
  std::string words;
  for (const OptionText& o : AllOptions(program)) {
    for (std::string_view name : {o.name, o.alias}) {
      if (name.empty() || !seen.insert(name).second) continue;
      words += (words.empty() ? "" : " ") + std::string(name);
    }
  }
  return words;
}

// What a value completes to: directories for DIR, files for FILE, nothing
// for a number or a text.
std::string Values(const std::string& program) {
  std::string dirs, files, others;
  std::set<std::string_view> seen;
  for (const OptionText& o : AllOptions(program)) {
    if (o.value.empty() || !seen.insert(o.name).second) continue;
    std::string& arm = o.value == "DIR"                       ? dirs
                       : o.value.find("FILE") != o.value.npos ? files
                                                              : others;
    arm += (arm.empty() ? "" : "|") + std::string(o.name);
  }
  std::string out;
  if (!dirs.empty()) out += "    " + dirs + ")\n      _filedir -d\n      return\n      ;;\n";
  if (!files.empty()) out += "    " + files + ")\n      _filedir\n      return\n      ;;\n";
  if (!others.empty()) out += "    " + others + ")\n      return\n      ;;\n";
  return out;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != s.npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: gen_docs PROGRAM VERSION DATE TEMPLATE OUT\n";
    return 2;
  }
  const std::string program = argv[1];
  std::ifstream in(argv[4]);
  if (!in) {
    std::cerr << "gen_docs: cannot read " << argv[4] << '\n';
    return 1;
  }
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("@OPTIONS ", 0) == 0 && line.back() == '@') {
      const std::string set = line.substr(9, line.size() - 10);
      const std::vector<OptionText> options = OptionSet(set);
      if (options.empty()) {
        std::cerr << "gen_docs: no options of " << set << '\n';
        return 1;
      }
      out << quavis::OptionRoff(options);
      continue;
    }
    ReplaceAll(line, "@PROGRAM@", program);
    ReplaceAll(line, "@VERSION@", argv[2]);
    ReplaceAll(line, "@DATE@", argv[3]);
    ReplaceAll(line, "@WORDS@", Words(program));
    if (line == "@VALUES@") line = Values(program);
    out << line << (line.empty() || line.back() != '\n' ? "\n" : "");
  }
  std::ofstream file(argv[5], std::ios::trunc);
  file << out.str();
  if (!file.flush()) {
    std::cerr << "gen_docs: cannot write " << argv[5] << '\n';
    return 1;
  }
  return 0;
}
