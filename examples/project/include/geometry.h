/* Shapes and their measures. */
#ifndef EXAMPLE_GEOMETRY_H
#define EXAMPLE_GEOMETRY_H

#include "config.h"

/* For scaledArea(2.5, 4.0), T is double and the result is 2.5 * 4.0 * SCALE_FACTOR, that is 30.0. */
template <typename T>
T scaledArea(T width, T height) {
  int factor = SCALE_FACTOR;
  return width * height * factor;
}

struct Shape {
  virtual ~Shape() {}
  virtual double area() const = 0;
  int id;
};

double totalArea(Shape const* const* shapes, int count);
int ratio(int part, int whole);

#endif
