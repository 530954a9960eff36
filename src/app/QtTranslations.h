#pragma once

class QCoreApplication;

// Puts Qt's own texts (standard buttons, file dialogs) into Japanese, so that the
// dialogs Qt draws match the rest of the user interface. Returns false when Qt's
// Japanese catalogue is not installed; Qt's texts then stay in English.
bool InstallJapaneseQtTranslations(QCoreApplication &app);
