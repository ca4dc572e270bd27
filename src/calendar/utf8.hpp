#pragma once
// Moved to the text module; this name stays until the web side includes
// "text/utf8.hpp" itself.
#include "text/utf8.hpp"
