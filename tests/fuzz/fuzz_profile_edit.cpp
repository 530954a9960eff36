#include "FuzzInput.h"
#include "store/ProfileText.h"

#include <QMap>

#include <optional>

// Edits of any file as the store makes them: every value written reads back as
// written, also from the bytes written to disk, and every value an edit did not
// touch reads as it did.
namespace {

// Section and key names as the program writes them: letters, digits, a few
// signs and Japanese; values are anything a line can hold.
QString Name(FuzzInput &input)
{
    static const QString Alphabet = QStringLiteral("ABNSab019_-.日本語エ");
    QString name;
    for (int length = 1 + input.Choice() % 4; length > 0; --length)
        name += Alphabet.at(input.Choice() % Alphabet.size());
    return name;
}

bool FitsOneLine(const QString &text)
{
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(0));
}

// As the store does: a text that CP932 cannot hold turns the file to UTF-8 only
// when none of its bytes would be lost.
bool MayWrite(const ProfileText &text, const QString &written)
{
    return text.Holds(written) || text.MayTurnToUtf8();
}

// What each name written or removed must read as; names in case-folded form,
// as names match without regard to letter case.
using Model = QMap<std::pair<QString, QString>, std::optional<QString>>;

std::pair<QString, QString> Folded(const QString &section, const QString &key)
{
    return {section.toCaseFolded(), key.toCaseFolded()};
}

// Values of names that the edits may not have touched: every section with a few
// keys that the program's files hold.
QList<std::pair<std::pair<QString, QString>, std::optional<QString>>> Untouched(const ProfileText &text)
{
    QList<std::pair<std::pair<QString, QString>, std::optional<QString>>> values;
    for (const QString &section : text.SectionNames())
        for (const QString &key : {QStringLiteral("N"), QStringLiteral("1"), QStringLiteral("EDITOR")}) {
            const QString *value = text.Value(section, key);
            values.append({Folded(section, key), value ? std::optional(*value) : std::nullopt});
        }
    return values;
}

void CheckModel(const ProfileText &text, const Model &model)
{
    for (auto it = model.cbegin(); it != model.cend(); ++it) {
        const QString *value = text.Value(it.key().first, it.key().second);
        FUZZ_CHECK((value != nullptr) == it.value().has_value());
        FUZZ_CHECK(!value || *value == *it.value());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray original = input.Bytes();
    ProfileText text = ProfileText::Parse(original);
    const TextEncoding encoding = text.Encoding();
    Model model;
    for (const auto &[name, value] : Untouched(text))
        model.insert(name, value);
    for (int edits = 0; edits < 8 && !input.AtEnd(); ++edits) {
        const QString section = Name(input);
        const QString key = Name(input);
        switch (input.Choice() % 4) {
        case 0: {
            const QString value = input.Text();
            if (value.isEmpty() || !FitsOneLine(value) || !MayWrite(text, section + key + value))
                break;
            text.SetValue(section, key, value);
            model[Folded(section, key)] = value;
            break;
        }
        case 1:
            text.RemoveKey(section, key);
            model[Folded(section, key)] = std::nullopt;
            break;
        case 2:
            text.RemoveSection(section);
            for (auto it = model.begin(); it != model.end(); ++it)
                if (it.key().first == section.toCaseFolded())
                    it.value() = std::nullopt;
            break;
        case 3: {
            const QString value = input.Text();
            if (!FitsOneLine(value) || !MayWrite(text, section + key + value))
                break;
            text.ReplaceSectionAtEnd(section, {{key, value}});
            for (auto it = model.begin(); it != model.end(); ++it)
                if (it.key().first == section.toCaseFolded())
                    it.value() = std::nullopt;
            model[Folded(section, key)] = value.isEmpty() ? std::nullopt : std::optional(value);
            break;
        }
        }
    }
    CheckModel(text, model);
    // The store does not write bytes that would read back in another encoding.
    const QByteArray written = text.Serialize();
    if (!text.ReadsBackInItsEncoding(written))
        return 0;
    const ProfileText reread = ProfileText::Parse(written);
    CheckModel(reread, model);
    // The encoding stays, but for the one documented step from CP932 to UTF-8.
    const bool utf8Before = encoding != TextEncoding::Cp932;
    const bool utf8After = reread.Encoding() != TextEncoding::Cp932;
    FUZZ_CHECK(utf8After || !utf8Before);
    return 0;
}
