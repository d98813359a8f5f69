#include "AppGUI.h"

#include <iostream>

int main() {
    std::cout << "Starting" << std::endl;
    return runApp();
}
