/*
 * Runs lupdate over the translated source folders into a scratch catalogue, then checks it against
 * a committed .ts file. readCatalogue turns both files into Entry lists, and key() joins each
 * entry's context, source and comment into one string. The test reports any committed entry left
 * unfinished and any collected text whose key is not among the finished committed ones. The
 * English row checks only texts with plural forms, through lupdate's -pluralonly.
 */
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// The catalogues against the sources: lupdate collects every text the
// program shows into a scratch catalogue; each must be in the committed
// Polish one, translated (not unfinished, not empty), and each counted text
// ("%n samples") in the English one, with its singular and plural forms.
namespace {

// One message of a .ts file.
struct Entry
{
    QString context;
    QString source;
    QString comment;
    bool finished = false; // translated, every plural form not empty
    bool counted = false;  // a text with %n and plural forms
};

// Returns true on failure with the reason in error; entries appended before the failure stay in
// the list.
bool readCatalogue(const QString &path, QList<Entry> &entries, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return true;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Entry entry;
    bool inMessage = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            // Only a name element outside a message is taken as the context of the messages that
            // follow.
            if (name == QLatin1String("name") && !inMessage) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                inMessage = true;
                // Each message starts as finished and is counted when its numerus attribute is
                // "yes"; any failing part below clears finished.
                entry = Entry{context, QString(), QString(), true,
                              xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes")};
            } else if (inMessage && name == QLatin1String("source")) {
                entry.source = xml.readElementText();
            } else if (inMessage && name == QLatin1String("comment")) {
                entry.comment = xml.readElementText();
            } else if (inMessage && name == QLatin1String("translation")) {
                const QString type = xml.attributes().value(QLatin1String("type")).toString();
                // These types mark text that is not in use, so it counts as unfinished even when
                // it has text.
                if (type == QLatin1String("unfinished") || type == QLatin1String("vanished") ||
                    type == QLatin1String("obsolete"))
                    entry.finished = false;
                const bool plural = entry.counted;
                // A plain translation is read whole, child elements included, and is unfinished
                // when empty; a counted one is left open so that each numerusform child is checked
                // below.
                if (!plural) {
                    if (xml.readElementText(QXmlStreamReader::IncludeChildElements).isEmpty())
                        entry.finished = false;
                }
            } else if (inMessage && name == QLatin1String("numerusform")) {
                if (xml.readElementText().isEmpty())
                    entry.finished = false;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // The entry is added only when its message ends, once every part has been seen.
            inMessage = false;
            entries.append(entry);
        }
    }
    if (xml.hasError()) {
        *error = xml.errorString();
        return true;
    }
    return false;
}

QString key(const Entry &e)
{
    // The 0x1f separator keeps the parts from running together: context "a" with source "bc" and
    // context "ab" with source "c" give different keys.
    return e.context + QLatin1Char('\x1f') + e.source + QLatin1Char('\x1f') + e.comment;
}

} // namespace

class TestCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyTextIsTranslated_data()
    {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<bool>("countedOnly");
        // Each row names a committed catalogue and whether only counted texts are checked.
        QTest::newRow("Polish") << QStringLiteral(HELVORA_SOURCE_DIR "/resources/translations/helvora_pl.ts")
                                << false;
        QTest::newRow("English, the counted texts")
            << QStringLiteral(HELVORA_SOURCE_DIR "/resources/translations/helvora_en.ts") << true;
    }

    void everyTextIsTranslated()
    {
        QFETCH(QString, catalogue);
        QFETCH(bool, countedOnly);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString collected = scratch.filePath(QStringLiteral("collected.ts"));
        // Obsolete messages and source locations are left out, so the scratch catalogue holds only
        // the texts the sources use now.
        QStringList arguments{QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                              QStringLiteral("none")};
        if (countedOnly)
            arguments << QStringLiteral("-pluralonly");
        // The folders come as one comma-separated list.
        arguments << QStringLiteral(HELVORA_TRANSLATED_DIRS).split(QLatin1Char(','));
        arguments << QStringLiteral("-ts") << collected;
        QProcess lupdate;
        lupdate.setWorkingDirectory(QStringLiteral(HELVORA_SOURCE_DIR));
        lupdate.start(QStringLiteral(HELVORA_LUPDATE), arguments);
        // Waits up to two minutes for lupdate to finish.
        QVERIFY(lupdate.waitForFinished(120000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

        QList<Entry> found;
        QList<Entry> committed;
        QString error;
        QVERIFY2(!readCatalogue(collected, found, &error), qPrintable(error));
        QVERIFY2(!readCatalogue(catalogue, committed, &error), qPrintable(error));
        // A floor on the number of texts found, so a scan that picks up nothing cannot pass.
        QVERIFY(found.size() > (countedOnly ? 10 : 100));

        QSet<QString> done;
        QStringList problems;
        for (const Entry &e : committed) {
            // English is the language of the sources: only the counted
            // texts need forms of their own.
            if (countedOnly && !e.counted)
                continue;
            // An unfinished committed text is reported here and, when lupdate still finds it,
            // again as not translated below.
            if (e.finished)
                done.insert(key(e));
            else
                problems << QStringLiteral("unfinished or empty: %1: \"%2\"").arg(e.context, e.source);
        }
        for (const Entry &e : found)
            if (!done.contains(key(e)))
                problems << QStringLiteral("not translated: %1: \"%2\"").arg(e.context, e.source);
        // Lines name only context and source, so entries that differ only in comment can give the
        // same line; each line is listed once.
        problems.removeDuplicates();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

// Runs the test without a GUI application.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
