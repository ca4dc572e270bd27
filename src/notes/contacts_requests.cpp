/*
 * Writes the JSON answers of the contacts routes and picks the message for a failed import.
 * Contact strings go through appendJsonString, while the counts, being plain digits, are joined in
 * directly.
 */
#include "notes/contacts_requests.hpp"

#include "catalogue/record_json.hpp"

namespace quellin::notes {

std::string contactsJson(std::int64_t revision, const std::vector<Contact>& contacts) {
    std::string out = "{\"revision\":";
    appendJsonNumber(out, revision);
    out += ",\"contacts\":[";
    bool first = true;
    for (const Contact& contact : contacts) {
        if (!first) out += ',';
        first = false;
        out += "{\"number\":";
        appendJsonString(out, contact.number);
        out += ",\"name\":";
        appendJsonString(out, contact.name);
        out += '}';
    }
    out += "]}";
    return out;
}

std::string importJson(std::size_t imported, std::size_t skipped) {
    return "{\"imported\":" + std::to_string(imported) + ",\"skipped\":" + std::to_string(skipped) + "}";
}

std::string persianImportFailure(const Error& error) {
    // Only the encoding failures carry this code. Missing columns and a file without usable rows
    // share the other message.
    if (error.code == std::errc::illegal_byte_sequence)
        return "پرونده‌ی مخاطبان خوانده نشد: متن آن UTF-8 یا UTF-16 (Unicode text) نیست.";
    return "در پرونده‌ی مخاطبان ردیفی با شماره و نام پیدا نشد.";
}

}  // namespace quellin::notes
