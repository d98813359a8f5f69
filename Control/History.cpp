/*
 * Keeps samples and events in two rings of fixed capacity and writes them out as CSV. The samples
 * set the span: once there is one, events from seconds before the oldest are dropped by record()
 * and turned away by mark(). toCsv() goes through both rings once, its helpers moving one shared
 * index over the events, so samples and events must each have come in order of time.
 */
#include "History.h"

#include <QDateTime>
#include <QSaveFile>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>

using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

const QString CSV_HEADER = "time,gpu_temp_c,gpu_fan_rpm,cpu_temp_c,cpu_fan_rpm,event";
// Between the texts of events of one second, in their one field.
const QString EVENT_SEPARATOR = "; ";

seconds secondOf(milliseconds at) {
    // Whole seconds are what match events to samples: a sample at 5000 ms and an event at 5900 ms
    // both fall in second 5.
    return std::chrono::floor<seconds>(at);
}

// Quoted as RFC 4180 asks of a field that holds a separator, a quote or a line break.
QString csvField(const QString& text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar character) {
        return character == ',' || character == '"' || character == '\n' || character == '\r';
    });
    if (plain)
        return text;
    return '"' + QString(text).replace('"', "\"\"") + '"';
}

QString csvField(const Reading& reading) {
    // A missing reading leaves its field empty, so that it cannot be taken for a 0.
    return reading ? QString::number(*reading) : QString();
}

// ISO 8601 with a 'Z', which Qt::ISODate gives as "+00:00" in some versions of Qt.
QString utcTime(seconds second) {
    return QDateTime::fromMSecsSinceEpoch(milliseconds(second).count(), QTimeZone::utc())
        .toString("yyyy-MM-dd'T'HH:mm:ss'Z'");
}

QString csvLine(seconds second, const History::Readings& readings, const QString& events) {
    return QStringList{utcTime(second),           csvField(readings.gpuTemp),
                       csvField(readings.gpuRpm), csvField(readings.cpuTemp),
                       csvField(readings.cpuRpm), csvField(events)}
               .join(',') +
           '\n';
}

} // namespace

History::History() : _samples(CAPACITY), _events(EVENT_CAPACITY) {}

void History::record(milliseconds at, const Readings& readings) {
    _samples.push({at, readings});
    // Looked up after the push, which may have put out the oldest sample. The limit is the start
    // of a second: with the oldest at 7400 ms, an event at 7100 ms stays.
    dropEventsBefore(secondOf(_samples.front().at));
}

void History::mark(milliseconds at, EventKind kind, const QString& text) {
    if (!isEmpty() && secondOf(at) < secondOf(_samples.front().at))
        return;
    _events.push({at, kind, text});
}

int History::firstSampleFrom(milliseconds at) const {
    // Samples before `low` are earlier than `at`, those from `high` on are not. With samples at
    // 1000, 2000 and 3000 and `at` 1500, `high` falls to 1, then `low` rises to 1, the answer.
    int low = 0;
    int high = size();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (_samples[middle].at < at)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

milliseconds History::firstAt() const {
    if (_events.isEmpty())
        return _samples.front().at;
    if (isEmpty())
        return _events.front().at;
    return std::min(_samples.front().at, _events.front().at);
}

milliseconds History::lastAt() const {
    if (_events.isEmpty())
        return _samples.back().at;
    if (isEmpty())
        return _events.back().at;
    return std::max(_samples.back().at, _events.back().at);
}

void History::dropEventsBefore(milliseconds at) {
    while (!_events.isEmpty() && _events.front().at < at)
        _events.popFront();
}

QString History::toCsv() const {
    QString csv = CSV_HEADER + '\n';
    int next = 0;
    for (int index = 0; index < size(); ++index) {
        const Sample& taken = sample(index);
        const seconds second = secondOf(taken.at);
        // Events of seconds without a sample go first, to keep the lines in order: samples in
        // seconds 10 and 12 and an event in 11 give lines for 10, 11 and 12. Of two samples in one
        // second, the first takes its events.
        csv += eventOnlyLinesBefore(second, next);
        csv += csvLine(second, taken.readings, eventTextsOf(second, next));
    }
    // What is left came after the last sample, or is every event where there are no samples.
    return csv + eventOnlyLinesBefore(seconds::max(), next);
}

QString History::eventTextsOf(seconds second, int& next) const {
    QStringList texts;
    for (; next < eventCount() && secondOf(event(next).at) == second; ++next)
        texts << event(next).text;
    return texts.join(EVENT_SEPARATOR);
}

QString History::eventOnlyLinesBefore(seconds second, int& next) const {
    QString lines;
    while (next < eventCount() && secondOf(event(next).at) < second) {
        const seconds eventSecond = secondOf(event(next).at);
        // Takes at least the event at `next`, so the loop ends, and puts all events of that second
        // on one line.
        lines += csvLine(eventSecond, {}, eventTextsOf(eventSecond, next));
    }
    return lines;
}

bool History::saveCsv(const QString& path, QString* error) const {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        // The result need not be looked at here: QSaveFile remembers a failed write, and commit()
        // then fails and leaves the old file.
        file.write(toCsv().toUtf8());
        if (file.commit())
            return true;
    }
    if (error)
        *error = file.errorString();
    return false;
}
