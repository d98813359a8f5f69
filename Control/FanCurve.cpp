/*
 * Turns a list of temperature and boost points into a function that gives the boost at a
 * temperature, and converts it to and from text. Construction is the one gate: it checks the
 * points and sorts them, and both the parsing and the standard curve go through it. The lookup
 * relies on this, as it takes for granted at least two points in strictly rising temperatures.
 */
#include "FanCurve.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <stdexcept>

namespace {

void requireInRange(int value, int highest, const char* what) {
    if (value < 0 || value > highest)
        throw std::invalid_argument(std::string(what) + " " + std::to_string(value) +
                                    " is not within 0 to " + std::to_string(highest));
}

// The whole text must be the number: "60x" stops before the end, and an empty text, a leading
// space, a plus sign or a value too large for an int is refused as well. A minus sign is accepted
// here, so "-5" is only turned down by the range check of the constructor.
int number(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        throw std::invalid_argument("\"" + std::string(text) + "\" is not a whole number");
    return value;
}

// Splits at the first colon, so that in "50:1:2" the boost is read from "1:2", which number()
// refuses.
FanCurve::Point point(std::string_view pair) {
    const std::size_t colon = pair.find(':');
    if (colon == std::string_view::npos)
        throw std::invalid_argument("\"" + std::string(pair) +
                                    "\" is not a temperature and a boost as T:B");
    return {number(pair.substr(0, colon)), number(pair.substr(colon + 1))};
}

// Rounded to the nearest whole number, halves away from zero.
int roundedQuotient(int numerator, int denominator) {
    // Integer division drops the fraction, so half the divisor is first added away from zero: 25
    // over 10 gives 30 / 10 = 3, and -25 over 10 gives -3. The denominator must be positive.
    const int half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : (numerator - half) / denominator;
}

} // namespace

FanCurve::FanCurve(std::vector<Point> points) : _points(std::move(points)) {
    const int count = static_cast<int>(_points.size());
    if (count < MIN_POINTS || count > MAX_POINTS)
        throw std::invalid_argument("A curve has " + std::to_string(MIN_POINTS) + " to " +
                                    std::to_string(MAX_POINTS) + " points, not " +
                                    std::to_string(count));
    for (const Point& point : _points) {
        requireInRange(point.temperature, MAX_TEMPERATURE, "The temperature");
        requireInRange(point.boost, MAX_BOOST, "The boost");
    }
    // Sorting also puts equal temperatures side by side, which the search for twins below needs.
    std::sort(_points.begin(), _points.end(),
              [](const Point& a, const Point& b) { return a.temperature < b.temperature; });
    const auto twin =
        std::adjacent_find(_points.begin(), _points.end(), [](const Point& a, const Point& b) {
            return a.temperature == b.temperature;
        });
    if (twin != _points.end())
        throw std::invalid_argument("Two points are at " + std::to_string(twin->temperature) +
                                    " degrees");
}

FanCurve FanCurve::standard() {
    return FanCurve({{50, 0}, {70, 40}, {85, 120}});
}

FanCurve FanCurve::fromText(std::string_view text) {
    std::vector<Point> points;
    std::istringstream words{std::string(text)};
    for (std::string word; words >> word;)
        points.push_back(point(word));
    return FanCurve(std::move(points));
}

int FanCurve::boostAt(int temperature) const {
    if (temperature <= _points.front().temperature)
        return _points.front().boost;
    if (temperature >= _points.back().temperature)
        return _points.back().boost;
    // The two returns above leave only temperatures strictly between the first and the last point.
    // So a point is found, and it is not the first, which makes the one before it valid.
    const auto above = std::find_if(_points.begin(), _points.end(), [temperature](const Point& p) {
        return p.temperature >= temperature;
    });
    const Point& high = *above;
    const Point& low = *(above - 1);
    // With the standard curve at 78 degrees, low is 70:40 and high is 85:120: 80 * 8 / 15 is
    // 42.67, rounded to 43, so the boost is 83. On a falling stretch the numerator is negative.
    // Twin temperatures would divide by zero here.
    return low.boost + roundedQuotient((high.boost - low.boost) * (temperature - low.temperature),
                                       high.temperature - low.temperature);
}

std::string FanCurve::text() const {
    std::string text;
    for (const Point& point : _points) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(point.temperature) + ':' + std::to_string(point.boost);
    }
    return text;
}
