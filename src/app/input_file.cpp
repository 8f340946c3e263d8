/*
 * Reads a whole file or pipe into memory under a size cap. The path is opened first and the open
 * descriptor examined, so the type and size checked belong to what is then read. Regular files are
 * read blocking, while pipes stay non-blocking and pass through poll before each read. An empty
 * returned string means success.
 */
#include "app/input_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

// How long a pipe may stay silent, at its start or between two pieces, before it is given up.
constexpr int kPipeWaitMs = 3000;

// Rounds down to whole MiB: 16777216 bytes give "16 MiB", anything under 1048576 gives "0 MiB".
std::string sizeText(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

} // namespace

std::string readInputFile(const std::string& path, const InputKind& kind, std::string& out) {
    out.clear();
    const std::string what = std::string(kind.name);
    // Not blocking: opening a FIFO for reading would otherwise wait for a writer for ever.
    Fd file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) return path + ": cannot read the " + what + " (" + std::strerror(errno) + ")";
    struct stat st {};
    if (fstat(file.fd, &st) != 0)
        return path + ": cannot read the " + what + " (" + std::strerror(errno) + ")";
    std::string tooLarge = path + ": the " + what + " is larger than " + sizeText(kind.limit) +
                           ", the most a " + what + " may be";
    const bool pipe = S_ISFIFO(st.st_mode);
    if (S_ISDIR(st.st_mode)) return path + ": is a directory, not a " + what;
    if (!S_ISREG(st.st_mode) && !pipe)
        return path + ": is not a regular file or a pipe (a device or a socket), so not a " + what;
    if (!pipe) {
        if (static_cast<std::size_t>(st.st_size) > kind.limit) return tooLarge;
        fcntl(file.fd, F_SETFL, fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    }
    char buf[65536];
    for (;;) {
        if (pipe) {
            // Polled before reading, because a non-blocking read of a FIFO with no writer yet
            // returns 0, which would pass for the end of the data.
            pollfd p{.fd = file.fd, .events = POLLIN, .revents = 0};
            int ready = poll(&p, 1, kPipeWaitMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0)
                return path + ": nothing came through the pipe in " +
                       std::to_string(kPipeWaitMs / 1000) + " s, so it is not read as a " + what;
        }
        ssize_t n = read(file.fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return path + ": cannot read the " + what + " (" + std::strerror(errno) + ")";
        if (n == 0) return {};
        // Tested before appending, so `out` never exceeds the limit, though exactly the limit
        // passes. This also stops pipes, which skip the size check above, and files that grew
        // after fstat.
        if (out.size() + static_cast<std::size_t>(n) > kind.limit) {
            out.clear();
            return tooLarge;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
}

} // namespace app
