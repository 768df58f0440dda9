// The interface tables of the xdg-output protocol, as wayland-scanner writes them (in C),
// compiled here (see LayerShellProtocol.cpp).
#include "xdg-output-unstable-v1-client-protocol.h"

#pragma GCC diagnostic ignored "-Wattributes"
#include "xdg-output-unstable-v1-protocol.c"
