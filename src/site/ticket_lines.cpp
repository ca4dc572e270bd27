/*
 * Runs a detached thread that issues a ticket for each line of console input and prints the
 * address carrying it.
 */
#include "site/ticket_lines.hpp"

#include <system_error>
#include <thread>

#include "common/console.hpp"
#include "platform/console_input.hpp"
#include "site/page_address.hpp"

namespace quellin::site {

void startTicketLines(std::shared_ptr<TicketStore> tickets, std::uint16_t port) {
    try {
        // The thread holds its own share of the store, as it can outlive this call.
        std::thread([tickets = std::move(tickets), port] {
            platform::forEachInputLine([&] {
                auto ticket = tickets->issue();
                // A failure is only reported, so the next line can try again.
                if (ticket) writeLine(Stream::Out, "🔑 Open " + pageAddress(port, *ticket));
                else writeLine(Stream::Err, "⚠️ Could not make a new address: " + ticket.error().message);
            });
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the printed address is the only one.
    }
}

}  // namespace quellin::site
