// The interface tables of the layer-shell protocol and of the xdg-shell one it refers to, as
// wayland-scanner writes them (in C), compiled here: the headers' declarations come first and
// give the tables their C names and linkage, which the tables' own hidden visibility cannot
// change (hence no warning about it).
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#pragma GCC diagnostic ignored "-Wattributes"
#include "wlr-layer-shell-unstable-v1-protocol.c"
#include "xdg-shell-protocol.c"
