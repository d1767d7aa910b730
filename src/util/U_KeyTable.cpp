/*
 * Instantiates the char and int key tables once, matching the header's extern declarations.
 */
#include "util/U_KeyTable.h"

template class U_KeyTable<char>;
template class U_KeyTable<int>;
