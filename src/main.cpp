// Quellin: catalogue the recordings of the current folder, then serve the
// dashboard for them on 127.0.0.1.
#include "catalogue/catalogue_run.hpp"
#include "platform/process_setup.hpp"
#include "web/serving_phase.hpp"

int main() {
    quellin::platform::prepareProcess();
    auto catalogue = quellin::runCatalogue();
    if (!catalogue) return catalogue.error().status;
    return quellin::web::runServingPhase(*catalogue);
}
