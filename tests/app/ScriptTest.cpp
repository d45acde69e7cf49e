// The harness script parser: a table of good lines and what they parse to, a table of
// bad lines and their exact messages, and whole files (comments, order, line numbers).
#include "app/Script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

namespace fw {

// Readable failures: gtest prints actions with this.
void PrintTo(const ScriptAction& a, std::ostream* os) {
    *os << "{line " << a.line << ", at " << a.at << ", " << a.kind << ", object '" << a.object << "', with "
        << int(a.with) << ", x " << a.x << ", y " << a.y << ", touches [";
    // The enum values are cast to int because a scoped enum has no stream output of its own. A
    // touch prints as id, phase, x, y, dx, dy.
    for (const auto& t : a.touches)
        *os << "{" << t.id << " " << int(t.phase) << " " << t.x << " " << t.y << " " << t.dx << " " << t.dy << "}";
    *os << "], left " << int(a.left) << ", right " << int(a.right) << ", scroll " << a.scroll << ", key '" << a.key
        << "' down " << a.down << ", method '" << a.method << "', arg '" << a.arg << "', file '" << a.file
        << "', code " << a.code << ", id " << a.id << "}";
}

}  // namespace fw

namespace {

using fw::ScriptAction;
using fw::ScriptButton;
using fw::ScriptError;
using fw::ScriptPointer;
using fw::ScriptTouch;
using Phase = eng::TouchPhase;

// The name passed here is the one that error messages start with, so the expected texts for
// scripts parsed from a string begin with "script.jsonl:" and a line number.
std::vector<ScriptAction> parse(const std::string& text) {
    std::istringstream in(text);
    return fw::parseScript(in, "script.jsonl");
}

/// The message of the ScriptError that parsing `text` throws, or "" when it parses.
std::string errorOf(const std::string& text) {
    // Only ScriptError is turned into text. Any other exception passes through and fails the test,
    // so a parser that lets the JSON library's own exception escape is noticed.
    try {
        parse(text);
    } catch (const ScriptError& e) {
        return e.what();
    }
    return "";
}

// One good line and the whole action it must give. Fields that `expected` does not name keep their
// defaults and are compared too, so a parser that fills in a field the line never mentioned fails.
struct GoodCase {
    const char* name;
    std::string line;
    ScriptAction expected;
};

// gtest finds this by argument-dependent lookup and prints the row's name in a failure, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

class GoodLine : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodLine, ParsesToTheAction) {
    const GoodCase& c = GetParam();
    auto actions = parse(c.line);
    // An ASSERT, because the next line reads element 0 and must not run on an empty vector.
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], c.expected);
}

// Each row is a single line, hence .line = 1 throughout. The designated initialisers have to
// follow the order in which ScriptAction declares its fields. "click_touch" puts "at" last to show
// that the order of the JSON fields does not matter, and "big_frame" uses 2147483647, the largest
// frame accepted; the table of bad lines has the next number up. Row names become test names, so
// they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodLine,
    ::testing::Values(
        GoodCase{"click", R"({"at":10,"do":"click","object":"StartButton"})",
                 {.line = 1, .at = 10, .kind = "click", .object = "StartButton"}},
        GoodCase{"click_touch", R"({"do":"click","object":"点火","with":"touch","at":0})",
                 {.line = 1, .at = 0, .kind = "click", .object = "点火", .with = ScriptPointer::Touch}},
        GoodCase{"click_mouse", R"({"at":3,"do":"click","object":"A","with":"mouse"})",
                 {.line = 1, .at = 3, .kind = "click", .object = "A", .with = ScriptPointer::Mouse}},
        GoodCase{"tap", R"({"at":10,"do":"tap","x":100,"y":200.5})",
                 {.line = 1, .at = 10, .kind = "tap", .x = 100, .y = 200.5f}},
        GoodCase{"tap_touch", R"({"at":1,"do":"tap","x":-3,"y":0,"with":"touch"})",
                 {.line = 1, .at = 1, .kind = "tap", .with = ScriptPointer::Touch, .x = -3, .y = 0}},
        GoodCase{"touch", R"({"at":10,"do":"touch","touches":[{"id":0,"phase":"moved","x":1,"y":2,"dx":3,"dy":-4}]})",
                 {.line = 1, .at = 10, .kind = "touch", .touches = {ScriptTouch{0, Phase::Moved, 1, 2, 3, -4}}}},
        GoodCase{"touch_all_phases",
                 R"({"at":2,"do":"touch","touches":[)"
                 R"({"id":0,"phase":"began","x":0,"y":0},{"id":1,"phase":"stationary","x":5,"y":6},)"
                 R"({"id":2,"phase":"ended","x":7,"y":8},{"id":-1,"phase":"canceled","x":9,"y":10,"dx":0.5}]})",
                 {.line = 1,
                  .at = 2,
                  .kind = "touch",
                  .touches = {ScriptTouch{0, Phase::Began, 0, 0, 0, 0}, ScriptTouch{1, Phase::Stationary, 5, 6, 0, 0},
                              ScriptTouch{2, Phase::Ended, 7, 8, 0, 0},
                              ScriptTouch{-1, Phase::Canceled, 9, 10, 0.5f, 0}}}},
        GoodCase{"touch_none", R"({"at":4,"do":"touch","touches":[]})", {.line = 1, .at = 4, .kind = "touch"}},
        GoodCase{"mouse_move", R"({"at":5,"do":"mouse","x":10,"y":20})",
                 {.line = 1, .at = 5, .kind = "mouse", .x = 10, .y = 20}},
        GoodCase{"mouse_buttons", R"({"at":5,"do":"mouse","x":1,"y":2,"left":"down","right":"up","scroll":-1.5})",
                 {.line = 1,
                  .at = 5,
                  .kind = "mouse",
                  .x = 1,
                  .y = 2,
                  .left = ScriptButton::Down,
                  .right = ScriptButton::Up,
                  .scroll = -1.5f}},
        GoodCase{"mouse_held", R"({"at":6,"do":"mouse","x":1,"y":2,"left":"held"})",
                 {.line = 1, .at = 6, .kind = "mouse", .x = 1, .y = 2, .left = ScriptButton::Held}},
        GoodCase{"key_down", R"({"at":7,"do":"key","key":"D","state":"down"})",
                 {.line = 1, .at = 7, .kind = "key", .key = "D", .down = true}},
        GoodCase{"key_up", R"({"at":8,"do":"key","key":"Escape","state":"up"})",
                 {.line = 1, .at = 8, .kind = "key", .key = "Escape", .down = false}},
        GoodCase{"native", R"({"at":10,"do":"native","object":"ADManager","method":"VideoCallBack","arg":"1"})",
                 {.line = 1, .at = 10, .kind = "native", .object = "ADManager", .method = "VideoCallBack", .arg = "1"}},
        GoodCase{"native_no_arg", R"({"at":10,"do":"native","object":"ADManager","method":"Close"})",
                 {.line = 1, .at = 10, .kind = "native", .object = "ADManager", .method = "Close"}},
        GoodCase{"snapshot", R"({"at":12,"do":"snapshot"})", {.line = 1, .at = 12, .kind = "snapshot"}},
        GoodCase{"screenshot", R"({"at":12,"do":"screenshot","file":"out.png"})",
                 {.line = 1, .at = 12, .kind = "screenshot", .file = "out.png"}},
        GoodCase{"quit", R"({"at":99,"do":"quit"})", {.line = 1, .at = 99, .kind = "quit"}},
        GoodCase{"quit_code", R"({"at":99,"do":"quit","code":3})", {.line = 1, .at = 99, .kind = "quit", .code = 3}},
        GoodCase{"pick", R"({"at":1,"do":"pick","id":7})", {.line = 1, .at = 1, .kind = "pick", .id = 7}},
        GoodCase{"big_frame", R"( {"at":2147483647,"do":"snapshot"} )",
                 {.line = 1, .at = 2147483647, .kind = "snapshot"}}),
    [](const ::testing::TestParamInfo<GoodCase>& i) { return std::string(i.param.name); });

// `message` leaves out the file and line prefix, which the test adds. A message ending in "..." is
// compared only up to the dots, for rows where the rest is the JSON library's own wording.
struct BadCase {
    const char* name;
    std::string line;
    std::string message;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadLine : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadLine, IsAnErrorNamingFileLineAndField) {
    const BadCase& c = GetParam();
    std::string want = "script.jsonl:1: " + c.message;
    std::string got = errorOf(c.line);
    if (want.ends_with("...")) {
        // Drops the three dots and then cuts the real message to the same length. A message
        // shorter than that stays whole and still fails the comparison, so "not valid JSON (column
        // 26: ..." checks the column but not the reason after it.
        want.resize(want.size() - 3);
        got = got.substr(0, want.size());
    }
    EXPECT_EQ(got, want);
}

TEST(Script, KnowsTheEngineKeyNames) {
    // The raw string stops just after the opening quote of the key's value; the name and the
    // closing quote and brace are added behind it. For F1 the line ends in "key":"F1"}. An empty
    // error text means that the name was accepted.
    for (const char* k : {"A", "Z", "0", "9", "F1", "F3", "F12", "Escape", "LeftShift", "Space", "Right"})
        EXPECT_EQ(errorOf(std::string(R"({"at":1,"do":"key","state":"down","key":")") + k + "\"}"), "") << k;
}

TEST(Script, AnActionPastTheLastFrameIsAnError) {
    std::istringstream in("{\"at\":0,\"do\":\"snapshot\"}\n{\"at\":119,\"do\":\"snapshot\"}\n"
                          "{\"at\":5000,\"do\":\"quit\",\"code\":9}\n");
    auto actions = fw::parseScript(in, "late.jsonl");
    // A run of 5001 frames covers 0 to 5000, so the quit at 5000 is just inside it.
    EXPECT_NO_THROW(fw::checkScriptEnd(actions, 5001, "late.jsonl"));
    try {
        fw::checkScriptEnd(actions, 120, "late.jsonl");
        // Reached only when nothing was thrown. Without it a check that accepts the script would
        // pass this test silently.
        ADD_FAILURE() << "a quit at frame 5000 of a 120-frame run must be an error";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "late.jsonl:3: frame 5000 is past the last frame of the run (119)");
    }
    EXPECT_THROW(fw::checkScriptEnd(actions, 119, "late.jsonl"), ScriptError) << "frame 119 of 119 frames (0..118)";
}

// Several rows sit right at a limit. 1e400 is too large for a double, so the JSON parser itself
// refuses it, while 1e39 is a valid double above the largest float (about 3.4e38) and gets the
// field's own message. 1.0 is refused as a frame although it is whole. 18446744073709551615 is the
// largest unsigned 64-bit value and would turn into -1 in a signed one. The NUL rows add '\0' to a
// std::string as a character, because building the string from one literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, BadLine,
    ::testing::Values(
        BadCase{"not_json", R"({"at":1,"do":"snapshot")",
                "not valid JSON (column 24: syntax error while parsing object - unexpected end of input; "
                "expected '}')"},
        BadCase{"bare_word", "snapshot",
                "not valid JSON (column 1: syntax error while parsing value - invalid literal; last read: 's')"},
        BadCase{"number_overflow", R"({"at":1,"do":"tap","x":1e400,"y":0})", "not valid JSON (number overflow parsing '1e400')"},
        BadCase{"array", R"([{"at":1,"do":"snapshot"}])", "expected a JSON object, not an array"},
        BadCase{"string", R"("snapshot")", "expected a JSON object, not a string"},
        BadCase{"duplicate", R"({"at":1,"do":"snapshot","at":2})", "duplicate field \"at\""},
        BadCase{"duplicate_nested", R"({"at":1,"do":"touch","touches":[{"id":0,"id":1,"phase":"began","x":0,"y":0}]})",
                "duplicate field \"id\""},
        BadCase{"no_at", R"({"do":"snapshot"})", "missing field \"at\""},
        BadCase{"at_negative", R"({"at":-1,"do":"snapshot"})", "field \"at\" must be a non-negative integer"},
        BadCase{"at_fraction", R"({"at":1.5,"do":"snapshot"})", "field \"at\" must be a non-negative integer"},
        BadCase{"at_float", R"({"at":1.0,"do":"snapshot"})", "field \"at\" must be a non-negative integer"},
        BadCase{"at_string", R"({"at":"1","do":"snapshot"})", "field \"at\" must be a non-negative integer"},
        BadCase{"at_too_big", R"({"at":2147483648,"do":"snapshot"})", "field \"at\" must be a non-negative integer"},
        BadCase{"at_huge", R"({"at":18446744073709551615,"do":"snapshot"})",
                "field \"at\" must be a non-negative integer"},
        BadCase{"no_do", R"({"at":1})", "missing field \"do\""},
        BadCase{"do_number", R"({"at":1,"do":3})", "field \"do\" must be a string"},
        BadCase{"unknown_action", R"({"at":1,"do":"jump"})", "unknown action \"jump\""},
        BadCase{"unknown_field", R"({"at":1,"do":"click","objec":"A"})", "unknown field \"objec\" in \"click\""},
        BadCase{"snapshot_field", R"({"at":1,"do":"snapshot","file":"a.png"})",
                "unknown field \"file\" in \"snapshot\""},
        BadCase{"click_no_object", R"({"at":1,"do":"click"})", "missing field \"object\" in \"click\""},
        BadCase{"click_empty_object", R"({"at":1,"do":"click","object":""})",
                "field \"object\" must be a non-empty string"},
        BadCase{"click_object_number", R"({"at":1,"do":"click","object":5})",
                "field \"object\" must be a non-empty string"},
        BadCase{"click_with", R"({"at":1,"do":"click","object":"A","with":"pen"})",
                "field \"with\" must be \"mouse\" or \"touch\""},
        BadCase{"tap_no_y", R"({"at":1,"do":"tap","x":1})", "missing field \"y\" in \"tap\""},
        BadCase{"tap_x_string", R"({"at":1,"do":"tap","x":"1","y":2})", "field \"x\" must be a number"},
        BadCase{"tap_x_too_big", R"({"at":1,"do":"tap","x":1e39,"y":2})",
                "field \"x\" must be a number within float range"},
        BadCase{"touch_no_list", R"({"at":1,"do":"touch"})", "missing field \"touches\" in \"touch\""},
        BadCase{"touch_not_list", R"({"at":1,"do":"touch","touches":{}})", "field \"touches\" must be an array"},
        BadCase{"touch_not_object", R"({"at":1,"do":"touch","touches":[1]})",
                "field \"touches[0]\" must be an object"},
        BadCase{"touch_no_id", R"({"at":1,"do":"touch","touches":[{"phase":"began","x":0,"y":0}]})",
                "missing field \"touches[0].id\""},
        BadCase{"touch_phase",
                R"({"at":1,"do":"touch","touches":[{"id":0,"phase":"began","x":0,"y":0},{"id":1,"phase":"Began","x":0,"y":0}]})",
                "field \"touches[1].phase\" must be \"began\", \"moved\", \"stationary\", \"ended\" or \"canceled\""},
        BadCase{"touch_id_fraction", R"({"at":1,"do":"touch","touches":[{"id":0.5,"phase":"began","x":0,"y":0}]})",
                "field \"touches[0].id\" must be an integer"},
        BadCase{"touch_dx", R"({"at":1,"do":"touch","touches":[{"id":0,"phase":"began","x":0,"y":0,"dx":null}]})",
                "field \"touches[0].dx\" must be a number"},
        BadCase{"touch_unknown", R"({"at":1,"do":"touch","touches":[{"id":0,"phase":"began","x":0,"y":0,"z":1}]})",
                "unknown field \"touches[0].z\""},
        BadCase{"mouse_left", R"({"at":1,"do":"mouse","x":0,"y":0,"left":"pressed"})",
                "field \"left\" must be \"down\", \"held\" or \"up\""},
        BadCase{"mouse_right", R"({"at":1,"do":"mouse","x":0,"y":0,"right":true})",
                "field \"right\" must be \"down\", \"held\" or \"up\""},
        BadCase{"mouse_scroll", R"({"at":1,"do":"mouse","x":0,"y":0,"scroll":"up"})",
                "field \"scroll\" must be a number"},
        BadCase{"mouse_middle", R"({"at":1,"do":"mouse","x":0,"y":0,"middle":"down"})",
                "unknown field \"middle\" in \"mouse\""},
        BadCase{"key_no_state", R"({"at":1,"do":"key","key":"D"})", "missing field \"state\" in \"key\""},
        BadCase{"key_state", R"({"at":1,"do":"key","key":"D","state":"held"})",
                "field \"state\" must be \"down\" or \"up\""},
        BadCase{"key_empty", R"({"at":1,"do":"key","key":"","state":"up"})", "field \"key\" must be a non-empty string"},
        BadCase{"native_no_method", R"({"at":1,"do":"native","object":"ADManager"})",
                "missing field \"method\" in \"native\""},
        BadCase{"native_arg_number", R"({"at":1,"do":"native","object":"ADManager","method":"M","arg":1})",
                "field \"arg\" must be a string"},
        BadCase{"screenshot_no_file", R"({"at":1,"do":"screenshot"})", "missing field \"file\" in \"screenshot\""},
        BadCase{"quit_code_string", R"({"at":1,"do":"quit","code":"0"})",
                "field \"code\" must be an integer from 0 to 255"},
        BadCase{"quit_code_range", R"({"at":1,"do":"quit","code":256})",
                "field \"code\" must be an integer from 0 to 255"},
        BadCase{"pick_no_id", R"({"at":1,"do":"pick"})", "missing field \"id\" in \"pick\""},
        BadCase{"pick_negative", R"({"at":1,"do":"pick","id":-2})", "field \"id\" must be a non-negative integer"},
        BadCase{"trailing_bytes", R"({"at":1,"do":"snapshot"} x)", "not valid JSON (column 26: ..."},
        BadCase{"second_object", R"({"at":1,"do":"snapshot"}{"at":2,"do":"snapshot"})", "not valid JSON (column 25: ..."},
        BadCase{"nul_after_object", std::string(R"({"at":1,"do":"snapshot"})") + '\0' + "junk",
                "a NUL byte at column 25"},
        BadCase{"nul_in_string", std::string(R"({"at":1,"do":"click","object":"A)") + '\0' + R"("})",
                "a NUL byte at column 33"},
        BadCase{"key_unknown", R"({"at":1,"do":"key","key":"Escpe","state":"down"})", "field \"key\": no key named \"Escpe\""},
        BadCase{"key_lowercase", R"({"at":1,"do":"key","key":"d","state":"down"})", "field \"key\": no key named \"d\""},
        BadCase{"key_f13", R"({"at":1,"do":"key","key":"F13","state":"down"})", "field \"key\": no key named \"F13\""}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST(Script, SkipsBlankAndCommentLinesAndSortsStablyByFrame) {
    // The lines that hold actions are 3, 5, 7 and 8. Comments in both styles, an empty line and
    // one with only a tab lie between them, one line ends in \r\n, and the last has no newline at
    // all, yet it must still be read.
    auto actions = parse(
        "# a comment\n"
        "\n"
        "{\"at\":5,\"do\":\"snapshot\"}\r\n"
        "   // another comment\n"
        "{\"at\":2,\"do\":\"key\",\"key\":\"A\",\"state\":\"down\"}\n"
        "\t\n"
        "{\"at\":5,\"do\":\"quit\"}\n"
        "{\"at\":2,\"do\":\"key\",\"key\":\"A\",\"state\":\"up\"}");  // no final newline
    ASSERT_EQ(actions.size(), 4u);
    // Sorted by frame, the lines come out as 5, 8, 3, 7. Within a frame the order of the file
    // holds: were it lost, the key's up could come before its down at frame 2, or the quit before
    // the snapshot at frame 5. The line numbers stay those of the file, so a later error can still
    // point to the right place.
    EXPECT_EQ(actions[0].line, 5);
    EXPECT_EQ(actions[0].at, 2);
    EXPECT_TRUE(actions[0].down);
    EXPECT_EQ(actions[1].line, 8);
    EXPECT_EQ(actions[1].at, 2);
    EXPECT_FALSE(actions[1].down);
    EXPECT_EQ(actions[2].line, 3);
    EXPECT_EQ(actions[2].kind, "snapshot");
    EXPECT_EQ(actions[3].line, 7);
    EXPECT_EQ(actions[3].kind, "quit");
}

TEST(Script, EmptyScriptHasNoActions) {
    // A script without actions is valid, not an error, whether it has no bytes or nothing but
    // comments and blank lines.
    EXPECT_TRUE(parse("").empty());
    EXPECT_TRUE(parse("# only a comment\n\n").empty());
}

TEST(Script, ErrorNamesTheOneBasedLine) {
    EXPECT_EQ(errorOf("# header\n{\"at\":0,\"do\":\"snapshot\"}\n\n{\"at\":1,\"do\":\"jump\"}\n"),
              "script.jsonl:4: unknown action \"jump\"");
    EXPECT_EQ(errorOf("{\"at\":0,\"do\":\"snapshot\"}\r\n{\"at\":-3,\"do\":\"snapshot\"}\r\n"),
              "script.jsonl:2: field \"at\" must be a non-negative integer");
}

TEST(Script, LoadScriptReadsAFileAndNamesItInErrors) {
    const char* env = std::getenv("FW_TEST_TMP");
    namespace fs = std::filesystem;
    // An FW_TEST_TMP that is set but empty is treated like an unset one; otherwise the directory
    // would be created relative to wherever the test was started. The process id keeps test
    // processes that run side by side out of each other's files.
    fs::path dir = (env && *env ? fs::path(env) : fs::temp_directory_path() / "fw-tests") /
                   ("script-" + std::to_string(::getpid()));
    // Makes the missing parents as well, such as "fw-tests" on a first run, and does not mind a
    // directory that is already there.
    fs::create_directories(dir);
    fs::path good = dir / "good.jsonl", bad = dir / "bad.jsonl";
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // loadScript opens the path. The click at frame 1 is written before the quit at frame 0 so
    // that the sort shows in the result.
    std::ofstream(good) << "{\"at\":1,\"do\":\"click\",\"object\":\"Fire\"}\n{\"at\":0,\"do\":\"quit\",\"code\":2}\n";
    std::ofstream(bad) << "{\"at\":1,\"do\":\"click\",\"objec\":\"Fire\"}\n";

    auto actions = fw::loadScript(good.string());
    ASSERT_EQ(actions.size(), 2u);
    // The quit stands second in the file but acts at frame 0, so loadScript has to return the
    // actions in the same frame order as parseScript.
    EXPECT_EQ(actions[0].kind, "quit");
    EXPECT_EQ(actions[0].code, 2);
    EXPECT_EQ(actions[1].object, "Fire");

    // Does for a path what errorOf does for a string: the ScriptError's text, or an empty string
    // when the script loads.
    auto messageOf = [](const std::string& path) -> std::string {
        try {
            fw::loadScript(path);
        } catch (const ScriptError& e) {
            return e.what();
        }
        return "";
    };
    // The prefix is the path exactly as it was passed in, directories included, not just the
    // file's name.
    EXPECT_EQ(messageOf(bad.string()), bad.string() + ":1: unknown field \"objec\" in \"click\"");
    fs::path missing = dir / "missing.jsonl";
    // No line number here, because no line was read. The text in parentheses is the system's own
    // message for a missing file.
    EXPECT_EQ(messageOf(missing.string()), missing.string() + ": cannot open script (No such file or directory)");
    // A directory needs a check of its own: on Linux opening one for reading can succeed and only
    // the read fails, which could otherwise look like an empty script.
    EXPECT_EQ(messageOf(dir.string()), dir.string() + ": cannot open script (it is a directory)");
    // The EXPECTs above do not end the test, so this still runs when one of them fails. A failed
    // ASSERT on the action count returns early and leaves the directory in place.
    fs::remove_all(dir);
}

}  // namespace
