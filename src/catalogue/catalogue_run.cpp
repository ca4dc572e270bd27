#include "catalogue/catalogue_run.hpp"

namespace quellin {
std::expected<Catalogue, EarlyExit> runCatalogue() { return std::unexpected(EarlyExit{0}); }
}  // namespace quellin
