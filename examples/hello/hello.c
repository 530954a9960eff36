/*
 * Greets the first argument, or quandelory when none is given.
 */
#include "greet.h"

int main(int argc, char *argv[])
{
    greet(argc > 1 ? argv[1] : "quandelory");
    return 0;
}
