/*
 * Checks the window's language under several locales. Each test calls installFor first, so the
 * default locale and the translators change before any widget is built. initTestCase records the
 * texts of a window built before any test installs a locale. theMainWindowSpeaksPolish compares
 * the Polish window against that record key by key. Prompts are recorded by PromptScript, and the
 * export check writes into an in-memory buffer from a small project made in the temporary
 * directory.
 */
#include "app/helvora.h"
#include "app/startup.h"
#include "export/exportwriter.h"
#include "fileio/filecheck.h"
#include "promptscript.h"
#include "store/projectdbhelper.h"
#include "video/videosource.h"

#include <QAction>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QSurfaceFormat>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTranslator>
#include <QtTest>

// The window under an English and a Polish locale: counted texts read as
// English words; in Polish the window's texts, Qt's own and the user guide
// are Polish, the files it exports are not.
class TestLanguage : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // The window's texts by object name: menu titles, commands, tab titles.
    static QMap<QString, QString> windowTexts(Helvora &w)
    {
        // Object names are the keys, so the Polish and English maps line up entry by entry.
        // Objects without a name are skipped, and a later insert under a name already present
        // replaces the earlier text.
        QMap<QString, QString> texts;
        for (QAction *action : w.findChildren<QAction *>())
            if (!action->objectName().isEmpty())
                texts.insert(action->objectName(), action->text());
        for (QMenu *menu : w.findChildren<QMenu *>())
            if (!menu->objectName().isEmpty())
                texts.insert(menu->objectName(), menu->title());
        auto *tabs = w.findChild<QTabWidget *>("tabsWidget");
        for (int i = 0; i < tabs->count(); ++i)
            texts.insert(QStringLiteral("tab%1").arg(i), tabs->tabText(i));
        return texts;
    }

    // Texts of a window built in initTestCase, before any locale is installed;
    // theMainWindowSpeaksPolish compares against them.
    QMap<QString, QString> english;

    static void installFor(const QLocale &locale)
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        // Only translators that are children of the application object are removed and deleted, so
        // the next locale's catalogue is not layered over the previous test's.
        for (QTranslator *old : app->findChildren<QTranslator *>()) {
            QCoreApplication::removeTranslator(old);
            delete old;
        }
        // Set first so that installTranslators, called next, sees the new default locale.
        QLocale::setDefault(locale);
        installTranslators(*app);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        {
            Helvora w;
            english = windowTexts(w);
        }
        // A lower bound: an empty or nearly empty map would let the comparison in
        // theMainWindowSpeaksPolish pass without checking anything.
        QVERIFY(english.size() > 10);
    }

    void countedTextsReadAsEnglishWords_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedKingdom);
        // A language without a catalogue of its own reads the sources' English.
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    }

    void countedTextsReadAsEnglishWords()
    {
        QFETCH(QLocale, locale);
        installFor(locale);
        // The %n form picks singular or plural by the count: 1 gives the singular, 0 and 2 the
        // plural, in both rows.
        const auto stored = [](int n) {
            return QCoreApplication::translate("SamplesTab", "%n samples stored", nullptr, n);
        };
        QCOMPARE(stored(1), QStringLiteral("1 sample stored"));
        QCOMPARE(stored(2), QStringLiteral("2 samples stored"));
        QCOMPARE(stored(0), QStringLiteral("0 samples stored"));
        QCOMPARE(QCoreApplication::translate("ProjectStore", "remove %n plants", nullptr, 1),
                 QStringLiteral("remove 1 plant"));
    }

    void qtsOwnTextsArePolish()
    {
        installFor(QLocale(QLocale::Polish, QLocale::Poland));
        QCOMPARE(uiLanguage(), QStringLiteral("pl_PL"));
        // Close is one of Qt's standard buttons, so its text comes from Qt's own catalogue; the
        // ampersand that marks the shortcut is removed before comparing.
        QDialogButtonBox box(QDialogButtonBox::Close);
        QCOMPARE(box.button(QDialogButtonBox::Close)->text().remove(QLatin1Char('&')),
                 QStringLiteral("Zamknij"));
        QFileDialog files;
        // Without this option the platform's dialog may be used, and the Qt widget named
        // lookInLabel would not exist.
        files.setOption(QFileDialog::DontUseNativeDialog);
        auto *lookIn = files.findChild<QLabel *>(QStringLiteral("lookInLabel"));
        QVERIFY(lookIn);
        QCOMPARE(lookIn->text(), QStringLiteral("Szukaj w:"));
    }

    void theUserGuideIsPolish()
    {
        installFor(QLocale(QLocale::Polish, QLocale::Poland));
        Helvora w;
        w.show();
        w.findChild<QAction *>("actionUserGuide")->trigger();
        auto *guide = w.findChild<QTextBrowser *>("guideBrowser");
        QVERIFY(guide && guide->isVisible());
        QFile source(QStringLiteral(HELVORA_SOURCE_DIR "/docs/guide.pl.md"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QTextDocument expected;
        // The Polish guide from the source tree is rendered from Markdown here too, so the plain
        // texts must match exactly. The phrases below confirm that this file is itself Polish.
        expected.setMarkdown(QString::fromUtf8(source.readAll()));
        QCOMPARE(guide->toPlainText(), expected.toPlainText());
        QVERIFY(guide->toPlainText().startsWith(QStringLiteral("Podręcznik użytkownika")));
        // The angle of a cycle is axial, in Polish too.
        QVERIFY(guide->toPlainText().contains(QStringLiteral("Kąt jest osiowy")));
    }

    void theMainWindowSpeaksPolish()
    {
        installFor(QLocale(QLocale::Polish, QLocale::Poland));
        Helvora w;
        QCOMPARE(w.findChild<QMenu *>("menuFile")->title(), QStringLiteral("Plik"));
        QCOMPARE(w.findChild<QAction *>("actionOpenProject")->text(), QStringLiteral("Otwórz projekt"));
        // Every menu, command and tab has a Polish text of its own; only the
        // language names are written in their own language.
        const QStringList untranslated{"actionLanguageEnglish", "actionLanguagePolish"};
        const QMap<QString, QString> polish = windowTexts(w);
        // Equal key lists mean the Polish window has exactly the same named menus, commands and
        // tabs as the English one.
        QCOMPARE(polish.keys(), english.keys());
        for (auto it = polish.cbegin(); it != polish.cend(); ++it) {
            // Entries that are empty in English have nothing to translate and are skipped. Every
            // other text must differ from its English form, and a failure names the key and the
            // Polish text.
            if (untranslated.contains(it.key()) || english.value(it.key()).isEmpty())
                continue;
            QVERIFY2(it.value() != english.value(it.key()),
                     qPrintable(it.key() + QStringLiteral(": ") + it.value()));
        }
    }

    // The reasons the layers below the window give (a project or a video
    // that cannot be opened, an output that cannot be written) and the file
    // dialogs' filters read in Polish in a Polish window.
    void reasonsAndFiltersArePolish()
    {
        installFor(QLocale(QLocale::Polish, QLocale::Poland));
        QCOMPARE(VideoSource::describe(VideoSource::OpenResult::CannotOpen),
                 QStringLiteral("nie można otworzyć (brak pliku, nie da się go odczytać lub to nieznany typ "
                                "pliku)"));
        QString error;
        // A directory given as the output path is refused. The reason must start with the Polish
        // phrase and end with the marker for a directory.
        QVERIFY(fileio::checkOutputPath(dir.path(), {}, &error));
        QVERIFY2(error.startsWith(QStringLiteral("nie można zapisać")) &&
                     error.endsWith(QStringLiteral("(katalog)")),
                 qPrintable(error));

        // Records the window's prompts in requests; it exists before the window is built and
        // outlives every prompt below.
        PromptScript prompts;
        Helvora w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w, 60000));
        // A project path that does not exist must raise a prompt whose text gives the Polish
        // reason.
        w.openChosenProject(dir.filePath(QStringLiteral("missing.db")));
        QVERIFY(!prompts.requests.isEmpty());
        QVERIFY2(prompts.requests.last().text.contains(QStringLiteral("nie ma takiego pliku projektu")),
                 qPrintable(prompts.requests.last().text));
        // File > Open project: the filter of the file dialog.
        prompts.requests.clear();
        w.findChild<QAction *>("actionOpenProject")->trigger();
        QCOMPARE(prompts.requests.size(), 1);
        QCOMPARE(prompts.requests[0].filter, QStringLiteral("Plik projektu (*.db)"));
    }

    void exportedFilesStayEnglish_data()
    {
        QTest::addColumn<bool>("cycles");
        QTest::addColumn<bool>("excel");
        QTest::newRow("cycles, CSV") << true << false;
        QTest::newRow("cycles, Excel") << true << true;
        QTest::newRow("samples, CSV") << false << false;
        QTest::newRow("samples, Excel") << false << true;
    }

    void exportedFilesStayEnglish()
    {
        QFETCH(bool, cycles);
        QFETCH(bool, excel);
        installFor(QLocale(QLocale::Polish, QLocale::Poland));
        // The Polish catalogue is in use.
        QVERIFY(QCoreApplication::translate("Helvora", "File") != QLatin1String("File"));

        ProjectDBHelper *db = ProjectDBHelper::instance();
        // The data tag names the project file, so each row writes a fresh project of its own, e.g.
        // "pcycles, CSV.db".
        QVERIFY(!db->open(dir.filePath(QStringLiteral("p%1.db").arg(QTest::currentDataTag())), true));
        QVERIFY(!db->createTables());
        QSqlQuery q;
        // One plant with id 1 at origin (0, 0), then four samples at frames 0 to 3. Each has x
        // equal to its frame and y 2, with dates 60 seconds apart starting at 1700000000.
        QVERIFY(q.exec("insert into plants (id, name, xorigin, yorigin) values (1, 'p', 0, 0)"));
        // Two samples per cycle: too few for an ellipse.
        for (int frame = 0; frame < 4; ++frame)
            QVERIFY(q.exec(QStringLiteral("insert into samples (x, y, frame, date, plantid) values "
                                          "(%1, 2, %1, %2, 1)")
                               .arg(frame)
                               .arg(1700000000 + 60 * frame)));

        ExportLayout layout;
        layout.type = excel ? ExportFileType::Excel : ExportFileType::Csv;
        layout.headers = true;
        QBuffer out;
        QVERIFY(out.open(QIODevice::WriteOnly));
        QStringList headers;
        if (cycles) {
            CycleColumns columns;
            columns.fill(true);
            // Two cycles, frames 0–1 and 2–3, each with only two samples; the C locale is passed
            // rather than the Polish default.
            QVERIFY(!exportwriter::writeCycles(out, layout, columns, 1, {{0, 1}, {2, 3}}, QLocale::c()));
            headers = exportwriter::cycleHeaderNames();
            headers.replace(CycLength, "Length (px)");
            headers.replace(CycRate, "Rate (px min-1)");
        } else {
            SampleColumns columns;
            columns.fill(true);
            QVERIFY(!exportwriter::writeSamples(out, layout, columns, 1, 0, 3, QLocale::c()));
            headers = exportwriter::sampleHeaderNames();
        }
        const QString text = QString::fromLatin1(out.data());
        // Only the header row is searched: in Excel output, the text before the first row end; in
        // CSV, the first line, where each name must be quoted.
        const QString first = excel ? text.section("</tr>", 0, 0) : text.section('\n', 0, 0);
        for (const QString &header : headers) {
            QVERIFY2(first.contains(excel ? "<td>" + header + "</td>" : '"' + header + '"'),
                     qPrintable(first));
            // Each header must also come back unchanged from the export dialog's translation
            // context, so the Polish catalogue does not turn it into Polish there.
            QVERIFY(QCoreApplication::translate(cycles ? "CyclesExportDialog" : "SamplesExportDialog",
                                                header.toUtf8()) == header);
        }
        // With two samples per cycle the fit cannot succeed, and that outcome must be written in
        // English.
        if (cycles)
            QVERIFY2(text.contains("fit failed"), qPrintable(text));
        db->close();
    }
};

int main(int argc, char *argv[])
{
    // The surface format is set before the application object exists, so every window the tests
    // build gets the compatibility profile.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    TestLanguage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_language.moc"
