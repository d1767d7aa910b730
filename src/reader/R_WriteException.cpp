// Texts of the record writer's exceptions.
#include "reader/R_WriteException.h"

void M_ErrorFileException::print(std::ostream& os) const {
  char const* text = what();
  // A null what() prints nothing. The fail state lets the caller see that no text came out.
  if (text == nullptr) {
    os.setstate(std::ios_base::failbit);
    return;
  }
  os << text;
}

char const* M_BadIntWriteException::what() const noexcept { return "problems writing an int from error file"; }

char const* M_BadTextWriteException::what() const noexcept {
  return "problems writing a text string from error file";
}
