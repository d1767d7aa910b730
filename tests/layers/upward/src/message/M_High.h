// Fixture: a higher layer including downwards and within its own folder, which is allowed.
#include "message/M_High.h"
#include "reader/R_Middle.h"
#include "util/U_Low.h"
