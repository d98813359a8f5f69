#pragma once

#include <QObject>

// Tells when the machine has woken from sleep, where the platform says so: logind's
// PrepareForSleep on the system bus on Linux, the power broadcast on Windows. Where it cannot be
// told, nothing is emitted; the reading cycle notices the gap in time anyway.
class ResumeWatcher : public QObject {
    Q_OBJECT

public:
    explicit ResumeWatcher(QObject* parent = nullptr);
    ~ResumeWatcher() override;

signals:
    void resumed();

private:
    struct Source;
    Source* _source;
};
