#pragma once
// Fresh addresses on demand: each line the user enters in the console (Enter
// alone) prints "🔑 Open <address with a new ticket>", for a page whose
// address was used already or has expired. The input's end stops only this.
#include <cstdint>
#include <memory>

#include "site/ticket_store.hpp"

namespace quellin::site {

void startTicketLines(std::shared_ptr<TicketStore> tickets, std::uint16_t port);

}  // namespace quellin::site
