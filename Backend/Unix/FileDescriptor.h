#pragma once

#include <unistd.h>

#include <utility>

// An open file descriptor, closed when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : _fd(fd) {}
    ~FileDescriptor() {
        if (_fd >= 0)
            ::close(_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return _fd; }
    // Hands the descriptor over: it is no longer closed here.
    int release() { return std::exchange(_fd, -1); }

private:
    int _fd;
};
