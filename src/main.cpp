#include "pellio/ui/shell/main.h"

int main(int argc, char** argv)
{
    // 0 after the window closed; non-zero only when start-up failed.
    return pellio::main(argc, argv);
}
