#include "QGauge.h"

#include "ValueLabel.h"
#include "WithoutRepaint.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionProgressBar>

#include <algorithm>
#include <cmath>

QGauge::QGauge(QWidget* parent) : QProgressBar(parent) {
    setObjectName("QGauge");
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    const int shown = static_cast<int>(std::clamp<qint64>(value, minimum(), maximum()));
    if (shown == this->value())
        return;
    // QProgressBar repaints at once when its filled part has moved far enough: a paint pass of
    // the whole window of its own, besides the one that shows the labels and the rest of the
    // reading. The gauge asks for the paint of its changed columns in the next pass instead.
    withoutRepaint(*this, [this, shown] { QProgressBar::setValue(shown); });
    const Chunk now = chunkNow();
    if (now != _paintedChunk)
        update(changedArea(now));
}

// Only the columns between the old and the new end of the filled part, while its colour stays.
QRect QGauge::changedArea(const Chunk& now) const {
    if (now.style != _paintedChunk.style || now.length < 0 || _paintedChunk.length < 0)
        return rect();
    const int from = _paintedContents.left() + std::min(now.length, _paintedChunk.length);
    return {from, 0, std::abs(now.length - _paintedChunk.length), height()};
}

// As the style sheet's style fills a bar's inside: a whole pixel per whole step of the range; a
// bar without a value yet is as empty as one at its minimum.
QGauge::Chunk QGauge::chunkNow() const {
    if (!_paintedContents.isValid())
        return {-1, styleSheet()};
    const qint64 steps = std::max<qint64>(1, qint64(maximum()) - minimum());
    const qint64 done = qint64(std::max(value(), minimum())) - minimum();
    return {static_cast<int>(done * _paintedContents.width() / steps), styleSheet()};
}

QString QGauge::text() const {
    const int shown = value();
    const QString format = this->format();
    if (!_formatted || _formatted->value != shown || _formatted->minimum != minimum() ||
        _formatted->maximum != maximum() || _formatted->format != format) {
        const QLocale locale = this->locale();
        const bool latinDigits = _formatted && _formatted->locale == locale
                                     ? _formatted->latinDigits
                                     : locale.zeroDigit() == u"0";
        _formatted = FormattedText{shown,
                                   minimum(),
                                   maximum(),
                                   format,
                                   locale,
                                   latinDigits,
                                   formattedText(format, locale, latinDigits)};
    }
    return _formatted->text;
}

// QProgressBar::text() replaces each of its placeholders with a number, whether the format has it
// or not; this one only the value, when that is the only one, with the same locale's digits.
QString QGauge::formattedText(const QString& format, QLocale locale, bool latinDigits) const {
    const qsizetype at = format.indexOf(QLatin1String("%v"));
    const bool plain = value() >= minimum() && minimum() < maximum();
    if (at < 0 || format.count(u'%') != 1 || !plain)
        return QProgressBar::text();
    if (latinDigits && value() >= 0)
        return format.first(at) + QString::number(value()) + format.sliced(at + 2);
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return format.first(at) + locale.toString(value()) + format.sliced(at + 2);
}

void QGauge::paintEvent(QPaintEvent* event) {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    if (drawnFromPictures(option) && _pictures.drawFor(*this, option, behind())) {
        _paintedContents = _pictures.contents();
        QPainter painter(this);
        _pictures.paint(painter, chunkNow().length, event->rect());
    } else {
        QPainter(this).fillRect(rect(), behind());
        QProgressBar::paintEvent(event);
        _paintedContents = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    }
    _paintedChunk = chunkNow();
}

void QGauge::changeEvent(QEvent* event) {
    const bool restyled = event->type() == QEvent::StyleChange ||
                          event->type() == QEvent::PaletteChange ||
                          event->type() == QEvent::FontChange;
    if (restyled && !_recolouring)
        _pictures.clear();
    if (event->type() == QEvent::LocaleChange)
        _formatted.reset();
    QProgressBar::changeEvent(event);
}

bool QGauge::drawnFromPictures(const QStyleOptionProgressBar& option) const {
    const qreal ratio = devicePixelRatioF();
    return orientation() == Qt::Horizontal && !invertedAppearance() && !isRightToLeft() &&
           !option.textVisible && minimum() < maximum() && ratio == std::floor(ratio);
}

// What shows past the rounded corners of the bar's border: the colour of whatever holds it.
QBrush QGauge::behind() const {
    const QWidget* holder = parentWidget() ? parentWidget() : this;
    return holder->palette().brush(holder->backgroundRole());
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
        _extLabel->showText(text());
    if (_colorScheme.empty())
        return;
    const QString chunkStyle = "QGauge::chunk {background: " + chosenColor() + ";}";
    if (chunkStyle == styleSheet())
        return;
    _recolouring = true;
    setStyleSheet(chunkStyle);
    _recolouring = false;
}
