#pragma once

#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

// Collects what is written to std::cout (or another stream, such as std::cerr) while it lives,
// from whichever thread writes it.
class StdoutCapture {
public:
    explicit StdoutCapture(std::ostream& stream = std::cout)
        : _stream(stream), _previous(stream.rdbuf(&_captured)) {}
    ~StdoutCapture() { _stream.rdbuf(_previous); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    std::string text() const { return _captured.text(); }

private:
    // A string buffer that one thread may read while another writes.
    class LockedBuffer : public std::stringbuf {
    public:
        std::string text() const {
            const std::lock_guard locked(_lock);
            return str();
        }

    protected:
        std::streamsize xsputn(const char* text, std::streamsize count) override {
            const std::lock_guard locked(_lock);
            return std::stringbuf::xsputn(text, count);
        }
        int_type overflow(int_type character) override {
            const std::lock_guard locked(_lock);
            return std::stringbuf::overflow(character);
        }

    private:
        // Writing may call overflow() from within xsputn().
        mutable std::recursive_mutex _lock;
    };

    LockedBuffer _captured;
    std::ostream& _stream;
    std::streambuf* _previous;
};
