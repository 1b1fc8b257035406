/*
 * Defines windowA, which returns coreA's result, so it yields low's 1.
 */
#include "window_a.h"
#include "core_a.h"
int windowA() { return coreA(); }
