/*
 * Turns hexadecimal colour text into three numbers.
 */
#include "AppColors.h"

Colors::Rgb Colors::hexToRgb(QStringView hex) {
    while (hex.startsWith(u'#'))
        hex = hex.mid(1);
    // A missing or unreadable pair gives 0; "a8" gives 168.
    const auto component = [hex](qsizetype at) { return hex.mid(at, 2).toInt(nullptr, 16); };
    return {component(0), component(2), component(4)};
}
