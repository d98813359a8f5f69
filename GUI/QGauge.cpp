/*
 * Clamps readings into the bar's range and, on valueChanged, copies the bar's text to the side
 * label and recolours the chunk. setColorScheme() and createLabel() each refresh once and hook
 * _onValUpd() to the signal through _connectValUp(), whose flag keeps it to a single connection.
 */
#include "QGauge.h"

#include "ValueLabel.h"

#include <algorithm>

QGauge::QGauge(QWidget* parent) : QProgressBar(parent) {
    setObjectName("QGauge");
}

void QGauge::setColorScheme(const ColorScheme& colorScheme) {
    _colorScheme.clear();
    for (const auto& [limit, color] : colorScheme) {
        const auto sameLimit = [limit = limit](const auto& entry) { return entry.first == limit; };
        const auto existing = std::find_if(_colorScheme.begin(), _colorScheme.end(), sameLimit);
        if (existing != _colorScheme.end())
            existing->second = color;
        else
            _colorScheme.emplace_back(limit, color);
    }
    _onValUpd();
    _connectValUp();
}

QLabel* QGauge::createLabel() {
    if (!_extLabel) {
        _extLabel = new ValueLabel;
        _connectValUp();
        _onValUpd();
    }
    return _extLabel;
}

void QGauge::setValue(qint64 value) {
    // Clamped while still 64-bit: cast first, a huge reading could wrap into the range.
    // QProgressBar ignores a value outside its range.
    QProgressBar::setValue(static_cast<int>(std::clamp<qint64>(value, minimum(), maximum())));
}

void QGauge::_connectValUp() {
    if (_updColor_connected)
        return;
    connect(this, &QProgressBar::valueChanged, this, &QGauge::_onValUpd);
    _updColor_connected = true;
}

QString QGauge::chosenColor() const {
    QString color = "#000";
    for (const auto& [limit, limitColor] : _colorScheme) {
        color = limitColor;
        // The limits have to ascend. With 72 and 85, a value of 72 passes the first and takes the
        // second colour, as does 90.
        if (limit > value())
            break;
    }
    return color;
}

// Runs on every value change, once a second for each gauge: the style sheet is set only when the
// colour changes, since setting one re-polishes the widget.
void QGauge::_onValUpd() {
    if (_extLabel)
        _extLabel->setText(text());
    if (_colorScheme.empty())
        return;
    const QString chunkStyle = "QGauge::chunk {background: " + chosenColor() + ";}";
    if (chunkStyle != styleSheet())
        setStyleSheet(chunkStyle);
}
