#include "app/startup.h"

#include "app/helvora.h"
#include "app/usersettings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QTranslator>

QString uiLanguage()
{
    const QSettings settings(QLatin1String(usersettings::kOrganization),
                             QLatin1String(usersettings::kApplication));
    const QString chosen = settings.value(QStringLiteral("language")).toString();
    // The default locale is the system's unless the program set another.
    return chosen.isEmpty() ? QLocale().name() : chosen;
}

void installTranslators(QApplication &app)
{
    const QString locale = uiLanguage();
    // Numbers and dates in the window read as its language writes them
    // (a language chosen in the Language menu, not only the system's).
    if (QLocale().name() != locale)
        QLocale::setDefault(QLocale(locale));

    // Qt's own texts (file dialogs, standard buttons) from its catalogues,
    // which Debian's qt6-translations-l10n installs.
    auto *qtTranslator = new QTranslator(&app);
    if (qtTranslator->load(QStringLiteral("qtbase_") + locale,
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator);
    else
        delete qtTranslator;

    // Qt 6 reads and writes 8-bit text as UTF-8 throughout; there is no
    // locale codec left to set.

    // The program's texts are written in English; its English catalogue
    // holds the forms of the counted ones ("1 sample", "2 samples"), and is
    // used for every language without a catalogue of its own.
    auto *appTranslator = new QTranslator(&app);
    if (appTranslator->load(QStringLiteral(":/translations/helvora_") + locale) ||
        appTranslator->load(QStringLiteral("helvora_") + locale) ||
        appTranslator->load(QStringLiteral(":/translations/helvora_en")))
        QCoreApplication::installTranslator(appTranslator);
    else
        delete appTranslator;
}

void openProjectFromArguments(Helvora &window, const QStringList &arguments)
{
    if (arguments.size() > 1 && !arguments.at(1).isEmpty())
        window.openChosenProject(arguments.at(1));
}
