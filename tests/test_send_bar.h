#pragma once
// What a send animation's bar looks like on the screen: the control's pixels
// where the bar is now, grabbed as the window shows them (the bar is painted
// by the control's track, not by a widget of its own). GUI thread only.

#include "elements/uSendAnimation.h"

#include <QImage>
#include <QWidget>

// The control's pixels at the bar's place; a null image when the control's
// track is gone.
inline QImage SendBarPicture(const TAnim &anim)
{
    if (!anim.Track || !anim.Track->parentWidget())
        return {};
    return anim.Track->parentWidget()->grab(anim.Place).toImage();
}
