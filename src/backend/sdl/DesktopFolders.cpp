/*
 * Finds or creates the folder for pictures and reserves new file names in a folder. picturesFolder
 * runs a helper program, reads its answer through a pipe and falls back to a folder under home
 * when that answer cannot be used. reserveShotFile claims a name by creating the file, so its
 * caller receives the path of an existing empty file to write over.
 */
#include "backend/sdl/DesktopFolders.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/runtime/HomeFolder.h"

extern char** environ;

namespace backend {
namespace {

namespace fs = std::filesystem;

/// The first line `xdg-user-dir PICTURES` prints, or "" when it cannot run or fails.
std::string askXdgUserDir() {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that adddup2 puts on
    // descriptor 1 lacks the flag and survives as its output.
    if (pipe2(out, O_CLOEXEC) != 0) return "";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    char name[] = "xdg-user-dir", arg[] = "PICTURES";
    char* argv[] = {name, arg, nullptr};
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, name, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    std::string text;
    if (rc == 0) {
        char buf[512];
        // Reads to end of file, which can only come because the parent has closed its own copy of
        // the write end. The size limit stops a helper that never ceases printing.
        for (ssize_t n; text.size() < 8192 && (n = ::read(out[0], buf, sizeof buf)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            text.append(buf, size_t(n));
        }
    }
    ::close(out[0]);
    if (rc != 0) return "";
    int status = 0;
    // The child is waited for even when its output is useless, or it would remain a zombie; a
    // signal only restarts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    text = text.substr(0, text.find('\n'));
    return text;
}

}  // namespace

std::string picturesFolder(std::string* error) {
    std::string home = eng::homeFolder();
    std::string dir = askXdgUserDir();
    std::error_code ec;
    // Resolving both paths first recognises the home folder through symbolic links as well, and
    // passing ec keeps failures from throwing.
    bool isHome = !home.empty() && !dir.empty() && fs::weakly_canonical(dir, ec) == fs::weakly_canonical(home, ec);
    if (dir.empty() || dir[0] != '/' || isHome) {
        if (home.empty()) {
            if (error) *error = "no home folder to keep pictures in";
            return "";
        }
        dir = home + "/Pictures";
    }
    ec.clear();
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir, ec)) {
        if (error) *error = "cannot make the pictures folder " + dir + (ec ? ": " + ec.message() : "");
        return "";
    }
    return dir;
}

std::string reserveShotFile(const std::string& folder, const std::string& prefix, std::time_t when, std::string* error) {
    std::tm t{};
    localtime_r(&when, &t);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &t);
    std::string base = folder + "/" + prefix + "-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        std::string path = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
        // O_EXCL makes the check and the creation one step, so two processes saving in the same
        // second cannot get the same name.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another number; other errors, such as a missing folder, would
        // repeat for each.
        if (errno != EEXIST) {
            if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
            return "";
        }
    }
    if (error) *error = "too many screenshots named " + base + "*.png";
    return "";
}

}  // namespace backend
