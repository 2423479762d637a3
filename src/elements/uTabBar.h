#pragma once
// The program's own tab strip: a fixed number of custom-drawn tabs, each with
// a prepared normal and selected picture. Only a press on a tab or
// SetTabIndex changes the selection; OnChange then does the page's work.

#include "core/uTypes.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class TTabBar;

class TTabElement : public QWidget
{
    Q_OBJECT
public:
    explicit TTabElement(TTabBar *bar);

    int Index = 0;
    bool Selected = false;
    QString Caption;
    TColor TabColor = 0xFFFFFF;
    QImage NormalBitmap;
    QImage SelectedBitmap;
    // Called on a mouse press with any button.
    std::function<void(TTabElement *)> OnMouseDown;

    // Draws both pictures for the normal size W x H (the selected one is
    // (W + 4) x (H + 4)).
    void DrawBitmaps(int w, int h);
    // Redraws both pictures for the last normal size.
    void RedrawBitmaps();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void changeEvent(QEvent *) override;

private:
    TTabBar *Bar;
    int NormalW = 0, NormalH = 0;
};

class TTabBar : public QWidget
{
    Q_OBJECT
public:
    TTabBar(QWidget *owner, int count);

    std::vector<TTabElement *> Tabs;
    std::vector<int> TabWidths;    // set by the owner before ArrangeTabs
    std::vector<QString> Captions; // set by the owner before ArrangeTabs
    std::function<void(TTabBar *)> OnChange;
    int TabIndex = 0; // read only: change it through SetTabIndex
    const int TabCount;
    std::vector<int> TabLefts;
    QImage BarBitmap;

    // The bar's own colour; the default colour means the palette's window colour.
    void SetColor(TColor c);
    TColor Color() const { return BarColor; }

    void ArrangeTabs();
    void SetTabIndex(int i);
    void SetTabColor(TColor c);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void DrawBarBitmap();
    void TabPress(TTabElement *tab);
    void Deselect(TTabElement *tab);
    void Select(TTabElement *tab);

    TColor BarColor = clDefault;
};
