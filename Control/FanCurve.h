#pragma once

#include <string>
#include <string_view>
#include <vector>

// A fan's boost as a function of a temperature: 2 to 8 points, straight lines between them, flat
// before the first and after the last.
class FanCurve {
public:
    struct Point {
        int temperature; // °C
        int boost;
        bool operator==(const Point&) const = default;
    };

    static constexpr int MIN_POINTS = 2;
    static constexpr int MAX_POINTS = 8;
    static constexpr int MAX_TEMPERATURE = 150;
    static constexpr int MAX_BOOST = 120;

    // Throws std::invalid_argument, saying what is wrong, for too few or too many points, a
    // temperature or a boost out of range, or two points at one temperature. The points are kept
    // in the order of their temperatures.
    explicit FanCurve(std::vector<Point> points);
    // Quiet up to 50 °C, then rising to the full boost at 85 °C, where the GPU's fail-safe acts.
    static FanCurve standard();
    // Reads "T:B T:B ...", as text() writes it. Throws std::invalid_argument as the constructor,
    // or for text that is not such a list.
    static FanCurve fromText(std::string_view text);

    int boostAt(int temperature) const;
    const std::vector<Point>& points() const { return _points; }
    std::string text() const;
    bool operator==(const FanCurve&) const = default;

private:
    std::vector<Point> _points;
};
