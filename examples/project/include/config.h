/* Build configuration of the example project. */
#ifndef EXAMPLE_CONFIG_H
#define EXAMPLE_CONFIG_H

#define SCALE_FACTOR 3
/* The parameter is not parenthesised: SQUARE(a + 1) reads a + 1 * a + 1. */
#define SQUARE(x) x * x

#endif
