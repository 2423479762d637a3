/*
 * One shared hook set; each hook stays empty until set.
 */
#include "elements/uTrayHooks.h"

TTrayHooks TrayHooks;
