/*
 * Prints a greeting line through printf, so name must be a terminated string.
 */
#ifndef GREET_H
#define GREET_H

#include <stdio.h>

static inline void greet(const char *name)
{
    printf("Hello, %s!\n", name);
}

#endif
