#pragma once
// The tone layer of the signal tones: one tone at a time, given as the
// divisor of the PC speaker's 1193180 Hz clock (0 silences). The program's
// layer drives the console's tone generator (KIOCSOUND) when a console
// device can be opened and answers the call; otherwise it plays a square
// tone of the same frequency on the default audio output, so the tone is
// heard on an ordinary desktop as well. Tests install a layer of their own.
//
// Threads: GUI thread only.

inline constexpr unsigned ToneClock = 1193180;

class TToneLayer
{
public:
    virtual ~TToneLayer() = default;
    // Sounds 1193180 / divisor Hz; 0 silences.
    virtual void Sound(unsigned divisor) = 0;
};

// The layer in use (the program's own unless a replacement is installed).
TToneLayer &ToneLayer();
// Installs a replacement; nullptr puts the program's layer back. The caller
// keeps ownership and uninstalls it before freeing it.
void SetToneLayer(TToneLayer *layer);

// 1193180 divided by the frequency taken as a 16-bit number; 0 for none.
unsigned ToneDivisor(int frequency);
