// The writer primitives: encoders for every value encoding that the record primitives of reader/R_Read.h decode,
// byte for byte. Identifiers, file names and locations are written in full at their first write in a session and
// afterwards by the index the writer's caches (R_WriterData) gave them.
//
// Failures: a number (Byte, Bool, Int, an index) the buffer does not take throws M_BadIntWriteException; text
// bytes it does not take, or a text too long for an Int length, throw M_BadTextWriteException. A location without
// location data can be written only once the session has a written location (it is then a reference to the never
// defined slot 0); before that R_writeLocation throws std::invalid_argument.
#ifndef VELK_READER_R_WRITE_H
#define VELK_READER_R_WRITE_H

#include "location/U_Location.h"
#include "reader/R_Writer.h"
#include "util/U_Filename.h"
#include "util/U_Identifier.h"
#include "util/U_String.h"

void R_writeByte(R_BasicWriter& writer, unsigned char value);
void R_writeBool(R_BasicWriter& writer, bool value);
void R_writeInt(R_BasicWriter& writer, int value);
// Int length, then the bytes.
void R_writeString(R_BasicWriter& writer, U_String const& text);
// Index; at the first write in the session also Int length and the text without its terminator.
void R_writeIdentifier(R_Writer& writer, U_Identifier const& identifier);
// Index; at the first write in the session also String absolute path and String given path.
void R_writeFilename(R_Writer& writer, U_Filename const& filename);
// Index; at the first write in the session also the location body with every context property the location has
// (include location, macro history, #line mapping, instantiation, called-from). The entity of an instantiation is
// written as its display name (getName()); the value of a macro-history node is not part of the format.
void R_writeLocation(R_Writer& writer, U_Location const& location);

#endif
