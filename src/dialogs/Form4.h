#pragma once

#include <QDialog>

struct AppContext;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The environment settings dialog: the editor command, how it is told a line to
// start at, and the capture timer.
class Form4 : public QDialog
{
    Q_OBJECT
public:
    explicit Form4(AppContext &ctx, QWidget *parent = nullptr);

    AppContext &ctx;
    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Text2 = nullptr; // "行番号の指定": how the editor is told the line to start at
    QCheckBox *Check1 = nullptr;
    QLineEdit *Text3 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;

private:
    void Form_Load();
    void Text1_Change();
    void Check1_Click();
    void Command1_Click();
    void Command3_Click();

    QString proposedFor_; // the family of the known editor whose form the field last took
};
