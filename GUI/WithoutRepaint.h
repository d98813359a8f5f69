#pragma once

#include <QWidget>

// Runs a call on a widget that asks for its own paint, at once or in the next pass, without that
// paint: for a widget that knows better which of its pixels change and asks for those itself.
// The toolkit's own bit is held for just that call and left as it was, since
// setUpdatesEnabled(true) asks for a paint of the whole widget.
template <typename Call> void withoutRepaint(QWidget& widget, Call call) {
    const bool wereDisabled = widget.testAttribute(Qt::WA_UpdatesDisabled);
    widget.setAttribute(Qt::WA_UpdatesDisabled, true);
    call();
    widget.setAttribute(Qt::WA_UpdatesDisabled, wereDisabled);
}
