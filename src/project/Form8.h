#pragma once

#include <QDialog>

struct AppContext;
class QLabel;
class QLineEdit;
class QPushButton;

// The new file dialog. "作成" creates the file empty and puts its path into NewFN.
class Form8 : public QDialog
{
    Q_OBJECT
public:
    explicit Form8(AppContext &ctx, QWidget *parent = nullptr);

    AppContext &ctx;
    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

private:
    void Command1_Click();
    bool MayEmpty(const QString &path);
};
