#include "TerminationSignals.h"

#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Every signal whose default action ends the process and that a desktop program may be sent.
constexpr int CAUGHT[] = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT,   SIGALRM,
                          SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};
// A write to a closed pipe or beyond the file size limit then fails instead: the log is lost, the
// program and its hold on the fans are not.
constexpr int IGNORED[] = {SIGPIPE, SIGXFSZ};

// [0] is read on the event loop, [1] written by the handler.
int signalPipe[2] = {-1, -1};

void setHandler(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : CAUGHT)
        sigaction(signalNumber, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        throw std::runtime_error("Cannot create the pipe for termination signals");
    // A full pipe must not block the handler: the signals already in it will do.
    fcntl(signalPipe[1], F_SETFL, fcntl(signalPipe[1], F_GETFL) | O_NONBLOCK);
    _notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    setHandler(&TerminationSignals::onSignal);
}

void TerminationSignals::ignoreFailedWrites() {
    for (const int signalNumber : IGNORED)
        std::signal(signalNumber, SIG_IGN);
}

TerminationSignals::~TerminationSignals() {
    setHandler(SIG_DFL);
    delete _notifier;
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::onSignal(int signalNumber) {
    const int savedErrno = errno;
    const char number = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &number, 1);
    errno = savedErrno;
}

void TerminationSignals::readPipe() {
    char number = 0;
    if (read(signalPipe[0], &number, 1) == 1)
        emit received(number);
}
