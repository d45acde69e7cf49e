#include "engine/runtime/StoredSettings.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "engine/runtime/HomeFolder.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int e) { return std::generic_category().message(e); }

/// Parser texts may quote raw bytes of the broken file; keep the message plain ASCII
/// so that it survives the console and the JSON trace unchanged.
std::string printable(const std::string& s) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

/// "line 1, column 2: syntax error while parsing value - ..." out of nlohmann's
/// "[json.exception.parse_error.101] parse error at line 1, column 2: ...", and
/// "number overflow parsing '1e400'" out of its out_of_range.406.
std::string describeParseError(const nlohmann::json::exception& e) {
    std::string w = e.what();
    const std::string marker = "parse error at ";
    size_t p = w.find(marker);
    if (p != std::string::npos) return printable(w.substr(p + marker.size()));
    p = w.find("] ");
    return printable(p != std::string::npos ? w.substr(p + 2) : w);
}

/// "an array", "a string", "null": for messages.
std::string kindOf(const nlohmann::json& v) {
    std::string t = v.type_name();
    if (t == "null") return t;
    return (t == "array" || t == "object" ? "an " : "a ") + t;
}

/// `s` in double quotes. Built by appending: GCC 12 warns falsely (-Wrestrict) on
/// a literal + string + literal chain at -O3.
std::string quoted(const std::string& s) {
    std::string q;
    q.reserve(s.size() + 2);
    q.append(1, '"').append(s).append(1, '"');
    return q;
}

/// Why the parsed document is not an object of 32-bit integers, or nothing when it is.
std::optional<std::string> checkShape(const nlohmann::json& doc, std::map<std::string, int>& out) {
    if (!doc.is_object()) return "the top level is " + kindOf(doc) + ", not an object";
    for (const auto& [key, v] : doc.items()) {
        std::string name = quoted(printable(key));
        if (v.is_number_unsigned()) {
            auto u = v.get<uint64_t>();
            if (u > uint64_t(std::numeric_limits<int32_t>::max()))
                return "the value of " + name + " is " + std::to_string(u) + ", outside the 32-bit integer range";
            out[key] = int(u);
        } else if (v.is_number_integer()) {
            auto i = v.get<int64_t>();
            if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
                return "the value of " + name + " is " + std::to_string(i) + ", outside the 32-bit integer range";
            out[key] = int(i);
        } else if (v.is_number_float()) {
            return "the value of " + name + " is " + v.dump() + ", not an integer";
        } else {
            return "the value of " + name + " is " + kindOf(v) + ", not an integer";
        }
    }
    return std::nullopt;
}

/// rename(2) that never replaces `to`; -1 with errno ENOSYS where the system has none.
int renameNoReplace(const char* from, const char* to) {
#ifdef __EMSCRIPTEN__
    (void)from, (void)to;
    errno = ENOSYS;
    return -1;
#else
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#endif
}

/// Renames `path` to the first free `<path>.corrupt[.N]`; returns the new name. A file
/// that keeps going bad must not fill the folder: past kMaxCorruptCopies it stays put.
std::optional<std::string> keepAside(const std::string& path, std::string* error) {
    for (int n = 0; n < StoredSettings::kMaxCorruptCopies; ++n) {
        std::string target = path + ".corrupt";
        if (n > 0) target.append(".").append(std::to_string(n));
        // RENAME_NOREPLACE: never clobber an older corrupt copy, even in a race.
        if (renameNoReplace(path.c_str(), target.c_str()) == 0) return target;
        int e = errno;
        if (e == EEXIST) continue;
        if (e == EINVAL || e == ENOSYS) {
            // The file system cannot do it atomically: check, then rename.
            std::error_code ec;
            if (fs::exists(fs::symlink_status(target, ec))) continue;
            if (::rename(path.c_str(), target.c_str()) == 0) return target;
            e = errno;
        }
        *error = errnoText(e);
        return std::nullopt;
    }
    *error = std::to_string(StoredSettings::kMaxCorruptCopies) +
             " corrupt copies are kept already; the next save replaces it";
    return std::nullopt;
}

enum class ReadStatus { Ok, Missing, Failed, TooBig };

/// "a FIFO", "a socket": for messages about what is at the settings path.
std::string fileKind(mode_t m) {
    if (S_ISDIR(m)) return "a directory";
    if (S_ISFIFO(m)) return "a FIFO";
    if (S_ISSOCK(m)) return "a socket";
    if (S_ISCHR(m) || S_ISBLK(m)) return "a device";
    return "not a regular file";
}

/// Reads a regular file only, at most kMaxFileBytes. O_NONBLOCK: a FIFO slipped in
/// between the stat and the open must not hang the start; fstat then refuses it.
ReadStatus readWholeFile(const std::string& path, std::string& text, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        int e = errno;
        if (e == ENOENT) return ReadStatus::Missing;
        error = errnoText(e);
        return ReadStatus::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "it is " + fileKind(st.st_mode);
        return ReadStatus::Failed;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        int e = errno;
        if (e == ENOENT) return ReadStatus::Missing;
        error = errnoText(e);
        return ReadStatus::Failed;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "it is " + fileKind(st.st_mode);
        return ReadStatus::Failed;
    }
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            text.append(buf, size_t(n));
            if (text.size() > StoredSettings::kMaxFileBytes) {
                ::close(fd);
                return ReadStatus::TooBig;
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = errnoText(errno);
            ::close(fd);
            return ReadStatus::Failed;
        }
    }
    ::close(fd);
    return ReadStatus::Ok;
}

/// The file a path stands for once symlinks are followed, so that a save replaces the
/// link's target next to it and the link stays. A dangling link gives its target.
std::string resolveLinks(const std::string& path) {
    fs::path p(path);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
        fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.string();
}

/// Removes `.<name>.tmp.<pid>.<n>` files of saves that died (a kill mid-save), never
/// those of a live process: two games may share one settings folder.
void sweepStaleTemps(const std::string& target) {
    fs::path t(target);
    fs::path dir = t.parent_path().empty() ? fs::path(".") : t.parent_path();
    const std::string prefix = "." + t.filename().string() + ".tmp.";
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = name.substr(prefix.size());
        size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos || rest.find_first_not_of("0123456789.") != std::string::npos) continue;
        long pid = std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
        if (pid <= 0) continue;
        bool alive = pid != long(::getpid()) && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
        std::error_code rm;
        if (!alive && fs::is_regular_file(fs::symlink_status(it->path(), rm))) fs::remove(it->path(), rm);
    }
}

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

}  // namespace

std::string StoredSettings::defaultPath(const std::string& app) {
    fs::path base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        // Relative values of XDG_CONFIG_HOME are invalid by the base directory rules and are ignored.
        base = xdg;
    } else {
        const std::string h = homeFolder();
        base = fs::path(h.empty() ? "." : h) / ".config";
    }
    return (base / app / "settings.json").string();
}

StoredSettings::LoadResult StoredSettings::load(const std::string& path) {
    path_ = path;
    values_.clear();
    if (path.empty()) return {LoadStatus::Unreadable, "no settings file name given; starting with defaults"};

    const std::string target = resolveLinks(path);
    sweepStaleTemps(target);
    std::string text, readError;
    std::string problem;
    switch (readWholeFile(target, text, readError)) {
    case ReadStatus::Missing:
        return {LoadStatus::Missing, "no settings file at " + path + ", starting with defaults"};
    case ReadStatus::Failed:
        return {LoadStatus::Unreadable,
                "cannot read settings file " + path + " (" + readError + "); starting with defaults"};
    case ReadStatus::TooBig:
        problem = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
        break;
    case ReadStatus::Ok:
        break;
    }

    std::map<std::string, int> parsed;
    if (problem.empty()) {
        try {
            nlohmann::json doc = nlohmann::json::parse(text);
            if (auto why = checkShape(doc, parsed)) problem = *why;
        } catch (const nlohmann::json::exception& e) {
            // parse_error for bad syntax, out_of_range for numbers past a double (1e400)
            problem = describeParseError(e);
        }
    }
    if (problem.empty()) {
        values_ = std::move(parsed);
        return {LoadStatus::Loaded, ""};
    }

    std::string renameError;
    std::string head = "settings file " + path + " is corrupt (" + problem + "), ";
    if (auto aside = keepAside(target, &renameError))
        return {LoadStatus::Corrupt, head + "kept aside as " + *aside + "; starting with defaults"};
    // It stays where it is; nothing writes the path before the next real save.
    return {LoadStatus::Corrupt,
            head + "could not keep it aside (" + renameError + "); starting with defaults"};
}

int StoredSettings::getInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    return it == values_.end() ? def : it->second;
}

bool StoredSettings::save(std::string* error) const {
    auto fail = [&](const std::string& what) {
        if (error) *error = "cannot save settings to " + path_ + ": " + what;
        return false;
    };
    if (path_.empty()) return fail("no path set");

    std::string text;
    try {
        nlohmann::json doc = nlohmann::json::object();
        for (const auto& [k, v] : values_) doc[k] = v;  // std::map: sorted keys
        text = doc.dump(2) + "\n";
    } catch (const nlohmann::json::exception& e) {
        return fail(std::string("a key is not valid UTF-8 (") + e.what() + ")");
    }

    fs::path target(resolveLinks(path_));
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail("cannot create folder " + dir.string() + " (" + ec.message() + ")");

    // Keep the permissions the player gave the old file, if any. Whatever is not a
    // regular file (/dev/null, a FIFO) is not ours to replace.
    struct stat old {};
    bool hadOld = ::lstat(target.c_str(), &old) == 0;
    if (hadOld && !S_ISREG(old.st_mode)) return fail("it is " + fileKind(old.st_mode));

    static std::atomic<unsigned> counter{0};
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = (dir / ("." + target.filename().string() + ".tmp." + std::to_string(::getpid()) + "." +
                      std::to_string(counter++)))
                  .string();
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail("cannot create " + tmp + " (" + errnoText(errno) + ")");
    }
    if (fd < 0) return fail("cannot find a free temp file name in " + dir.string());

    auto abandon = [&](const std::string& what) {
        int e = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return fail(what + " (" + errnoText(e) + ")");
    };
    if (hadOld) ::fchmod(fd, old.st_mode & 07777);
    if (!writeAll(fd, text)) return abandon("cannot write " + tmp);
    if (::fsync(fd) != 0) return abandon("cannot flush " + tmp);
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return abandon("cannot close " + tmp);
    if (::rename(tmp.c_str(), target.c_str()) != 0) return abandon("cannot rename " + tmp + " to " + target.string());

    // The rename itself is durable only once the folder is flushed.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return fail("saved, but cannot open folder " + dir.string() + " (" + errnoText(errno) + ")");
    int synced = ::fsync(dfd);
    int e = errno;
    ::close(dfd);
    // Some file systems cannot fsync a folder (EINVAL); the rename is then as durable as they allow.
    if (synced != 0 && e != EINVAL)
        return fail("saved, but cannot flush folder " + dir.string() + " (" + errnoText(e) + ")");
    if (savedHook_) savedHook_(target.string());
    return true;
}

}  // namespace eng
