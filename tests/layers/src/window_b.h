/*
 * Declares windowB, a window-layer function taking no arguments and returning int.
 */
#pragma once
int windowB();
