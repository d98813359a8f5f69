#pragma once

#include <QObject>
#include <QSocketNotifier>

// Turns SIGTERM, SIGINT, SIGHUP and SIGQUIT (logout, shutdown, Ctrl+C, a closed terminal) into a
// notification on the event loop, where the program can still reach the hardware. The handler
// itself only writes the signal's number into a pipe.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    // Gives the signals back their default action.
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    static void onSignal(int signalNumber);
    void readPipe();

    QSocketNotifier* _notifier = nullptr;
};
