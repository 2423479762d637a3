#pragma once
// Two plain widgets of the main window: a filled rectangle with an outline
// and a panel with a fill colour. GUI thread.

#include "core/uTypes.h"

#include <QWidget>

#include <functional>

// A plain rectangle with a fill and a one-pixel outline (the status light,
// the console colour fields).
class TColorShape : public QWidget
{
    Q_OBJECT
public:
    explicit TColorShape(QWidget *parent);

    TColor BrushColor() const { return FBrush; }
    void SetBrushColor(TColor c);
    TColor PenColor() const { return FPen; }
    void SetPenColor(TColor c);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

public:
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;

private:
    TColor FBrush = clWhite;
    TColor FPen = clBlack;
};

// A panel with a plain fill colour (the ribbon pages, the flash strips, the
// activity light).
class TColorPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TColorPanel(QWidget *parent, TColor color = clDefault);

    TColor Color() const { return FColor; }
    void SetColor(TColor c);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TColor FColor;
};
