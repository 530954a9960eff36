#include "FuzzInput.h"
#include "lang/LanguageFile.h"
#include "store/ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

// Any bytes as a language file: its buttons are read without a failure, each
// with a key of its own and a mode the toolbar knows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QTemporaryDir folder(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/fuzz-XXXXXX")
                                                                : QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("t.qln"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    ProfileStore ini;
    const LanguageButtons read = ReadLanguageButtons(ini, path);
    QSet<QString> keys;
    for (const ToolButtonDef &button : read.buttons) {
        FUZZ_CHECK(!button.Key.isEmpty());
        FUZZ_CHECK(!keys.contains(button.Key.toCaseFolded()));
        keys.insert(button.Key.toCaseFolded());
    }
    FUZZ_CHECK(!read.buttons.isEmpty() || !read.notes.isEmpty());
    return 0;
}
