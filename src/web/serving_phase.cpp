#include "web/serving_phase.hpp"

namespace quellin::web {
int runServingPhase(const Catalogue&) { return 1; }
}  // namespace quellin::web
