#pragma once

#include "Reading.h"
#include "Ring.h"

#include <QString>

#include <chrono>
#include <cstddef>

// The last hour's readings, one sample a second, and the events marked meanwhile (the fail-safe's
// trips, the changes of mode), for the history window and for a bug report. Its memory is taken
// once: recording, which runs every second for as long as the program does, neither allocates nor
// builds a text. The caller gives the times, in milliseconds since the epoch, in the order things
// happened.
class History {
public:
    static constexpr int CAPACITY = 3600;
    static constexpr int EVENT_CAPACITY = 256;

    struct Readings {
        Reading gpuTemp; // °C
        Reading gpuRpm;
        Reading cpuTemp; // °C
        Reading cpuRpm;
        bool operator==(const Readings&) const = default;
    };

    struct Sample {
        std::chrono::milliseconds at{0};
        Readings readings;
    };

    enum class EventKind { Failsafe, ModeChange };

    struct Event {
        std::chrono::milliseconds at{0};
        EventKind kind = EventKind::ModeChange;
        QString text;
    };

    History();

    // Past CAPACITY samples the oldest goes, and with it the events of the seconds before the
    // oldest that stays.
    void record(std::chrono::milliseconds at, const Readings& readings);
    // Past EVENT_CAPACITY events the oldest goes; an event of a second before the oldest sample
    // is not kept.
    void mark(std::chrono::milliseconds at, EventKind kind, const QString& text);

    int size() const { return _samples.size(); }
    bool isEmpty() const { return _samples.isEmpty(); }
    // Oldest first.
    const Sample& sample(int index) const { return _samples[index]; }
    // Of a history that is not empty.
    const Sample& newest() const { return _samples.back(); }
    // The first sample taken at or after `at`; size() where there is none.
    int firstSampleFrom(std::chrono::milliseconds at) const;
    // When the oldest and the newest of the samples and events happened, which is what the
    // history spans; of a history with a sample or an event.
    std::chrono::milliseconds firstAt() const;
    std::chrono::milliseconds lastAt() const;
    int eventCount() const { return _events.size(); }
    // Oldest first.
    const Event& event(int index) const { return _events[index]; }
    // What the samples' storage can hold: CAPACITY from the start, however many were recorded.
    std::size_t storageCapacity() const { return _samples.storageCapacity(); }

    // A line a sample: its second in UTC, its readings (empty where missing) and the texts of the
    // events of that second. An event in a second without a sample has a line of its own, so
    // that none is lost.
    QString toCsv() const;
    // Writes toCsv() in UTF-8 to a temporary file beside `path` that then replaces it, so that
    // a failure leaves what was there. On failure, `error` says why, as the system put it.
    bool saveCsv(const QString& path, QString* error) const;

private:
    void dropEventsBefore(std::chrono::milliseconds at);
    // The texts of the events of `second` from `next` on, which moves past them.
    QString eventTextsOf(std::chrono::seconds second, int& next) const;
    // The lines of the events from `next` on that fall before `second`, which no sample has.
    QString eventOnlyLinesBefore(std::chrono::seconds second, int& next) const;

    Ring<Sample> _samples;
    Ring<Event> _events;
};
