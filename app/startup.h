#pragma once

class QApplication;

// Loads and installs the toolkit's and the program's translators for the
// system locale; a catalogue that is missing is skipped silently.
void installTranslators(QApplication &app);
