#pragma once
// A flat picture button of the tool bars: a panel without bevels that shows
// its picture and lights up while hovered and pressed.

#include "core/uTypes.h"

#include <QImage>
#include <QWidget>

class TIconButton : public QWidget
{
    Q_OBJECT
public:
    explicit TIconButton(QWidget *owner = nullptr);

    // Panel colour; the default colour means the palette's window colour.
    TColor Color() const { return PanelColor; }
    void SetColor(TColor c);

    const QImage &Picture() const { return Pic; }
    void SetPicture(const QImage &pic);
    // Transparent colour of the picture; the default colour means the
    // button's own colour.
    TColor Alpha() const { return AlphaColor; }
    void SetAlpha(TColor c);

    bool Lowered() const { return BevelLowered; }
    // The picture prepared at the button's size minus 2 in each direction.
    const QImage &ButtonBitmap() const { return Bitmap; }

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    void RebuildBitmap();

    TColor PanelColor = clDefault;
    QImage Pic;
    TColor AlphaColor = 0x00FF00;
    QImage Bitmap;
    TColor ColorBeforeHover = clDefault;
    TColor ColorBeforePress = clDefault;
    bool BevelLowered = false;
    bool Down = false;
};
