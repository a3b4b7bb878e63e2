#include "pellio/main.h"

int main(int argc, char** argv)
{
    pellio::main(argc, argv);
    return 0;
}
