// The example program: computes a few areas.
#include <cstdio>
#include "geometry.h"

struct Square : Shape {
  explicit Square(double side) : side(side) {}
  double area() const override { return side * side; }
  double side;
};

static int compute(int a) {
  int scratch = 0;
  // The macro expands textually, so compute(2) evaluates 2 + 1 * 2 + 1 and returns 5.
  return SQUARE(a + 1);
}

int main() {
  // Both arguments are double, so T is deduced as double and area is 30.0.
  double area = scaledArea(2.5, 4.0);
  Square square(3.0);
  Shape const* shapes[] = {&square};
  double total = totalArea(shapes, 1);
  int* counter = nullptr;
  if (total > area) {
    counter = &square.id;
  }
  *counter += compute(2);

  /* velk-suppress 2012: kept for the debugger */
  int unusedDebug = 0;
  /* velk-end */

  int percent = ratio(1, 0);
  std::printf("%f %f %d\n", area, total, percent);
#pragma velk hide 3020
  int mask = 0xFFFFFFFF;
  return 0;
}
