/*
 * Runs CMake's install step on the build directory into a temporary prefix, then checks what
 * landed there: both executables, the icon, the MIME package, the English and Polish guides and
 * the desktop entry, whose Exec, Icon and MimeType values are compared.
 */
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Installs the built program into a scratch prefix, as a packager would.
class TestInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void installsTheProgramsAndTheDesktopIntegration()
    {
        QTemporaryDir prefix;
        QProcess install;
        install.start(HELVORA_CMAKE, {"--install", HELVORA_BUILD_DIR, "--prefix", prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        // A nonzero exit fails the test with the install's error output as the message.
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

        for (const char *exe : {"bin/helvora", "bin/helvora-cli"}) {
            const QFileInfo info(prefix.filePath(exe));
            QVERIFY2(info.isFile() && info.isExecutable(), exe);
        }
        // A missing file reports size 0, so each of these checks needs the file to exist and be
        // non-empty.
        QVERIFY(QFileInfo(prefix.filePath("share/icons/hicolor/128x128/apps/helvora.png")).size() > 0);
        QVERIFY(QFileInfo(prefix.filePath("share/mime/packages/helvora.xml")).size() > 0);
        QVERIFY(QFileInfo(prefix.filePath("share/doc/Helvora/guide.md")).size() > 0);
        QVERIFY(QFileInfo(prefix.filePath("share/doc/Helvora/guide.pl.md")).size() > 0);

        const QString desktop = prefix.filePath("share/applications/helvora.desktop");
        QVERIFY(QFileInfo::exists(desktop));
        // Read as INI, so its key=value lines can be checked without a desktop-entry parser.
        QSettings entry(desktop, QSettings::IniFormat);
        entry.beginGroup("Desktop Entry");
        QCOMPARE(entry.value("Exec").toString(), QStringLiteral("helvora %f"));
        QCOMPARE(entry.value("Icon").toString(), QStringLiteral("helvora"));
        QVERIFY(entry.value("MimeType").toString().contains("application/x-helvora-project"));
    }
};

// The test only runs a process and reads files, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
