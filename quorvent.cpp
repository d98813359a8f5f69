#include "AppGUI.h"

#include <iostream>

int main(int argc, char** argv) {
    ignoreFailedWriteSignals();
    const std::variant<StartOptions, int> commandLine =
        readCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // Help, the version or a wrong command line: answered, and nothing started.
    if (const int* answered = std::get_if<int>(&commandLine))
        return *answered;
    std::cout << "Starting" << std::endl;
    return runApp(std::get<StartOptions>(commandLine));
}
