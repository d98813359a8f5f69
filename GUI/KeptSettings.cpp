/*
 * Keeps the distinct troubles, printing and signalling each when it is new.
 */
#include "KeptSettings.h"

#include <iostream>

QStringList KeptSettings::troubles() const {
    const std::lock_guard locked(_lock);
    return _troubles;
}

void KeptSettings::say(const QString& text) {
    {
        const std::lock_guard locked(_lock);
        if (_troubles.contains(text))
            return;
        _troubles << text;
    }
    // Unlocked by now: a directly connected slot may call troubles(), which takes _lock again.
    std::cout << text.toStdString() << std::endl;
    emit troubleFound(text);
}
