// Fixture: the lowest layer, including nothing of the library.
#include <vector>
