#pragma once

#include <QDialog>

struct AppContext;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The new project dialog. "作成" makes the project file from the template and
// sets ProjectFile and ProjectDir; a cancel leaves ProjectFile as it is.
class Form5 : public QDialog
{
    Q_OBJECT
public:
    explicit Form5(AppContext &ctx, QWidget *parent = nullptr);

    AppContext &ctx;
    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr; // location
    QPushButton *Command1 = nullptr;
    QLabel *Label2_0 = nullptr;
    QLineEdit *Text2 = nullptr; // name
    QLabel *Label3 = nullptr;
    QLabel *Label2_1 = nullptr;
    QLineEdit *Text3 = nullptr; // title
    QCheckBox *Check1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;

private:
    void Text2_Change();
    void Command1_Click();
    void Command2_Click();
    void SetButtonsEnabled(bool enabled);
};
