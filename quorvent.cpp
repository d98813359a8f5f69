#include "AppGUI.h"

#include <iostream>

int main() {
    ignoreFailedWriteSignals();
    std::cout << "Starting" << std::endl;
    return runApp();
}
