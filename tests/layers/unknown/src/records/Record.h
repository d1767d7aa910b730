// Fixture: a folder that has no place in the layer table.
#include "util/U_Low.h"
