/*
 * Checks parseNoteBody, which reads the text and flag of a note from a JSON object, and notesJson,
 * which writes stored notes as one object keyed by file name. Reading is tried with escapes,
 * unrelated members and broken input.
 */
#include "notes/note_requests.hpp"

#include <gtest/gtest.h>

namespace quellin::notes {
namespace {

TEST(NoteBody, ReadsTextAndFlagWithEveryEscape) {
    auto note = parseNoteBody(R"( {"flag": "\u0645\u0647\u0645", "other": [1, {"x": null}, true, -2.5e3],
                                   "text": "line \"one\"\n\ud83d\udcde tab\t\\ /\/ پیگیری"} )");
    ASSERT_TRUE(note) << note.error().message;
    EXPECT_EQ(note->flag, "مهم");
    EXPECT_EQ(note->text, "line \"one\"\n\xF0\x9F\x93\x9E tab\t\\ // پیگیری");
    // A null text and a missing flag both read as empty, while a number as text is refused below.
    auto empty = parseNoteBody(R"({"text": null})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text, "");
    EXPECT_EQ(empty->flag, "");
}

TEST(NoteBody, RefusesWhatIsNoNoteObject) {
    // The last body nests arrays dozens deep in a member that is otherwise skipped, and must be
    // refused as well.
    for (const char* body : {"", "[]", "\"text\"", R"({"text": 5})", R"({"text": "a")", R"({"text": "a"} x)",
                             R"({"text": "\ud83d"})", R"({"text": "\q"})", "{\"text\": \"a\x01\"}",
                             "{\"text\": \"\xFF\"}", R"({"text" "a"})", R"({"x": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})"}) {
        auto note = parseNoteBody(body);
        EXPECT_FALSE(note) << body;
        if (!note) {
            EXPECT_NE(note.error().message.find("not a note in JSON"), std::string::npos);
        }
    }
}

TEST(NotesJson, KeysByFileNameWithTheStoredMembers) {
    const std::vector<NamedNote> notes{{"a.wav", {"call <back>", "پیگیری", 1734440000, 3}}, {"sub/b.wav", {"", "مهم", 5, 4}}};
    EXPECT_EQ(notesJson(notes), "{\"a.wav\":{\"text\":\"call \\u003cback\\u003e\",\"flag\":\"پیگیری\",\"updated\":1734440000},"
                                "\"sub/b.wav\":{\"text\":\"\",\"flag\":\"مهم\",\"updated\":5}}");
    EXPECT_EQ(notesJson({}), "{}");
}

}  // namespace
}  // namespace quellin::notes
