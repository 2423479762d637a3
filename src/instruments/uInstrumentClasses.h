#pragma once
// Puts the instrument classes of this library into the class registry, each
// into its fixed slot. Start-up calls it once, before the property pages and
// file sections of all classes are built; a second call changes nothing.

void RegisterInstrumentClasses();
