/*
 * Defines low, the bottom layer, which always returns the constant 1.
 */
#include "low.h"
int low() { return 1; }
