// Choosing the host on the command line: a name it does not know, and a JVM host
// whose JVM library or jar is missing or wrong, each end at once with a message
// naming what is wrong and a non-zero exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

struct Case {
    const char* env;
    const char* host;
    int code;
    const char* says;
};

std::string runGame(const Case& c) {
    // The sanitizer leaves a JVM's signals and start-up allocations to it.
    std::string cmd = std::string("env ASAN_OPTIONS=handle_segv=0:detect_leaks=0 ALSOFT_DRIVERS=null ") + c.env + " " +
                      FW_BINARY + " --headless --frames 1 --draw none --host " + c.host + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    int status = p ? pclose(p) : -1;
    EXPECT_TRUE(WIFEXITED(status)) << cmd;
    EXPECT_EQ(WEXITSTATUS(status), c.code) << cmd << "\n" << out;
    return out;
}

TEST(HostOption, BadHostsEndWithAMessageNamingTheCause) {
    std::vector<Case> cases = {{"", "desk", 2, "--host: desk not in {inprocess,jvm}"}};
#ifdef FW_HAVE_JVM
    cases.push_back({"FW_HOST_JAR=/nonexistent/host.jar", "jvm", 1,
                     "--host jvm: the host's Java classes are missing: /nonexistent/host.jar"});
    cases.push_back({"FW_JVM_LIB=/nonexistent/libjvm.so", "jvm", 1,
                     "--host jvm: cannot load the JVM library /nonexistent/libjvm.so"});
    // A jar that is not the host's: here a folder without its classes.
    cases.push_back({"FW_HOST_JAR=/", "jvm", 1, "the host's jar lacks the engine class fw/engine/player/Player"});
#else
    cases.push_back({"", "jvm", 1, "--host jvm: this build has no JVM host"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        EXPECT_NE(runGame(c).find(c.says), std::string::npos);
    }
}

}  // namespace
