// --help, the man pages and the README name the same options: the pages are
// made from the option rows, and a text that names an option by hand must
// not name one the rows lack.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "tests/run_command.h"
#include "tests/scratch_dir.h"
#include "tests/session.h"

namespace quavis::testing {
namespace {

std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options;
  static const std::regex kOption(R"((?:^|[\s(,])(--?[a-z][a-z-]*))");
  for (std::sregex_iterator it(help.begin(), help.end(), kOption), end; it != end; ++it) {
    options.insert((*it)[1]);
  }
  return options;
}

// How the page's tagged paragraph writes an option: bold, minus signs escaped.
std::string InRoff(const std::string& option) {
  std::string escaped;
  for (char c : option) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
  return "\\fB" + escaped + "\\fR";
}

TEST(ManPages, EveryOptionOfHelpIsInTheManPageAndTheReadme) {
  ScratchDir dir;
  const std::string readme = ReadBytes(SourceDir() / "README.md");
  for (const std::string program : {"quavis", "seisin"}) {
    const CommandResult help =
        RunCommand({(BinaryDir() / program).string(), "--help"}, dir.path().string());
    ASSERT_EQ(help.status, 0);
    const std::string page = ReadBytes(BinaryDir() / "packaging" / "man" / (program + ".1"));
    ASSERT_FALSE(page.empty()) << program << ".1 not built";
    const std::set<std::string> options = HelpOptions(help.out);
    EXPECT_GT(options.size(), 10u) << help.out;
    for (const std::string& option : options) {
      EXPECT_NE(page.find(InRoff(option)), std::string::npos)
          << option << " of " << program << " --help is not in " << program << "(1)";
      if (option != "-h") {
        EXPECT_NE(readme.find(option), std::string::npos)
            << option << " of " << program << " --help is not in README.md";
      }
    }
  }
}

}  // namespace
}  // namespace quavis::testing
