#include "cyclestab.h"

void CyclesTab::dumpFrame() {}
