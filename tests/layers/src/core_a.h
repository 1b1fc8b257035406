/*
 * Declares coreA, the function windowA calls to reach low through it.
 */
#pragma once
int coreA();
