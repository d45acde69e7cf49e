// Stored settings: integers under string keys, kept in one JSON file between runs.
//
// Usage: `StoredSettings s; auto r = s.load(StoredSettings::defaultPath("my_app"));`
// then log `r.message` when it is not empty (a warning unless the status is Loaded or
// Missing), read and write with getInt / setInt, and call save() when the values
// should survive. The class never logs by itself; the caller decides how loud to be.
//
// The file is a JSON object of 32-bit integers, `{"KEY": 1, ...}`, pretty-printed
// with the keys sorted, so that it diffs well and reads back byte for byte.
//
// Contracts:
// - load() never fails: a missing, unreadable or corrupt file gives empty values.
//   Only a regular file is read: a directory, device, FIFO or socket at the path is
//   "unreadable", never renamed and never replaced by save(). A symlink is followed;
//   save() then replaces its target, next to the target, and the link stays.
// - A corrupt file (not JSON, not an object, a value that is not a 32-bit integer,
//   larger than kMaxFileBytes) is renamed aside to `<path>.corrupt` (then
//   `.corrupt.1`, `.corrupt.2`), at most kMaxCorruptCopies of them, so the player's
//   data is never overwritten by defaults; only the next save() writes the path again.
// - save() is atomic: it writes a temp file `.<name>.tmp.<pid>.<n>` in the target's
//   folder, fsyncs it, renames it over the target and fsyncs the folder. A kill at any
//   point leaves either the old file or the new one; load() removes temp files whose
//   process is gone.
// - Main thread only; no internal locking.
// Depends on: nlohmann-json, POSIX file calls.
#pragma once
#include <cstddef>
#include <map>
#include <string>

namespace eng {

class StoredSettings {
public:
    static constexpr size_t kMaxFileBytes = 1u << 20;  ///< more than this is corrupt
    static constexpr int kMaxCorruptCopies = 3;

    enum class LoadStatus {
        Loaded,      ///< the file was read; message is empty
        Missing,     ///< no file at the path; defaults; message is a note, not a warning
        Unreadable,  ///< the file exists but could not be read; defaults; message is a warning
        Corrupt,     ///< the file was kept aside; defaults; message is a warning
    };
    struct LoadResult {
        LoadStatus status = LoadStatus::Loaded;
        std::string message;
    };

    /// `$XDG_CONFIG_HOME/<app>/settings.json` when that variable is an absolute path,
    /// otherwise `$HOME/.config/<app>/settings.json`.
    static std::string defaultPath(const std::string& app);

    /// Sets the path and replaces all values with the file's (or none). Never throws.
    LoadResult load(const std::string& path);
    /// Writes all values to path() atomically. On failure returns false, fills *error
    /// (when given) and leaves the previous file untouched.
    bool save(std::string* error = nullptr) const;

    /// The stored value, or `def` when the key is absent.
    int getInt(const std::string& key, int def = 0) const;
    void setInt(const std::string& key, int value) { values_[key] = value; }
    bool hasKey(const std::string& key) const { return values_.count(key) > 0; }
    void deleteKey(const std::string& key) { values_.erase(key); }
    void deleteAll() { values_.clear(); }
    /// All values, sorted by key (for snapshots and tests).
    const std::map<std::string, int>& values() const { return values_; }

    /// Called after every successful save() with the file written, on the saving thread;
    /// a file system that is not durable by itself (the browser's) persists it there.
    static void setSavedHook(void (*hook)(const std::string& file)) { savedHook_ = hook; }

    /// The file that load() read and save() writes; load() sets it too.
    void setPath(const std::string& path) { path_ = path; }
    const std::string& path() const { return path_; }

private:
    static inline void (*savedHook_)(const std::string&) = nullptr;
    std::string path_;
    std::map<std::string, int> values_;
};

}  // namespace eng
