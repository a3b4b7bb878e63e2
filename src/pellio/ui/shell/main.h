#pragma once

namespace pellio {

// Creates the main window and runs the event loop until it is destroyed. Returns the exit status:
// 0 after a normal close, non-zero when start-up failed (the reason was shown as "Error").
int main(int argc, char** argv);

}  // namespace pellio
