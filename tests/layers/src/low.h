/*
 * Declares low, which coreA calls and whose definition always yields 1.
 */
#pragma once
int low();
