// Stored settings against real files in a scratch folder: missing, unreadable and
// corrupt files, the keep-aside rule, atomic saves and the default path.
#include "engine/runtime/StoredSettings.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using eng::StoredSettings;
using Status = StoredSettings::LoadStatus;

namespace {

/// A fresh folder per test under FW_TEST_TMP (or the system temp folder).
fs::path scratchDir() {
    // An empty variable counts as unset, otherwise the folders would land in the current
    // directory.
    const char* env = std::getenv("FW_TEST_TMP");
    fs::path base = env && *env ? fs::path(env) : fs::temp_directory_path() / "fw-tests";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names, as in Garbage/CorruptFile. Left in, they
    // would nest the folder deeper, and TearDown's parent_path would no longer be the run's
    // folder.
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = base / ("settings-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Binary mode keeps the bytes exactly as given, zero bytes included. The stream closes on return,
// so the content is in the file before a load follows.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Lists one level only, hidden names included, so a leftover temp file shows up. The set makes
// comparisons independent of the order in which the directory is read.
std::set<std::string> listDir(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

/// Sets or unsets an environment variable for one scope.
class EnvGuard {
public:
    EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied into a string before the change, because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvGuard() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name_;
    // Empty means that the variable did not exist, which is restored by unsetting it and not by
    // setting an empty string.
    std::optional<std::string> old_;
};

/// Gives each test its folder and removes it afterwards, unless the test failed.
template <class Base>
class InScratch : public Base {
protected:
    // Runs while the fixture is being built; googletest has already set the current test by then,
    // so scratchDir can read its name.
    fs::path dir = scratchDir();
    void TearDown() override {
        if (::testing::Test::HasFailure()) return;
        fs::remove_all(dir);
        // Removing the run's folder fails while a failed test's folder is still in it. With the
        // error code this is ignored instead of thrown.
        std::error_code ec;
        fs::remove(dir.parent_path(), ec);  // the run's folder, once empty
    }
};
using StoredSettingsFile = InScratch<::testing::Test>;

}  // namespace

TEST_F(StoredSettingsFile, MissingFileGivesDefaultsAndANote) {
    std::string path = (dir / "settings.json").string();
    StoredSettings s;
    auto r = s.load(path);
    EXPECT_EQ(r.status, Status::Missing);
    EXPECT_EQ(r.message, "no settings file at " + path + ", starting with defaults");
    EXPECT_TRUE(s.values().empty());
    // Asking with a fallback must not store it, which is why hasKey is checked after this call.
    EXPECT_EQ(s.getInt("WORKALPHA", 7), 7);
    EXPECT_FALSE(s.hasKey("WORKALPHA"));
    EXPECT_EQ(s.path(), path);
    EXPECT_TRUE(listDir(dir).empty()) << "loading must not create anything";
}

TEST_F(StoredSettingsFile, GoodFileLoadsSilently) {
    fs::path path = dir / "settings.json";
    // MAX and MIN are the two ends of the 32-bit range; one step further is corrupt, as the
    // above_int32 and below_int32 cases show.
    writeFile(path, "{\"WORKALPHA\": 1, \"MAX\": 2147483647, \"MIN\": -2147483648, \"ZERO\": 0}");
    StoredSettings s;
    auto r = s.load(path.string());
    EXPECT_EQ(r.status, Status::Loaded);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(s.getInt("WORKALPHA"), 1);
    EXPECT_EQ(s.getInt("MAX"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int literal.
    EXPECT_EQ(s.getInt("MIN"), -2147483647 - 1);
    EXPECT_TRUE(s.hasKey("ZERO"));
    // A stored zero wins over the fallback of 5; only an absent key uses the fallback.
    EXPECT_EQ(s.getInt("ZERO", 5), 0);
    EXPECT_EQ(s.values().size(), 4u);
}

// Even a load that finds no file empties the set first, so values from before cannot mix with the
// defaults.
TEST_F(StoredSettingsFile, LoadReplacesEarlierValues) {
    StoredSettings s;
    s.setInt("STALE", 1);
    s.load((dir / "none.json").string());
    EXPECT_FALSE(s.hasKey("STALE"));
}

// One broken file and the complaint expected for it. Cases with a fixed text fill problem; syntax
// errors leave it empty and give parsePrefix, so only the position and the first words of the
// parser's message are compared.
struct CorruptCase {
    const char* name;
    std::string bytes;
    /// The problem text in the brackets; empty means "a parse error", checked by prefix.
    std::string problem;
    std::string parsePrefix = {};
};

// Googletest calls this to show the parameter. The name is readable where the raw bytes of some
// cases are not.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CorruptFile : public InScratch<::testing::TestWithParam<CorruptCase>> {};

// Three starts share one folder. The first two each find a broken file and move it to the next
// free name, the third finds no file, and only its save creates the path again. Each step compares
// the copies byte for byte, so a later start that touched an earlier copy would show.
TEST_P(CorruptFile, IsKeptAsideAndNotOverwrittenBeforeTheNextSave) {
    const CorruptCase& c = GetParam();
    fs::path path = dir / "settings.json";
    std::string p = path.string();
    writeFile(path, c.bytes);

    StoredSettings s;
    auto r = s.load(p);
    EXPECT_EQ(r.status, Status::Corrupt);
    std::string head = "settings file " + p + " is corrupt (";
    std::string tail = "), kept aside as " + p + ".corrupt; starting with defaults";
    // Must stop the test on failure: the lengths below are unsigned, so a shorter message would
    // make the subtraction wrap round and substr could throw.
    ASSERT_GE(r.message.size(), head.size() + tail.size()) << r.message;
    EXPECT_EQ(r.message.substr(0, head.size()), head) << r.message;
    EXPECT_EQ(r.message.substr(r.message.size() - tail.size()), tail) << r.message;
    // What is left between head and tail is the text inside the brackets.
    std::string problem = r.message.substr(head.size(), r.message.size() - head.size() - tail.size());
    if (!c.problem.empty()) EXPECT_EQ(problem, c.problem);
    else EXPECT_EQ(problem.substr(0, c.parsePrefix.size()), c.parsePrefix) << problem;
    // Taken as unsigned char so that bytes from 0x80 up compare as large numbers, not negative
    // ones. The binary case would fail here if its raw bytes were copied into the message.
    for (unsigned char ch : r.message) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "message must stay plain text";

    EXPECT_TRUE(s.values().empty());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(readFile(p + ".corrupt"), c.bytes);

    // A second start with another broken file must not clobber the first copy.
    writeFile(path, "garbage again");
    StoredSettings again;
    auto r2 = again.load(p);
    EXPECT_EQ(r2.status, Status::Corrupt);
    // The semicolon ends the name, so a longer suffix such as .corrupt.10 would not match.
    EXPECT_NE(r2.message.find("kept aside as " + p + ".corrupt.1;"), std::string::npos) << r2.message;
    EXPECT_EQ(readFile(p + ".corrupt"), c.bytes);
    EXPECT_EQ(readFile(p + ".corrupt.1"), "garbage again");

    // A start without a save leaves everything as it was.
    StoredSettings third;
    // Missing, not Corrupt, because both broken files were moved away from the path.
    EXPECT_EQ(third.load(p).status, Status::Missing);
    EXPECT_EQ(listDir(dir), (std::set<std::string>{"settings.json.corrupt", "settings.json.corrupt.1"}));

    // Only a real save writes the path again, and the copies stay.
    third.setInt("WORKAUDIO", 1);
    std::string err;
    ASSERT_TRUE(third.save(&err)) << err;
    EXPECT_EQ(readFile(path), "{\n  \"WORKAUDIO\": 1\n}\n");
    EXPECT_EQ(readFile(p + ".corrupt"), c.bytes);
    EXPECT_EQ(readFile(p + ".corrupt.1"), "garbage again");
}

// Columns count from 1 and point at the offending character: in "trailing" the object takes 16
// characters and a space follows, so x is column 18. In "truncated" the third line has 7
// characters, so the input ends at column 8. The "binary" string gets an explicit length because
// its leading zero byte would otherwise end it. "huge" exceeds 64-bit integers and is read as a
// floating-point number, hence 1e+20, while 1e400 exceeds a double too and is refused by the
// parser itself.
INSTANTIATE_TEST_SUITE_P(
    Garbage, CorruptFile,
    ::testing::Values(
        CorruptCase{"binary", std::string("\x00\xff\xfe\x89PNG\r\n\x1a\x01", 10), "", "line 1, column 1: syntax error"},
        CorruptCase{"empty", "", "", "line 1, column 1: syntax error"},
        CorruptCase{"truncated", "{\n  \"WORKALPHA\": 1,\n  \"WORK", "", "line 3, column 8: syntax error"},
        CorruptCase{"trailing", "{\"WORKALPHA\": 1} x", "", "line 1, column 18: syntax error"},
        CorruptCase{"array", "[1, 2, 3]", "the top level is an array, not an object"},
        CorruptCase{"number", "5", "the top level is a number, not an object"},
        CorruptCase{"string_value", "{\"WORKALPHA\": 1, \"WORKAUDIO\": \"1\"}",
                    "the value of \"WORKAUDIO\" is a string, not an integer"},
        CorruptCase{"bool_value", "{\"WORKALPHA\": true}", "the value of \"WORKALPHA\" is a boolean, not an integer"},
        CorruptCase{"null_value", "{\"WORKALPHA\": null}", "the value of \"WORKALPHA\" is null, not an integer"},
        CorruptCase{"nested", "{\"WORKALPHA\": {\"a\": 1}}", "the value of \"WORKALPHA\" is an object, not an integer"},
        CorruptCase{"fraction", "{\"WORKALPHA\": 1.5}", "the value of \"WORKALPHA\" is 1.5, not an integer"},
        CorruptCase{"huge", "{\"FIREWORKADS1\": 99999999999999999999}",
                    "the value of \"FIREWORKADS1\" is 1e+20, not an integer"},
        CorruptCase{"overflow", "{\"FIREWORKADS1\": 1e400}", "number overflow parsing '1e400'"},
        CorruptCase{"above_int32", "{\"FIREWORKADS1\": 2147483648}",
                    "the value of \"FIREWORKADS1\" is 2147483648, outside the 32-bit integer range"},
        CorruptCase{"below_int32", "{\"FIREWORKADS1\": -2147483649}",
                    "the value of \"FIREWORKADS1\" is -2147483649, outside the 32-bit integer range"}),
    [](const ::testing::TestParamInfo<CorruptCase>& i) { return std::string(i.param.name); });

TEST_F(StoredSettingsFile, UnreadableFileGivesDefaultsAndAWarningAndIsLeftAlone) {
    fs::path path = dir / "settings.json";
    fs::create_directories(path);  // a folder where the file should be: unreadable even for root
    StoredSettings s;
    auto r = s.load(path.string());
    EXPECT_EQ(r.status, Status::Unreadable);
    EXPECT_EQ(r.message,
              "cannot read settings file " + path.string() + " (it is a directory); starting with defaults");
    EXPECT_TRUE(s.values().empty());
    // Unlike a corrupt file, an unreadable one is not renamed: the folder is still there and no
    // .corrupt entry appears.
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(listDir(dir), std::set<std::string>{"settings.json"});
}

TEST_F(StoredSettingsFile, SaveThenLoadRoundTrip) {
    fs::path path = dir / "nested" / "app" / "settings.json";  // parent folders are created
    StoredSettings s;
    s.setPath(path.string());
    s.setInt("WORKALPHA", 1);
    s.setInt("WORKAUDIO", 0);
    s.setInt("FIREWORKADS1", -2147483647 - 1);
    s.setInt("ZMAX", 2147483647);
    s.setInt("WORKALPHA", 3);  // overwrite
    std::string err;
    ASSERT_TRUE(s.save(&err)) << err;
    // Keys come out sorted by name, not in the order they were set: FIREWORKADS1 was set third and
    // stands first. WORKALPHA was set twice and appears once, with the later value.
    EXPECT_EQ(readFile(path),
              "{\n  \"FIREWORKADS1\": -2147483648,\n  \"WORKALPHA\": 3,\n  \"WORKAUDIO\": 0,\n  \"ZMAX\": 2147483647\n}\n");

    StoredSettings back;
    auto r = back.load(path.string());
    EXPECT_EQ(r.status, Status::Loaded);
    EXPECT_EQ(back.values(), s.values());
    // Saving what was read gives the same bytes.
    std::string before = readFile(path);
    ASSERT_TRUE(back.save(&err)) << err;
    // Loading and saving without a change must be stable down to the byte.
    EXPECT_EQ(readFile(path), before);
}

TEST_F(StoredSettingsFile, AtomicSaveReplacesTheOldFileAndLeavesNoTempFiles) {
    fs::path path = dir / "settings.json";
    writeFile(path, "{\"OLD\": 1}");
    ::chmod(path.c_str(), 0600);
    StoredSettings s;
    ASSERT_EQ(s.load(path.string()).status, Status::Loaded);
    s.deleteKey("OLD");
    s.setInt("NEW", 2);
    std::string err;
    // Several saves in a row, so that temp files piling up or getting in each other's way would be
    // noticed in the listing below.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.save(&err)) << err;
    EXPECT_EQ(readFile(path), "{\n  \"NEW\": 2\n}\n");
    EXPECT_EQ(listDir(dir), std::set<std::string>{"settings.json"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // An atomic save puts a new file in place of the old one. Its mode would normally follow the
    // umask, often 0644, so the old file's 0600 has to be carried over.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the player's permissions are kept";
}

TEST_F(StoredSettingsFile, DeleteAllThenSaveWritesAnEmptyObject) {
    fs::path path = dir / "settings.json";
    writeFile(path, "{\"WORKALPHA\": 1, \"WORKAUDIO\": 1}");
    StoredSettings s;
    ASSERT_EQ(s.load(path.string()).status, Status::Loaded);
    s.deleteKey("WORKAUDIO");
    EXPECT_FALSE(s.hasKey("WORKAUDIO"));
    EXPECT_TRUE(s.hasKey("WORKALPHA"));
    s.deleteKey("NEVER_THERE");  // harmless
    // Changes only the values in memory; the file keeps its two keys until the save.
    s.deleteAll();
    EXPECT_TRUE(s.values().empty());
    std::string err;
    ASSERT_TRUE(s.save(&err)) << err;
    // An empty set is written as an empty object and the file is not removed, so the next load
    // reports Loaded and not Missing.
    EXPECT_EQ(readFile(path), "{}\n");
    StoredSettings back;
    EXPECT_EQ(back.load(path.string()).status, Status::Loaded);
    EXPECT_TRUE(back.values().empty());
}

TEST_F(StoredSettingsFile, FailedSaveReportsAndKeepsTheOldFile) {
    StoredSettings none;
    std::string err;
    EXPECT_FALSE(none.save(&err));
    // Nothing stands between "to" and the colon because the path is empty.
    EXPECT_EQ(err, "cannot save settings to : no path set");

    writeFile(dir / "blocker", "not a folder");
    StoredSettings s;
    s.setPath((dir / "blocker" / "settings.json").string());
    s.setInt("A", 1);
    EXPECT_FALSE(s.save(&err));
    // The error names the folder that could not be made, not the settings file, since the save
    // fails before it gets to the file.
    EXPECT_NE(err.find("cannot create folder " + (dir / "blocker").string()), std::string::npos) << err;
    EXPECT_EQ(readFile(dir / "blocker"), "not a folder");

    // The target is a folder: refused, and no temp file is left.
    fs::create_directories(dir / "taken" / "settings.json" / "inside");
    s.setPath((dir / "taken" / "settings.json").string());
    EXPECT_FALSE(s.save(&err));
    EXPECT_NE(err.find("it is a directory"), std::string::npos) << err;
    // The listing covers the folder that holds the target, where a temp file from the refused save
    // would show.
    EXPECT_EQ(listDir(dir / "taken"), std::set<std::string>{"settings.json"});
}

// The environment for one case and the path it must give. An xdg of nullopt unsets the variable
// while "" sets it to nothing; both must fall back on home.
struct PathCase {
    const char* name;
    std::optional<std::string> xdg;
    std::string home;
    std::string expected;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class DefaultPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(DefaultPath, FollowsXdgOnlyWhenAbsolute) {
    const PathCase& c = GetParam();
    // The guards last until the end of the test, so defaultPath sees the changed variables and
    // later tests see the old ones again.
    EnvGuard xdg("XDG_CONFIG_HOME", c.xdg);
    EnvGuard home("HOME", c.home);
    EXPECT_EQ(StoredSettings::defaultPath("fireworks"), c.expected);
}

TEST(DefaultPathHome, ARelativeHomeGivesWayToThePasswordEntry) {
    // A relative HOME would put the settings wherever the game was started from.
    EnvGuard xdg("XDG_CONFIG_HOME", std::nullopt);
    EnvGuard home("HOME", std::string("not/absolute"));
    const std::string path = StoredSettings::defaultPath("fireworks");
    // The home folder in the password entry differs between machines, so only the leading slash
    // and the fixed tail are checked.
    EXPECT_EQ(path.front(), '/') << path;
    EXPECT_TRUE(path.ends_with("/.config/fireworks/settings.json")) << path;
}

// An absolute XDG_CONFIG_HOME is used directly, and a trailing slash must not be doubled: /tmp/cfg
// and /tmp/cfg/ give the same path. The relative "cfg" is ignored in favour of .config under HOME.
INSTANTIATE_TEST_SUITE_P(
    Env, DefaultPath,
    ::testing::Values(PathCase{"xdg_absolute", "/tmp/cfg", "/home/p", "/tmp/cfg/fireworks/settings.json"},
                      PathCase{"xdg_trailing_slash", "/tmp/cfg/", "/home/p", "/tmp/cfg/fireworks/settings.json"},
                      PathCase{"xdg_relative", "cfg", "/home/p", "/home/p/.config/fireworks/settings.json"},
                      PathCase{"xdg_empty", "", "/home/p", "/home/p/.config/fireworks/settings.json"},
                      PathCase{"xdg_unset", std::nullopt, "/home/p", "/home/p/.config/fireworks/settings.json"}),
    [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

namespace {

/// Makes something that is not a regular file at `p`; false when this system cannot.
using Maker = bool (*)(const fs::path& p);
// Nothing ever opens this FIFO for writing, so an ordinary blocking open for reading would wait
// for good.
bool makeFifo(const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }
bool makeSocket(const fs::path& p) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // sun_path is a small fixed array, and the path must fit with its closing zero. A long scratch
    // folder therefore makes this return false, and the case is skipped instead of binding a
    // shortened name.
    if (fd < 0 || p.string().size() >= sizeof a.sun_path) return false;
    std::strcpy(a.sun_path, p.c_str());
    // It is bind that creates the socket file; no listen or connection is needed for the type
    // check.
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);  // the socket file stays
    return ok;
}
// Creating a device node usually needs root. For other users mknod fails, this returns false and
// the case is skipped.
bool makeNullDevice(const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }

struct SpecialCase {
    const char* name;
    Maker make;
    // Includes the article, since both the load and the save message put it straight after "it
    // is".
    const char* kind;  // as the messages name it
};
void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.name; }

class SpecialFile : public InScratch<::testing::TestWithParam<SpecialCase>> {};

// Reading /dev/full once ate all memory, a FIFO hung the start, and /dev/null was renamed
// to /dev/null.corrupt and then replaced by a plain file.
TEST_P(SpecialFile, IsRefusedNeverRenamedAndNeverReplaced) {
    const SpecialCase& c = GetParam();
    fs::path path = dir / "settings.json";
    // Leaves the test at once, so the checks below run only with the special file in place.
    if (!c.make(path)) GTEST_SKIP() << "cannot make " << c.name << " here";
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    fs::path folder = path.parent_path();
    // Taken after the special file is made, so the listing at the end has to match it exactly.
    std::set<std::string> listed = listDir(folder);

    StoredSettings s;
    auto r = s.load(path.string());
    EXPECT_EQ(r.status, Status::Unreadable);
    EXPECT_EQ(r.message, "cannot read settings file " + path.string() + " (it is " + c.kind + "); starting with defaults");
    // What key D does: wipe and write.
    s.setInt("WORKALPHA", 1);
    s.deleteAll();
    std::string err;
    // The save has to check the type itself: the set is empty and the path is kept from the failed
    // load, yet nothing may be written.
    EXPECT_FALSE(s.save(&err));
    EXPECT_EQ(err, "cannot save settings to " + path.string() + ": it is " + c.kind);

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    // Same type and same inode together show that it is the very same file, not a new one made
    // under the old name.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(listDir(folder), listed) << "nothing renamed, no temp file left";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpecialFile,
    ::testing::Values(SpecialCase{"fifo", makeFifo, "a FIFO"},
                      SpecialCase{"socket", makeSocket, "a socket"},
                      // A null device of our own: a regression must not rename the system's.
                      SpecialCase{"device", makeNullDevice, "a device"}),
    [](const ::testing::TestParamInfo<SpecialCase>& i) { return std::string(i.param.name); });

}  // namespace

TEST_F(StoredSettingsFile, ASymlinkIsFollowedAndItsTargetReplacedInPlace) {
    fs::create_directories(dir / "real");
    fs::path target = dir / "real" / "prefs.json";
    writeFile(target, "{\"WORKALPHA\": 1}");
    // The link text is relative, so it has to be resolved against the folder of the link and not
    // the directory the test runs in.
    fs::create_symlink("real/prefs.json", dir / "settings.json");
    StoredSettings s;
    ASSERT_EQ(s.load((dir / "settings.json").string()).status, Status::Loaded);
    EXPECT_EQ(s.getInt("WORKALPHA"), 1);
    s.setInt("WORKAUDIO", 1);
    std::string err;
    ASSERT_TRUE(s.save(&err)) << err;
    // Renaming a temp file onto the link's own path would have replaced the link with a plain file
    // and left the target unchanged.
    EXPECT_TRUE(fs::is_symlink(dir / "settings.json")) << "the link stays a link";
    EXPECT_EQ(readFile(target), "{\n  \"WORKALPHA\": 1,\n  \"WORKAUDIO\": 1\n}\n");
    EXPECT_EQ(listDir(dir / "real"), std::set<std::string>{"prefs.json"});
    // Neither the link's folder nor the target's may keep a temp file, so both are listed.
    EXPECT_EQ(listDir(dir), (std::set<std::string>{"real", "settings.json"}));

    // A dangling link: the save makes its target.
    fs::create_symlink(dir / "real" / "new.json", dir / "dangling.json");
    s.setPath((dir / "dangling.json").string());
    ASSERT_TRUE(s.save(&err)) << err;
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.json"));
    // s still holds the two values saved before, so the new file must equal the first target.
    EXPECT_EQ(readFile(dir / "real" / "new.json"), readFile(target));
}

TEST_F(StoredSettingsFile, AFileOverOneMebibyteIsCorrupt) {
    fs::path path = dir / "settings.json";
    // The padding is spaces inside the braces, so the JSON stays valid and only the size can be
    // the reason. With the 16 other characters the file is 16 bytes over the limit.
    std::string big = "{\"WORKALPHA\": 1" + std::string(StoredSettings::kMaxFileBytes, ' ') + "}";
    writeFile(path, big);
    StoredSettings s;
    auto r = s.load(path.string());
    EXPECT_EQ(r.status, Status::Corrupt);
    EXPECT_NE(r.message.find("is corrupt (larger than 1 MiB), kept aside as"), std::string::npos) << r.message;
    // The copy is whole, not cut at the limit.
    EXPECT_EQ(readFile(path.string() + ".corrupt"), big);
}

TEST_F(StoredSettingsFile, AnEmptyPathIsNoFileAtAll) {
    StoredSettings s;
    auto r = s.load("");
    // An empty name is reported as Unreadable, apart from Missing, which stands for a real path
    // with no file.
    EXPECT_EQ(r.status, Status::Unreadable);
    EXPECT_EQ(r.message, "no settings file name given; starting with defaults");
    s.deleteAll();
    std::string err;
    EXPECT_FALSE(s.save(&err));
    EXPECT_EQ(err, "cannot save settings to : no path set");
}

TEST_F(StoredSettingsFile, TempFilesOfDeadSavesAreRemovedAtTheNextStart) {
    pid_t child = ::fork();
    // _exit ends the child without running the exit handlers or flushing the output buffers it
    // inherited from the test program.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);  // now a pid that is gone
    // The name holds the pid of the saving process and a number after it. The wait above matters:
    // until it is collected, an ended child still occupies its pid.
    const std::string dead = ".settings.json.tmp." + std::to_string(child) + ".0";
    // The parent process is still running, so this looks like a save in progress in another
    // process and must stay.
    const std::string live = ".settings.json.tmp." + std::to_string(::getppid()) + ".3";
    for (const std::string& n : {dead, live, std::string(".settings.json.tmp.notapid"), std::string(".other.json.tmp.1.0")})
        writeFile(dir / n, "{\"HALF\": ");
    writeFile(dir / "settings.json", "{\"WORKALPHA\": 1}");
    StoredSettings s;
    EXPECT_EQ(s.load((dir / "settings.json").string()).status, Status::Loaded);
    // Only the dead process's file goes. A name without a number for the pid stays, and so does
    // the temp file of another settings file.
    EXPECT_EQ(listDir(dir), (std::set<std::string>{"settings.json", live, ".settings.json.tmp.notapid", ".other.json.tmp.1.0"}));
}

TEST_F(StoredSettingsFile, ACorruptFileIsKeptAsideOnlyAFewTimes) {
    fs::path path = dir / "settings.json";
    // With a limit of 3, rounds 0 to 2 move their file to .corrupt, .corrupt.1 and .corrupt.2.
    // Rounds 3 and 4 find these names taken and leave the file where it is, so the next writeFile
    // overwrites "garbage 3".
    for (int i = 0; i < 5; ++i) {
        writeFile(path, "garbage " + std::to_string(i));
        StoredSettings s;
        auto r = s.load(path.string());
        EXPECT_EQ(r.status, Status::Corrupt);
        bool full = i >= StoredSettings::kMaxCorruptCopies;
        // The message spells out the 3, so this text and the listing below must change together
        // with kMaxCorruptCopies.
        EXPECT_EQ(r.message.find("could not keep it aside (3 corrupt copies are kept already; the next save replaces it)") !=
                      std::string::npos,
                  full)
            << r.message;
    }
    EXPECT_EQ(listDir(dir), (std::set<std::string>{"settings.json", "settings.json.corrupt", "settings.json.corrupt.1",
                                                   "settings.json.corrupt.2"}));
    EXPECT_EQ(readFile(path.string() + ".corrupt"), "garbage 0") << "the first, likeliest real copy is kept";
    // A file that could not be kept aside is still reported as Corrupt but stays at its path until
    // a save replaces it.
    EXPECT_EQ(readFile(path), "garbage 4");
}
