// `digsite save`: the save from the command line. `export` writes the profile's transfer code,
// `import` shows this device's town beside a code's and replaces it only when told to (--yes, or
// an answer on the terminal), `list` shows the backups, `restore` puts one back as an import
// does. Nothing is written without a yes; the replaced town is kept as the backup "previous".
#pragma once

#include <string>
#include <vector>

namespace app {

// The arguments after "save". Returns the exit code (see kSaveExit... in save_command.cpp and
// the README's table).
int SaveCommand(const std::vector<std::string>& args);

}  // namespace app
