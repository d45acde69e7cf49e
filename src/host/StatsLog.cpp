/*
 * Appends single lines to a log file, opening and closing it for each line so that no descriptor
 * is held between calls. defaultPath picks the place; append makes missing folders first and names
 * the step that failed in its error text.
 */
#include "host/StatsLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/runtime/HomeFolder.h"

namespace host {

std::string StatsLog::defaultPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/fireworks/stats.jsonl";
    const std::string home = eng::homeFolder();
    return home.empty() ? "" : home + "/.local/state/fireworks/stats.jsonl";
}

bool StatsLog::append(const std::string& line, std::string* error) const {
    auto fail = [&](const std::string& what) {
        if (error) *error = path_ + ": " + what;
        return false;
    };
    if (path_.empty()) return fail("no folder for the statistics log (set HOME or XDG_STATE_HOME)");
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    if (ec) return fail("cannot create the folder: " + ec.message());
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return fail(std::strerror(errno));
    // The newline joins the line in one buffer so that both go out in the same write().
    std::string whole = line + "\n";
    ssize_t n;
    // EINTR means a signal came before anything was written, so trying again cannot double the
    // line.
    do {
        n = ::write(fd, whole.data(), whole.size());
    } while (n < 0 && errno == EINTR);
    // Saved before close(), which may overwrite errno.
    int werr = errno;
    ::close(fd);
    // A short write is not retried: a second write could interleave with another
    // writer and tear the line; better one damaged line, reported, than two.
    if (n < 0) return fail(std::strerror(werr));
    if (size_t(n) != whole.size()) return fail("short write");
    return true;
}

}  // namespace host
