#pragma once

#include <QObject>

class Form1;

// The toolbar menu of "表示": showing the bands, the texts under the language
// toolbar's buttons and the customize dialog, with what is kept per language.
class ToolbarDisplay : public QObject
{
    Q_OBJECT
public:
    explicit ToolbarDisplay(Form1 &form);

    static const QString Company;
    static const QString Product;

private:
    void OnGengoView();
    void OnGengoViewStr();
    void OnGengoCustom();
    void OnUserView();

    Form1 &form1;
};
