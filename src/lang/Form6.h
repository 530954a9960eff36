#pragma once

#include "util/KeyedCollection.h"

#include <QDialog>

struct AppContext;
class QListWidget;
class QPushButton;

// The language selection dialog, first step of a new project. "次へ" sets
// LangName and LangFile (the bare file name); a cancel touches neither.
class Form6 : public QDialog
{
    Q_OBJECT
public:
    explicit Form6(AppContext &ctx, QWidget *parent = nullptr);

    AppContext &ctx;
    QListWidget *List1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command3 = nullptr;

private:
    void Form_Load();
    void Command1_Click();

    KeyedCollection<QString> LangFileByName;
};
