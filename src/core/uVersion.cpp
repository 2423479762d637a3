#include "core/uVersion.h"
