#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

// The file that keeps the settings between runs, handled like any file this program did not make:
// never opened through a symbolic link, never in a way that could block (a FIFO in its place),
// only as a regular file of this user's own of a bounded size, in a folder of this user's that no
// other user may write. It is replaced whole through a temporary file beside it, so that a write
// cut short leaves the old file, and a link put in its place is replaced, never written through.
// One instance per user keeps to this file (see instanceLockPlace()), so no lock is needed.
class SettingsFile {
public:
    static constexpr std::size_t MAX_SIZE = 64 * 1024;

    // The file or its folder cannot be used; the text names it and says why: "PATH is a folder".
    class Unusable : public std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    explicit SettingsFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return _path; }
    // The path that a file that cannot be read is moved to.
    std::filesystem::path asidePath() const;

    // The file's content, empty when there is no file yet. Throws Unusable.
    std::string read() const;
    // Whether this user may replace the file: a temporary file can be made beside it, and the
    // file is neither immutable nor append-only. Throws Unusable.
    void checkWritable() const;
    // Replaces the file with `content`. Throws Unusable.
    void write(const std::string& content) const;
    // Moves the file to asidePath(), in place of whatever was there. Throws Unusable.
    void moveAside() const;

private:
    std::string name() const { return _path.filename().string(); }
    // The folder, opened and checked; made (for this user alone) when `make` and missing.
    int openFolder(bool make) const;

    std::filesystem::path _path;
};
