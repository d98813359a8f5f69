#pragma once

#include <QString>

// The scheduled task that starts the program at logon, as the Task Scheduler's XML states it:
// started at `user`'s logon, as that user with the highest privileges the account has, for as
// long as the session lasts, on battery too, at normal priority (the scheduler's default is below
// normal, and the fail-safe should not be).
class LogonTask {
public:
    // `user` as the scheduler names accounts ("DOMAIN\\user"); `program` the path to run.
    static QString definition(const QString& user, const QString& program);
};
