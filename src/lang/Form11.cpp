/*
 * Builds a fixed-size dialog in two steps: the constructor creates and lays out empty widgets,
 * then Form_Load fills them from the version constants, a picture on disk and the language files
 * found through the context. The size is taken last, once the contents are known. Pressing OK
 * accepts the dialog.
 */
#include "lang/Form11.h"

#include "app/AppContext.h"
#include "app/Version.h"
#include "dialogs/DialogSupport.h"
#include "lang/LanguageFiles.h"
#include "util/PathUtil.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

QLabel *TextLabel(QWidget *parent, const char *name, const QStringList &families, qreal points,
                  Qt::Alignment alignment)
{
    auto *label = Named(new QLabel(parent), name);
    QFont font = label->font();
    font.setFamilies(families);
    font.setPointSizeF(points);
    font.setBold(true);
    label->setFont(font);
    // Callers pass only the horizontal part; vertical centring is added here for every label.
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

QString ProgramPicturePath(const QString &exeDir)
{
    return PathUtil::AddBackslash(exeDir) + QStringLiteral("icons/quandelory.png");
}

Form11::Form11(AppContext &context, QWidget *parent)
    : QDialog(parent, FixedDialogFlags), ctx(context)
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    Picture1 = Named(new QLabel(this), "Picture1");
    Label1 = TextLabel(this, "Label1", {QStringLiteral("Arial Black"), QStringLiteral("Arial")}, 27.75,
                       Qt::AlignHCenter);
    Label2 = TextLabel(this, "Label2", {}, 14.25, Qt::AlignRight);
    Label3 = TextLabel(this, "Label3", {QStringLiteral("Arial")}, 11.25, Qt::AlignHCenter);
    Combo1 = Named(new QComboBox(this), "Combo1");
    Command1 = Named(new QPushButton(QStringLiteral("OK"), this), "Command1");
    Command1->setDefault(true);

    auto *layout = new QGridLayout(this);
    // Spans rows 0 and 1, so the picture stands beside both Label1 and Label2.
    layout->addWidget(Picture1, 0, 0, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(Label1, 0, 1);
    layout->addWidget(Label2, 1, 1);
    layout->addWidget(Label3, 2, 0, 1, 2);
    layout->addWidget(Combo1, 3, 0, 1, 2);
    layout->addWidget(Command1, 4, 0, 1, 2, Qt::AlignHCenter);

    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    Form_Load();
    // Must follow Form_Load: the size hint depends on the picture and texts set there.
    setFixedSize(sizeHint());
}

void Form11::Form_Load()
{
    const QPixmap picture(ProgramPicturePath(ctx.ExeDir));
    // A picture that is missing or can't be read loads as null; the label then stays empty and the
    // dialog still opens.
    if (!picture.isNull()) {
        Picture1->setPixmap(picture);
        Picture1->setFixedSize(picture.size());
    }
    Label1->setText(Version::ProductName);
    Label2->setText(QStringLiteral("Version %1.%2").arg(Version::Major).arg(Version::Minor));
    Label3->setText(Version::Copyright);
    // Entry 0 is a heading, not a language; selecting it below makes the closed box show what its
    // list holds.
    Combo1->addItem(QStringLiteral("言語ファイルバージョン情報"));
    for (const LanguageFileInfo &language : ReadLanguageFiles(ctx))
        Combo1->addItem(LanguageVersionEntry(language));
    Combo1->setCurrentIndex(0);
    QApplication::beep();
}
