#include "SysfsAttribute.h"

#include "FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace {

// A sysfs attribute holds at most a page.
constexpr std::size_t PAGE = 4096;

// Opens the attribute itself: never through a symlink, never waiting on whatever stands in its
// place (a FIFO would block the open and every read), and only a regular file, which is what
// sysfs gives; anything else fails with EINVAL.
int openAttribute(const std::filesystem::path& path, int access) {
    const int fd = ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fd;
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

} // namespace

std::optional<std::string> SysfsAttribute::read() const {
    const FileDescriptor file(openAttribute(_path, O_RDONLY));
    if (file.get() < 0)
        return std::nullopt;
    std::string text(PAGE, '\0');
    ssize_t length;
    do
        length = ::read(file.get(), text.data(), text.size());
    while (length < 0 && errno == EINTR);
    if (length < 0)
        return std::nullopt;
    text.resize(static_cast<std::size_t>(length));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::optional<std::int64_t> SysfsAttribute::readInteger() const {
    const std::optional<std::string> text = read();
    if (!text || text->empty())
        return std::nullopt;
    std::int64_t value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

int SysfsAttribute::write(std::string_view text) const {
    const FileDescriptor file(openAttribute(_path, O_WRONLY | O_TRUNC));
    if (file.get() < 0)
        return errno;
    ssize_t written;
    do
        written = ::write(file.get(), text.data(), text.size());
    while (written < 0 && errno == EINTR);
    if (written < 0)
        return errno;
    return static_cast<std::size_t>(written) == text.size() ? 0 : EIO;
}

int SysfsAttribute::writeAccess() const {
    const FileDescriptor file(openAttribute(_path, O_WRONLY));
    return file.get() < 0 ? errno : 0;
}
