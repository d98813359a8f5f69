#pragma once

#include <iostream>
#include <sstream>
#include <string>

// Collects what is written to std::cout while it lives.
class StdoutCapture {
public:
    StdoutCapture() : _previous(std::cout.rdbuf(_captured.rdbuf())) {}
    ~StdoutCapture() { std::cout.rdbuf(_previous); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    std::string text() const { return _captured.str(); }

private:
    std::ostringstream _captured;
    std::streambuf* _previous;
};
