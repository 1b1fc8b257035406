/*
 * Defines coreA, which returns whatever low() gives, calling one layer down.
 */
#include "core_a.h"
#include "low.h"
int coreA() { return low(); }
