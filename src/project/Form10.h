#pragma once

#include <QDialog>

struct AppContext;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The project settings dialog: the project's title and its log file. Neither OK
// nor cancel leaves it while the title is empty.
class Form10 : public QDialog
{
    Q_OBJECT
public:
    explicit Form10(AppContext &ctx, QWidget *parent = nullptr);

    // Escape counts as the cancel button.
    void reject() override;

    AppContext &ctx;
    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QCheckBox *Check2 = nullptr;
    QLineEdit *txtLogFileName = nullptr;
    QPushButton *cmdLogFileName = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command4 = nullptr;

private:
    void Form_Load();
    void Check2_Click();
    void cmdLogFileName_Click();
    QString ProposedLogFile() const;
    void Command3_Click();
};
