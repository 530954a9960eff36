/*
 * Edits a toolbar's arrangement as two lists, hidden buttons on the left and shown ones on the
 * right. The constructor fills both from the toolbar's keyed buttons; after that the slots only
 * move items between or within the lists. Each item carries its button's key, and Arrangement
 * reads the keys of the right list from top to bottom. UpdateButtons derives the enabled state of
 * the four move buttons from the current rows and must run after a change to either list.
 */
#include "windows/ToolbarCustomizeDialog.h"

#include "windows/ToolbarArrangement.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

QListWidgetItem *ButtonItem(const QAction *button)
{
    // The caption comes from the "Tag" property rather than the action's text, which
    // Form1::chg_ToolbarStr empties while texts are switched off. Without a tag the key stands in,
    // so that the row is not blank.
    const QString caption = button->property("Tag").toString();
    const QString key = ToolbarArrangement::ButtonKey(button);
    auto *item = new QListWidgetItem(button->icon(), caption.isEmpty() ? key : caption);
    // Arrangement reads the key back from this role; the visible caption may differ from it.
    item->setData(Qt::UserRole, key);
    item->setToolTip(button->toolTip());
    return item;
}

QPushButton *Button(const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QListWidget *List(const char *name)
{
    auto *list = new QListWidget;
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

} // namespace

ToolbarCustomizeDialog::ToolbarCustomizeDialog(const QToolBar *toolbar, QWidget *parent)
    : QDialog(parent), available_(List("availableButtons")), current_(List("currentButtons")),
      add_(Button("addButton", QStringLiteral("追加(&A) →"))),
      remove_(Button("removeButton", QStringLiteral("← 削除(&R)"))),
      up_(Button("upButton", QStringLiteral("上へ(&U)"))),
      down_(Button("downButton", QStringLiteral("下へ(&D)")))
{
    setObjectName(QStringLiteral("ToolbarCustomizeDialog"));
    setWindowTitle(QStringLiteral("ツール バーのカスタマイズ"));

    // Icons of any size show as on the toolbar, so that every row has the same height.
    for (QListWidget *list : {available_, current_})
        list->setIconSize(toolbar->iconSize());
    // isVisible is the action's own flag, so the split matches what ToolbarArrangement::Current
    // would store.
    for (const QAction *button : ToolbarArrangement::KeyedButtons(toolbar))
        (button->isVisible() ? current_ : available_)->addItem(ButtonItem(button));

    auto *moves = new QVBoxLayout;
    moves->addStretch(1);
    for (QPushButton *button : {add_, remove_, up_, down_})
        moves->addWidget(button);
    moves->addStretch(1);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("利用できるボタン:")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("ツール バーのボタン:")), 0, 2);
    grid->addWidget(available_, 1, 0);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(current_, 1, 2);

    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Installing the layout on the dialog gives it ownership of the widgets created above without
    // a parent.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(box);

    connect(add_, &QPushButton::clicked, this, &ToolbarCustomizeDialog::AddSelected);
    connect(remove_, &QPushButton::clicked, this, &ToolbarCustomizeDialog::RemoveSelected);
    // The lambdas supply the step; connected directly, the bool that clicked carries would arrive
    // as step.
    connect(up_, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(available_, &QListWidget::currentRowChanged, this, &ToolbarCustomizeDialog::UpdateButtons);
    connect(current_, &QListWidget::currentRowChanged, this, &ToolbarCustomizeDialog::UpdateButtons);
    connect(available_, &QListWidget::itemDoubleClicked, this, &ToolbarCustomizeDialog::AddSelected);
    connect(current_, &QListWidget::itemDoubleClicked, this, &ToolbarCustomizeDialog::RemoveSelected);
    // The lists were filled before their signals were connected, so the first state has to be set
    // by hand.
    UpdateButtons();
}

QStringList ToolbarCustomizeDialog::Arrangement() const
{
    QStringList keys;
    for (int row = 0; row < current_->count(); ++row)
        keys.append(current_->item(row)->data(Qt::UserRole).toString());
    return keys;
}

// The chosen button goes after the current selection of the toolbar list.
void ToolbarCustomizeDialog::AddSelected()
{
    const int from = available_->currentRow();
    if (from < 0)
        return;
    // No selection gives row -1 and so to == 0, which means append. With row 1 of four selected,
    // the new item goes to row 2 and becomes current, so repeated adding keeps the order in which
    // buttons were chosen.
    const int to = current_->currentRow() + 1;
    // takeItem gives up ownership of the item and insertItem takes it over, so the key and icon
    // travel along.
    current_->insertItem(to > 0 ? to : current_->count(), available_->takeItem(from));
    current_->setCurrentRow(to > 0 ? to : current_->count() - 1);
    // down_ depends on the number of rows, which can change while the current row number stays the
    // same; the signals alone would not report that.
    UpdateButtons();
}

void ToolbarCustomizeDialog::RemoveSelected()
{
    const int from = current_->currentRow();
    if (from < 0)
        return;
    available_->addItem(current_->takeItem(from));
    // Selecting the removed item lets the add button bring it straight back.
    available_->setCurrentRow(available_->count() - 1);
    UpdateButtons();
}

void ToolbarCustomizeDialog::MoveSelected(int step)
{
    const int from = current_->currentRow();
    const int to = from + step;
    if (from < 0 || to < 0 || to >= current_->count())
        return;
    // The target row holds for both directions although the item is taken out first: moving row 0
    // down shifts the old row 1 to 0, and inserting at 1 lands behind it.
    current_->insertItem(to, current_->takeItem(from));
    current_->setCurrentRow(to);
}

void ToolbarCustomizeDialog::UpdateButtons()
{
    const int row = current_->currentRow();
    add_->setEnabled(available_->currentRow() >= 0);
    remove_->setEnabled(row >= 0);
    up_->setEnabled(row > 0);
    // With three rows, row 0 allows only down, row 2 only up and row 1 both; row -1 allows
    // neither.
    down_->setEnabled(row >= 0 && row < current_->count() - 1);
}
