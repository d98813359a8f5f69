/*
 * Resolves relative paths against the root of Qt's resource system.
 */
#include "ResourcePath.h"

#include <QDir>

namespace {

const QString RESOURCE_BASE = ":/";

} // namespace

QString resourcePath(const QString& relativePath) {
    return QDir(RESOURCE_BASE).filePath(relativePath);
}
