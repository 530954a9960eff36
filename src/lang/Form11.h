#pragma once

#include <QDialog>

struct AppContext;
class QComboBox;
class QLabel;
class QPushButton;

// The version dialog: the program's name, version and copyright, and the
// version of every language file next to the executable.
class Form11 : public QDialog
{
    Q_OBJECT
public:
    explicit Form11(AppContext &ctx, QWidget *parent = nullptr);

    AppContext &ctx;
    QLabel *Picture1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *Combo1 = nullptr;
    QPushButton *Command1 = nullptr;

private:
    void Form_Load();
};

// The picture of the program, beside the executable.
QString ProgramPicturePath(const QString &exeDir);
