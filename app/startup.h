#pragma once

#include <QStringList>

class QApplication;

// The language of the window: the one chosen in the Language menu ("en",
// "pl"), otherwise the system's (the default locale's name, "pl_PL").
QString uiLanguage();

// Loads and installs the toolkit's (qtbase_LANG from Qt's translations
// folder) and the program's translators for uiLanguage(); a language the
// program has no catalogue for gets the English one (the forms of counted
// words). A catalogue that is missing is skipped silently.
void installTranslators(QApplication &app);

class Helvora;

// Opens the project named on the command line (the first argument after the
// program), as if it had been chosen in the open dialog. Nothing happens
// without one.
void openProjectFromArguments(Helvora &window, const QStringList &arguments);
