// Receivers of non-option words.
#include "options/C_OrphanHandler.h"

C_OrphanHandler::~C_OrphanHandler() {}

// Stores each word in arrival order; the C_CmdArgs argument is not used.
void C_OrphanStringHandler::handleArg(C_CmdArgs&, U_String const& word) { m_words.push_back(word); }

bool C_OrphanStringHandler::empty() const { return m_words.empty(); }
