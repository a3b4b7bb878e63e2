#pragma once

namespace pellio {

// On Windows the program has no console of its own (it is a GUI program): when started from a
// console (cmd.exe, PowerShell) its standard output and error go to that console, so the options
// of the command line print where they were typed. Does nothing elsewhere or without a console.
void attach_parent_console();

}  // namespace pellio
