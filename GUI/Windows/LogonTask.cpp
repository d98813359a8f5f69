/*
 * Writes the task's XML in one pass, from registration data through trigger, principal and
 * settings to the action. The stream writer nests elements by call order, so each start must be
 * matched by its end before the next section begins.
 */
#include "Windows/LogonTask.h"

#include "LoginStart.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamWriter>

QString LogonTask::definition(const QString& user, const QString& program) {
    QString xml;
    QXmlStreamWriter task(&xml);
    // No declaration: the text reaches the scheduler as UTF-16, whatever one would say.
    task.writeStartElement("Task");
    task.writeAttribute("version", "1.2");
    task.writeDefaultNamespace("http://schemas.microsoft.com/windows/2004/02/mit/task");
    task.writeStartElement("RegistrationInfo");
    task.writeTextElement("Author", "Quorvent");
    task.writeTextElement("Description", "Starts Quorvent in the tray at logon, so that its "
                                         "fail-safe watches the temperatures.");
    task.writeEndElement();
    task.writeStartElement("Triggers");
    task.writeStartElement("LogonTrigger");
    task.writeTextElement("Enabled", "true");
    // Limits the trigger to this user; without it the task would start at anybody's logon.
    task.writeTextElement("UserId", user);
    task.writeEndElement();
    task.writeEndElement();
    task.writeStartElement("Principals");
    task.writeStartElement("Principal");
    // The Actions element's Context names this id, which ties the command to this account and run
    // level.
    task.writeAttribute("id", "Author");
    task.writeTextElement("UserId", user);
    task.writeTextElement("LogonType", "InteractiveToken");
    task.writeTextElement("RunLevel", "HighestAvailable");
    task.writeEndElement();
    task.writeEndElement();
    task.writeStartElement("Settings");
    // A second start while the task runs is dropped.
    task.writeTextElement("MultipleInstancesPolicy", "IgnoreNew");
    task.writeTextElement("DisallowStartIfOnBatteries", "false");
    task.writeTextElement("StopIfGoingOnBatteries", "false");
    // A zero duration means no limit; otherwise the scheduler would stop the program after its
    // default of three days.
    task.writeTextElement("ExecutionTimeLimit", "PT0S");
    task.writeTextElement("Priority", "4");
    task.writeEndElement();
    task.writeStartElement("Actions");
    task.writeAttribute("Context", "Author");
    task.writeStartElement("Exec");
    // Quoted so that a path with spaces stays one command.
    task.writeTextElement("Command", '"' + QDir::toNativeSeparators(program) + '"');
    task.writeTextElement("Arguments", LoginStart::TRAY_OPTION);
    task.writeTextElement("WorkingDirectory", QDir::toNativeSeparators(QFileInfo(program).path()));
    // Closes the elements still open: Exec, Actions and Task.
    task.writeEndDocument();
    return xml;
}
