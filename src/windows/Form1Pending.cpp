// Procedures of the main window that are not built yet. Each one moves to the
// file of its subsystem when it is implemented; this file then goes away.
#include "windows/Form1.h"

