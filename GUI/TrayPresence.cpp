/*
 * Keeps a tray icon and its tool tip in step with the state pushed into it. The setters store
 * their parts, and updateToolTip() rebuilds the whole text from them. The picture is drawn by an
 * engine that the icon shares with this class. Clicks leave as signals for the window's owner to
 * act on.
 */
#include "TrayPresence.h"

namespace {

QString temperature(const QString& unit, const Reading& reading) {
    // Gives "CPU 65 °C", or "CPU not read" without a value.
    return reading ? QString::fromUtf8("%1 %2 °C").arg(unit).arg(*reading) : unit + " not read";
}

} // namespace

// The order of the members matters: the picture is built from the engine, and the tray icon from
// the picture. The QIcon owns the engine, so it is not deleted here.
TrayPresence::TrayPresence(QWidget& window, QMenu& menu, const QString& title,
                           const QGageTrayIcon::LimitPairs& limits)
    : QObject(&window), _engine(new QGageTrayIconEngine(limits)), _picture(_engine),
      _tray(new QSystemTrayIcon(_picture, &window)), _title(title) {
    _tray->setContextMenu(&menu);
    _tray->setToolTip(_title);
    _tray->show();
    connect(_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    emit toggleWindow();
                else if (reason == QSystemTrayIcon::DoubleClick)
                    emit restoreWindow();
            });
}

void TrayPresence::showTemps(const Reading& gpuTemp, const Reading& cpuTemp) {
    // The tray redraws only when what it shows has changed.
    if (_engine->setTemps(gpuTemp, cpuTemp))
        updatePicture();
    // The engine's answer decides about the picture alone; the tool tip goes by the readings
    // themselves.
    if (gpuTemp == _gpuTemp && cpuTemp == _cpuTemp)
        return;
    _gpuTemp = gpuTemp;
    _cpuTemp = cpuTemp;
    updateToolTip();
}

void TrayPresence::showInForce(const QString& summary) {
    _inForce = summary;
    updateToolTip();
}

void TrayPresence::showFailsafeOff(bool off) {
    if (off == _failsafeOff)
        return;
    _failsafeOff = off;
    // The engine must know the mark before the picture is handed over.
    _engine->setMarked(off);
    updatePicture();
    updateToolTip();
}

void TrayPresence::showNotices(const QStringList& lines) {
    _notices = lines;
    updateToolTip();
}

bool TrayPresence::showsMessages() const {
    return _tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable() &&
           QSystemTrayIcon::supportsMessages();
}

void TrayPresence::showMessage(const QString& title, const QString& text) {
    _tray->showMessage(title, text, QSystemTrayIcon::Warning);
}

void TrayPresence::updatePicture() {
    // The same icon object is set again, because the change lies in the engine behind it.
    _tray->setIcon(_picture);
}

void TrayPresence::updateToolTip() {
    // The upper number is the GPU's, the lower the CPU's, in the same order here.
    QStringList lines{_title};
    // Joined to one line, such as "GPU 60 °C · CPU 55 °C · Custom (boost 97 / 107)".
    QStringList now{temperature("GPU", _gpuTemp), temperature("CPU", _cpuTemp)};
    if (!_inForce.isEmpty())
        now << _inForce;
    lines << now.join(QString::fromUtf8(" · "));
    if (_failsafeOff)
        lines << FAILSAFE_OFF;
    lines << _notices;
    const QString toolTip = lines.join('\n');
    // Setting it again costs a round trip to the tray, every second.
    if (toolTip != _tray->toolTip())
        _tray->setToolTip(toolTip);
}
