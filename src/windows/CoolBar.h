#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;
class QToolBar;

// One band of the cool bar: a caption and a child toolbar.
class CoolBarBand : public QWidget
{
    Q_OBJECT
public:
    CoolBarBand(const QString &key, const QString &caption, QToolBar *child, QWidget *parent);

    QString Key() const { return key_; }
    QString Caption() const;
    void SetCaption(const QString &caption);
    QString Tag() const { return tag_; }
    void SetTag(const QString &tag) { tag_ = tag; }
    QToolBar *Child() const { return child_; }
    int MinHeight() const { return minHeight_; }
    void SetMinHeight(int pixels);

private:
    QString key_;
    QString tag_;
    QLabel *caption_;
    QToolBar *child_;
    int minHeight_ = 0;
};

// Bands in one row at the top of the main window's client area.
class CoolBar : public QWidget
{
    Q_OBJECT
public:
    explicit CoolBar(QWidget *parent);

    CoolBarBand *AddBand(const QString &key, const QString &caption, QToolBar *child);
    CoolBarBand *Band(int index) const; // from 1
    CoolBarBand *Band(const QString &key) const;
    // Height the bar wants for its visible bands.
    int PreferredHeight() const;

Q_SIGNALS:
    void HeightChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    QVector<CoolBarBand *> bands_;
    int lastHeight_ = -1;
};
