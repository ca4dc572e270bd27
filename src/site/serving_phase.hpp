#pragma once
// The program's second phase: fill the page, listen, open the browser, serve.
#include "catalogue/catalogue_run.hpp"

namespace quellin::site {

// Serves until the process is ended; returns only with the exit status of a
// fatal error. Unless told to serve the start-up list only, follows the
// folder's changes from the catalogue's files on.
int runServingPhase(Catalogue& catalogue, const CommandLine& options);

}  // namespace quellin::site
