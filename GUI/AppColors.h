#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <array>

// The application's palette. Each colour is held as the hexadecimal text that the style sheets
// use, in the case it is written here.
class Colors {
public:
    using Rgb = std::array<int, 3>;

    static const Colors DARK_GREY;
    static const Colors GREY;
    static const Colors WHITE;
    static const Colors GREEN;
    static const Colors YELLOW;
    static const Colors RED;
    static const Colors BLUE;

    QString value() const { return QString::fromLatin1(_hex); }
    Rgb rgb() const { return hexToRgb(QString::fromLatin1(_hex)); }
    // The colour for painting.
    QColor color() const {
        const auto [red, green, blue] = rgb();
        return {red, green, blue};
    }

    // Red, green and blue of a "#rrggbb" text; any number of leading '#' and either case.
    static Rgb hexToRgb(QStringView hex);

private:
    constexpr explicit Colors(const char* hex) : _hex(hex) {}

    const char* _hex;
};

inline constexpr Colors Colors::DARK_GREY{"#202020"};
inline constexpr Colors Colors::GREY{"#505050"};
inline constexpr Colors Colors::WHITE{"#DDDDDD"};
inline constexpr Colors Colors::GREEN{"#34a853"};
inline constexpr Colors Colors::YELLOW{"#f1c232"};
inline constexpr Colors Colors::RED{"#f44336"};
inline constexpr Colors Colors::BLUE{"#1A6497"};
