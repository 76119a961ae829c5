// The test programs count what the rectangle subdivision does
// (terrain/subdivision_tally.h); the program never does.
#include "subdivision_tally.h"

namespace {

[[maybe_unused]] const bool TallyOn = (SubdivisionCount.On = true);

}  // namespace
