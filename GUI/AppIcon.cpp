#include "AppIcon.h"

#include "AppColors.h"

#include "PaintedIconEngine.h"

#include <QPainter>

namespace {

// The icon is designed on a square of this side (icons/gaugeIcon.svg).
constexpr qreal DESIGN = 256;

// A dark rounded square with a gauge: green, yellow and red bands and a needle.
void paintGauge(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Colors::DARK_GREY.color());
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    const QRectF dial(40, 54, 176, 176); // centre (128, 142), radius 88
    const std::tuple<const Colors&, qreal, qreal> bands[] = {
        {Colors::GREEN, 223, -131}, {Colors::YELLOW, 88, -64}, {Colors::RED, 20, -63}};
    for (const auto& [color, start, span] : bands) {
        painter.setPen(QPen(color.color(), 34, Qt::SolidLine, Qt::FlatCap));
        painter.drawArc(dial, qRound(start * 16), qRound(span * 16));
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(Colors::WHITE.color());
    const QPointF needle[] = {{137.19, 149.71}, {175.57, 85.31}, {118.81, 134.29}};
    painter.drawPolygon(needle, 3);
    painter.drawEllipse(QPointF(128, 142), 18, 18);
    painter.setBrush(Colors::DARK_GREY.color());
    painter.drawEllipse(QPointF(128, 142), 7, 7);
}

class AppIconEngine : public PaintedIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        mapDesignOnto(*painter, rect, DESIGN);
        paintGauge(*painter);
        painter->restore();
    }

    // The sizes a window manager or a task bar is offered.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }

    QIconEngine* clone() const override { return new AppIconEngine; }
    QString key() const override { return "AppIconEngine"; }
};

} // namespace

QIcon appIcon() {
    return QIcon(new AppIconEngine);
}
