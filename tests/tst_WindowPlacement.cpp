// Where the window stands: kept in the settings between runs and across its hiding, and brought
// back onto a screen. On the offscreen platform, whose one screen is 800 by 600 pixels.
#include "StdoutCapture.h"
#include "WindowPlacement.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <memory>

#ifdef Q_OS_UNIX
#include "KeptSettings.h"
#endif

namespace {

constexpr QSize WINDOW_SIZE{300, 200};

// A window of the program's kind, followed by a placement over the settings at `path`.
struct PlacedWindow {
    explicit PlacedWindow(const QString& path) : settings(path, QSettings::IniFormat) {
        window.setFixedSize(WINDOW_SIZE);
        placement = std::make_unique<WindowPlacement>(window, &settings);
    }
    bool show() {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    QSettings settings;
    QWidget window;
    std::unique_ptr<WindowPlacement> placement;
};

QString settingsFileWith(const QTemporaryDir& folder, const QByteArray& window) {
    const QString path = folder.filePath("placement.conf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("Cannot write %s", qPrintable(path));
    file.write("[window]\n" + window + "\n");
    return path;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void theNextRunShowsTheWindowWhereItWasHidden();
    void hiddenAndShownItStandsWhereItWasHidden();
    void aPlaceNoLongerOnAScreenIsCentredOnThePrimary();
    void onScreen_data();
    void onScreen();
    void aValueThatIsNoPlaceIsLoggedAndLeftToTheDesktop_data();
    void aValueThatIsNoPlaceIsLoggedAndLeftToTheDesktop();
#ifdef Q_OS_UNIX
    void thePlaceReachesTheKeptSettingsFileAtOnce();
#endif
};

// Hidden (to the tray, or closed), the place is written to the file at once, for a signal may end
// the program before anything else is; the next run shows the window there.
void TestWindowPlacement::theNextRunShowsTheWindowWhereItWasHidden() {
    const QTemporaryDir folder;
    const QString path = folder.filePath("placement.conf");
    {
        PlacedWindow first(path);
        QVERIFY(first.show());
        first.window.setGeometry(QRect(QPoint(123, 77), WINDOW_SIZE));
        first.window.hide();
        QVERIFY2(contentOf(path).contains("geometry=@Rect(123 77 300 200)"), contentOf(path));
    }

    PlacedWindow next(path);
    QVERIFY(next.show());
    QCOMPARE(next.window.geometry(), QRect(QPoint(123, 77), WINDOW_SIZE));
}

// A window manager that let go of the hidden window may put it anywhere meanwhile: here it is
// moved while hidden.
void TestWindowPlacement::hiddenAndShownItStandsWhereItWasHidden() {
    const QTemporaryDir folder;
    PlacedWindow placed(folder.filePath("placement.conf"));
    QVERIFY(placed.show());
    placed.window.setGeometry(QRect(QPoint(210, 140), WINDOW_SIZE));
    placed.window.hide();
    placed.window.move(5, 5);

    QVERIFY(placed.show());

    QCOMPARE(placed.window.geometry().topLeft(), QPoint(210, 140));
}

// As after a second screen was taken away.
void TestWindowPlacement::aPlaceNoLongerOnAScreenIsCentredOnThePrimary() {
    const QTemporaryDir folder;
    PlacedWindow placed(settingsFileWith(folder, "geometry=@Rect(1900 300 300 200)"));

    QVERIFY(placed.show());

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect shown = placed.window.geometry();
    QVERIFY2(screen.contains(shown), qPrintable(QString("%1,%2").arg(shown.x()).arg(shown.y())));
    QCOMPARE_LE(std::abs(shown.center().x() - screen.center().x()), 1);
    QCOMPARE_LE(std::abs(shown.center().y() - screen.center().y()), 1);
}

void TestWindowPlacement::onScreen_data() {
    QTest::addColumn<QRect>("stood");
    QTest::addColumn<QRect>("placed");

    // A primary screen with a panel at its foot, and a second one to its right.
    const QRect centred(660, 435, 600, 170);
    QTest::newRow("on the primary") << QRect(100, 100, 600, 170) << QRect(100, 100, 600, 170);
    QTest::newRow("on the second") << QRect(2000, 300, 600, 170) << QRect(2000, 300, 600, 170);
    QTest::newRow("mostly on the second")
        << QRect(1700, 100, 600, 170) << QRect(1700, 100, 600, 170);
    QTest::newRow("half off the second's right")
        << QRect(2900, 100, 600, 170) << QRect(2900, 100, 600, 170);
    QTest::newRow("mostly off the second's right") << QRect(3000, 100, 600, 170) << centred;
    QTest::newRow("where a third screen was") << QRect(4000, 100, 600, 170) << centred;
    QTest::newRow("its top above the screen") << QRect(100, -1, 600, 170) << centred;
    QTest::newRow("mostly behind the panel") << QRect(100, 960, 600, 170) << centred;
}

void TestWindowPlacement::onScreen() {
    QFETCH(QRect, stood);
    QFETCH(QRect, placed);
    const QRect primary(0, 0, 1920, 1040);
    const QRect second(1920, 0, 1280, 1024);

    QCOMPARE(WindowPlacement::onScreen(stood, {primary, second}, primary), placed);
}

void TestWindowPlacement::aValueThatIsNoPlaceIsLoggedAndLeftToTheDesktop_data() {
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<QString>("text");

    QTest::newRow("words") << QByteArray("geometry=middle left") << "middle left";
    QTest::newRow("a number") << QByteArray("geometry=42") << "42";
    QTest::newRow("three numbers") << QByteArray("geometry=@Rect(1 2 3)") << "@Rect(1 2 3)";
    QTest::newRow("no size") << QByteArray("geometry=@Rect(10 20 0 0)") << "@Rect(10 20 0 0)";
    QTest::newRow("a width below 0")
        << QByteArray("geometry=@Rect(10 20 -300 200)") << "@Rect(10 20 -300 200)";
    QTest::newRow("another kind of value") << QByteArray("geometry=@Size(300 200)") << "a QSize";
}

void TestWindowPlacement::aValueThatIsNoPlaceIsLoggedAndLeftToTheDesktop() {
    QFETCH(QByteArray, kept);
    QFETCH(QString, text);
    const QTemporaryDir folder;
    QWidget unplaced;
    unplaced.setFixedSize(WINDOW_SIZE);
    unplaced.show();
    QVERIFY(QTest::qWaitForWindowExposed(&unplaced));

    const StdoutCapture log;
    PlacedWindow placed(settingsFileWith(folder, kept));
    QVERIFY(placed.show());

    QCOMPARE(log.text(), "Setting window/geometry rejected (not a window's place): the desktop "
                         "places the window; the text is kept under window/geometry/rejected\n");
    QCOMPARE(placed.settings.value("window/geometry/rejected").toString(), text);
    QCOMPARE(placed.window.geometry(), unplaced.geometry());
}

#ifdef Q_OS_UNIX
// The program's settings are a KeptSettings, whose QSettings the thermal policy writes from its
// own thread: the placement writes through a QSettings of its own, and still reaches the file.
void TestWindowPlacement::thePlaceReachesTheKeptSettingsFileAtOnce() {
    const QTemporaryDir folder;
    const QString path = folder.filePath("quorvent.conf");
    const KeptSettings kept(path);
    kept.settings()->setValue("lastMode", "Custom");
    QWidget window;
    window.setFixedSize(WINDOW_SIZE);
    const WindowPlacement placement(window, kept.settings());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.setGeometry(QRect(QPoint(40, 30), WINDOW_SIZE));

    window.hide();

    const QByteArray content = contentOf(path);
    QVERIFY2(content.contains("geometry=@Rect(40 30 300 200)"), content);
    QVERIFY2(content.contains("lastMode=Custom"), content);
}
#endif

QTEST_MAIN(TestWindowPlacement)
#include "tst_WindowPlacement.moc"
