/*
 * Declares windowA, the window-layer entry that reaches low through coreA.
 */
#pragma once
int windowA();
