// Stored settings against real files in a scratch folder: missing, unreadable and
// corrupt files, the keep-aside rule, atomic saves and the default path.
#include "engine/runtime/StoredSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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
    const char* env = std::getenv("FW_TEST_TMP");
    fs::path base = env && *env ? fs::path(env) : fs::temp_directory_path() / "fw-tests";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = base / ("settings-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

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

std::set<std::string> listDir(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

/// Sets or unsets an environment variable for one scope.
class EnvGuard {
public:
    EnvGuard(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvGuard() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

/// Gives each test its folder and removes it afterwards, unless the test failed.
template <class Base>
class InScratch : public Base {
protected:
    fs::path dir = scratchDir();
    void TearDown() override {
        if (::testing::Test::HasFailure()) return;
        fs::remove_all(dir);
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
    EXPECT_EQ(s.getInt("WORKALPHA", 7), 7);
    EXPECT_FALSE(s.hasKey("WORKALPHA"));
    EXPECT_EQ(s.path(), path);
    EXPECT_TRUE(listDir(dir).empty()) << "loading must not create anything";
}

TEST_F(StoredSettingsFile, GoodFileLoadsSilently) {
    fs::path path = dir / "settings.json";
    writeFile(path, "{\"WORKALPHA\": 1, \"MAX\": 2147483647, \"MIN\": -2147483648, \"ZERO\": 0}");
    StoredSettings s;
    auto r = s.load(path.string());
    EXPECT_EQ(r.status, Status::Loaded);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(s.getInt("WORKALPHA"), 1);
    EXPECT_EQ(s.getInt("MAX"), 2147483647);
    EXPECT_EQ(s.getInt("MIN"), -2147483647 - 1);
    EXPECT_TRUE(s.hasKey("ZERO"));
    EXPECT_EQ(s.getInt("ZERO", 5), 0);
    EXPECT_EQ(s.values().size(), 4u);
}

TEST_F(StoredSettingsFile, LoadReplacesEarlierValues) {
    StoredSettings s;
    s.setInt("STALE", 1);
    s.load((dir / "none.json").string());
    EXPECT_FALSE(s.hasKey("STALE"));
}

struct CorruptCase {
    const char* name;
    std::string bytes;
    /// The problem text in the brackets; empty means "a parse error", checked by prefix.
    std::string problem;
    std::string parsePrefix = {};
};

void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CorruptFile : public InScratch<::testing::TestWithParam<CorruptCase>> {};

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
    ASSERT_GE(r.message.size(), head.size() + tail.size()) << r.message;
    EXPECT_EQ(r.message.substr(0, head.size()), head) << r.message;
    EXPECT_EQ(r.message.substr(r.message.size() - tail.size()), tail) << r.message;
    std::string problem = r.message.substr(head.size(), r.message.size() - head.size() - tail.size());
    if (!c.problem.empty()) EXPECT_EQ(problem, c.problem);
    else EXPECT_EQ(problem.substr(0, c.parsePrefix.size()), c.parsePrefix) << problem;
    for (unsigned char ch : r.message) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "message must stay plain text";

    EXPECT_TRUE(s.values().empty());
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(readFile(p + ".corrupt"), c.bytes);

    // A second start with another broken file must not clobber the first copy.
    writeFile(path, "garbage again");
    StoredSettings again;
    auto r2 = again.load(p);
    EXPECT_EQ(r2.status, Status::Corrupt);
    EXPECT_NE(r2.message.find("kept aside as " + p + ".corrupt.1;"), std::string::npos) << r2.message;
    EXPECT_EQ(readFile(p + ".corrupt"), c.bytes);
    EXPECT_EQ(readFile(p + ".corrupt.1"), "garbage again");

    // A start without a save leaves everything as it was.
    StoredSettings third;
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
    EXPECT_EQ(readFile(path),
              "{\n  \"FIREWORKADS1\": -2147483648,\n  \"WORKALPHA\": 3,\n  \"WORKAUDIO\": 0,\n  \"ZMAX\": 2147483647\n}\n");

    StoredSettings back;
    auto r = back.load(path.string());
    EXPECT_EQ(r.status, Status::Loaded);
    EXPECT_EQ(back.values(), s.values());
    // Saving what was read gives the same bytes.
    std::string before = readFile(path);
    ASSERT_TRUE(back.save(&err)) << err;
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
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.save(&err)) << err;
    EXPECT_EQ(readFile(path), "{\n  \"NEW\": 2\n}\n");
    EXPECT_EQ(listDir(dir), std::set<std::string>{"settings.json"});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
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
    s.deleteAll();
    EXPECT_TRUE(s.values().empty());
    std::string err;
    ASSERT_TRUE(s.save(&err)) << err;
    EXPECT_EQ(readFile(path), "{}\n");
    StoredSettings back;
    EXPECT_EQ(back.load(path.string()).status, Status::Loaded);
    EXPECT_TRUE(back.values().empty());
}

TEST_F(StoredSettingsFile, FailedSaveReportsAndKeepsTheOldFile) {
    StoredSettings none;
    std::string err;
    EXPECT_FALSE(none.save(&err));
    EXPECT_EQ(err, "cannot save settings to : no path set");

    writeFile(dir / "blocker", "not a folder");
    StoredSettings s;
    s.setPath((dir / "blocker" / "settings.json").string());
    s.setInt("A", 1);
    EXPECT_FALSE(s.save(&err));
    EXPECT_NE(err.find("cannot create folder " + (dir / "blocker").string()), std::string::npos) << err;
    EXPECT_EQ(readFile(dir / "blocker"), "not a folder");

    // The target is a folder: the rename fails and the temp file is cleaned up.
    fs::create_directories(dir / "taken" / "settings.json" / "inside");
    s.setPath((dir / "taken" / "settings.json").string());
    EXPECT_FALSE(s.save(&err));
    EXPECT_NE(err.find("cannot rename"), std::string::npos) << err;
    EXPECT_EQ(listDir(dir / "taken"), std::set<std::string>{"settings.json"});
}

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
    EnvGuard xdg("XDG_CONFIG_HOME", c.xdg);
    EnvGuard home("HOME", c.home);
    EXPECT_EQ(StoredSettings::defaultPath("fireworks"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Env, DefaultPath,
    ::testing::Values(PathCase{"xdg_absolute", "/tmp/cfg", "/home/p", "/tmp/cfg/fireworks/settings.json"},
                      PathCase{"xdg_trailing_slash", "/tmp/cfg/", "/home/p", "/tmp/cfg/fireworks/settings.json"},
                      PathCase{"xdg_relative", "cfg", "/home/p", "/home/p/.config/fireworks/settings.json"},
                      PathCase{"xdg_empty", "", "/home/p", "/home/p/.config/fireworks/settings.json"},
                      PathCase{"xdg_unset", std::nullopt, "/home/p", "/home/p/.config/fireworks/settings.json"}),
    [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });
