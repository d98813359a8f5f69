#include "AppGUI.h"

#include <iostream>

int main(int argc, char** argv) {
    ignoreFailedWriteSignals();
    std::cout << "Starting" << std::endl;
    return runApp(startOptions(std::vector<std::string>(argv + 1, argv + argc)));
}
