/*
 * Sets one environment variable for Qt's X11 backend, unless it exists already, even empty.
 */
#include "DisplayConnection.h"

#include <QByteArray>
#include <QtGlobal>

void chooseDisplayConnection() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArray("1"));
}
