// digsite: the game's entry point. See app/options.h for the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/exit_code.h"
#include "app/options.h"
#include "app/run.h"
#include "app/save_command.h"
#include "app/simulate.h"

int main(int argc, char** argv) {
  // Has to come before ParseCommandLine, which knows no save command and would refuse the word as
  // an unknown argument.
  if (argc > 1 && std::string(argv[1]) == "save")
    return app::SaveCommand(std::vector<std::string>(argv + 2, argv + argc));
  const app::CommandLine cl =
      app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  // Help is tested ahead of ok and goes to stdout as a success; a refused line puts the usage and
  // its reason on stderr.
  if (cl.help) {
    std::fputs(cl.help_text.c_str(), stdout);
    return app::Code(app::ExitCode::kDone);
  }
  if (!cl.ok) {
    const char* who = cl.command == app::Command::kSimulate ? "digsite simulate" : "digsite";
    std::fprintf(stderr, "%s%s: %s\n", cl.usage.c_str(), who, cl.error.c_str());
    return app::Code(app::ExitCode::kBadCommandLine);
  }
  if (cl.command == app::Command::kSimulate) return app::Simulate(cl.simulate);
  return app::Run(cl.options);
}
