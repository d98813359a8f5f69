/*
 * Joins fixed rules and the shared colours into one string, in which the QGauge and QToolTip rules
 * outrank the general `*` rule by being more specific.
 */
#include "AppStyle.h"

#include "AppColors.h"

QString appStyleSheet() {
    return "QGauge{border: 1px solid gray; border-radius: 3px; background-color: " +
           Colors::GREY.value() + ";} QGauge::chunk{background-color: " + Colors::BLUE.value() +
           ";} *{color: " + Colors::WHITE.value() +
           "; background-color: " + Colors::DARK_GREY.value() +
           ";} QToolTip{background-color: black; color: " + Colors::WHITE.value() +
           "; border: black solid 1px}";
}
