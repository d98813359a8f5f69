#pragma once

#include <QObject>
#include <QSocketNotifier>

// Turns SIGTERM, SIGINT, SIGHUP and SIGQUIT (logout, shutdown, Ctrl+C, a closed terminal), and
// every other signal whose default action would end the process (SIGALRM, SIGUSR1, SIGUSR2,
// SIGXCPU, SIGVTALRM, SIGPROF), into a notification on the event loop, where the program can still
// reach the hardware. The handler itself only writes the signal's number into a pipe.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // Gives the signals back their default action.
    ~TerminationSignals() override;

    // SIGPIPE and SIGXFSZ ignored: the write that caused them fails instead.
    static void ignoreFailedWrites();

signals:
    void received(int signalNumber);

private:
    static void onSignal(int signalNumber);
    void readPipe();

    QSocketNotifier* _notifier = nullptr;
};
