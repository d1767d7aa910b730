/* Legacy helpers, still in C. */
#include "config.h"

int legacy_scale(int value)
{
  return value * SCALE_FACTOR
}

int legacy_twice(int value) { return value + value; }
