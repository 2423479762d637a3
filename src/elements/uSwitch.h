#pragma once
// A custom-drawn push control with a released and a pressed look. It keeps
// no logic of its own: its owner handles the clicks and shows the state with
// SetPressed. Two fast clicks arrive as two clicks.

#include <QAbstractButton>
#include <QImage>

class TSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TSwitch(QWidget *owner = nullptr);

    int State = 2; // 1 pressed, 2 released
    QImage ReleasedBitmap;
    QImage PressedBitmap;
    bool Pressed = false;

    void SetPressed(bool b);

    // The two looks at the control's current size.
    void DrawReleased();
    void DrawPressed();

protected:
    void paintEvent(QPaintEvent *) override;
};
