/*
 * Forks a child that switches user, runs the work and sends its text through a pipe to the parent.
 */
#include "AsAnotherUser.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

std::string asUser(uid_t uid, gid_t gid, const std::function<std::string()>& work) {
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "child: no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "child: no fork";
    if (child == 0) {
        ::close(pipe[0]);
        // Groups go first: after setuid the child lacks the privilege to change them.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(3);
        const std::string text = work();
        const bool written =
            ::write(pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 4);
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[512];
    ssize_t length;
    // Reading comes before waitpid: a text larger than the pipe's buffer would otherwise block
    // both processes forever.
    while ((length = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(length));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child: ended with status " + std::to_string(status);
    return text;
}
