#pragma once
// The small pictures of the file, ribbon and mode-bar buttons of the main
// window, drawn by the program itself. GUI thread.

#include <QImage>

enum TGlyph {
    glNew,
    glOpen,
    glSaveAs,
    glSave,
    glExtras,
    glConnect,
    glDisconnect,
    glReset,
    glSend,
    glWindow,
    glFullScreen,
    glDelete,
    glAdd,
    glList,
    glPicture,
    glHelp,
    glFont,
    glFile,
    glTest,
    glClose,
    glLeave,
    glNone
};

// The picture g, size x size pixels on a transparent ground; glNone gives an
// empty picture.
QImage DrawGlyph(TGlyph g, int size);
