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
    void alertShowsItsTexts_data();
    void alertShowsItsTexts();
    void errorExitEndsWithStatusOne_data();
    void errorExitEndsWithStatusOne();
    void periodicRunsBetweenStartAndStop();
};

void TestAppServices::iconIsShippedInsideTheProgram() {
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));

    QVERIFY(QFileInfo(resourcePath()).isDir());
    QCOMPARE(resourcePath(), QDir(resourcePath("")).filePath("."));
    const QImage icon(resourcePath(GUI_ICON));
    QCOMPARE(icon.size(), QSize(256, 256));
    QVERIFY(!QFileInfo::exists(QDir(elsewhere.path()).filePath(GUI_ICON)));
}

void TestAppServices::alertShowsItsTexts_data() {
    QTest::addColumn<QString>("message2");
    QTest::addColumn<QMessageBox::Icon>("type");

    QTest::newRow("with informative text")
        << "Thermal mode has been reset" << QMessageBox::Information;
    QTest::newRow("without") << QString() << QMessageBox::Warning;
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
    child.start(QCoreApplication::applicationDirPath() + "/ErrorExitChild", {where});

    QVERIFY(child.waitForFinished(30000));

    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    // Windows writes its text-mode line ends.
    QCOMPARE(child.readAllStandardOutput().replace("\r\n", "\n"), "log line before the box\n");
    const QStringList reports =
        QString(child.readAllStandardError().replace("\r\n", "\n")).split('\n');
    QVERIFY2(reports.contains(box), qPrintable(reports.join('\n')));
}

void TestAppServices::periodicRunsBetweenStartAndStop() {
    int calls = 0;
    QObject owner;
    QPeriodic periodic(&owner, 20, [&calls] { ++calls; });

    QTest::qWait(60);
    QCOMPARE(calls, 0);

    periodic.start();
    QTRY_VERIFY_WITH_TIMEOUT(calls >= 3, 5000);
    periodic.stop();
    const int atStop = calls;
    QTest::qWait(100);
    QCOMPARE(calls, atStop);
}

QTEST_MAIN(TestAppServices)
#include "tst_AppServices.moc"
