// The names of the baseline states (see ReportedFile.h).
#include "model/ReportedFile.h"

namespace zox {

char const* baselineStateName(BaselineState state) {
  switch (state) {
    case BaselineState::kNew:
      return "new";
    case BaselineState::kUnchanged:
      return "unchanged";
    case BaselineState::kAbsent:
      return "absent";
    case BaselineState::kNone:
      break;
  }
  return "";
}

}  // namespace zox
