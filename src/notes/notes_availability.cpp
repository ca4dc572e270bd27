/*
 * Turns the outcome of opening the notes database into a state with a Persian reason, and writes
 * that pair as JSON. notesOff chooses the reason from the error's code alone, so callers must hand
 * on the code that opening gave.
 */
#include "notes/notes_availability.hpp"

#include "catalogue/record_json.hpp"
#include "notes/notes_store.hpp"

namespace quellin::notes {

NotesAvailability notesOn() { return {NotesState::On, ""}; }

NotesAvailability notesReadOnly() {
    return {NotesState::ReadOnly,
            "پایگاه یادداشت‌ها را نسخه‌ای تازه‌تر از این برنامه نوشته است؛ یادداشت‌ها فقط خواندنی‌اند."};
}

NotesAvailability notesOff(const Error& cause) {
    if (cause.code == Failure::MissingLibrary)
        return {NotesState::Off, "این سیستم SQLite ندارد (ویندوز ۱۰ و تازه‌تر دارد)؛ یادداشت‌ها خاموش‌اند."};
    if (isDamagedDatabase(cause))
        return {NotesState::Off,
                "پایگاه یادداشت‌ها آسیب دیده است؛ دست‌نخورده ماند و تا جابه‌جا نشود یادداشت‌ها خاموش‌اند."};
    if (cause.code == Failure::UnsafeUserFile)
        return {NotesState::Off, "پرونده‌ی یادداشت‌ها امن نیست (حساب دیگری به آن دسترسی دارد)؛ یادداشت‌ها خاموش‌اند."};
    // Every other failure ends here with the general sentence; the cause's own message is not
    // shown.
    return {NotesState::Off, "پایگاه یادداشت‌ها باز نشد؛ یادداشت‌ها خاموش‌اند."};
}

std::string_view notesStateName(NotesState state) {
    switch (state) {
        case NotesState::On: return "on";
        case NotesState::ReadOnly: return "read-only";
        // Off leaves the switch, so the return below also answers for a value outside the enum.
        case NotesState::Off: break;
    }
    return "off";
}

std::string availabilityJson(const NotesAvailability& availability) {
    std::string out = "{\"state\":";
    // appendJsonString supplies the quotes around both values; none are written here.
    appendJsonString(out, notesStateName(availability.state));
    out += ",\"reason\":";
    appendJsonString(out, availability.reason);
    out += '}';
    return out;
}

}  // namespace quellin::notes
