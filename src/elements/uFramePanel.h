#pragma once
// A panel with a two-colour frame (grey outside, white inside).

#include "core/uTypes.h"

#include <QImage>
#include <QWidget>

class TFramePanel : public QWidget
{
    Q_OBJECT
public:
    explicit TFramePanel(QWidget *owner = nullptr);

    // Panel colour; the default colour means the palette's window colour.
    TColor Color() const { return PanelColor; }
    void SetColor(TColor c);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TColor PanelColor = clDefault;
    QImage Bitmap;
};
