/*
 * Covers the services around the program: the shipped icon, the message boxes, the exit after an
 * error and the periodic timer. A modal box holds up its caller, so a watcher set up beforehand
 * records what it showed. The error exit ends its process, so it runs in a child program whose
 * exit status and output are inspected.
 */
#include "AppIcon.h"
#include "Dialogs.h"
#include "ModalBoxWatcher.h"
#include "QPeriodic.h"
#include "ResourcePath.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestAppServices : public QObject {
    Q_OBJECT

private slots:
    void iconIsShippedInsideTheProgram();
    void windowIconIsTheGaugeAtEverySize_data();
    void windowIconIsTheGaugeAtEverySize();
    void alertShowsItsTexts_data();
    void alertShowsItsTexts();
    void errorExitEndsWithStatusOne_data();
    void errorExitEndsWithStatusOne();
    void periodicRunsBetweenStartAndStop();
};

void TestAppServices::iconIsShippedInsideTheProgram() {
    QTemporaryDir elsewhere;
    // Moves to an empty directory, so that the icon can be found only if its path does not depend
    // on the working directory.
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    QVERIFY(QFileInfo(resourcePath()).isDir());
    QCOMPARE(resourcePath(), QDir(resourcePath("")).filePath("."));
    const QImage icon(resourcePath(GUI_ICON));
    QCOMPARE(icon.size(), QSize(256, 256));
    QVERIFY(!QFileInfo::exists(QDir(elsewhere.path()).filePath(GUI_ICON)));
}

void TestAppServices::windowIconIsTheGaugeAtEverySize_data() {
    QTest::addColumn<int>("side");
    for (const int side : {16, 24, 32, 48, 64, 256})
        QTest::addRow("%d px", side) << side;
}

void TestAppServices::windowIconIsTheGaugeAtEverySize() {
    QFETCH(int, side);
    const QIcon icon = appIcon();
    QVERIFY(icon.availableSizes().contains(QSize(16, 16)));
    QVERIFY(icon.availableSizes().contains(QSize(48, 48)));

    // Compared with the shipped picture of the same design, brought to the same size.
    const QImage drawn =
        icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage designed = QImage(resourcePath(GUI_ICON))
                                .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32);
    // Has to hold before the loops, which read `side` pixels each way from the drawn image.
    QCOMPARE(drawn.size(), QSize(side, side));
    int differing = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QColor a = drawn.pixelColor(x, y);
            const QColor b = designed.pixelColor(x, y);
            const int distance = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                                 std::abs(a.blue() - b.blue()) + std::abs(a.alpha() - b.alpha());
            // A pixel differs when its four channel distances add up to more than 96 out of 1020.
            // The test allows one percent of the pixels plus 8: 2 + 8 = 10 at 16 px, 655 + 8 = 663
            // at 256 px.
            differing += distance > 96 ? 1 : 0;
        }
    }
    // Edges smooth differently, a few pixels at most; a band out of place shows in many.
    QCOMPARE_LE(differing, side * side / 100 + 8);
}

void TestAppServices::alertShowsItsTexts_data() {
    QTest::addColumn<QString>("message2");
    QTest::addColumn<QMessageBox::Icon>("type");

    QTest::newRow("with informative text")
        << "Thermal mode has been reset" << QMessageBox::Information;
    QTest::newRow("without") << QString() << QMessageBox::Warning;
    // A null and an empty second message both have to leave the informative text empty.
    QTest::newRow("empty") << "" << QMessageBox::Critical;
}

void TestAppServices::alertShowsItsTexts() {
    QFETCH(QString, message2);
    QFETCH(QMessageBox::Icon, type);
    ModalBoxWatcher watcher;

    alert("Mode changed", "Main text", message2, type);

    QVERIFY(watcher.seen);
    QCOMPARE(watcher.seen->title, "Mode changed");
    QCOMPARE(watcher.seen->text, "Main text");
    QCOMPARE(watcher.seen->informativeText, message2.isEmpty() ? QString() : message2);
    QCOMPARE(watcher.seen->icon, type);
    QVERIFY(watcher.seen->hasWindowIcon);
    QCOMPARE(watcher.seen->buttonCount, 1);
}

// `box` is a line the child writes to standard error, with fields joined by bars; the handler row
// has an empty third field.
void TestAppServices::errorExitEndsWithStatusOne_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("box");

    QTest::newRow("timer") << "timer"
                           << "Oh-oh|Failed in a timer|Program is terminated|3";
    QTest::newRow("handler") << "handler"
                             << "Oh-oh|Failed in a handler||3";
    QTest::newRow("before the event loop") << "startup"
                                           << "Oh-oh|Failed at start|Program is terminated|3";
}

void TestAppServices::errorExitEndsWithStatusOne() {
    QFETCH(QString, where);
    QFETCH(QString, box);
    QProcess child;
    // Located from the application directory, because an earlier test changes the working
    // directory.
    child.start(QCoreApplication::applicationDirPath() + "/ErrorExitChild", {where});

    QVERIFY(child.waitForFinished(30000));

    // A crash would also end the child, so the kind of exit is checked before the code.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    // Windows writes its text-mode line ends.
    QCOMPARE(child.readAllStandardOutput().replace("\r\n", "\n"), "log line before the box\n");
    const QStringList reports =
        QString(child.readAllStandardError().replace("\r\n", "\n")).split('\n');
    // Searched for among all lines, as standard error may carry other messages too.
    QVERIFY2(reports.contains(box), qPrintable(reports.join('\n')));
}

void TestAppServices::periodicRunsBetweenStartAndStop() {
    int calls = 0;
    QObject owner;
    // The callback holds a reference to `calls`, which is declared first and so outlives the timer
    // object.
    QPeriodic periodic(&owner, 20, [&calls] { ++calls; });

    // Three intervals of 20 ms pass without a call, so construction alone does not start it.
    QTest::qWait(60);
    QCOMPARE(calls, 0);

    periodic.start();
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 3, 5000);
    periodic.stop();
    const int atStop = calls;
    QTest::qWait(100);
    QCOMPARE(calls, atStop);
}

// An application object is needed here for the boxes, icons and timers.
QTEST_MAIN(TestAppServices)
#include "tst_AppServices.moc"
