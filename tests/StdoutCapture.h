#pragma once

#include <iostream>
#include <sstream>
#include <string>

// Collects what is written to std::cout (or another stream, such as std::cerr) while it lives.
class StdoutCapture {
public:
    explicit StdoutCapture(std::ostream& stream = std::cout)
        : _stream(stream), _previous(stream.rdbuf(_captured.rdbuf())) {}
    ~StdoutCapture() { _stream.rdbuf(_previous); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    std::string text() const { return _captured.str(); }

private:
    std::ostringstream _captured;
    std::ostream& _stream;
    std::streambuf* _previous;
};
