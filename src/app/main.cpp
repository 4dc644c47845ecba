// digsite: the game's entry point. See app/options.h for the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/run.h"
#include "app/simulate.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // "digsite simulate ...": the balance run has a command line of its own.
  if (!args.empty() && args[0] == "simulate")
    return app::Simulate(std::vector<std::string>(args.begin() + 1, args.end()));
  const app::ParseResult parsed = app::ParseArgs(args);
  if (parsed.help) {
    std::fputs(app::Usage(), stdout);
    return 0;
  }
  if (!parsed.ok) {
    std::fprintf(stderr, "%sdigsite: %s\n", app::Usage(), parsed.error.c_str());
    return 2;
  }
  return app::Run(parsed.options);
}
