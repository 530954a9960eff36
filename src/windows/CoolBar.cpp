/*
 * Lays bands out in one row and signals when the height they need may have changed. AddBand
 * appends to both bands_ and the layout, so the two keep one order. HeightChanged follows a change
 * of height and each layout request; a receiver can then ask PreferredHeight, which reads size
 * hints and minimum heights, not the bar's present size.
 */
#include "windows/CoolBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolBar>

CoolBarBand::CoolBarBand(const QString &key, const QString &caption, QToolBar *child,
                         QWidget *parent)
    : QWidget(parent), key_(key), tag_(caption), caption_(new QLabel(caption, this)),
      child_(child)
{
    setObjectName(QStringLiteral("band_") + key);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(4);
    caption_->setObjectName(QStringLiteral("caption"));
    layout->addWidget(caption_);
    child_->setParent(this);
    child_->setMovable(false);
    child_->setFloatable(false);
    layout->addWidget(child_);
    layout->addStretch(1);
}

QString CoolBarBand::Caption() const
{
    return caption_->text();
}

void CoolBarBand::SetCaption(const QString &caption)
{
    caption_->setText(caption);
    // Hidden when empty, so that it takes neither room nor spacing in the row.
    caption_->setVisible(!caption.isEmpty());
}

void CoolBarBand::SetMinHeight(int pixels)
{
    minHeight_ = pixels;
    setMinimumHeight(pixels);
    updateGeometry();
}

CoolBar::CoolBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CoolBar1"));
    // Opaque: in SDI mode the panes, not laid out, lie behind it.
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addStretch(1);
}

CoolBarBand *CoolBar::AddBand(const QString &key, const QString &caption, QToolBar *child)
{
    auto *band = new CoolBarBand(key, caption, child, this);
    auto *row = static_cast<QHBoxLayout *>(layout());
    // bands_.size() is the index of the trailing stretch, so the band goes in ahead of it and the
    // stretch keeps the bands together at the start.
    row->insertWidget(bands_.size(), band);
    bands_.append(band);
    return band;
}

CoolBarBand *CoolBar::Band(int index) const
{
    return index >= 1 && index <= bands_.size() ? bands_.at(index - 1) : nullptr;
}

CoolBarBand *CoolBar::Band(const QString &key) const
{
    for (auto *band : bands_)
        if (band->Key() == key)
            return band;
    return nullptr;
}

int CoolBar::PreferredHeight() const
{
    int height = 0;
    // isHidden rather than isVisible: a band that is off screen only because its parent is not
    // shown yet still counts.
    for (auto *band : bands_)
        if (!band->isHidden())
            height = std::max({height, band->sizeHint().height(), band->MinHeight()});
    return height;
}

void CoolBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A change of width alone is not signalled; the start value -1 lets the first resize count.
    if (event->size().height() != lastHeight_) {
        lastHeight_ = event->size().height();
        Q_EMIT HeightChanged();
    }
}

bool CoolBar::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        Q_EMIT HeightChanged();
    return QWidget::event(event);
}
