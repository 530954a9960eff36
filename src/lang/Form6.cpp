/*
 * Fills a list with the languages that the language files name and writes the chosen one into the
 * context. The constructor builds the widgets and loads the list in one go, so the dialog is
 * complete before it is shown. LangFileByName ties the two halves together: loading maps each
 * listed name to its file, and accepting looks the selected name up again.
 */
#include "lang/Form6.h"

#include "app/AppContext.h"
#include "dialogs/DialogSupport.h"
#include "lang/LanguageFiles.h"
#include "platform/MessageBoxService.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

Form6::Form6(AppContext &context, QWidget *parent)
    : QDialog(parent, FixedDialogFlags), ctx(context)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("言語選択"));
    List1 = Named(new QListWidget(this), "List1");
    QFont listFont = List1->font();
    listFont.setPointSizeF(11.25);
    List1->setFont(listFont);
    Command1 = Named(new QPushButton(QStringLiteral("次へ"), this), "Command1");
    Command1->setDefault(true);
    Command3 = Named(new QPushButton(QStringLiteral("キャンセル"), this), "Command3");
    Command3->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(List1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command3);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, &Form6::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &QDialog::reject);
    Form_Load();
    setFixedSize(sizeHint());
}

void Form6::Form_Load()
{
    for (const LanguageFileInfo &language : ReadLanguageFiles(ctx)) {
        // A language needs a name of its own: a file without one, or repeating
        // one already listed, cannot be told apart in the list and is left out.
        if (language.Lang.isEmpty())
            continue;
        // A repeated name yields no slot, so the file read first keeps it; the user's folder is
        // read before the program's.
        const auto fileName = LangFileByName.Add(language.Lang);
        if (!fileName)
            continue;
        *fileName = language.FileName;
        List1->addItem(language.Lang);
    }
    if (List1->count() > 0) {
        List1->setCurrentRow(0);
        return;
    }
    // This box opens while the constructor is still running, before the dialog is shown.
    ctx.messages->Show(MsgIcon::Error, MsgButtons::Ok, QString(),
                       QStringLiteral("言語設定ファイルが見つかりませんでした"));
    Command1->setEnabled(false);
}

void Form6::Command1_Click()
{
    const QListWidgetItem *selected = List1->currentItem();
    if (!selected)
        return;
    ctx.LangName = selected->text();
    // The lookup finds an entry because a row is added only after its name went into the map.
    ctx.LangFile = *LangFileByName.Item(ctx.LangName);
    accept();
}
