// Fixture: a middle layer with one allowed include, one that goes up a layer and one that is only mentioned.
#include "util/U_Low.h"
  #  include "message/M_High.h"
// #include "api/ZOX.h" is a comment, not an include.
