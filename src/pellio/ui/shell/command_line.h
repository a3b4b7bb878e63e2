#pragma once

#include <optional>

namespace pellio {

// Handles the options that work without a window: --help, --import FILE, --export FILE, --backup
// FILE and --restore FILE, also while a window runs on the same data folder. Returns
// the exit status when the arguments held one of them (0, or 1 with the error on standard error),
// or no value when the window should open. Needs no display and no running application object.
std::optional<int> run_command_line(int argc, char** argv);

}  // namespace pellio
