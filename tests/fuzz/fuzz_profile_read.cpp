#include "FuzzInput.h"
#include "store/ProfileText.h"

// Any bytes as a profile file: reading never fails, a write of what was read
// reads back the same, and writing it again changes no byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const ProfileText read = ProfileText::Parse(bytes);
    const QByteArray written = read.Serialize();
    const ProfileText reread = ProfileText::Parse(written);
    FUZZ_CHECK(reread.Serialize() == written);
    const QStringList sections = read.SectionNames();
    FUZZ_CHECK(reread.SectionNames() == sections);
    for (const QString &section : sections) {
        for (const QString &key : {QStringLiteral("N"), QStringLiteral("1"), QStringLiteral("EDITOR")}) {
            const QString *before = read.Value(section, key);
            const QString *after = reread.Value(section, key);
            FUZZ_CHECK((before == nullptr) == (after == nullptr));
            FUZZ_CHECK(!before || *before == *after);
            if (before) {
                const QString cut = ProfileText::CutToBytes(*before, read.Encoding(), 255);
                FUZZ_CHECK(before->startsWith(cut));
                FUZZ_CHECK(ProfileText::EncodedSize(cut, read.Encoding()) <= 255);
            }
        }
    }
    return 0;
}
