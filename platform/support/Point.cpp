/*
 * Defines the shared origin, constant-initialised, so static constructors elsewhere can read it.
 */
#include "Point.h"

const BPoint B_ORIGIN(0, 0);
