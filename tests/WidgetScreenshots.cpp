// Renders the pictures of the widgets for the README: a GPU panel with a reading, as the window
// styles it, and the tray icon enlarged. Run it on a real display (Xvfb): scripts/screenshots.sh.
#include "AppStyle.h"
#include "QGageTrayIcon.h"
#include "ThermalUnitWidget.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int TRAY_ZOOM = 8;

void saveTrayIcons(const QDir& out) {
    // Each value in both lines: above by the GPU's limits, below by the CPU's.
    const Reading samples[] = {20, 77, 85, 100, 120, std::nullopt};
    constexpr int count = std::size(samples);
    QPixmap strip(count * 16 + (count - 1) * 4, 16);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    int x = 0;
    for (const Reading& value : samples) {
        QGageTrayIcon icon({{{72, 85}, {85, 95}}});
        icon.update(value, value);
        painter.drawPixmap(x, 0, icon);
        x += 16 + 4;
    }
    painter.end();
    strip.scaled(strip.size() * TRAY_ZOOM, Qt::KeepAspectRatio, Qt::FastTransformation)
        .save(out.filePath("tray-icon.png"));
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? argv[1] : ".");

    QWidget window;
    window.setFixedWidth(300);
    auto* row = new QHBoxLayout(&window);
    auto* gpu = new ThermalUnitWidget(nullptr, "GPU", {0, 95}, std::make_pair(72, 85), {0, 5500},
                                      {120, 20});
    row->addWidget(gpu);
    window.setStyleSheet(appStyleSheet());
    gpu->setTemp(78);
    gpu->setFanRPM(4300);
    gpu->setSpeedSlider(80);
    window.show();

    QTimer::singleShot(500, [&] {
        window.screen()->grabWindow(window.winId()).save(out.filePath("panel.png"));
        saveTrayIcons(out);
        app.quit();
    });
    return app.exec();
}
