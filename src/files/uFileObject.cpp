/*
 * Storage for the index and object pointers that every section entry reads before calling its
 * accessors.
 */
#include "files/uFileObject.h"

int EEIndex = 0;
TFileObject *CurrentFileObject = nullptr;
TFileObject *CopySource = nullptr;
TFileObject *CopyDest = nullptr;
